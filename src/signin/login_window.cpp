#include "signin/login_window.h"

#include <memory>
#include <optional>

#include "platform/filesystem.h"
#include "signin/account.h"
#include "storage/backups.h"
#include "storage/header_records.h"
#include "storage/login_verifier.h"
#include "storage/record_store.h"
#include "storage/store_files.h"
#include "text/gb18030.h"

namespace vorda::signin {

using storage::RecordStore;
using ui::Backend;

namespace {

using ui::palette::kWhite;

const std::string& registerCaption() { return GB("注册"); }
const std::string& signInCaption() { return GB("登录"); }

struct LoginState {
    LoginWindow w;
    shared::Program* program = nullptr;
    bool handedOver = false;
    // At registration, the password typed first, until it is typed again.
    storage::HeldPassword firstPassword;
};

const std::string& needPasswordHere() {
    return GB("自动登录在这台电脑上不可用，请输入密码登录。");
}

void showError(Backend& b, const std::string& text) { b.messageBox(text, GB("错误"), ui::MessageKind::Warning); }

void reportUnavailable(Backend& b) {
    showError(b, GB("无法打开数据文件 data.edb，文件可能已被删除、已损坏或正被其他程序使用。"));
}

void reportNotSaved(Backend& b) { showError(b, GB("无法写入数据文件 data.edb，账户信息未能保存。")); }

bool fileExists(const char* fileName) {
    return platform::fileSystem().exists(storage::runDirectory() + "\\" + fileName);
}

// Opens MainWindow as the only window, with the key to the entries;
// LoginWindow goes once the running handler has returned.
void handOver(LoginState& s, const storage::DataKey& key) {
    s.handedOver = true;
    s.program->openMainWindow(key);
    s.w.window.destroy();
}

// A store file that cannot be opened, or is gone while backups of it are
// kept, may come back from its newest backup that opens; the user decides.
bool offerRecovery(Backend& b, const char* fileName) {
    const storage::StoreCondition condition = storage::storeCondition(fileName);
    if (condition == storage::StoreCondition::Opens || condition == storage::StoreCondition::InUse) return false;
    const auto backup = storage::newestUsableBackup(fileName);
    if (!backup) return false;
    const std::string what =
        condition == storage::StoreCondition::Missing ? GB(" 不存在。") : GB(" 无法打开，可能已损坏。");
    const std::string question = GB("数据文件 ") + fileName + what + GB("是否从 ") + storage::shownTime(backup->time) +
                                 GB(" 的备份恢复？");
    if (b.messageBox(question, GB("恢复数据"), ui::MessageKind::Question) != ui::Answer::Ok) return false;
    if (storage::restoreBackup(fileName, *backup)) return true;
    showError(b, GB("无法从备份恢复数据文件 ") + fileName + GB("，文件保持原样。"));
    return false;
}

void prepareLoginWindow(LoginState& s) {
    LoginWindow& w = s.w;
    Backend& b = w.window.backend();
    s.program->applySkin(2);

    finishInterruptedWork();
    // Before anything else reads them, each store file that will not open
    // may come back from a backup.
    if (!fileExists(storage::kDataFile)) offerRecovery(b, storage::kDataFile);
    std::optional<StoredAccount> stored;
    if (fileExists(storage::kDataFile)) {
        stored = readAccount();
        if (!stored->opened && offerRecovery(b, storage::kDataFile)) stored = readAccount();
    }
    offerRecovery(b, storage::kDataExFile);

    std::optional<storage::DataKey> signInNow;
    bool needPassword = false;
    if (stored) {
        const StoredAccount& account = *stored;
        if (!account.opened) {
            // Never replaced: it may hold the account and the custom library.
            showError(b, GB("无法打开数据文件 data.edb，文件可能已损坏或正被其他程序使用。"));
        } else if (!account.exists) {
            w.初始登录.setText(registerCaption());
        } else {
            w.初始登录.setText(signInCaption());
            if (account.header.autoLogin()) {
                Automatic automatic = signInAutomatically(account);
                if (automatic.result == AutomaticSignIn::Ready) {
                    signInNow = automatic.dataKey;
                } else {
                    // The files came from another computer or Windows account.
                    needPassword = true;
                    w.编辑框1.setText(account.header.userName());
                    w.选择框1.setChecked(true);
                }
            } else
                w.编辑框1.setText(account.header.storedName);
        }
    } else if (storage::createDataStore()) {
        w.初始登录.setText(registerCaption());
    } else {
        showError(b, GB("无法创建数据文件 data.edb，请确认程序所在的目录可以写入，然后重新启动程序。"));
    }

    // Before any hand-over: MainWindow reads the header record of dataex.edb.
    if (!fileExists(storage::kDataExFile) && !storage::createDataExStoreWithHeader())
        showError(b, GB("无法创建数据文件 dataex.edb，请确认程序所在的目录可以写入，然后重新启动程序。"));

    if (signInNow) handOver(s, *signInNow);
    else if (needPassword) b.messageBox(needPasswordHere(), GB("提示"), ui::MessageKind::Ok);
}

void registerOrSignIn(LoginState& s) {
    LoginWindow& w = s.w;
    Backend& b = w.window.backend();
    const std::string caption = w.初始登录.text();
    const std::string userName = w.编辑框1.text();
    std::string password = w.编辑框2.text();
    const storage::WipedOnExit wipePassword(password);
    const bool autoLogin = w.选择框1.checked();
    const std::string marked = markedName(userName, autoLogin);

    if (caption == registerCaption()) {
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
                handOver(s, account.dataKey);
                break;
            case AccountResult::AccountExists:
                // Somebody registered meanwhile: offer sign-in instead.
                w.初始登录.setText(signInCaption());
                b.messageBox(GB("数据文件 data.edb 中已有账户，请用该账户登录。"), GB("提示"), ui::MessageKind::Ok);
                break;
            case AccountResult::Unavailable:
                reportUnavailable(b);
                break;
            case AccountResult::Rejected:
            case AccountResult::NotSaved:
                reportNotSaved(b);
                break;
        }
    } else if (caption == signInCaption()) {
        const Account account = signIn(userName, password, autoLogin);
        switch (account.result) {
            case AccountResult::SignedIn:
                handOver(s, account.dataKey);
                break;
            case AccountResult::Rejected:
                b.messageBox(GB("账号或密码错误"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
                break;
            case AccountResult::Unavailable:
                reportUnavailable(b);
                break;
            case AccountResult::AccountExists:
            case AccountResult::NotSaved:
                reportNotSaved(b);
                break;
        }
    }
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
    s->w.初始登录.on(ui::EventKind::Click, [s](const ui::Event&) { registerOrSignIn(*s); });
    // Enter in either box is a click on the button, whatever its caption.
    for (const ui::Edit* box : {&s->w.编辑框1, &s->w.编辑框2})
        box->on(ui::EventKind::KeyDown, [s](const ui::Event& e) {
            if (e.key == ui::Key::Enter) registerOrSignIn(*s);
        });
    b.runHandler([s] { prepareLoginWindow(*s); });
    if (!s->handedOver) s->w.window.show();
}

}  // namespace vorda::signin
