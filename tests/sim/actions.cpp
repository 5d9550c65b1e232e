// The user's side of a step: what they do on the windows, and what they
// were told came of it.
#include <algorithm>
#include <cstdio>

#include "libraries/library.h"
#include "runner.h"
#include "support/ui_fixture.h"
#include "inspection.h"
#include "storage/record_store.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "datafiles/program_backups.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"
#include "ui/text_limit.h"

namespace vorda::sim {

namespace {

const libraries::LibraryDescriptor& descriptor(int lib) {
    return lib == kCustom ? libraries::customLibrary() : libraries::passwordLibrary();
}

constexpr int kListX = 50;

bool shownText(const World& w, const std::string& text) {
    return std::any_of(w.shown().begin(), w.shown().end(), [&](const World::Shown& m) { return m.text == text; });
}

}  // namespace

std::string Runner::fresh(const char* prefix) { return prefix + std::to_string(++counter_); }

void Runner::showLibrary(int lib) {
    const auto c = w_.main();
    w_.ui().click(lib == kCustom ? c.超级链接框1.id() : c.超级链接框2.id());
}

Rows Runner::settledBefore(int lib) {
    LibraryModel& m = model_.libraries[lib];
    if (m.now.size() == 1) return m.now.front();
    // A crash left it open which state the file is in: it tells.
    const auto stored = storedEntries(lib);
    if (stored && contains(m.now, *stored)) {
        m.set({*stored}, w_.now());
        return *stored;
    }
    return m.now.front();
}

void Runner::start(const Step&) {
    w_.kill();
    declinedDataEx_ = false;
    w_.program().start();
    if (w_.mainOpen()) {
        takeRestores();
        const std::vector<Rows> expected[2] = {model_.libraries[kCustom].now, model_.libraries[kPassword].now};
        settleLibraries(expected, "automatic sign-in");
    }
}

void Runner::closeLogin(const Step&) { w_.ui().closeWindow(w_.login().window.id()); }

bool Runner::excused(const Step& s, const World::Shown& m) {
    // A click on 登录 while data.edb is unsettled asks again.
    if (m.title == GB("恢复数据")) return true;
    // Where the files of the account before went: true when they are there.
    if (const auto folder = putAsideFolderNamed(m.text)) return isPutAsideFolder(*folder);
    if (m.title != GB("错误")) return false;
    if (s.ioError) return true;  // the disk failed a step: said so
    // A damaged or missing file cannot be read, and saying so is true; the
    // next start offers it back.
    for (int lib : {kCustom, kPassword}) {
        const char* file = lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile;
        if (m.text.find(std::string(" ") + file) == std::string::npos) continue;
        Inspection look(w_);
        if (!storage::RecordStore::open(w_.path(file), datafiles::accessPassword())) return true;
    }
    return false;
}

void Runner::takeRestores() {
    for (const World::Shown& m : w_.shown()) {
        if (m.title != GB("恢复数据")) continue;
        const int lib = m.text.find(datafiles::kDataExFile) != std::string::npos ? kPassword : kCustom;
        if (lib == kCustom) declinedData_ = !m.answeredYes;
        else declinedDataEx_ = !m.answeredYes && m.text.find(GB("无法打开，可能已损坏。")) != std::string::npos;
        // A restore that fails must leave the file where it was.
        if (m.answeredYes && !w_.disk().get(w_.path(lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile)) &&
            m.text.find(GB("不存在")) == std::string::npos)
            problem("after a restore the user was asked for, the store file is missing");
    }
    for (const Restore& r : restoresShown(w_.shown())) {
        ++stats_.restores;
        model_.libraries[r.lib].set(model_.libraries[r.lib].savedAt(r.time), w_.now());
        if (r.lib == kCustom) bringBackAccountPutAside();
    }
    for (const World::Shown& m : w_.shown())
        if (m.text.starts_with(GB("数据文件 dataex.edb 无法打开，可能已损坏，也没有可用的备份"))) {
            if (!contains(model_.libraries[kPassword].now, Rows{}))
                problem("dataex.edb started afresh though it held entries: " + show(model_.libraries[kPassword].now.front()));
            model_.libraries[kPassword].set({Rows{}}, w_.now());
        }
    // A missing dataex.edb not taken back is made anew, empty.
    for (const World::Shown& m : w_.shown())
        if (m.title == GB("恢复数据") && !m.answeredYes && m.text.find(datafiles::kDataExFile) != std::string::npos &&
            m.text.find(GB("不存在")) != std::string::npos)
            model_.libraries[kPassword].set({Rows{}}, w_.now());
    if (w_.loginOpen() && w_.login().初始登录.text() == GB("注册") && model_.mayBeRegistered()) {
        // data.edb was not taken back: the account is put aside with what it
        // kept, and a new one may be registered.
        // Not taken back: declined, now or at an earlier opening, or the
        // restore failed and said so.
        const bool declined = declinedData_ || std::any_of(w_.shown().begin(), w_.shown().end(), [](const World::Shown& m) {
            return (m.title == GB("恢复数据") && !m.answeredYes && m.text.find(datafiles::kDataExFile) == std::string::npos) ||
                   m.text.starts_with(GB("无法从备份恢复数据文件 data.edb"));
        });
        const bool mayBeNone = std::any_of(model_.accounts.begin(), model_.accounts.end(),
                                           [](const Account& a) { return !a.registered; });
        if (mayBeNone) {
            // A registration a crash cut short.
            model_.accounts = {Account{}};
        } else {
            if (!declined) problem("the account is gone at the start: LoginWindow offers registration");
            putAccountAside(plainDataEx());
        }
    }
}

void Runner::bringBackAccountPutAside() {
    if (model_.aside.empty()) {
        // A registration cut short may have put the account aside already,
        // and a restore taken it back from there: its password library is
        // the current one again.
        if (model_.earlier.empty()) return;
        Inspection look(w_);
        auto store = storage::RecordStore::open(w_.path(datafiles::kDataFile), datafiles::accessPassword());
        if (store && store->recordCount() > 0 &&
            datafiles::matchesLogin(datafiles::readDataHeader(*store).passwordCheck, model_.earlier.back().password))
            model_.earlier.pop_back();
        return;
    }
    // Its password library is the current one again, the user's to change.
    if (!model_.earlier.empty() &&
        std::any_of(model_.aside.begin(), model_.aside.end(),
                    [&](const Account& a) { return a.password == model_.earlier.back().password; }))
        model_.earlier.pop_back();
    std::erase_if(model_.accounts, [](const Account& a) { return !a.registered; });
    for (const Account& a : model_.aside)
        if (std::find(model_.accounts.begin(), model_.accounts.end(), a) == model_.accounts.end())
            model_.accounts.push_back(a);
    model_.aside.clear();
}

bool Runner::plainDataEx() {
    const auto dataEx = w_.disk().get(w_.path(datafiles::kDataExFile));
    return plainAllowed_ && dataEx && !sealedFile(*dataEx);
}

void Runner::putAccountAside(bool passwordsStay) {
    // Any state the password library was saved in since the key was made
    // will do: a damaged file takes its newest state with it.
    const LibraryModel& passwords = model_.libraries[kPassword];
    // A dataex.edb of the first versions stays for the next account, its
    // entries with it: the earlier account keeps no password library.
    bool kept = passwordsStay;
    for (const Account& a : model_.accounts) {
        if (!a.registered) continue;
        // Every password a crash left possible may be the one a restore brings back.
        model_.retired.push_back(a);
        model_.aside.push_back(a);
        if (kept) continue;
        kept = true;
        EarlierAccount e{a.password, {{}, {}}};
        for (const auto& [from, states] : passwords.timeline)
            for (const Rows& r : states)
                if (!r.empty() && !contains(e.libraries[kPassword], r) && !contains(model_.onlyInDamaged[kPassword], r) &&
                    !contains(passwords.neverWere, r))
                    e.libraries[kPassword].push_back(r);
        if (!contains(passwords.now, Rows{})) model_.earlier.push_back(std::move(e));
    }
    model_.accounts = {Account{}};
    model_.libraries[kCustom].set({Rows{}}, w_.now());
}

void Runner::settleLibraries(const std::vector<Rows> expected[2], const char* when) {
    for (int lib : {kCustom, kPassword}) {
        const Rows shown = listRows(w_, lib);
        // The user was told the file could not be read: the list shows nothing of it.
        const std::string file = std::string(" ") + (lib == kCustom ? datafiles::kDataFile : datafiles::kDataExFile);
        if (std::any_of(w_.shown().begin(), w_.shown().end(), [&](const World::Shown& m) {
                return m.title == GB("错误") && m.text.find(file) != std::string::npos;
            })) {
            stale_[lib] = true;
            continue;
        }
        if (!contains(expected[lib], shown)) {
            problem(std::string("after ") + when + ", the " + (lib == kCustom ? "custom" : "password") +
                    " library shows " + show(shown) + "; saved: " + show(expected[lib].front()) +
                    (expected[lib].size() > 1 ? " or another of " + std::to_string(expected[lib].size()) : ""));
            continue;
        }
        model_.libraries[lib].set({shown}, w_.now());
    }
}

void Runner::signInOrRegister(const Step& s) {
    const std::string caption = w_.login().初始登录.text();
    const bool declinedBefore = declinedDataEx_;
    if (caption == GB("注册")) return registerAccount(s), checkAskedAgain(s, declinedBefore);
    // Nobody knows the password of an account only a crash registered: no click then.
    const bool known = std::any_of(model_.accounts.begin(), model_.accounts.end(), [](const Account& a) { return a.registered; });
    if (caption == GB("登录")) return signIn(s), checkAskedAgain(s, declinedBefore && known);
    // A click on a button without a caption does nothing at all.
    problem("LoginWindow is a dead end: its button says \"" + testing::u8(caption) + "\"");
}

void Runner::checkAskedAgain(const Step& s, bool declinedBefore) {
    if (!declinedBefore || s.crash || s.ioError) return;
    const bool asked = std::any_of(w_.shown().begin(), w_.shown().end(), [](const World::Shown& m) {
        return m.title == GB("恢复数据") && m.text.find(datafiles::kDataExFile) != std::string::npos;
    });
    // A click that found data.edb changed stops there and only says so.
    const bool stopped = std::any_of(w_.shown().begin(), w_.shown().end(), [](const World::Shown& m) {
        return m.text == GB("数据文件 data.edb 中还没有账户，请注册新账户。") ||
               m.text == GB("数据文件 data.edb 中已有账户，请用该账户登录。");
    });
    if (asked || stopped) return;
    Inspection look(w_);
    // data.edb comes first: a click that stops at it asks nothing of dataex.edb.
    if (datafiles::storeCondition(datafiles::kDataFile) != datafiles::StoreCondition::Opens) return;
    const auto condition = datafiles::tryOpenStore(datafiles::kDataExFile, storage::DataKey());
    if (!condition.store && condition.failure == storage::OpenFailure::Damaged && datafiles::newestUsableBackup(datafiles::kDataExFile))
        problem("a click on LoginWindow's button did not ask again about the damaged dataex.edb whose restore was declined");
}

void Runner::registerAccount(const Step& s) {
    registering_ = true;
    // The user's copy of data.edb belongs to the account before: putting it
    // back is bringing that account back, which the README tells by hand.
    kept_.reset();
    // A dataex.edb of the first versions belongs to no key: the new account
    // takes it as it is.
    const bool plainDataEx = this->plainDataEx();
    const signin::LoginWindow l = w_.login();
    const std::string name = fresh("user");
    const std::string password = fresh("pw");
    passwordsEver_.insert(password);
    const bool typo = (s.c >> 1) % 4 == 0;
    w_.ui().typeText(l.编辑框1.id(), name);
    w_.ui().typeText(l.编辑框2.id(), password);
    if (l.选择框1.checked() != ((s.c & 1) != 0)) w_.ui().click(l.选择框1.id());
    w_.ui().click(l.初始登录.id());
    bool confirmed = false;
    // The password is asked for twice: the box empties for the second time.
    if (w_.loginOpen() && !w_.mainOpen() && w_.shown().empty() && l.编辑框2.text().empty()) {
        confirmed = true;
        w_.ui().typeText(l.编辑框2.id(), typo ? password + "x" : password);
        w_.ui().click(l.初始登录.id());
    }
    takeRestores();
    if (confirmed && typo) {
        if (w_.mainOpen()) problem("a mistyped confirmation registered the account");
        if (!shownText(w_, GB("两次输入的密码不一致，请重新输入。"))) problem("a mistyped confirmation was not reported");
        return;
    }
    if (!w_.mainOpen()) {
        if (w_.shown().empty()) problem("registration neither signed in nor said why");
        // Cut short after the account before was put aside: it stays there.
        const bool putAside = std::any_of(w_.shown().begin(), w_.shown().end(), [](const World::Shown& m) {
            return m.text.starts_with(GB("原账号的文件已保存在"));
        });
        if (putAside) {
            if (model_.mayBeRegistered()) putAccountAside(plainDataEx);
            model_.aside.clear();
            // Cut short before or after dataex.edb went aside: either state.
            if (!plainDataEx) {
                std::vector<Rows> states = model_.libraries[kPassword].now;
                if (!contains(states, Rows{})) states.push_back(Rows{});
                model_.libraries[kPassword].set(std::move(states), w_.now());
            }
        }
        return;
    }
    for (const World::Shown& m : w_.shown())
        if (!excused(s, m)) problem("registration said \"" + testing::u8(m.text) + "\"");
    // An account that was there is put aside with its entries.
    if (model_.mayBeRegistered()) putAccountAside(plainDataEx);
    model_.aside.clear();  // the files went aside with the registration
    model_.accounts = {Account{true, name, password}};
    if (!plainDataEx) model_.libraries[kPassword].set({Rows{}}, w_.now());
    const std::vector<Rows> expected[2] = {{Rows{}}, model_.libraries[kPassword].now};
    settleLibraries(expected, "registration");
}

void Runner::signIn(const Step& s) {
    const signin::LoginWindow l = w_.login();
    std::vector<Account> registered;
    for (const Account& a : model_.accounts)
        if (a.registered) registered.push_back(a);
    if (registered.empty()) {
        // Only a crash could have registered it: nobody knows the password.
        return;
    }
    const Account tried = registered[s.b % registered.size()];
    const bool wrongPassword = s.b % 5 == 4, wrongName = s.a % 9 == 8;
    const std::string password = wrongPassword ? fresh("bad") : tried.password;
    const std::string name = wrongName ? tried.name + "x" : tried.name;
    w_.ui().typeText(l.编辑框1.id(), name);
    w_.ui().typeText(l.编辑框2.id(), password);
    if (l.选择框1.checked() != ((s.c & 1) != 0)) w_.ui().click(l.选择框1.id());
    w_.ui().click(l.初始登录.id());
    takeRestores();
    // The click found data.edb gone and the account was put aside.
    if (std::find(model_.accounts.begin(), model_.accounts.end(), tried) == model_.accounts.end()) return;
    if (w_.mainOpen()) {
        if (wrongPassword || wrongName) {
            problem("signed in with a wrong name or password");
            return;
        }
        for (const World::Shown& m : w_.shown())
            if (!excused(s, m)) problem("sign-in said \"" + testing::u8(m.text) + "\"");
        model_.settleAccount(tried);
        const std::vector<Rows> expected[2] = {model_.libraries[kCustom].now, model_.libraries[kPassword].now};
        settleLibraries(expected, "sign-in");
        return;
    }
    if (wrongPassword || wrongName) return;
    if (toldFailure()) return;  // a file the program could not open or write; said so
    // The right password of one possible state was refused: the disk is in another.
    if (model_.accounts.size() > 1) {
        model_.accounts.erase(std::find(model_.accounts.begin(), model_.accounts.end(), tried));
        return;
    }
    problem("locked out: the password of the account (" + tried.password + ") was refused");
}

void Runner::addEntry(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    showLibrary(lib);
    const auto c = w_.main();
    const auto& d = descriptor(lib);
    const Rows before = settledBefore(lib);
    // Now and then a name in Chinese, which a search finds by pinyin.
    const std::string name = fresh("E") + (s.b % 4 == 2 ? GB("支付宝") : std::string());
    Row row;
    for (int k = 0; k < d.dataFields; ++k) {
        // Texts beyond GBK, and one that fills its field, now and then.
        std::string text = k == 0 ? name : name + "." + std::to_string(k);
        if (k == 2 && s.b % 3 == 0) text += GB("密✓");
        // A paste of two lines, longer than the field: the box keeps one
        // line, as much as the field keeps.
        const bool tooLong = k == 1 && s.b % 5 == 1;
        if (tooLong) text += GB("长\r\n") + std::string(120, 'L');
        const ui::Edit& box = c.*d.edits[static_cast<std::size_t>(k)];
        w_.ui().typeText(box.id(), text);
        if (tooLong) {
            const std::string kept = ui::fitFieldText("", text, text.size(), datafiles::kStoreFieldLength).text;
            if (box.text() != kept) problem("a box kept " + std::to_string(box.text().size()) + " bytes of a long paste");
            text = kept;
        }
        row.push_back(text);
        entryTexts_.insert(text);
    }
    w_.ui().click((c.*d.addButton).id());
    Rows expected = before;
    for (const World::Shown& m : w_.shown())
        if (m.text == GB("确认添加新项目吗？") && m.answeredYes) expected.push_back(row);
    expectLibrary(lib, before, expected);
}

void Runner::updateEntry(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    showLibrary(lib);
    const auto c = w_.main();
    const auto& d = descriptor(lib);
    const Rows before = settledBefore(lib);
    const ui::ListView& list = c.*d.list;
    if (list.rowCount() == 0) return;
    w_.ui().clickRow(list.id(), static_cast<int>(s.b % static_cast<std::uint32_t>(list.rowCount())));
    const int field = 1 + static_cast<int>(s.c % static_cast<std::uint32_t>(d.dataFields - 1));
    const std::string text = fresh("U");
    entryTexts_.insert(text);
    w_.ui().typeText((c.*d.edits[static_cast<std::size_t>(field)]).id(), text);
    Row edited;
    for (auto e : d.edits) edited.push_back((c.*e).text());
    w_.ui().click((c.*d.addButton).id());
    // Each row of that name is asked about in turn; none taken, it is added.
    Rows expected = before;
    std::size_t question = 0;
    bool updated = false;
    for (Row& r : expected) {
        if (r.at(0) != edited.at(0)) continue;
        if (question < w_.shown().size() && w_.shown()[question++].answeredYes) {
            r = edited;
            updated = true;
        }
    }
    if (!updated && question < w_.shown().size() && w_.shown()[question].answeredYes) expected.push_back(edited);
    expectLibrary(lib, before, expected);
}

void Runner::deleteEntries(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    showLibrary(lib);
    const auto c = w_.main();
    const auto& d = descriptor(lib);
    const Rows before = settledBefore(lib);
    const ui::ListView& list = c.*d.list;
    const auto rows = static_cast<std::uint32_t>(list.rowCount());
    if (rows == 0) return;
    w_.ui().clickRow(list.id(), static_cast<int>(s.b % rows));
    if (s.c % 2) w_.ui().clickRow(list.id(), static_cast<int>(s.c % rows), ui::MemoryBackend::SelectMode::Toggle);
    const std::vector<int> selected = list.selectedRows();
    w_.ui().click((c.*d.deleteButton).id());
    Rows expected;
    const bool yes = !w_.shown().empty() && w_.shown().front().answeredYes;
    for (std::size_t r = 0; r < before.size(); ++r)
        if (!yes || std::find(selected.begin(), selected.end(), static_cast<int>(r)) == selected.end())
            expected.push_back(before[r]);
    expectLibrary(lib, before, expected);
}

void Runner::dragEntry(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    showLibrary(lib);
    const auto c = w_.main();
    const ui::ListView& list = c.*descriptor(lib).list;
    const Rows before = settledBefore(lib);
    const auto rows = static_cast<std::uint32_t>(list.rowCount());
    if (rows < 2) return;
    const int from = ui::MemoryBackend::rowY(static_cast<int>(s.b % rows));
    const int to = ui::MemoryBackend::rowY(static_cast<int>(s.c % rows));
    w_.ui().pressAt(list.id(), kListX, from);
    w_.ui().moveMouse(list.id(), kListX, from + 1);
    w_.ui().moveMouse(list.id(), kListX, to);
    w_.ui().releaseAt(list.id(), kListX, to);
    expectLibrary(lib, before, before, /*anyOrder=*/true);
}

void Runner::search(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    showLibrary(lib);
    const auto c = w_.main();
    const auto& d = descriptor(lib);
    const Rows before = settledBefore(lib);
    // A letter, a whole name, or pinyin initials (which find names in Chinese).
    const std::string text = s.b % 6 == 1 ? std::string("zfb")
                             : before.empty() || s.b % 3 == 0 ? std::string("E")
                                                              : before[s.b % before.size()].at(0);
    w_.ui().typeText((c.*d.searchBox).id(), text);
    w_.ui().click((c.*d.searchButton).id());
    expectLibrary(lib, before, before);
}

void Runner::importFile(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    showLibrary(lib);
    const auto& d = descriptor(lib);
    const Rows before = settledBefore(lib);
    const std::uint32_t kind = s.b % 8;
    // Kinds 4 to 6: a browser's export, one of no known kind, and a damaged
    // one; 7: the library's own export, read back.
    const std::string path = "C:\\in\\" + fresh("import") + (kind >= 4 && kind <= 6 ? ".csv" : ".txt");
    Rows lines;
    std::string bytes;
    if (kind == 0 || kind == 1) {
        if (kind == 1) bytes = "\xEF\xBB\xBF";
        for (std::uint32_t i = 0; i <= s.c % 5; ++i) {
            Row row;
            const std::string name = fresh("I");
            for (int k = 0; k < d.dataFields; ++k) {
                row.push_back(k == 0 ? name : name + "." + std::to_string(k));
                entryTexts_.insert(row.back());
                bytes += row.back() + "\t";
            }
            bytes += "\r\n";
            lines.push_back(row);
        }
    } else if (kind == 2) {
        // Whatever a file may hold: control bytes, broken characters, tabs.
        std::uint32_t x = s.c * 2654435761u + 1;
        for (int i = 0; i < 64; ++i) {
            x = x * 1103515245u + 12345u;
            const char pool[] = {'\t', '\n', '\r', '\0', 'a', '\x81', '\xFE', '\xEF', '\xBB', '\xBF', 'z', ' '};
            bytes += pool[(x >> 16) % sizeof pool];
        }
    } else if (kind == 4) {
        // Quotes, a comma and a line break in the note; an empty name takes the host.
        bytes = "name,url,username,password,note\r\n";
        for (std::uint32_t i = 0; i <= s.c % 4; ++i) {
            const std::string id = fresh("C");
            // The note's line break becomes a space: a field holds one line.
            Row row = {i == 1 ? id + ".example" : id, "https://" + id + ".example/login", id + ".u", id + ".p",
                       id + ".n, \"q\" 2"};
            bytes += (i == 1 ? std::string() : row[0]) + "," + row[1] + "," + row[2] + "," + row[3] + ",\"" + id +
                     ".n, \"\"q\"\"\r\n2\"\r\n";
            for (const std::string& t : row) entryTexts_.insert(t);
            if (d.dataFields == 6) row.push_back("");
            lines.push_back(row);
        }
    } else if (kind == 5) {
        bytes = "a,b,c\r\n1,2,3\r\n";  // refused whole
    } else if (kind == 6) {
        // A known header, then whatever a broken file holds.
        bytes = "url,username,password,httpRealm,formActionOrigin,guid,timeCreated,timeLastUsed,timePasswordChanged\n";
        std::uint32_t x = s.c * 2654435761u + 7;
        for (int i = 0; i < 80; ++i) {
            x = x * 1103515245u + 12345u;
            const char pool[] = {',', '"', '\n', '\r', '\0', 'a', '\x81', '\xFE', ':', '/', '@', ' '};
            bytes += pool[(x >> 16) % sizeof pool];
        }
    }
    if (kind == 7) {
        // Every entry comes back field for field, an empty one too; a field
        // of a single space reads back empty, as the file marks an empty cell.
        // The list is exported, which another copy of the program may have left behind its file.
        const Rows shown = listRows(w_, lib);
        w_.fileAnswer = path.substr(0, path.size() - 4);
        w_.ui().click(w_.main().图形按钮2.id());
        if (w_.disk().get(path))
            for (Row row : shown) {
                for (std::string& field : row)
                    if (field == " ") field.clear();
                lines.push_back(row);
            }
    } else {
        w_.disk().put(path, bytes);
    }
    w_.fileAnswer = kind == 3 ? std::nullopt : std::optional<std::string>(path);
    w_.ui().click(w_.main().图形按钮3.id());
    w_.fileAnswer.reset();
    Rows expected = before;
    expected.insert(expected.end(), lines.begin(), lines.end());
    // An import file that cannot be read imports nothing, quietly.
    if (s.ioError && listRows(w_, lib) == before && !toldFailure()) expected = before;
    expectLibrary(lib, before, expected, false, /*appendOnly=*/kind == 2 || kind == 6);
}

void Runner::exportFile(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    showLibrary(lib);
    const Rows before = settledBefore(lib);
    // Into a folder of its own, or into the program's (read-only now and then).
    w_.fileAnswer = (s.b % 2 ? "C:\\out\\" : w_.path("")) + fresh("export");
    w_.ui().click(w_.main().图形按钮2.id());
    w_.fileAnswer.reset();
    expectLibrary(lib, before, before);
}

void Runner::saveTitles(const Step&) {
    const auto c = w_.main();
    w_.ui().click(c.图形按钮1.id());
    for (const ui::Edit* e : {&c.编辑框9, &c.编辑框10, &c.编辑框11, &c.编辑框12, &c.编辑框13})
        w_.ui().typeText(e->id(), fresh("T"));
    w_.ui().click(c.超级按钮11.id());
}

void Runner::switchHome(const Step&) {
    const auto c = w_.main();
    w_.ui().click(c.图形按钮1.id());
    w_.ui().click(c.超级按钮21.id());
}

void Runner::signOut(const Step&) { w_.ui().click(w_.main().注销按钮.id()); }

void Runner::closeProgram(const Step&) { w_.ui().click(w_.main().超级按钮2.id()); }

void Runner::changePassword(const Step& s) {
    const auto c = w_.main();
    w_.ui().click(c.图形按钮1.id());
    const Account account = model_.account();
    const bool wrongOld = s.a % 5 == 4, typo = s.c % 4 == 0;
    const std::string old = wrongOld ? fresh("bad") : account.password;
    const std::string next = fresh("pw");
    passwordsEver_.insert(next);
    w_.ui().typeText(c.编辑框17.id(), old);
    w_.ui().typeText(c.编辑框16.id(), next);
    w_.ui().click(c.超级按钮12.id());
    bool confirmed = false;
    if (w_.mainOpen() && w_.shown().empty() && c.编辑框16.text().empty()) {
        confirmed = true;
        w_.ui().typeText(c.编辑框16.id(), typo ? next + "x" : next);
        w_.ui().click(c.超级按钮12.id());
    }
    const bool changed = shownText(w_, GB("密码修改成功"));
    if (changed && (wrongOld || (confirmed && typo))) problem("the password changed on a wrong old password or a typo");
    if (changed && w_.mainOpen()) problem("MainWindow stayed open after a password change");
    if (!changed) return;
    model_.settleAccount(Account{true, account.name, next});
    if (std::find(model_.changedAway.begin(), model_.changedAway.end(), account.password) == model_.changedAway.end())
        model_.changedAway.push_back(account.password);
}

}  // namespace vorda::sim
