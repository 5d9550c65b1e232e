#include "signin/account.h"

#include <algorithm>

#include "platform/filesystem.h"
#include "platform/user_protection.h"
#include "datafiles/program_backups.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "storage/held_secrets.h"
#include "storage/record_store.h"
#include "storage/store_locks.h"
#include "storage/store_crypto.h"
#include "datafiles/store_files.h"

namespace vorda::signin {

using storage::DataKey;
using storage::KeySlot;
using storage::RecordStore;

namespace {

// The Windows user's copy of key: kept when it already opens to key, so that
// a sign-in changing nothing writes nothing.
bool keepWindowsCopy(RecordStore& store, const DataKey& key) {
    platform::UserProtection& protection = platform::userProtection();
    if (auto held = protection.unprotect(store.keySlot(KeySlot::WindowsUser))) {
        const bool same = *held == key.raw();
        storage::crypto::wipe(held->data(), held->size());
        if (same) return true;
    }
    const auto blob = protection.protect(key.raw());
    // Without one, automatic sign-in asks for the password on its next start.
    return store.setKeySlot(KeySlot::WindowsUser, blob.value_or(std::string()));
}

// Automatic sign-in follows the marker; the Windows user's copy of the key
// goes with it.
bool storeMarkedName(RecordStore& store, const std::string& marked, const DataKey& key) {
    const bool named = datafiles::setStoredName(store, marked);
    if (!hasAutoLoginMarker(marked)) return store.setKeySlot(KeySlot::WindowsUser, {}) && named;
    return (!key.present() || keepWindowsCopy(store, key)) && named;
}

// dataex.edb sealed under key, or brought to today's layout, in a commit of
// its own; quietly, as a later sign-in finishes it and MainWindow reads the
// older layout meanwhile.
void bringDataExUpToDate(const DataKey& key) {
    // Opened without the key: a sealed file then only shows that it is one.
    auto store = datafiles::openStore(datafiles::kDataExFile, DataKey());
    if (!store) return;
    if (store->entriesSealed() ? store->upgradeLayout() : store->sealEntries(key)) store->close();
}

// data.edb in today's layout, when a sign-in that writes nothing else finds
// it in an older one.
void bringDataUpToDate() {
    auto store = datafiles::openStore(datafiles::kDataFile, DataKey());
    if (store && store->upgradeLayout()) store->close();
}

// The data key that a sealed backup of data.edb keeps wrapped under this
// password; none when no backup's verifier takes it.
DataKey keptKey(const std::string& password) {
    constexpr int kMostTried = 3;  // each verifier costs one slow derivation
    std::vector<std::string> tried;
    for (const storage::Backup& b : storage::backupsOf(datafiles::runDirectory() + "\\" + datafiles::kDataFile)) {
        DataKey key;
        {
            auto backup = RecordStore::open(b.path, datafiles::accessPassword());
            if (!backup || !backup->entriesSealed() || backup->recordCount() == 0 || !datafiles::hasAccountFields(*backup))
                continue;
            const std::string check = datafiles::readDataHeader(*backup).passwordCheck;
            if (std::find(tried.begin(), tried.end(), check) != tried.end()) continue;
            if (static_cast<int>(tried.size()) == kMostTried) break;
            tried.push_back(check);
            key = datafiles::unwrapLoginKey(*backup, datafiles::checkLogin(check, password));
        }
        platform::fileSystem().remove(storage::lockPathOf(b.path));
        if (key.present()) return key;
    }
    return {};
}

// Before files are sealed under key: whatever is sealed under another key
// goes aside for the account it belongs to, and a dataex.edb that went with
// it is made anew for this one.
// The folder the files went to is told, empty when none moved.
bool setEarlierKeysApart(const DataKey& key, std::string& folderMade) {
    const auto folder = datafiles::putAsideOtherKeys(key, &folderMade);
    if (!folder) return false;
    if (!folder->empty() && !platform::fileSystem().exists(datafiles::runDirectory() + "\\" + datafiles::kDataExFile))
        return datafiles::createDataExStoreWithHeader();
    return true;
}

// dataex.edb's entries sealed under some data key: a new key would leave them
// to the earlier account.
bool dataExSealed() {
    return !datafiles::sealingKeyId(datafiles::runDirectory() + "\\" + datafiles::kDataExFile).empty();
}

}  // namespace

void finishInterruptedWork() {
    datafiles::finishPendingWork(datafiles::kDataFile);
    datafiles::finishPendingWork(datafiles::kDataExFile);
}

StoredAccount readAccount() {
    StoredAccount account;
    storage::OpenResult opened = datafiles::tryOpenStore(datafiles::kDataFile, DataKey());
    auto& store = opened.store;
    account.failure = opened.failure;
    if (!store) return account;
    account.opened = true;
    account.exists = store->recordCount() > 0;
    account.sealed = store->entriesSealed();
    account.windowsCopy = store->keySlot(KeySlot::WindowsUser);
    if (account.exists) account.header = datafiles::readDataHeader(*store);
    return account;
}

Account registerAccount(const std::string& markedName, const std::string& password) {
    Account account;
    // Made before the file is opened: the derivation takes a while.
    const datafiles::NewLogin login = datafiles::makeLogin(password);
    DataKey key = DataKey::generate();
    if (login.verifier.empty() || !key.present()) {
        account.result = AccountResult::NotSaved;
        return account;
    }
    {
        auto probe = datafiles::openStore(datafiles::kDataFile, DataKey());
        if (!probe) return account;
        if (probe->recordCount() != 0) {
            account.result = AccountResult::AccountExists;
            return account;
        }
    }
    // What an earlier account sealed stays readable by its password, apart.
    if (!setEarlierKeysApart(key, account.putAside)) {
        account.result = AccountResult::NotSaved;
        return account;
    }
    auto store = datafiles::openStore(datafiles::kDataFile, DataKey());
    if (!store) return account;
    // The file may have gained its account since the window looked.
    if (store->recordCount() != 0) {
        account.result = AccountResult::AccountExists;
        return account;
    }
    datafiles::DataHeader header;
    header.storedName = markedName;
    header.passwordCheck = login.verifier;
    const bool built = datafiles::hasAccountFields(*store) && store->addBlank() &&
                       datafiles::updateDataHeader(*store, header) && store->sealEntries(key) &&
                       datafiles::storeLoginKey(*store, key, login.wrapKey) && storeMarkedName(*store, markedName, key);
    if (!built || !store->close()) {
        account.result = AccountResult::NotSaved;
        return account;
    }
    bringDataExUpToDate(key);
    account.result = AccountResult::SignedIn;
    account.dataKey = key;
    return account;
}

Account signIn(const std::string& userName, const std::string& password, bool autoLogin) {
    Account account;
    auto store = datafiles::openStore(datafiles::kDataFile, DataKey());
    if (!store) return account;
    account.result = AccountResult::Rejected;
    if (store->recordCount() == 0 || !datafiles::hasAccountFields(*store)) return account;
    datafiles::DataHeader header = datafiles::readDataHeader(*store);
    if (userName != header.userName()) return account;
    const bool sealed = store->entriesSealed();
    // The one slow derivation of a sign-in: the check and the wrap key.
    const datafiles::LoginMatch match = datafiles::checkLogin(header.passwordCheck, password);
    // An older data.edb put back by hand beside files sealed since: the
    // password of those files (changed since, maybe) takes up their key; its
    // own, when it opens none, makes no new one while dataex.edb is sealed.
    DataKey keptByBackups;
    if (!sealed) {
        store.reset();
        keptByBackups = keptKey(password);
        if (!keptByBackups.present() && (!match.matches || dataExSealed())) {
            if (match.matches) account.result = AccountResult::SealedByAnotherPassword;
            return account;
        }
        store = datafiles::openStore(datafiles::kDataFile, DataKey());
        if (!store) {
            account.result = AccountResult::Unavailable;
            return account;
        }
        // Changed while the backups were looked at: the next click sees it.
        if (store->entriesSealed() || store->recordCount() == 0 || !datafiles::hasAccountFields(*store) ||
            datafiles::readDataHeader(*store).passwordCheck != header.passwordCheck)
            return account;
    } else if (!match.matches) {
        return account;
    }

    const std::string marked = markedName(userName, autoLogin);
    const bool nameChanges = header.storedName != storage::storedText(marked, datafiles::kStoreFieldLength);
    DataKey key;
    bool built = true;
    datafiles::NewLogin login;
    if (sealed) {
        key = datafiles::unwrapLoginKey(*store, match);
        if (!key.present()) {
            account.result = AccountResult::Unavailable;
            return account;
        }
        // A verifier of an older derivation is made anew, and the key wrapped
        // under it, in the commit that brings the file to today's layout.
        if (match.outdated) {
            login = datafiles::makeLogin(password);
            header.passwordCheck = login.verifier;
            built = !login.verifier.empty() && datafiles::updateDataHeader(*store, header) &&
                    datafiles::storeLoginKey(*store, key, login.wrapKey);
        }
        store->upgradeLayout();
    } else {
        // Files of the older layout: a data key now, wrapped under the
        // password, and a verifier for a file from before verifiers.
        const storage::crypto::Key* wrapKey = &match.wrapKey;
        // Taken up by the password of the files beside it: a verifier of that one.
        if (!match.hasWrapKey || !match.matches) {
            login = datafiles::makeLogin(password);
            header.passwordCheck = login.verifier;
            wrapKey = &login.wrapKey;
        }
        // A key this password sealed before (the files of a data.edb put
        // back by hand) is taken up again; else a new one, everything of
        // another key put aside first.
        key = keptByBackups.present() ? keptByBackups : DataKey::generate();
        built = setEarlierKeysApart(key, account.putAside) && !header.passwordCheck.empty() &&
                datafiles::updateDataHeader(*store, header) && store->sealEntries(key) &&
                datafiles::storeLoginKey(*store, key, *wrapKey);
    }
    built = storeMarkedName(*store, marked, built ? key : DataKey()) && built;
    const bool saved = built && store->close();
    store.reset();
    if (!saved) {
        // Only the layout, the verifier or the Windows copy went unwritten (a
        // read-only folder): no reason to refuse this sign-in. One by the
        // password of the files beside it stands only once it is written.
        if (nameChanges || !match.matches) {
            account.result = AccountResult::NotSaved;
            return account;
        }
        account.result = AccountResult::SignedIn;
        if (sealed) account.dataKey = key;
        return account;
    }
    bringDataExUpToDate(key);
    account.result = AccountResult::SignedIn;
    account.dataKey = key;
    return account;
}

Automatic signInAutomatically(const StoredAccount& account) {
    Automatic automatic;
    const datafiles::DataHeader& header = account.header;
    if (account.sealed) {
        auto held = platform::userProtection().unprotect(account.windowsCopy);
        if (!held) return automatic;
        automatic.dataKey = DataKey::fromBytes(*held);
        storage::crypto::wipe(held->data(), held->size());
        if (!automatic.dataKey.present()) return automatic;
        // A pair left half sealed or upgraded by an earlier start is
        // finished now.
        bringDataUpToDate();
        bringDataExUpToDate(automatic.dataKey);
        automatic.result = AutomaticSignIn::Ready;
        return automatic;
    }
    // No key comes from an older data.edb, and MainWindow never opens
    // without one while entries are sealed.
    if (auto dataEx = datafiles::openStore(datafiles::kDataExFile, DataKey()); dataEx && dataEx->entriesSealed()) {
        automatic.result = AutomaticSignIn::NoKeyForSealed;
        return automatic;
    }
    automatic.result = AutomaticSignIn::Ready;
    if (datafiles::isLoginVerifier(header.passwordCheck) || header.passwordCheck.size() >= datafiles::kStoreFieldLength)
        return automatic;
    std::string typed = header.passwordCheck;
    const storage::WipedOnExit wipe(typed);
    Account upgraded = signIn(header.userName(), typed, true);
    if (upgraded.result == AccountResult::SignedIn) automatic.dataKey = upgraded.dataKey;
    return automatic;
}

}  // namespace vorda::signin
