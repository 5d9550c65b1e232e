// The world's side: what happens to the folder while the program is closed.
#include <cstdio>

#include "inspection.h"
#include "libraries/library.h"
#include "support/ui_fixture.h"
#include "text/gb18030.h"
#include "runner.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"
#include "datafiles/program_backups.h"
#include "datafiles/store_files.h"
#include "storage/store_tuning.h"
#include "support/store_contents.h"

namespace vorda::sim {

namespace {

const char* storeFile(int lib) { return lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile; }

}  // namespace

// The file's bytes are gone: what no backup holds as well is gone with
// them, for an account put aside later too.
bool Runner::loseNewest(int lib, const std::string& path) {
    std::vector<Rows> inBackups;
    bool anyBackup = false;
    {
        Inspection look(w_);
        for (const storage::Backup& b : storage::backupsOf(path)) {
            anyBackup = anyBackup || storage::RecordStore::wouldOpen(b.path, datafiles::accessPassword());
            if (auto rows = entriesIn(b.path, lib, key_)) inBackups.push_back(*rows);
        }
    }
    for (const Rows& r : model_.libraries[lib].now)
        if (!contains(inBackups, r) && !contains(model_.onlyInDamaged[lib], r)) model_.onlyInDamaged[lib].push_back(r);
    return anyBackup;
}

void Runner::damage(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    const std::string path = w_.path(storeFile(lib));
    const auto bytes = w_.disk().get(path);
    if (!bytes) return;
    // Under a running program: its list shows the file as it was.
    if (w_.running()) stale_[lib] = true;
    // An earlier account whose newest state was in this file keeps only what
    // its backups held, which the model does not pin down.
    for (EarlierAccount& e : model_.earlier) e.libraries[lib].clear();
    // Files of the first versions have no backup until a sign-in: what one
    // held is gone with it.
    if (!loseNewest(lib, path) && plainAllowed_) {
        model_.libraries[lib].set({Rows{}}, w_.now());
        if (lib == kCustom) model_.accounts = {Account{}};
    }
    switch (s.b % 3) {
        case 0: {
            std::string flipped = *bytes;
            if (!flipped.empty()) flipped[(s.c % flipped.size())] ^= 0x20;
            w_.disk().put(path, flipped);
            break;
        }
        case 1: w_.disk().put(path, bytes->substr(0, bytes->size() * (s.c % 4) / 4)); break;
        default:
            w_.disk().remove(path);
            // Deleted by hand a while ago: no power cut brings it back.
            w_.disk().syncDirectory(path.substr(0, path.rfind('\\')));
            break;
    }
}

// Backups by the README's word: close the program, copy one over the store
// file, start again.
void Runner::copyBackByHand(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    const std::string path = w_.path(storeFile(lib));
    // Now and then the user's own copy of data.edb, however old.
    if (lib == kCustom && kept_ && s.c % 3 == 0 && !w_.running()) return putBackKeptCopy();
    // The user picks a backup of their account, not one from before it.
    std::vector<storage::Backup> backups;
    {
        Inspection look(w_);
        for (const storage::Backup& b : storage::backupsOf(path)) {
            auto store = storage::RecordStore::open(b.path, datafiles::accessPassword());
            if (store && store->recordCount() > 0) backups.push_back(b);
        }
    }
    if (backups.empty()) return;
    if (w_.running()) stale_[lib] = true;
    const storage::Backup& b = backups[s.b % backups.size()];
    const auto bytes = w_.disk().get(b.path);
    if (!bytes) return;
    if (lib == kCustom) {
        // A backup a crash left behind a password change still opens with
        // the password before: put back by hand, that one is the account's
        // again (and the next start aligns every backup to it).
        std::string check;
        {
            Inspection look(w_);
            if (auto store = storage::RecordStore::open(b.path, datafiles::accessPassword()))
                check = datafiles::readDataHeader(*store).passwordCheck;
        }
        // Any password it takes: a crash may have left it behind a change
        // the model no longer counts as one.
        for (const std::string& p : passwordsEver_) {
            if (!datafiles::matchesLogin(check, p)) continue;
            for (const Account& a : std::vector<Account>(model_.accounts)) {
                const Account back{true, a.name, p};
                if (a.registered && std::find(model_.accounts.begin(), model_.accounts.end(), back) == model_.accounts.end())
                    model_.accounts.push_back(back);
            }
            std::erase(model_.changedAway, p);
        }
    }
    // What was newest in the file is the user's to lose, an earlier
    // account's too.
    for (EarlierAccount& e : model_.earlier) e.libraries[lib].clear();
    loseNewest(lib, path);
    w_.disk().put(path, *bytes);
    // A backup from before the first sealing shows its entries again, until
    // the next sign-in seals it.
    if (!sealedFile(*bytes)) plainAllowed_ = true;
    const std::int64_t time = World::secondsOf(datafiles::shownTime(w_.disk().lastWriteTime(b.path).value_or(b.time)));
    model_.libraries[lib].set(model_.libraries[lib].savedAt(time), w_.now());
}

void Runner::moveToOtherComputer(const Step&) {
    w_.otherComputer = !w_.otherComputer;
    w_.windowsUser().moveTo(w_.otherComputer ? "bob@laptop" : "alice@desk");
}

void Runner::switchReadOnly(const Step&) {
    w_.readOnly = !w_.readOnly;
    w_.disk().setReadOnlyFolder(w_.path(""), w_.readOnly);
}

void Runner::switchHardLinks(const Step&) {
    w_.hardLinks = !w_.hardLinks;
    w_.disk().setHardLinks(w_.hardLinks);
}

void Runner::passDays(const Step& s) { w_.tick(86400 * (1 + s.a % 3)); }

void Runner::leave(const Step&) { w_.ui().lockSession(); }

void Runner::switchVersion(const Step&) {
    // Only onto an empty folder: the version before cannot read what today's writes.
    if (!w_.earlierVersion && !w_.disk().paths().empty()) return;
    w_.earlierVersion = !w_.earlierVersion;
    ++(w_.earlierVersion ? stats_.earlierVersions : stats_.updates);
    storage::setLayoutForCommits(w_.earlierVersion ? 1 : 0);
    storage::setLoginDerivation(w_.earlierVersion ? storage::LoginDerivation::Pbkdf2Sha256
                                                  : storage::LoginDerivation::Argon2id);
}

void Runner::putBackKeptCopy() {
    const std::string path = w_.path(datafiles::kDataFile);
    const auto bytes = w_.disk().get("C:\\keep\\data.edb");
    if (!bytes) return;
    for (EarlierAccount& e : model_.earlier) e.libraries[kCustom].clear();
    loseNewest(kCustom, path);
    w_.disk().put(path, *bytes);
    // The account of the copy is the one to sign in with again; its
    // password, changed away since, opens it as it did.
    for (const Account& a : kept_->model.accounts)
        if (std::find(model_.accounts.begin(), model_.accounts.end(), a) == model_.accounts.end())
            model_.accounts.push_back(a);
    // Passwords of both times are the user's again: the copy's opens it, and
    // the backups keep the one they had.
    model_.changedAway.clear();
    model_.libraries[kCustom].set(kept_->model.libraries[kCustom].now, w_.now());
    if (!sealedFile(*bytes)) plainAllowed_ = true;
}

void Runner::oldestFolder(const Step& s) {
    const std::string name = fresh("user"), password = fresh("pw");
    passwordsEver_.insert(password);
    Rows custom, passwords;
    for (std::uint32_t i = 0; i <= s.a % 3; ++i) {
        const std::string c = fresh("O"), p = fresh("O");
        custom.push_back({c, c + ".1", c + ".2", c + ".3", c + ".4", c + ".5"});
        passwords.push_back({p, p + ".1", p + ".2", p + ".3", p + ".4"});
    }
    for (const Rows* rows : {&custom, &passwords})
        for (const Row& r : *rows) oldestTexts_.insert(r.begin(), r.end());
    Rows data = {{name, password, "", "", "", "", ""}}, dataEx = {{GB("密码库2"), "1", "", "", "", ""}};
    for (Row r : custom) data.push_back((r.push_back(""), r));
    for (Row r : passwords) dataEx.push_back((r.push_back(""), r));
    {
        ByHand hand(w_);
        if (!testing::writeStore(w_.path(datafiles::kDataFile), datafiles::dataSchema(), data, datafiles::accessPassword()) ||
            !testing::writeStore(w_.path(datafiles::kDataExFile), datafiles::dataExSchema(), dataEx, datafiles::accessPassword()))
            return problem("the first versions' files could not be written");
    }
    // Written long ago: durable.
    for (const std::string& p : w_.disk().paths())
        if (const auto bytes = w_.disk().get(p)) w_.disk().put(p, *bytes);
    plainAllowed_ = true;
    model_.accounts = {Account{true, name, password}};
    model_.libraries[kCustom].set({custom}, w_.now());
    model_.libraries[kPassword].set({passwords}, w_.now());
}

void Runner::keepCopy(const Step&) {
    const auto bytes = w_.disk().get(w_.path(datafiles::kDataFile));
    // Only a data.edb of the first versions: a sealed one put back is as a
    // backup put back, which copyBackByHand plays.
    if (!bytes || sealedFile(*bytes)) return;
    w_.disk().put("C:\\keep\\data.edb", *bytes);
    kept_ = KeptCopy{model_, w_.now()};
}

// Another copy of the program, started on the same folder while this one
// runs, saves what its user does: this one's lists are then out of date, and
// its next save must not undo that.
void Runner::secondProgram(const Step& s) {
    const World::SecondProcess as(w_);
    ui::MemoryBackend& ui = w_.startSecond();
    // Its start may take a restore this one's user declined.
    for (const Restore& r : restoresShown(w_.secondShown)) {
        ++stats_.restores;
        model_.libraries[r.lib].set(model_.libraries[r.lib].savedAt(r.time), w_.now());
    }
    for (const World::Shown& m : w_.secondShown)
        if (m.text.starts_with(GB("数据文件 dataex.edb 无法打开，可能已损坏，也没有可用的备份")))
            model_.libraries[kPassword].set({Rows{}}, w_.now());
    // This program's lists show the files as they were.
    stale_[kCustom] = stale_[kPassword] = true;
    const Account account = model_.account();
    const ui::ControlId loginId = ui.findWindow(GB("Vorda登陆"));
    if (ui.findWindow("Vorda") == ui::kNoControl && loginId != ui::kNoControl && account.registered) {
        const signin::LoginWindow l = signin::bindLoginWindow(ui, loginId);
        if (l.初始登录.text() == GB("登录")) {
            ui.typeText(l.编辑框1.id(), account.name);
            ui.typeText(l.编辑框2.id(), account.password);
            ui.click(l.初始登录.id());
        }
    }
    const ui::ControlId mainId = ui.findWindow("Vorda");
    if (mainId == ui::kNoControl || !ui.shown(mainId)) return w_.endSecond();
    const shared::MainWindowControls c = shared::bindMainWindowControls(ui, mainId);
    // A sign-in of this one that could not seal older files left its window
    // without a key; the second program's sealed them since.
    if (const storage::DataKey& secondKey = static_cast<shared::MainWindow*>(ui.keptWith(mainId).at(0).get())->dataKey;
        secondKey.present() && !(w_.mainOpen() ? w_.mainState().dataKey : key_).present()) {
        if (w_.mainOpen()) sealedElsewhereFor_ = w_.main().window.id();
        sealedElsewhereWith_ = secondKey;
    }
    // Only what its user did next counts: its start may have said more.
    std::size_t since = w_.secondShown.size();
    auto toldFailure = [&] {
        return std::any_of(w_.secondShown.begin() + static_cast<std::ptrdiff_t>(since), w_.secondShown.end(),
                           [](const World::Shown& m) { return m.title == GB("错误"); });
    };
    // Its user knows the password only once a crash left no doubt about it.
    if (s.b % 3 == 0 && model_.accounts.size() == 1 && account.registered) {
        const std::string old = account.password, next = fresh("pw");
        passwordsEver_.insert(next);
        ui.click(c.图形按钮1.id());
        ui.typeText(c.编辑框17.id(), old);
        ui.typeText(c.编辑框16.id(), next);
        ui.click(c.超级按钮12.id());
        ui.typeText(c.编辑框16.id(), next);
        ui.click(c.超级按钮12.id());
        const bool changed = std::any_of(w_.secondShown.begin(), w_.secondShown.end(),
                                         [](const World::Shown& m) { return m.text == GB("密码修改成功"); });
        if (trace_)
            for (const World::Shown& m : w_.secondShown) std::printf("      the second program says %s\n", testing::u8(m.text).c_str());
        if (!changed && !toldFailure()) problem("the second program's password change neither happened nor said why");
        if (changed) {
            model_.settleAccount(Account{true, account.name, next});
            if (std::find(model_.changedAway.begin(), model_.changedAway.end(), old) == model_.changedAway.end())
                model_.changedAway.push_back(old);
        }
        return w_.endSecond();
    }
    const int lib = static_cast<int>(s.a % 2);
    const auto& d = lib == kCustom ? libraries::customLibrary() : libraries::passwordLibrary();
    ui.click(lib == kCustom ? c.超级链接框1.id() : c.超级链接框2.id());
    const Rows before = settledBefore(lib);
    since = w_.secondShown.size();
    Row row;
    const std::string name = fresh("S");
    for (int k = 0; k < d.dataFields; ++k) {
        row.push_back(k == 0 ? name : name + "." + std::to_string(k));
        entryTexts_.insert(row.back());
        ui.typeText((c.*d.edits[static_cast<std::size_t>(k)]).id(), row.back());
    }
    ui.click((c.*d.addButton).id());
    w_.endSecond();
    const auto stored = storedEntries(lib);
    Rows expected = before;
    if (!toldFailure()) expected.push_back(row);
    if (!stored || *stored != expected)
        problem("after the second program's add, the " + std::string(lib == kCustom ? "custom" : "password") +
                " library holds " + (stored ? show(*stored) : std::string("nothing readable")) + "; expected " +
                show(expected));
    if (stored) model_.libraries[lib].set({*stored}, w_.now());
}

}  // namespace vorda::sim
