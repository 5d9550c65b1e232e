// Program start and LoginWindow: first start, registration, sign-in,
// automatic sign-in and the store files going bad under the window.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "signin/account.h"
#include "signin/login_window.h"
#include "datafiles/login_verifier.h"
#include "datafiles/store_files.h"
#include "storage/store_tuning.h"
#include "support/run_directory.h"
#include "support/store_contents.h"
#include "support/ui_fixture.h"
#include "text/gb18030.h"
#include "ui/tab_order.h"

namespace vorda::signin {
namespace {

using namespace std::chrono_literals;
using testing::Row;
using testing::Rows;
using testing::u8;
using ui::kNoControl;

// Installed over a memory file system while alive: passes everything through,
// but refuses to change files once told to, as a read-only directory or a full
// disk would.
class WriteSwitch : public platform::FileSystem {
public:
    // Installs itself as the process-wide file system on construction and puts inner back on
    // destruction. It must be declared after the directory it wraps, so that it is destroyed
    // first.
    explicit WriteSwitch(platform::FileSystem& inner) : inner_(inner) { platform::setFileSystem(this); }
    ~WriteSwitch() override { platform::setFileSystem(&inner_); }
    // Off by default. Setting it to true makes every change fail from then on.
    bool refuseWrites = false;

    // Reads, existence checks, attributes and locks pass through whatever refuseWrites says, so
    // the program can still open and read the stores.
    bool exists(const std::string& p) override { return inner_.exists(p); }
    bool readAll(const std::string& p, std::string& out) override { return inner_.readAll(p, out); }
    bool writeAll(const std::string& p, std::string_view bytes) override {
        // The short-circuit keeps a refused write from reaching inner at all, so the file's bytes
        // stay as they were.
        return !refuseWrites && inner_.writeAll(p, bytes);
    }
    platform::ReplaceResult replace(const std::string& from, const std::string& to) override {
        // A refused replace reports Failed without touching either path.
        return refuseWrites ? platform::ReplaceResult::Failed : inner_.replace(from, to);
    }
    bool remove(const std::string& p) override { return !refuseWrites && inner_.remove(p); }
    bool setAttributes(const std::string& p, std::uint32_t a) override {
        return !refuseWrites && inner_.setAttributes(p, a);
    }
    std::optional<std::uint32_t> attributes(const std::string& p) override { return inner_.attributes(p); }
    std::unique_ptr<platform::FileLock> tryLock(const std::string& p) override { return inner_.tryLock(p); }

private:
    platform::FileSystem& inner_;
};

// Builds one data.edb record. storedName may carry the *1* marker, password goes into the login
// field, and the five fields after it are left empty.
Row account(const std::string& storedName, const std::string& password) {
    return {storedName, password, "", "", "", "", ""};
}

// The content a freshly created dataex.edb is expected to hold: one record whose second field is
// "1".
Rows dataExHeader() { return {{GB("密码库2"), "1", "", "", "", ""}}; }

class SigninTest : public testing::UiTest {
protected:
    // Recorded at every skin application, with whether each store existed at that moment, so a
    // test can tell where in the start the skin came.
    struct SkinCall {
        int skin;
        bool dataExisted;
        bool dataExExisted;
    };

    void SetUp() override {
        // A locked store fails at once instead of being waited for, so the locked-store cases
        // finish without delay.
        storage::setLockWait(0ms);
        program.setApplySkin([this](int skin) {
            skins.push_back({skin, exists(datafiles::kDataFile), exists(datafiles::kDataExFile)});
        });
    }
    void TearDown() override { UiTest::TearDown(); }

    // Helpers act on whichever sandbox is installed: a case of a table may run
    // in a fresh one of its own.
    static std::string path(const char* file) { return datafiles::runDirectory() + "\\" + file; }
    static bool exists(const char* file) { return platform::fileSystem().exists(path(file)); }
    // Returns nullopt for a missing file, which lets a test tell a removed store apart from one
    // whose bytes are unchanged.
    static std::optional<std::string> bytes(const char* file) {
        std::string out;
        if (!platform::fileSystem().readAll(path(file), out)) return std::nullopt;
        return out;
    }

    // The default access password gives a store the program can open, and another password gives
    // one it cannot.
    void seedData(const Rows& rows, const std::string& password = datafiles::accessPassword()) {
        ASSERT_TRUE(testing::writeStore(path(datafiles::kDataFile), datafiles::dataSchema(), rows, password));
    }
    void seedDataEx() {
        ASSERT_TRUE(testing::writeStore(path(datafiles::kDataExFile), datafiles::dataExSchema(), dataExHeader(),
                                        datafiles::accessPassword()));
    }
    // A store that does not open is recorded as a failure but yields no rows, so the test goes on
    // to its other checks.
    Rows dataRows() {
        auto rows = testing::readStore(path(datafiles::kDataFile), datafiles::dataSchema(), datafiles::accessPassword());
        EXPECT_TRUE(rows) << "data.edb does not open";
        return rows.value_or(Rows{});
    }
    Rows dataExRows() {
        auto rows = testing::readStore(path(datafiles::kDataExFile), datafiles::dataExSchema(), datafiles::accessPassword());
        EXPECT_TRUE(rows) << "dataex.edb does not open";
        return rows.value_or(Rows{});
    }
    // While the returned lock is held, data.edb looks in use by another program. Resetting the
    // lock lets go.
    std::unique_ptr<platform::FileLock> lockData() {
        return platform::fileSystem().tryLock(path(datafiles::kDataFile) + ".lock");
    }

    ui::ControlId loginId() { return ui.findWindow(GB("Vorda登陆")); }
    LoginWindow login() { return bindLoginWindow(ui, loginId()); }
    // LoginWindow must both exist and be shown.
    bool loginOpen() { return loginId() != kNoControl && ui.shown(loginId()); }
    // MainWindow is found by its title "Vorda".
    bool mainOpen() {
        const ui::ControlId id = ui.findWindow("Vorda");
        return id != kNoControl && ui.shown(id);
    }

    // The user fills LoginWindow in and clicks its button; asked for the
    // password again, types it again and clicks once more.
    void submit(const std::string& name, const std::string& password, bool autoLogin = false) {
        LoginWindow w = login();
        ui.typeText(w.编辑框1.id(), name);
        ui.typeText(w.编辑框2.id(), password);
        // The box is clicked only when its state differs, since a click toggles it.
        if (w.选择框1.checked() != autoLogin) ui.click(w.选择框1.id());
        ui.click(w.初始登录.id());
        // A registration asks for the password again. confirmIfAsked retypes it and clicks once
        // more only then, so a sign-in or a stopped registration gets a single click.
        confirmIfAsked(w.编辑框2.id(), password, w.初始登录.id());
    }

    // The hand-over counts as done only with LoginWindow gone, MainWindow shown and the program
    // still running.
    void expectHandedOver() {
        EXPECT_EQ(loginId(), kNoControl) << "LoginWindow is still open";
        EXPECT_TRUE(mainOpen()) << "MainWindow is not open";
        EXPECT_FALSE(ui.ended());
    }
    void expectStillAtLogin() {
        EXPECT_TRUE(loginOpen());
        EXPECT_FALSE(mainOpen());
    }

    // Every error in these tests comes as a warning titled 错误.
    void expectError(const char* utf8Text) {
        ui.expectMessage(text::gbFromUtf8(utf8Text), GB("错误"), ui::MessageKind::Warning);
    }

    testing::MemoryRunDirectory dir;
    // Skin calls in order. Cases that start the program afresh in a loop clear it first.
    std::vector<SkinCall> skins;
};

// The message for a click that finds data.edb unopenable, and the one for a click that cannot
// write it.
const char* const kUnavailable = "无法打开数据文件 data.edb，文件可能已被删除、已损坏或正被其他程序使用。";
const char* const kNotSaved = "无法写入数据文件 data.edb，账户信息未能保存。";

TEST(LoginWindowForm, FollowsTheDesign) {
    const ui::FormSpec f = loginWindowForm();
    EXPECT_EQ(u8(f.title), "Vorda登陆");
    // Position and size as designed. outerSize says the size includes the frame.
    EXPECT_EQ(f.x, 50);
    EXPECT_EQ(f.y, 50);
    EXPECT_EQ(f.width, 352);
    EXPECT_EQ(f.height, 254);
    EXPECT_TRUE(f.outerSize) << "352 x 254 is the whole window, frame included";
    EXPECT_FALSE(f.centred);
    EXPECT_FALSE(f.frameless);

    struct Expected {
        const char* name;
        ui::Kind kind;
        int x, y, w, h;
        const char* text;
        int fontHeight, fontWeight;
        bool password;
    };
    // One row per control, in the order the form creates them. Row i is checked against
    // f.controls[i].
    const Expected table[] = {
        {"透明标签1", ui::Kind::Label, 27, 40, 56, 40, "用户名", 16, 700, false},
        {"编辑框1", ui::Kind::Edit, 88, 48, 208, 32, "", 19, 400, false},
        {"透明标签2", ui::Kind::Label, 27, 91, 56, 40, "密码", 16, 700, false},
        {"编辑框2", ui::Kind::Edit, 88, 96, 208, 32, "", 19, 400, true},
        {"选择框1", ui::Kind::CheckBox, 136, 136, 72, 22, "自动登录", 0, 400, false},
        {"初始登录", ui::Kind::Button, 128, 176, 88, 32, "", 0, 400, false},
    };
    // Checked with ASSERT first, because the loop indexes f.controls by the table's positions.
    ASSERT_EQ(f.controls.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Expected& e = table[i];
        const ui::ControlSpec& c = f.controls[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.kind, e.kind);
        EXPECT_EQ(c.parent, "");
        // Position and size are compared as one vector, so a failure prints all four values.
        EXPECT_EQ((std::vector{c.x, c.y, c.width, c.height}), (std::vector{e.x, e.y, e.w, e.h}));
        EXPECT_EQ(u8(c.text), e.text);
        EXPECT_EQ(c.font.height, e.fontHeight);
        EXPECT_EQ(c.font.weight, e.fontWeight);
        EXPECT_EQ(c.font.face, "");
        EXPECT_EQ(c.password, e.password);
        // Only the edit boxes are required to have a white background.
        if (e.kind == ui::Kind::Edit) {
            EXPECT_EQ(c.background, (ui::Color{255, 255, 255}));
        }
    }
    // Only the four controls that take input are in the Tab sequence; the two labels are not.
    EXPECT_EQ(ui::tabSequence(f), (std::vector<std::string>{"编辑框1", "编辑框2", "选择框1", "初始登录"}))
        << "Tab follows the order of creation";
}

TEST_F(SigninTest, FirstStartCreatesBothStoresAndOffersRegistration) {
    // With no store on disk, the start creates both files and offers registration.
    program.start();

    ASSERT_TRUE(loginOpen());
    LoginWindow w = login();
    EXPECT_EQ(u8(w.初始登录.text()), "注册");
    EXPECT_EQ(w.编辑框1.text(), "");
    EXPECT_EQ(w.编辑框2.text(), "");
    EXPECT_FALSE(w.选择框1.checked());
    EXPECT_TRUE(dataRows().empty());
    EXPECT_EQ(dataExRows(), dataExHeader());
    // The skin comes before anything else of the creation.
    ASSERT_EQ(skins.size(), 1u);
    EXPECT_EQ(skins[0].skin, 2);
    EXPECT_FALSE(skins[0].dataExisted);
    EXPECT_FALSE(skins[0].dataExExisted);
    EXPECT_FALSE(mainOpen());
    EXPECT_FALSE(ui.ended());
}

TEST_F(SigninTest, RegistrationRefusesAnEmptyNameOrPassword) {
    // Each pair has at least one empty box, and every case gets the same message.
    const std::pair<const char*, const char*> cases[] = {{"", "secret"}, {"Alice", ""}, {"", ""}};
    program.start();
    for (const auto& [name, password] : cases) {
        SCOPED_TRACE(std::string("name '") + name + "' password '" + password + "'");
        ui.expectMessage(GB("用户名或密码不能为空！"), GB("提示"), ui::MessageKind::Ok);
        // The empty check comes before the password is asked for again, so one click gives the
        // message and nothing is stored.
        submit(name, password, true);
        expectScriptDone();
        expectStillAtLogin();
        EXPECT_TRUE(dataRows().empty());
    }
}

TEST_F(SigninTest, RegistrationStoresTheAccountAndHandsOver) {
    struct Case {
        std::string name;
        bool autoLogin;
        std::string stored;
    };
    // The *1* marker is put in front of the name only when the box is ticked. A name made of
    // blanks is taken as it stands.
    const Case cases[] = {
        {"Alice", false, "Alice"},
        {"Alice", true, "*1*Alice"},
        {"   ", false, "   "},  // only empty text is refused
        {GB("张三"), true, "*1*" + GB("张三")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.stored));
        // A fresh sandbox per case, so each start finds no store and offers registration.
        testing::MemoryRunDirectory fresh;
        skins.clear();
        program.start();
        submit(c.name, "pw 1", c.autoLogin);

        expectHandedOver();
        EXPECT_EQ(testing::withLoginShownAs(dataRows(), "pw 1"), (Rows{account(c.stored, "pw 1")}));
        // MainWindow's creation applies the skin once more.
        EXPECT_EQ(skins.size(), 2u);
        restartProgram();
    }
}

// The password is typed twice at registration: a typo would lock the entries
// away for good. The name and the tick count as they stand at the second
// click; a retype that differs stores nothing and the user starts over.
TEST_F(SigninTest, RegistrationTakesThePasswordTwice) {
    // How the second submission is made: a click on the button, or Enter in one of the two boxes.
    enum class Retype { Click, EnterInPassword, EnterInName };
    struct Case {
        const char* what;
        std::string retyped;
        Retype how = Retype::Click;
        std::string nameAtRetype = "Alice";
        bool tickAtRetype = false;
        // The stored name expected when the retype matches. It follows nameAtRetype and
        // tickAtRetype, not what the boxes held at the first click.
        std::string stored = "Alice";  // when it registers
    };
    // Only a retype equal to "pw 1" byte for byte registers. Letter case, a trailing blank or a
    // prefix all count as different.
    const Case cases[] = {
        {"the same again", "pw 1"},
        {"the same again, Enter in the password box", "pw 1", Retype::EnterInPassword},
        {"the same again, Enter in the name box", "pw 1", Retype::EnterInName},
        {"the name changed meanwhile", "pw 1", Retype::Click, "Bob", false, "Bob"},
        {"ticked meanwhile", "pw 1", Retype::Click, "Alice", true, "*1*Alice"},
        {"another password", "pw 2"},
        {"other letter case", "PW 1"},
        {"a trailing blank", "pw 1 "},
        {"the first part only", "pw"},
        {"another password, Enter", "pw 2", Retype::EnterInPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::MemoryRunDirectory fresh;
        program.start();
        LoginWindow w = login();
        ui.typeText(w.编辑框1.id(), "Alice");
        ui.typeText(w.编辑框2.id(), "pw 1");
        ui.click(w.初始登录.id());

        // Asked again; nothing stored yet.
        expectStillAtLogin();
        EXPECT_EQ(w.编辑框2.text(), "");
        EXPECT_TRUE(w.编辑框2.hasFocus());
        EXPECT_EQ(u8(ui.shownTip(w.编辑框2.id())), "请再次输入密码以确认");
        EXPECT_EQ(w.编辑框1.text(), "Alice");
        EXPECT_EQ(u8(w.初始登录.text()), "注册");
        EXPECT_TRUE(dataRows().empty());

        // The name and tick change between the two clicks, so the cases show which values the
        // second click stores.
        ui.typeText(w.编辑框1.id(), c.nameAtRetype);
        if (w.选择框1.checked() != c.tickAtRetype) ui.click(w.选择框1.id());
        ui.typeText(w.编辑框2.id(), c.retyped);
        EXPECT_EQ(ui.shownTip(w.编辑框2.id()), "") << "typing takes the tip away";
        // Picks the path: a match registers and hands over, and anything else gets the mismatch
        // message and starts over.
        const bool same = c.retyped == "pw 1";
        if (!same) {
            ui.expectMessage(GB("两次输入的密码不一致，请重新输入。"), GB("提示"), ui::MessageKind::Ok);
        }
        switch (c.how) {
            case Retype::Click: ui.click(w.初始登录.id()); break;
            case Retype::EnterInPassword: ui.pressKey(w.编辑框2.id(), ui::Key::Enter); break;
            case Retype::EnterInName: ui.pressKey(w.编辑框1.id(), ui::Key::Enter); break;
        }
        expectScriptDone();
        if (same) {
            expectHandedOver();
            EXPECT_EQ(testing::withLoginShownAs(dataRows(), "pw 1"), (Rows{account(c.stored, "pw 1")}));
            restartProgram();
            continue;
        }
        // A mismatch stores nothing and keeps the button captioned 注册, with the password box
        // emptied and focused.
        expectStillAtLogin();
        EXPECT_TRUE(dataRows().empty()) << "an account was stored";
        EXPECT_EQ(u8(w.初始登录.text()), "注册");
        EXPECT_EQ(w.编辑框2.text(), "");
        EXPECT_TRUE(w.编辑框2.hasFocus());

        // The first password is forgotten: the retyped one starts afresh and
        // is asked for again before it registers.
        ui.typeText(w.编辑框2.id(), c.retyped);
        ui.click(w.初始登录.id());
        expectStillAtLogin();
        EXPECT_EQ(u8(ui.shownTip(w.编辑框2.id())), "请再次输入密码以确认");
        EXPECT_TRUE(dataRows().empty());
        ui.typeText(w.编辑框2.id(), c.retyped);
        ui.click(w.初始登录.id());
        expectHandedOver();
        // The account holds the retyped password, under the name "Alice" that the box still shows.
        EXPECT_EQ(testing::withLoginShownAs(dataRows(), c.retyped), (Rows{account("Alice", c.retyped)}));
        restartProgram();
    }
}

// Empty boxes get the message they always got, also while the password is
// asked for again; the password typed first still counts after it.
TEST_F(SigninTest, EmptyBoxesAtTheSecondClickKeepTheFirstPassword) {
    // Each pair leaves a box empty at the second click, and the message is the one a first click
    // with empty boxes gets.
    const std::pair<const char*, const char*> cases[] = {{"Alice", ""}, {"", "pw 1"}, {"", ""}};
    for (const auto& [name, retyped] : cases) {
        SCOPED_TRACE(std::string("name '") + name + "' retyped '" + retyped + "'");
        testing::MemoryRunDirectory fresh;
        program.start();
        LoginWindow w = login();
        ui.typeText(w.编辑框1.id(), "Alice");
        ui.typeText(w.编辑框2.id(), "pw 1");
        ui.click(w.初始登录.id());

        ui.typeText(w.编辑框1.id(), name);
        ui.typeText(w.编辑框2.id(), retyped);
        ui.expectMessage(GB("用户名或密码不能为空！"), GB("提示"), ui::MessageKind::Ok);
        ui.click(w.初始登录.id());
        expectScriptDone();
        expectStillAtLogin();
        EXPECT_TRUE(dataRows().empty());

        // A single click with "pw 1" now registers without asking again, so the first entry
        // survived the message.
        ui.typeText(w.编辑框1.id(), "Alice");
        ui.typeText(w.编辑框2.id(), "pw 1");
        ui.click(w.初始登录.id());
        expectHandedOver();
        EXPECT_EQ(testing::withLoginShownAs(dataRows(), "pw 1"), (Rows{account("Alice", "pw 1")}));
        restartProgram();
    }
}

TEST_F(SigninTest, SignInRejectsAnythingButTheExactAccount) {
    // Only the exact stored name and password sign in. Every other pair, two empty boxes included,
    // gets the same message.
    const std::pair<const char*, const char*> cases[] = {
        {"alice", "pw1"},   // letter case counts
        {"Alice", "PW1"},
        {"Alice ", "pw1"},  // no trimming
        {"Alice", ""},
        {"", ""},           // not the registration message
        {"Bob", "pw1"},
    };
    seedData({account("Alice", "pw1")});
    seedDataEx();
    // Compared at the end: a refused sign-in writes nothing to data.edb, not even the tick that
    // submit sets.
    const auto before = bytes(datafiles::kDataFile);
    program.start();
    for (const auto& [name, password] : cases) {
        SCOPED_TRACE(std::string("name '") + name + "' password '" + password + "'");
        ui.expectMessage(GB("账号或密码错误"), GB("信息："), ui::MessageKind::Ok);
        submit(name, password, true);
        expectScriptDone();
        expectStillAtLogin();
        // A refused sign-in leaves both boxes as typed.
        EXPECT_EQ(login().编辑框1.text(), name);
        EXPECT_EQ(login().编辑框2.text(), password);
    }
    EXPECT_EQ(bytes(datafiles::kDataFile), before);
}

// Enter in either box does what a click on the button does, whichever caption
// it has; any other key does nothing.
TEST_F(SigninTest, EnterInEitherBoxActsAsTheButton) {
    struct Case {
        const char* what;
        bool registered;
        bool inPassword;
    };
    // Both captions, with Enter pressed in each of the two boxes.
    const Case cases[] = {
        {"registration, Enter in the name box", false, false},
        {"registration, Enter in the password box", false, true},
        {"sign-in, Enter in the name box", true, false},
        {"sign-in, Enter in the password box", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::MemoryRunDirectory fresh;
        if (c.registered) {
            seedData({account("Alice", "pw1")});
            seedDataEx();
        }
        program.start();
        LoginWindow w = login();
        ASSERT_EQ(u8(w.初始登录.text()), c.registered ? "登录" : "注册");
        ui.typeText(w.编辑框1.id(), "Alice");
        ui.typeText(w.编辑框2.id(), "pw1");
        const ui::ControlId box = c.inPassword ? w.编辑框2.id() : w.编辑框1.id();
        // Other keys in the same box leave the window as it was.
        for (ui::Key other : {ui::Key::Other, ui::Key::Delete}) ui.pressKey(box, other);
        expectStillAtLogin();
        ui.pressKey(box, ui::Key::Enter);
        // Registration asks for the password again, and a second Enter in the same box submits it.
        if (!c.registered) {
            // The password once more, then Enter again.
            expectStillAtLogin();
            EXPECT_EQ(u8(ui.shownTip(w.编辑框2.id())), "请再次输入密码以确认");
            ui.typeText(w.编辑框2.id(), "pw1");
            ui.pressKey(box, ui::Key::Enter);
        }
        expectHandedOver();
        EXPECT_EQ(testing::withLoginShownAs(dataRows(), "pw1"), (Rows{account("Alice", "pw1")}));
        restartProgram();
    }
}

TEST_F(SigninTest, EnterWithWrongCredentialsGivesTheButtonsMessage) {
    seedData({account("Alice", "pw1")});
    seedDataEx();
    program.start();
    LoginWindow w = login();
    // The name box already shows the stored "Alice", so only the password is typed.
    ui.typeText(w.编辑框2.id(), "wrong");
    ui.expectMessage(GB("账号或密码错误"), GB("信息："), ui::MessageKind::Ok);
    // Enter runs the same check as the button and gives the same message.
    ui.pressKey(w.编辑框2.id(), ui::Key::Enter);
    expectScriptDone();
    expectStillAtLogin();
}

TEST_F(SigninTest, StartWithAnAccountShowsTheNameAndAnEmptyPassword) {
    seedData({account("Alice", "pw1")});
    seedDataEx();
    program.start();

    ASSERT_TRUE(loginOpen());
    LoginWindow w = login();
    // With an account stored, the button reads 登录, the name is filled in, and the password box and
    // tick start empty.
    EXPECT_EQ(u8(w.初始登录.text()), "登录");
    EXPECT_EQ(w.编辑框1.text(), "Alice");
    EXPECT_EQ(w.编辑框2.text(), "");
    EXPECT_FALSE(w.选择框1.checked());
}

// Files from before verifiers hold the password as typed, cut to 100 bytes:
// signing in with it replaces it by a verifier of every byte typed.
TEST_F(SigninTest, APasswordStoredAsTypedBecomesAVerifierAtSignIn) {
    struct Case {
        std::string stored;
        std::string typed;
    };
    // The second case stores 100 bytes and types 130, and the stored bytes are the first 100 of
    // what is typed.
    const Case cases[] = {{"pw1", "pw1"}, {std::string(100, 'p'), std::string(130, 'p')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.size());
        testing::MemoryRunDirectory fresh;
        seedData({account("Alice", c.stored)});
        seedDataEx();
        program.start();
        submit("Alice", c.typed);
        expectHandedOver();
        const std::string login = dataRows().at(0).at(1);
        // After sign-in the login field holds a verifier of every byte typed and none of the
        // stored text.
        EXPECT_TRUE(datafiles::isLoginVerifier(login)) << login;
        EXPECT_TRUE(datafiles::matchesLogin(login, c.typed));
        EXPECT_EQ(login.find(c.stored), std::string::npos);
        if (c.typed != c.stored) {
            // The cut password stops matching once the full one is verified.
            EXPECT_FALSE(datafiles::matchesLogin(login, c.stored));
        }
        restartProgram();
    }
}

// With automatic sign-in nobody types the password: a file from before
// verifiers has it replaced by a verifier of itself as the program starts,
// unless it fills the field's 100 bytes (it may have been cut).
TEST_F(SigninTest, AutomaticSignInReplacesAPasswordStoredAsTypedByAVerifier) {
    struct Case {
        std::string stored;
        bool replaced;
    };
    // Only a stored password shorter than 100 bytes becomes a verifier. One of exactly 100 bytes
    // is kept as stored and still matches.
    const Case cases[] = {{"pw1", true}, {std::string(99, 'p'), true}, {std::string(100, 'p'), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.size());
        testing::MemoryRunDirectory fresh;
        // The *1* marker makes the start sign in without LoginWindow.
        seedData({account("*1*Alice", c.stored)});
        seedDataEx();
        program.start();
        expectHandedOver();
        const std::string login = dataRows().at(0).at(1);
        EXPECT_EQ(datafiles::isLoginVerifier(login), c.replaced) << login;
        EXPECT_TRUE(datafiles::matchesLogin(login, c.stored));
        restartProgram();
    }
}

TEST_F(SigninTest, SignInSetsOrRemovesTheMarkerAsTicked) {
    struct Case {
        bool markedMeanwhile;  // the marker got into the file while the window was open
        bool autoLogin;
        const char* stored;
    };
    // Ticked stores the marker and unticked leaves it off. Unticked also removes a marker written
    // into the file after the window opened.
    const Case cases[] = {{false, true, "*1*Alice"}, {false, false, "Alice"}, {true, false, "Alice"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        testing::MemoryRunDirectory fresh;
        storage::setLockWait(0ms);
        seedData({account("Alice", "pw1")});
        seedDataEx();
        program.start();
        // Rewritten after the start, so the marker is in the file only by the time of the click.
        if (c.markedMeanwhile) seedData({account("*1*Alice", "pw1")});
        submit("Alice", "pw1", c.autoLogin);

        expectHandedOver();
        EXPECT_EQ(testing::withLoginShownAs(dataRows(), "pw1"), (Rows{account(c.stored, "pw1")}));
        restartProgram();
    }
}

TEST_F(SigninTest, NextStartFollowsTheMarker) {
    program.start();
    // The tick makes the registration store the marker.
    submit("Alice", "pw1", true);
    restartProgram();

    program.start();
    EXPECT_EQ(loginId(), kNoControl);
    EXPECT_TRUE(mainOpen());
    // Only MainWindow exists, because LoginWindow was never created.
    EXPECT_EQ(ui.windows().size(), 1u);
    EXPECT_EQ(testing::withLoginShownAs(dataRows(), "pw1"), (Rows{account("*1*Alice", "pw1")}));
    restartProgram();

    // Rewritten without the marker, the file makes the next start show LoginWindow with the name
    // filled in.
    seedData({account("Alice", "pw1")});  // signed out: the marker is gone
    program.start();
    ASSERT_TRUE(loginOpen());
    EXPECT_EQ(login().编辑框1.text(), "Alice");
    EXPECT_FALSE(mainOpen());
}

TEST_F(SigninTest, AMissingDataExIsCreatedBeforeMainWindowOpens) {
    const char* const storedNames[] = {"*1*Alice", "Alice"};
    for (const char* stored : storedNames) {
        SCOPED_TRACE(stored);
        testing::MemoryRunDirectory fresh;
        skins.clear();
        // A verifier already: nothing else about data.edb changes at the start.
        seedData({account(stored, datafiles::makeLoginVerifier("pw1"))});
        // Taken before the start, so the check covers everything the start does to data.edb.
        const auto before = bytes(datafiles::kDataFile);
        program.start();

        // dataex.edb is created at the start, with or without the marker.
        EXPECT_EQ(dataExRows(), dataExHeader());
        EXPECT_EQ(bytes(datafiles::kDataFile), before);
        if (hasAutoLoginMarker(stored)) {
            expectHandedOver();
            // The second skin call is MainWindow's, and dataex.edb existed by then.
            ASSERT_EQ(skins.size(), 2u);
            EXPECT_TRUE(skins[1].dataExExisted) << "MainWindow opened before dataex.edb existed";
        } else {
            expectStillAtLogin();
        }
        restartProgram();
    }
}

// The name box takes what the field keeps with the automatic sign-in marker
// in front: the name is stored as typed, with or without the tick.
TEST_F(SigninTest, LongNamesAreCutInTheBoxWithoutSplittingACharacter) {
    // The box keeps 97 bytes, the field's 100 less the three marker bytes, with or without the
    // tick.
    const std::string a97(97, 'a'), a96(96, 'a'), a95(95, 'a');
    struct Case {
        std::string name;
        bool autoLogin;
        std::string stored;
    };
    // A 98-byte name ending in the two bytes of 中 is cut to 96, since 中 would end past byte 97. A
    // 97-byte name ending in 中 fits whole.
    const Case cases[] = {
        {std::string(120, 'a'), false, a97},
        {std::string(120, 'a'), true, "*1*" + a97},
        {a96 + GB("中"), false, a96},
        {a96 + GB("中"), true, "*1*" + a96},
        {a95 + GB("中"), true, "*1*" + a95 + GB("中")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.size());
        testing::MemoryRunDirectory fresh;
        program.start();
        submit(c.name, "pw1", c.autoLogin);
        expectHandedOver();
        EXPECT_EQ(testing::withLoginShownAs(dataRows(), "pw1"), (Rows{account(c.stored, "pw1")}));
        restartProgram();
    }
}

// Registered before the box had its limit, a 100-byte name is shown whole
// and can be typed again.
TEST_F(SigninTest, ANameStoredLongerThanTheBoxTakesSignsInAsShown) {
    // Longer than the 97 bytes the box takes when a name is typed.
    const std::string longName(100, 'a');
    seedData({account(longName, "pw1")});
    seedDataEx();
    program.start();
    EXPECT_EQ(login().编辑框1.text(), longName);
    // The box takes at least the 100 bytes it shows, so the trailing "bbb" is cut off and the name
    // matches the stored one.
    submit(longName + "bbb", "pw1");
    expectHandedOver();
}

// A fixed clock, so the name the damaged file is kept under is known in advance.
platform::LocalTime scriptedTime() { return {2026, 12, 11, 9, 0, 0, 0}; }

// A data.edb that does not open and has no backup: kept aside, never
// replaced unkept, and a fresh one takes a registration.
TEST_F(SigninTest, ADataStoreThatWillNotOpenIsKeptAsideAndRegistrationIsOffered) {
    // The clock is swapped for this test and set back to nullptr at its end.
    platform::setLocalTimeSource(scriptedTime);
    // Two stores that will not open: plain bytes that are no store, and a store under another
    // access password.
    for (const bool foreignPassword : {false, true}) {
        SCOPED_TRACE(foreignPassword ? "another password" : "not a store");
        testing::MemoryRunDirectory fresh;
        storage::setLockWait(0ms);
        if (foreignPassword)
            seedData({account("Alice", "pw1")}, "another password");
        else
            fresh.fs().put(path(datafiles::kDataFile), "not a store at all");
        const auto before = bytes(datafiles::kDataFile);
        // Built from the scripted clock: the store's name, a time stamp and the .damaged ending.
        const std::string aside = "data.edb.20261211-090000-000.damaged";

        expectError(("数据文件 data.edb 无法打开，可能已损坏，也没有可用的备份。它已移到 backup 文件夹（" + aside +
                     "），现在可以注册新账户。")
                        .c_str());
        program.start();
        expectScriptDone();
        ASSERT_TRUE(loginOpen());
        LoginWindow w = login();
        EXPECT_EQ(u8(w.初始登录.text()), "注册");
        EXPECT_EQ(w.编辑框1.text(), "");
        // The file is moved into the backup folder byte for byte.
        EXPECT_EQ(fresh.fs().get(path("backup") + "\\" + aside), before) << "the old file as it was";
        EXPECT_EQ(dataRows(), Rows{});
        // dataex.edb is created as on a first start.
        EXPECT_EQ(dataExRows(), dataExHeader());  // the other file is still looked after

        // Registration on the fresh store goes through.
        submit("Bob", "pw2");
        expectHandedOver();
        restartProgram();
    }
    platform::setLocalTimeSource(nullptr);
}

TEST_F(SigninTest, ADataStoreAnotherProgramHoldsIsLeftAloneAndSignInWorksOnceItLetsGo) {
    seedData({account("Alice", "pw1")});
    seedDataEx();
    // Held across the start and the first click. data.edb is not rewritten while it is held.
    auto lock = lockData();
    const auto before = bytes(datafiles::kDataFile);
    const char* const inUse = "数据文件 data.edb 正被另一个程序使用，现在无法打开。请在它结束后点击“登录”。";

    // The in-use message comes at the start and again at each click while the lock is held.
    expectError(inUse);
    program.start();
    expectScriptDone();
    ASSERT_TRUE(loginOpen());
    EXPECT_EQ(u8(login().初始登录.text()), "登录");
    EXPECT_EQ(bytes(datafiles::kDataFile), before);

    expectError(inUse);
    submit("Alice", "pw1");
    expectScriptDone();
    expectStillAtLogin();
    EXPECT_EQ(bytes(datafiles::kDataFile), before);

    // Once the lock is released, a single click signs in with no message.
    lock.reset();
    ui.click(login().初始登录.id());
    expectHandedOver();
}

TEST_F(SigninTest, ADataStoreGoneOrLockedAtTheClickStopsTheHandOver) {
    // Both captions, with data.edb either removed or locked between the start and the click.
    for (bool registering : {true, false}) {
        for (bool removed : {true, false}) {
            SCOPED_TRACE(std::string(registering ? "registering, " : "signing in, ") + (removed ? "removed" : "locked"));
            testing::MemoryRunDirectory fresh;
            storage::setLockWait(0ms);
            if (!registering) {
                seedData({account("Alice", "pw1")});
                seedDataEx();
            }
            program.start();
            const auto before = bytes(datafiles::kDataFile);
            // Declared outside the branch so the lock lasts through the click.
            std::unique_ptr<platform::FileLock> lock;
            if (removed)
                platform::fileSystem().remove(path(datafiles::kDataFile));
            else
                lock = lockData();

            expectError(kUnavailable);
            submit("Alice", "pw1", true);
            expectScriptDone();
            expectStillAtLogin();
            lock.reset();
            // A removed store is not created again by the failed click, and a locked one keeps its
            // bytes.
            EXPECT_EQ(bytes(datafiles::kDataFile), removed ? std::optional<std::string>() : before);
            restartProgram();
        }
    }
}

TEST_F(SigninTest, AFailedCommitAtTheClickStopsTheHandOver) {
    for (bool registering : {true, false}) {
        SCOPED_TRACE(registering ? "registering" : "signing in");
        testing::MemoryRunDirectory fresh;
        // Declared after fresh, so it is destroyed first and puts the sandbox's file system back
        // before fresh goes.
        WriteSwitch files(fresh.fs());
        if (!registering) {
            seedData({account("Alice", "pw1")});
            seedDataEx();
        }
        program.start();
        const auto before = bytes(datafiles::kDataFile);
        // Writes are refused only after the start, so the start itself could create or read the
        // stores.
        files.refuseWrites = true;

        expectError(kNotSaved);
        submit("Alice", "pw1", true);
        expectScriptDone();
        expectStillAtLogin();
        // The failed commit leaves data.edb as the start left it and keeps LoginWindow open.
        EXPECT_EQ(bytes(datafiles::kDataFile), before);
        restartProgram();
    }
}

TEST_F(SigninTest, RegistrationNeverAddsASecondAccount) {
    program.start();
    seedData({account("Alice", "pw1")});  // another run registered meanwhile

    // The click finds the account now in data.edb, refuses to add Bob, and switches the button to
    // 登录.
    ui.expectMessage(GB("数据文件 data.edb 中已有账户，请用该账户登录。"), GB("提示"), ui::MessageKind::Ok);
    submit("Bob", "pw2");
    expectScriptDone();
    expectStillAtLogin();
    EXPECT_EQ(dataRows(), (Rows{account("Alice", "pw1")}));
    EXPECT_EQ(u8(login().初始登录.text()), "登录");

    // The account found in the file now signs in.
    submit("Alice", "pw1");
    expectHandedOver();
}

TEST_F(SigninTest, AReadOnlyDirectoryAtFirstStartIsReportedAndAClickTriesAgain) {
    // Every write fails from the first start on.
    WriteSwitch files(dir.fs());
    files.refuseWrites = true;

    // Both stores fail to be created, each with its own message, and LoginWindow still opens for
    // registration.
    expectError("无法创建数据文件 data.edb，请确认程序所在的目录可以写入，然后重新启动程序。");
    expectError("无法创建数据文件 dataex.edb，请确认程序所在的目录可以写入，然后重新启动程序。");
    program.start();
    expectScriptDone();
    ASSERT_TRUE(loginOpen());
    EXPECT_EQ(u8(login().初始登录.text()), "注册");
    EXPECT_FALSE(exists(datafiles::kDataFile));
    EXPECT_FALSE(exists(datafiles::kDataExFile));

    // The click tries to create data.edb again and reports the same message. It reports nothing
    // about dataex.edb.
    expectError("无法创建数据文件 data.edb，请确认程序所在的目录可以写入，然后重新启动程序。");
    submit("Alice", "pw1");
    expectScriptDone();
    expectStillAtLogin();
    EXPECT_FALSE(exists(datafiles::kDataFile));

    // Writable again: the click makes data.edb and registers (dataex.edb is
    // the next start's to make; here it is put back by hand).
    files.refuseWrites = false;
    seedDataEx();
    ui.click(login().初始登录.id());
    // Registering asks for the password again, and confirmIfAsked answers it.
    confirmIfAsked(login().编辑框2.id(), "pw1", login().初始登录.id());
    expectHandedOver();
    // Exactly one account is stored.
    EXPECT_EQ(dataRows().size(), 1u);
}

TEST_F(SigninTest, ClosingLoginWindowEndsTheProgram) {
    program.start();
    // Closing LoginWindow ends the program and leaves no window.
    ui.closeWindow(loginId());
    EXPECT_TRUE(ui.ended());
    EXPECT_TRUE(ui.windows().empty());
}

}  // namespace
}  // namespace vorda::signin
