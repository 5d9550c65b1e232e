// What must hold after every step, and after every stop of the program.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "libraries/library.h"
#include "inspection.h"
#include "runner.h"
#include "support/ui_fixture.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"

namespace vorda::sim {

namespace {

const char* libraryName(int lib) { return lib == kCustom ? "custom" : "password"; }

const std::string& kFreshDataEx() { return GB("数据文件 dataex.edb 无法打开，可能已损坏，也没有可用的备份"); }

bool isFailure(const World::Shown& m) {
    return m.title == GB("错误") || m.text == GB("失败") || m.text.starts_with(GB("导出失败"));
}

// Said when a change was refused or could not be written: nothing changed.
bool isNotSaved(const World::Shown& m) {
    return m.text.find(GB("无法写入")) != std::string::npos || m.text == GB("失败") ||
           m.text.find(GB("列表加载时的不同")) != std::string::npos;
}

// Every row of part is in whole, as often.
bool containsAll(Rows whole, const Rows& part) {
    for (const Row& r : part) {
        const auto at = std::find(whole.begin(), whole.end(), r);
        if (at == whole.end()) return false;
        whole.erase(at);
    }
    return true;
}

}  // namespace

void Runner::problem(const std::string& what) { problems_.push_back(what); }

bool Runner::toldFailure() const { return std::any_of(w_.shown().begin(), w_.shown().end(), isFailure); }

std::vector<Runner::Restore> Runner::restoresShown(const std::vector<World::Shown>& shown) {
    std::vector<Restore> out;
    const std::string from = GB("是否从 "), to = GB(" 的备份恢复？");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const World::Shown& m = shown[i];
        if (m.title != GB("恢复数据") || !m.answeredYes) continue;
        // A restore that failed says so next.
        if (i + 1 < shown.size() && shown[i + 1].text.starts_with(GB("无法从备份恢复"))) continue;
        const std::size_t a = m.text.find(from), b = m.text.find(to);
        if (a == std::string::npos || b == std::string::npos) continue;
        const int lib = m.text.find(datafiles::kDataExFile) != std::string::npos ? kPassword : kCustom;
        out.push_back({lib, World::secondsOf(m.text.substr(a + from.size(), b - a - from.size()))});
    }
    return out;
}

bool Runner::listAgrees(int lib, const Rows& shown, const Rows& stored) {
    if (toldFailure() && shown != stored) stale_[lib] = true;
    if (shown == stored) stale_[lib] = false;
    return !stale_[lib] && shown != stored ? false : true;
}

std::optional<Rows> Runner::storedEntries(int lib) {
    Inspection look(w_);
    const storage::DataKey& key = w_.mainOpen() && w_.main().window.id() != sealedElsewhereFor_ ? w_.mainState().dataKey
                                  : key_.present()                                               ? key_
                                                                                                 : sealedElsewhereWith_;
    return entriesIn(w_.path(lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile), lib, key);
}

void Runner::expectLibrary(int lib, const Rows& before, const Rows& expected, bool anyOrder, bool appendOnly) {
    const std::optional<Rows> stored = storedEntries(lib);
    // Locked during the step: no list left to look at, only the file.
    const Rows shown = w_.mainOpen() ? listRows(w_, lib) : stored.value_or(Rows{});
    const std::string name = libraryName(lib);
    const bool wasStale = stale_[lib];
    if (!stored) {
        if (!toldFailure() && !stale_[lib]) problem("the " + name + " library's file does not open with MainWindow's key");
        // A file that cannot be read took no change: the list shows none.
        if (w_.mainOpen() && toldFailure() && !shown.empty() && shown != listBefore_[lib])
            problem("the " + name + " list shows " + show(shown) + ", a change its unreadable file never took");
        return;
    }
    // Locked during the step, the sign-out's LoginWindow may have brought
    // the file back from a backup: the state of that time, whatever the action did.
    // Or, declined for a missing file, made it anew, empty: the model hears
    // of it when the step's questions are taken.
    const std::string file = std::string(" ") + (lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile) + " ";
    for (const World::Shown& m : w_.shown())
        if (m.title == GB("恢复数据") && !m.answeredYes && m.text.find(file) != std::string::npos &&
            m.text.find(GB("不存在")) != std::string::npos)
            return;
    for (const Restore& r : restoresShown(w_.shown()))
        if (r.lib == lib) {
            if (!contains(model_.libraries[lib].savedAt(r.time), *stored))
                problem("after a restore, the " + name + " library holds " + show(*stored));
            return;
        }
    if (!listAgrees(lib, shown, *stored))
        problem("the " + name + " list shows " + show(shown) + ", its file holds " + show(*stored));
    auto same = [&](Rows a, Rows b) {
        if (anyOrder) {
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
        }
        if (appendOnly) return b.size() >= a.size() && std::equal(a.begin(), a.end(), b.begin());
        return a == b;
    };
    // A file that could not be read may have been written just before.
    const bool notSaved = std::any_of(w_.shown().begin(), w_.shown().end(), isNotSaved);
    if (notSaved || (toldFailure() && *stored == before)) {
        if (*stored != before) problem("a failure was reported, yet the " + name + " library changed to " + show(*stored));
    } else if (!same(expected, *stored) && !(wasStale && shown == *stored && containsAll(*stored, expected))) {
        // (A list that could not be saved before kept rows the user was told
        // were not saved; saved at last, they are what the list shows.)
        problem("the " + name + " library holds " + show(*stored) + "; the user was told " + show(expected));
    }
    model_.libraries[lib].set({*stored}, w_.now());
}

void Runner::checkRunning() {
    if (!w_.mainOpen()) return;
    const shared::MainWindow& state = w_.mainState();
    Inspection look(w_);
    for (int lib : {kCustom, kPassword}) {
        const std::string path = w_.path(lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile);
        const auto c = w_.main();
        const auto& d = lib == kCustom ? libraries::customLibrary() : libraries::passwordLibrary();
        if ((c.*d.countLabel).text() != std::to_string((c.*d.list).rowCount()))
            problem(std::string("the ") + libraryName(lib) + " count says " + (c.*d.countLabel).text() + " of " +
                    std::to_string((c.*d.list).rowCount()) + " rows");
        auto keyless = storage::RecordStore::open(path, datafiles::accessPassword());
        if (keyless && keyless->entriesSealed() && !state.dataKey.present() &&
            sealedElsewhereFor_ != c.window.id())
            problem(std::string("MainWindow holds no key while ") + libraryName(lib) + " library's entries are sealed");
        keyless.reset();
        const auto stored = entriesIn(path, lib, state.dataKey);
        if (!stored) continue;  // said at the time it was read
        const Rows shown = listRows(w_, lib);
        if (!listAgrees(lib, shown, *stored))
            problem(std::string("the ") + libraryName(lib) + " list shows " + show(shown) + ", its file holds " +
                    show(*stored));
    }
}

void Runner::checkLocked(bool lockOnly) {
    bool automatic = false;
    {
        Inspection look(w_);
        auto store = storage::RecordStore::open(w_.path(datafiles::kDataFile), datafiles::accessPassword());
        automatic = store && store->recordCount() > 0 && datafiles::readDataHeader(*store).autoLogin();
    }
    if (!automatic && w_.mainOpen()) problem("MainWindow stayed open after the user left, automatic sign-in off");
    if (!automatic && !w_.mainOpen() && !w_.loginOpen()) problem("after the user left no window is open");
    if (automatic && lockOnly && !w_.mainOpen()) problem("MainWindow locked with automatic sign-in on");
}

void Runner::notePlainRestores() {
    // A restore may take a file of the first versions back (a crash cut the
    // sealing short before a sealed copy was kept): the next sign-in seals
    // it again.
    Inspection look(w_);
    for (const std::vector<World::Shown>* shown : {&w_.shown(), static_cast<const std::vector<World::Shown>*>(&w_.secondShown)})
        for (const Restore& r : restoresShown(*shown)) {
            auto store = storage::RecordStore::open(w_.path(r.lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile),
                                                    datafiles::accessPassword());
            if (store && !store->entriesSealed()) plainAllowed_ = true;
        }
}

void Runner::checkNoPlainText() {
    Inspection look(w_);
    // Files of the first versions show their entries until a sign-in seals
    // both; from then on none does, in a backup neither.
    if (plainAllowed_) {
        bool bothSealed = true;
        for (const char* file : {datafiles::kDataFile, datafiles::kDataExFile}) {
            auto store = storage::RecordStore::open(w_.path(file), datafiles::accessPassword());
            bothSealed = bothSealed && store && store->entriesSealed();
        }
        plainAllowed_ = !bothSealed;
    }
    for (const std::string& path : allFiles(w_)) {
        // Copies the user keeps elsewhere are theirs.
        if (!path.starts_with(w_.path(""))) continue;
        auto store = storage::RecordStore::open(path, datafiles::accessPassword());
        if (!store) continue;
        // A backup whose sealing a crash cut short goes at the next start.
        const std::string name = path.substr(path.rfind('\\') + 1);
        const std::string file = name.substr(0, name.find(".edb") + 4);
        const bool pending = path.starts_with(w_.path("backup") + "\\" + file + ".") &&
                             w_.disk().get(w_.path("backup") + "\\" + file + ".pending").has_value();
        const bool firstVersions = (plainAllowed_ || pending) && !store->entriesSealed();
        store->first();
        for (int r = 0; r < store->recordCount(); ++r, store->skip())
            for (int f = 0; f < static_cast<int>(store->fields().size()); ++f) {
                const std::string text(store->readView(f));
                // A window on files a sign-in could not seal works on them as
                // they are, until the next sign-in seals them.
                if (!firstVersions && (entryTexts_.count(text) || oldestTexts_.count(text)))
                    problem(testing::u8(path) + " shows the entry text " + testing::u8(text) +
                            " to the access password alone");
                if (firstVersions) continue;
                for (const std::string& p : passwordsEver_)
                    if (!text.empty() && text.find(p) != std::string::npos && !datafiles::isLoginVerifier(text))
                        problem(testing::u8(path) + " shows the login password " + p);
            }
    }
}

void Runner::checkChangedPasswords() {
    if (model_.changedAway.empty()) return;
    Inspection look(w_);
    for (const std::string& path : allFiles(w_)) {
        // Copies the user keeps elsewhere are theirs.
        if (!path.starts_with(w_.path(""))) continue;
        auto store = storage::RecordStore::open(path, datafiles::accessPassword());
        if (!store || store->recordCount() == 0 || !datafiles::hasAccountFields(*store)) continue;
        if (store->fields().size() != static_cast<std::size_t>(datafiles::kDataFieldCount)) continue;
        const std::string check = datafiles::readDataHeader(*store).passwordCheck;
        for (const std::string& old : model_.changedAway)
            if (datafiles::matchesLogin(check, old) || check == old)
                problem("the changed password " + old + " still opens " + testing::u8(path));
    }
}

void Runner::checkEarlierAccounts() {
    if (model_.earlier.empty()) return;
    Inspection look(w_);
    const std::vector<std::string> files = allFiles(w_);
    for (const EarlierAccount& e : model_.earlier) {
        std::vector<storage::DataKey> keys;
        for (const std::string& path : files) {
            auto store = storage::RecordStore::open(path, datafiles::accessPassword());
            if (!store || store->recordCount() == 0 || !datafiles::hasAccountFields(*store)) continue;
            // Backups follow the account's password changes.
            const std::string check = datafiles::readDataHeader(*store).passwordCheck;
            for (const std::string& p : passwordsEver_) {
                const datafiles::LoginMatch match = datafiles::checkLogin(check, p);
                if (!match.matches) continue;
                const storage::DataKey key = datafiles::unwrapLoginKey(*store, match);
                if (key.present()) keys.push_back(key);
            }
        }
        for (int lib : {kCustom, kPassword}) {
            if (e.libraries[lib].empty()) continue;
            bool found = false;
            for (const std::string& path : files)
                for (const storage::DataKey& key : keys) {
                    const auto rows = entriesIn(path, lib, key);
                    found = found || (rows && contains(e.libraries[lib], *rows));
                }
            if (!found && trace_ && std::getenv("VORDA_SIM_DEBUG")) {
                std::printf("DEBUG keys %zu\n", keys.size());
                for (const std::string& path : files)
                    for (const storage::DataKey& key : keys)
                        if (const auto rows = entriesIn(path, lib, key))
                            std::printf("DEBUG %s %s\n", testing::u8(path).c_str(), show(*rows).c_str());
            }
            if (!found)
                problem(std::string("the ") + libraryName(lib) + " library of the earlier account (" + e.password +
                        ") is nowhere: " + show(e.libraries[lib].front()));
        }
    }
}

void Runner::verify() {
    ++stats_.verifications;
    checkNoPlainText();
    checkEarlierAccounts();
    const auto disk = w_.disk().snapshot();
    const std::int64_t clock = w_.now();
    const Model model = model_;

    w_.kill();
    w_.clearShown();
    w_.journal().begin();
    w_.answerWith(0xFFFFFFFFu);
    w_.program().start();
    std::vector<Rows> expected[2] = {model_.libraries[kCustom].now, model_.libraries[kPassword].now};
    for (const Restore& r : restoresShown(w_.shown())) expected[r.lib] = model_.libraries[r.lib].savedAt(r.time);
    if (!w_.mainOpen() && w_.loginOpen()) {
        const std::string caption = w_.login().初始登录.text();
        if (caption == GB("登录")) {
            std::vector<Account> tried = model_.accounts;
            tried.insert(tried.end(), model_.retired.begin(), model_.retired.end());
            for (const Account& a : tried) {
                if (!a.registered) continue;
                const signin::LoginWindow l = w_.login();
                w_.ui().typeText(l.编辑框1.id(), a.name);
                w_.ui().typeText(l.编辑框2.id(), a.password);
                w_.ui().click(l.初始登录.id());
                if (w_.mainOpen()) break;
            }
            if (!w_.mainOpen() && model_.mayBeRegistered())
                problem("locked out after a restart: the account's password (" + model_.account().password +
                        ") does not sign in");
        } else if (caption == GB("注册") && !model_.aside.empty()) {
            // Declined at a start, not replaced by a registration: still offered.
            problem("after a restart the account a declined restore set aside is not offered back");
        } else if (caption == GB("注册")) {
            if (std::none_of(model_.accounts.begin(), model_.accounts.end(), [](const Account& a) { return !a.registered; }) &&
                (!contains(expected[kCustom], Rows{}) || !contains(expected[kPassword], Rows{})))
                problem("after a restart the account is gone: LoginWindow offers registration");
        } else {
            problem("after a restart LoginWindow is a dead end: its button says \"" + testing::u8(caption) + "\"");
        }
    }
    if (w_.mainOpen()) {
        for (int lib : {kCustom, kPassword}) {
            const Rows shown = listRows(w_, lib);
            if (!contains(expected[lib], shown))
                problem(std::string("lost after a restart: the ") + libraryName(lib) + " library shows " + show(shown) +
                        "; saved: " + show(expected[lib].front()));
        }
    } else if (!w_.loginOpen()) {
        problem("after a restart no window is open");
    }
    for (const World::Shown& m : w_.shown()) {
        if (m.title == GB("恢复数据") || m.text == GB("自动登录在这台电脑上不可用，请输入密码登录。")) continue;
        // An older data.edb put back by hand: the password of the files beside it is asked for.
        if (m.text.starts_with(GB("这个 data.edb 是旧版的")) && model_.accounts.size() + model_.retired.size() > 1) continue;
        // Several passwords may be the current one: the first tried may be wrong.
        if (m.text == GB("账号或密码错误") && model_.accounts.size() + model_.retired.size() > 1) continue;
        // A damaged dataex.edb that never held an entry may start afresh, and
        // a damaged data.edb before there was an account.
        if (m.text.starts_with(kFreshDataEx()) && contains(expected[kPassword], Rows{})) continue;
        if (m.text.starts_with(GB("数据文件 data.edb 无法打开，可能已损坏，也没有可用的备份")) &&
            std::any_of(model_.accounts.begin(), model_.accounts.end(), [](const Account& a) { return !a.registered; }))
            continue;
        problem("a restart said \"" + testing::u8(m.text) + "\"");
    }
    if (w_.mainOpen()) checkChangedPasswords();
    if (trace_) {
        std::printf("      restart to check:%s\n", w_.mainOpen() ? " signed in" : "");
        for (const World::Shown& m : w_.shown())
            std::printf("        says %s%s\n", testing::u8(m.text).c_str(), m.answeredYes ? " (yes)" : "");
    }

    w_.kill();
    w_.clearShown();
    w_.disk().restore(*disk);
    w_.setNow(clock);
    model_ = model;
}

}  // namespace vorda::sim
