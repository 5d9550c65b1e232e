#include "signin/account.h"

#include "storage/header_records.h"
#include "storage/login_verifier.h"
#include "storage/record_store.h"
#include "storage/store_files.h"

namespace vorda::signin {

using storage::RecordStore;

namespace {

AccountWrite writeAccount(RecordStore& store, storage::DataHeader header, const std::string& markedName,
                          const std::string& passwordCheck) {
    header.storedName = markedName;
    header.passwordCheck = passwordCheck;
    if (!storage::updateDataHeader(store, header)) return AccountWrite::NotSaved;
    return store.close() ? AccountWrite::Stored : AccountWrite::NotSaved;
}

}  // namespace

AccountWrite registerAccount(const std::string& markedName, const std::string& password) {
    // Made before the file is opened: the derivation takes a while.
    const std::string verifier = storage::makeLoginVerifier(password);
    if (verifier.empty()) return AccountWrite::NotSaved;
    auto store = storage::openStore(storage::kDataFile);
    if (!store) return AccountWrite::Unavailable;
    // The file may have gained its account since the window looked.
    if (store->recordCount() != 0) return AccountWrite::AccountExists;
    if (!storage::hasAccountFields(*store) || !store->addBlank()) return AccountWrite::NotSaved;
    return writeAccount(*store, {}, markedName, verifier);
}

StoredAccount readAccount() {
    StoredAccount account;
    auto store = storage::openStore(storage::kDataFile);
    if (!store) return account;
    account.opened = true;
    account.exists = store->recordCount() > 0;
    if (account.exists) account.header = storage::readDataHeader(*store);
    return account;
}

void replaceStoredPasswordByVerifier() {
    auto store = storage::openStore(storage::kDataFile);
    if (!store || store->recordCount() == 0) return;
    storage::DataHeader header = storage::readDataHeader(*store);
    if (storage::isLoginVerifier(header.passwordCheck) || header.passwordCheck.size() >= storage::kStoreFieldLength)
        return;
    std::string typed = std::move(header.passwordCheck);
    const storage::WipedOnExit wipe(typed);
    header.passwordCheck = storage::makeLoginVerifier(typed);
    if (!header.passwordCheck.empty() && storage::updateDataHeader(*store, header)) store->close();
}

AccountCheck checkAccount(const std::string& userName, const std::string& password) {
    const StoredAccount account = readAccount();
    if (!account.opened) return AccountCheck::Unavailable;
    if (!account.exists) return AccountCheck::Rejected;
    const bool passwordMatches = storage::matchesLogin(account.header.passwordCheck, password);
    return userName == account.header.userName() && passwordMatches ? AccountCheck::Accepted
                                                                    : AccountCheck::Rejected;
}

AccountWrite rememberAccount(const std::string& markedName, const std::string& password) {
    auto store = storage::openStore(storage::kDataFile);
    if (!store) return AccountWrite::Unavailable;
    if (store->recordCount() == 0 || !storage::hasAccountFields(*store)) return AccountWrite::NotSaved;
    storage::DataHeader header = storage::readDataHeader(*store);
    const bool nameChanges = header.storedName != storage::storedText(markedName, storage::kStoreFieldLength);
    // A file from before verifiers gets one now, in the same commit as the name.
    if (!storage::isLoginVerifier(header.passwordCheck)) {
        std::string verifier = storage::makeLoginVerifier(password);
        if (!verifier.empty()) header.passwordCheck = std::move(verifier);
    }
    const AccountWrite written = writeAccount(*store, header, markedName, header.passwordCheck);
    // When only the verifier could not be written (a read-only folder), the
    // password stays as typed until a later sign-in: no reason to refuse this one.
    return written == AccountWrite::NotSaved && !nameChanges ? AccountWrite::Stored : written;
}

}  // namespace vorda::signin
