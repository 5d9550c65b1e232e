#include "signin/login_window.h"

#include <memory>
#include <optional>

#include "platform/filesystem.h"
#include "shared/field_limits.h"
#include "shared/store_errors.h"
#include "signin/account.h"
#include "datafiles/program_backups.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "storage/held_secrets.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"

namespace vorda::signin {

using storage::RecordStore;
using ui::Backend;

namespace {

using ui::palette::kWhite;

const std::string& registerCaption() { return GB("注册"); }
const std::string& signInCaption() { return GB("登录"); }

// What the button does, as its caption says.
enum class Mode { None, Register, SignIn };

struct LoginState {
    LoginWindow w;
    Mode mode = Mode::None;
    shared::Program* program = nullptr;
    bool handedOver = false;
    // data.edb offered nothing at creation (held by another program, kept
    // as it was, or not to be made): a click looks at it again first.
    bool dataUnsettled = false;
    // dataex.edb did not open and its restore was declined: a click asks again.
    bool dataExDeclined = false;
    // At registration, the password typed first, until it is typed again.
    storage::HeldPassword firstPassword;
};

const std::string& needPasswordHere() {
    return GB("自动登录在这台电脑上不可用，请输入密码登录。");
}

void showError(Backend& b, const std::string& text) { b.messageBox(text, GB("错误"), ui::MessageKind::Warning); }

void setMode(LoginState& s, Mode mode) {
    s.mode = mode;
    s.w.初始登录.setText(mode == Mode::Register ? registerCaption() : signInCaption());
}

void reportUnavailable(Backend& b) {
    showError(b, GB("无法打开数据文件 data.edb，文件可能已被删除、已损坏或正被其他程序使用。"));
}

void reportNotSaved(Backend& b) { shared::showNotWritten(b, datafiles::kDataFile, "", GB("账户信息未能保存。")); }

// Where the files of the account before went, once a new key moved them.
void reportPutAside(Backend& b, const std::string& folder) {
    if (folder.empty()) return;
    b.messageBox(GB("原账号的文件已保存在 backup\\") + storage::fileNameOf(folder) + GB("，找回方法见使用说明。"),
                 GB("提示"), ui::MessageKind::Ok);
}

bool fileExists(const char* fileName) {
    return platform::fileSystem().exists(datafiles::runDirectory() + "\\" + fileName);
}

// Opens MainWindow as the only window, with the key to the entries;
// LoginWindow goes once the running handler has returned.
void handOver(LoginState& s, const storage::DataKey& key) {
    s.handedOver = true;
    s.program->openMainWindow(key);
    s.w.window.destroy();
}

enum class Recovery {
    NotOffered,
    Unreadable,  // no backup opens, but some could not be read just now
    Restored,
    Declined,
    Failed,
};

// A store file that cannot be opened, or is gone while backups of it are
// kept, may come back from its newest backup that opens; the user decides.
// So may a data.edb that opens without an account (noAccount): one made
// afresh after a restore was declined, whose account no registration
// replaced yet.
Recovery offerRecovery(Backend& b, const char* fileName, datafiles::StoreCondition condition, bool noAccount = false) {
    using datafiles::StoreCondition;
    if (noAccount) condition = StoreCondition::Opens;
    else if (condition != StoreCondition::Missing && condition != StoreCondition::Damaged) return Recovery::NotOffered;
    bool unreadable = false;
    const auto backup = datafiles::newestUsableBackup(fileName, &unreadable);
    if (!backup) return unreadable ? Recovery::Unreadable : Recovery::NotOffered;
    const bool missing = condition == StoreCondition::Missing;
    const std::string what = missing                                ? GB(" 不存在。")
                             : condition == StoreCondition::Opens ? GB(" 中没有账户。")
                                                                  : GB(" 无法打开，可能已损坏。");
    // The time its content was saved, not the time it was replaced.
    const std::string question = GB("数据文件 ") + fileName + what + GB("是否从 ") +
                                 datafiles::shownTime(storage::savedTime(*backup)) + GB(" 的备份恢复？");
    if (b.messageBox(question, GB("恢复数据"), ui::MessageKind::Question) != ui::Answer::Ok) return Recovery::Declined;
    if (datafiles::restoreBackup(fileName, *backup)) return Recovery::Restored;
    showError(b, GB("无法从备份恢复数据文件 ") + fileName + (missing ? GB("。") : GB("，文件保持原样。")));
    return Recovery::Failed;
}

// Where data.edb does not open and no backup brings it back: a fresh one in
// its place, so that an account can be registered, the old file kept aside.
bool startAfresh(Backend& b) {
    const std::string aside = datafiles::replaceWithFresh(datafiles::kDataFile, datafiles::createDataStore);
    if (aside.empty()) {
        showError(b, GB("数据文件 data.edb 无法打开，可能已损坏，也没有可用的备份。它无法移到 backup "
                         "文件夹，保持原样；请确认程序所在的目录可以写入，然后点击“登录”。"));
        return false;
    }
    showError(b, GB("数据文件 data.edb 无法打开，可能已损坏，也没有可用的备份。它已移到 backup 文件夹（") +
                     aside.substr(aside.rfind('\\') + 1) + GB("），现在可以注册新账户。"));
    return true;
}

// Makes data.edb open where it can (a restore the user agrees to, a fresh
// file, the missing one made) and sets the button by what it holds; when it
// still does not open, says why and keeps a caption that a later click can
// act on. The account as read in the end.
StoredAccount settleDataFile(LoginState& s) {
    using datafiles::StoreCondition;
    LoginWindow& w = s.w;
    Backend& b = w.window.backend();
    StoredAccount account = readAccount();
    StoreCondition condition = account.opened ? StoreCondition::Opens : datafiles::conditionOf(account.failure);
    Recovery recovery = Recovery::NotOffered;
    if (!account.opened) {
        // Before anything else reads it, a file that will not open may
        // come back from a backup.
        recovery = offerRecovery(b, datafiles::kDataFile, condition);
        bool retry = recovery == Recovery::Restored;
        // A file made afresh would hide the backups from every later start:
        // only when the user said no, or there is nothing to bring back.
        const bool givenUp = recovery == Recovery::NotOffered || recovery == Recovery::Declined;
        if (condition == StoreCondition::Missing && givenUp) {
            retry = datafiles::createDataStore();
            if (!retry) condition = StoreCondition::ReadOnly;
        } else if (condition == StoreCondition::Damaged && recovery == Recovery::NotOffered) {
            retry = startAfresh(b);
        }
        if (retry) {
            account = readAccount();
            if (!account.opened) condition = datafiles::conditionOf(account.failure);
        }
    }
    // An account the user has not yet given up by registering anew is
    // offered back at every start, not only at the one that found it gone.
    if (account.opened && !account.exists && recovery == Recovery::NotOffered &&
        offerRecovery(b, datafiles::kDataFile, StoreCondition::Opens, true) == Recovery::Restored)
        account = readAccount();
    s.dataUnsettled = !account.opened;
    if (account.opened) {
        setMode(s, account.exists ? Mode::SignIn : Mode::Register);
        return account;
    }
    if (condition == StoreCondition::Missing && (recovery == Recovery::Failed || recovery == Recovery::Unreadable)) {
        if (recovery == Recovery::Unreadable)
            showError(b, GB("数据文件 data.edb 不存在，它的备份现在无法读取。请稍后点击“登录”再试。"));
        setMode(s, Mode::SignIn);
        return account;
    }
    switch (condition) {
        case StoreCondition::InUse:
            showError(b, GB("数据文件 data.edb 正被另一个程序使用，现在无法打开。请在它结束后点击“登录”。"));
            setMode(s, Mode::SignIn);
            break;
        case StoreCondition::Missing:
        case StoreCondition::ReadOnly:
            showError(b, GB("无法创建数据文件 data.edb，请确认程序所在的目录可以写入，然后重新启动程序。"));
            setMode(s, Mode::Register);
            break;
        case StoreCondition::Opens:
        case StoreCondition::Damaged:
            // Kept as it is while a backup may yet bring it back, or where it
            // cannot be put aside: it may hold the account and the custom library.
            if (recovery == Recovery::Declined)
                showError(b, GB("数据文件 data.edb 无法打开，可能已损坏；它保持原样。点击“登录”可以再次选择从备份恢复。"));
            else if (recovery == Recovery::Unreadable)
                showError(b, GB("数据文件 data.edb 无法打开，它的备份现在也无法读取；它保持原样。请稍后点击“登录”再试。"));
            setMode(s, Mode::SignIn);
            break;
    }
    return account;
}

// dataex.edb as data.edb: a restore the user agrees to; a fresh file where it
// is damaged and nothing can bring it back (the damaged one kept aside).
// Whether a missing one may be made afresh: not while a backup might yet
// bring it back, so that the next start asks again.
bool settleDataExFile(LoginState& s) {
    using datafiles::StoreCondition;
    Backend& b = s.w.window.backend();
    const StoreCondition condition = datafiles::storeCondition(datafiles::kDataExFile);
    const Recovery recovery = offerRecovery(b, datafiles::kDataExFile, condition);
    s.dataExDeclined = recovery == Recovery::Declined && condition == StoreCondition::Damaged;
    if (condition == StoreCondition::Damaged && recovery == Recovery::NotOffered) {
        const std::string aside = datafiles::replaceWithFresh(datafiles::kDataExFile, datafiles::createDataExStoreWithHeader);
        if (!aside.empty())
            showError(b, GB("数据文件 dataex.edb 无法打开，可能已损坏，也没有可用的备份。它已移到 backup 文件夹（") +
                             aside.substr(aside.rfind('\\') + 1) + GB("），密码库从空白开始。"));
    }
    // MainWindow would say as much when it reads it; here it is said once.
    if (condition == StoreCondition::InUse && !platform::fileSystem().exists(datafiles::runDirectory() + "\\" + datafiles::kDataExFile))
        showError(b, GB("无法打开数据文件 dataex.edb，文件可能已损坏或正被其他程序使用。"));
    if (condition == StoreCondition::Missing && recovery == Recovery::Unreadable)
        showError(b, GB("数据文件 dataex.edb 不存在，它的备份现在无法读取。请稍后重新启动程序。"));
    // Only a file known to be missing; one that could not be looked at may be there.
    return (condition == StoreCondition::Missing || condition == StoreCondition::Opens) &&
           (recovery == Recovery::NotOffered || recovery == Recovery::Declined);
}

void prepareLoginWindow(LoginState& s) {
    LoginWindow& w = s.w;
    Backend& b = w.window.backend();
    s.program->applySkin(2);

    const StoredAccount account = settleDataFile(s);
    const bool makeDataEx = settleDataExFile(s);
    // After any restore: the newest backup is then the file of the cut short
    // work, and the rest follows it.
    finishInterruptedWork();

    std::optional<storage::DataKey> signInNow;
    std::string needPassword;
    if (account.exists) {
        if (account.header.autoLogin()) {
            Automatic automatic = signInAutomatically(account);
            if (automatic.result == AutomaticSignIn::Ready) {
                signInNow = automatic.dataKey;
            } else {
                // The files came from another computer or Windows account,
                // or data.edb from before the key beside a sealed dataex.edb.
                needPassword = automatic.result == AutomaticSignIn::NeedPassword
                                   ? needPasswordHere()
                                   : GB("自动登录无法打开数据文件 dataex.edb 中已加密的条目，请输入密码登录。");
                w.编辑框1.setText(account.header.userName());
                w.选择框1.setChecked(true);
            }
        } else {
            w.编辑框1.setText(account.header.storedName);
            // A name kept whole before the box had its limit can still be typed.
            if (account.header.storedName.size() > shared::kUserNameBytes)
                shared::limitToField(w.编辑框1, account.header.storedName.size());
        }
    }

    // Before any hand-over: MainWindow reads the header record of dataex.edb.
    if (makeDataEx && !fileExists(datafiles::kDataExFile) && !datafiles::createDataExStoreWithHeader())
        showError(b, GB("无法创建数据文件 dataex.edb，请确认程序所在的目录可以写入，然后重新启动程序。"));

    if (signInNow) handOver(s, *signInNow);
    else if (!needPassword.empty()) b.messageBox(needPassword, GB("提示"), ui::MessageKind::Ok);
}

void registerOrSignIn(LoginState& s) {
    LoginWindow& w = s.w;
    Backend& b = w.window.backend();
    const std::string userName = w.编辑框1.text();
    std::string password = w.编辑框2.text();
    const storage::WipedOnExit wipePassword(password);
    const bool autoLogin = w.选择框1.checked();
    const std::string marked = markedName(userName, autoLogin);

    if (s.mode == Mode::Register) {
        if (userName.empty() || password.empty()) {
            b.messageBox(GB("用户名或密码不能为空！"), GB("提示"), ui::MessageKind::Ok);
            return;
        }
        // Nothing opens the entries without this password, so a typo here
        // would lock them away for good: it is typed twice. The name and the
        // tick are taken as they stand at the second click.
        if (!s.firstPassword.held()) {
            s.firstPassword.hold(password);
            w.编辑框2.setText("");
            w.编辑框2.focus();
            w.编辑框2.showTip(GB("请再次输入密码以确认"));
            return;
        }
        const bool confirmed = s.firstPassword.matches(password);
        s.firstPassword.forget();
        if (!confirmed) {
            w.编辑框2.setText("");
            b.messageBox(GB("两次输入的密码不一致，请重新输入。"), GB("提示"), ui::MessageKind::Ok);
            w.编辑框2.focus();
            return;
        }
        const Account account = registerAccount(marked, password);
        switch (account.result) {
            case AccountResult::SignedIn:
                reportPutAside(b, account.putAside);
                handOver(s, account.dataKey);
                break;
            case AccountResult::AccountExists:
                // Somebody registered meanwhile: offer sign-in instead.
                setMode(s, Mode::SignIn);
                b.messageBox(GB("数据文件 data.edb 中已有账户，请用该账户登录。"), GB("提示"), ui::MessageKind::Ok);
                break;
            case AccountResult::Unavailable:
                reportUnavailable(b);
                reportPutAside(b, account.putAside);
                break;
            case AccountResult::Rejected:
            case AccountResult::NotSaved:
            case AccountResult::SealedByAnotherPassword:
                reportNotSaved(b);
                reportPutAside(b, account.putAside);
                break;
        }
    } else if (s.mode == Mode::SignIn) {
        const Account account = signIn(userName, password, autoLogin);
        switch (account.result) {
            case AccountResult::SignedIn:
                reportPutAside(b, account.putAside);
                handOver(s, account.dataKey);
                break;
            case AccountResult::SealedByAnotherPassword:
                b.messageBox(GB("这个 data.edb 是旧版的，而 dataex.edb 中的条目已用另一个登录密码加密（修改过密码的，"
                                "是修改后的密码）。请输入那个密码登录，这个 data.edb 会随之加密；文件都没有移动或更改。"),
                             GB("提示"), ui::MessageKind::Ok);
                break;
            case AccountResult::Rejected:
                b.messageBox(GB("账号或密码错误"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
                break;
            case AccountResult::Unavailable:
                reportUnavailable(b);
                reportPutAside(b, account.putAside);
                break;
            case AccountResult::AccountExists:
            case AccountResult::NotSaved:
                reportNotSaved(b);
                reportPutAside(b, account.putAside);
                break;
        }
    }
}

// A click while data.edb offered nothing at creation: it is looked at
// again, and the click goes on only when the button still means what the
// user saw.
void onButton(LoginState& s) {
    // A restore here, as at the start, hands the cut short work its file.
    const bool settling = s.dataUnsettled || s.dataExDeclined;
    if (s.dataUnsettled) {
        LoginWindow& w = s.w;
        const Mode seen = s.mode;
        const StoredAccount account = settleDataFile(s);
        if (!account.opened) return;
        if (s.mode != seen) {
            w.window.backend().messageBox(account.exists ? GB("数据文件 data.edb 中已有账户，请用该账户登录。")
                                                         : GB("数据文件 data.edb 中还没有账户，请注册新账户。"),
                                          GB("提示"), ui::MessageKind::Ok);
            return;
        }
    }
    // A declined restore of dataex.edb is offered again, as one of data.edb
    // is, until the file opens; one that could not be looked at just now
    // (in use, or not even found for a moment) is asked about next time.
    if (s.dataExDeclined) {
        using datafiles::StoreCondition;
        const StoreCondition condition = datafiles::storeCondition(datafiles::kDataExFile);
        if (condition == StoreCondition::Damaged) {
            // Asked again next time unless it came back, or no backup of it opens.
            const Recovery r = offerRecovery(s.w.window.backend(), datafiles::kDataExFile, condition);
            s.dataExDeclined = r != Recovery::Restored && r != Recovery::NotOffered;
        } else if (condition == StoreCondition::Opens)
            s.dataExDeclined = false;
    }
    if (settling) finishInterruptedWork();
    registerOrSignIn(s);
}

}  // namespace

ui::FormSpec loginWindowForm() {
    using namespace ui::form;
    ui::FormSpec f;
    f.title = GB("Vorda登陆");
    f.x = 50;
    f.y = 50;
    f.width = 352;
    f.height = 254;
    // The design gives the whole window, frame and title bar included.
    f.outerSize = true;
    f.controls = {VORDA_LOGIN_WINDOW_CONTROLS(VORDA_FORM_SPEC)};
    return f;
}

LoginWindow bindLoginWindow(Backend& backend, ui::ControlId window) {
    LoginWindow controls;
    controls.window = ui::Window(backend, window);
    VORDA_LOGIN_WINDOW_CONTROLS(VORDA_FORM_BIND)
    return controls;
}

void openLoginWindow(shared::Program& program) {
    Backend& b = program.backend();
    const ui::ControlId window = b.createWindow(loginWindowForm());
    // Held here too: a hand-over during creation destroys the window and
    // whatever it keeps.
    auto state = std::make_shared<LoginState>();
    state->w = bindLoginWindow(b, window);
    state->program = &program;
    b.keepWithWindow(window, state);
    LoginState* s = state.get();
    shared::limitToField(s->w.编辑框1, shared::kUserNameBytes);
    s->w.初始登录.on(ui::EventKind::Click, [s](const ui::Event&) { onButton(*s); });
    // Enter in either box is a click on the button, whatever its caption.
    for (const ui::Edit* box : {&s->w.编辑框1, &s->w.编辑框2})
        box->on(ui::EventKind::KeyDown, [s](const ui::Event& e) {
            if (e.key == ui::Key::Enter) onButton(*s);
        });
    b.runHandler([s] { prepareLoginWindow(*s); });
    if (s->handedOver) return;
    s->w.window.show();
    // The name is there: what is left to type is the password.
    if (!s->w.编辑框1.text().empty()) s->w.编辑框2.focus();
}

}  // namespace vorda::signin
