#include "settings/settings_page.h"

#include <optional>

#include "shared/field_limits.h"
#include "shared/store_errors.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "storage/held_secrets.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"
#include "text/number.h"

namespace vorda::settings {

using storage::RecordStore;

namespace {

std::vector<const ui::Edit*> titleBoxes(MainWindow& w) {
    return {&w.编辑框9, &w.编辑框10, &w.编辑框11, &w.编辑框12, &w.编辑框13};
}

// Every store here is closed before a message shows: the box runs the
// window, whose handlers open stores of their own. All this page touches is
// in the header records and key slots, which open without the data key.
std::optional<RecordStore> openData(ui::Backend& b, const std::string& file) {
    auto store = datafiles::openStore(file, storage::DataKey());
    if (!store) shared::showCannotOpenStore(b, file);
    return store;
}

}  // namespace

void fillColumnTitleBoxes(MainWindow& w) {
    auto store = openData(w.backend(), datafiles::kDataFile);
    if (!store) return;
    const datafiles::DataHeader header = datafiles::readDataHeader(*store);
    store.reset();
    auto boxes = titleBoxes(w);
    for (int k = 0; k < datafiles::kCustomTitleCount; ++k) boxes[k]->setText(header.titles[static_cast<std::size_t>(k)]);
}

void changeLoginPassword(MainWindow& w) {
    ui::Backend& b = w.backend();
    std::string oldPassword = w.编辑框17.text();
    std::string newPassword = w.编辑框16.text();
    const storage::WipedOnExit wipeOld(oldPassword), wipeNew(newPassword);
    if (oldPassword.empty()) {
        b.messageBox(GB("请输入原始密码！"), GB("提示"), ui::MessageKind::Ok);
        w.编辑框17.focus();
        return;
    }
    if (newPassword.empty()) {
        b.messageBox(GB("请输入新密码！"), GB("提示"), ui::MessageKind::Ok);
        w.编辑框16.focus();
        return;
    }
    auto store = openData(b, datafiles::kDataFile);
    if (!store) return;
    datafiles::DataHeader header = datafiles::readDataHeader(*store);
    const datafiles::LoginMatch match = datafiles::checkLogin(header.passwordCheck, oldPassword);
    if (!match.matches) {
        store.reset();
        b.messageBox(GB("抱歉，原始密码错误！"), GB("警告"), ui::MessageKind::Warning);
        w.编辑框17.focus();
        return;
    }
    if (newPassword == oldPassword) {
        store.reset();
        b.messageBox(GB("新旧密码相同，请重新输入！"), GB("警告！"), ui::MessageKind::Warning);
        w.编辑框16.focus();
        return;
    }
    // The entries open with nothing but this password: it is typed twice.
    if (!w.firstNewPassword.held()) {
        store.reset();
        w.firstNewPassword.hold(newPassword);
        w.编辑框16.setText("");
        w.编辑框16.focus();
        w.编辑框16.showTip(GB("请再次输入新密码以确认"));
        return;
    }
    const bool confirmed = w.firstNewPassword.matches(newPassword);
    w.firstNewPassword.forget();
    if (!confirmed) {
        store.reset();
        w.编辑框16.setText("");
        b.messageBox(GB("两次输入的密码不一致，请重新输入。"), GB("提示"), ui::MessageKind::Ok);
        w.编辑框16.focus();
        return;
    }
    const datafiles::NewLogin login = datafiles::makeLogin(newPassword);
    header.passwordCheck = login.verifier;
    // The data key is wrapped anew under the new password; no entry is
    // rewritten. The sign-out below switches automatic sign-in off; doing it
    // in the same commit means no crash leaves the new password with
    // automatic sign-in on. The new password is in force only once it is on disk.
    bool rewrapped = true;
    if (store->entriesSealed())
        rewrapped = datafiles::storeLoginKey(*store, datafiles::unwrapLoginKey(*store, match), login.wrapKey);
    const bool saved = !header.passwordCheck.empty() && rewrapped && datafiles::updateDataHeader(*store, header) &&
                       datafiles::dropAutoLoginMarker(*store) && store->close();
    store.reset();
    if (!saved) {
        shared::showNotWritten(b, datafiles::kDataFile, GB("密码修改失败："), GB("原密码仍然有效。"));
        return;
    }
    b.messageBox(GB("密码修改成功"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    w.program->signOut(w);
}

namespace {

// The header records open without the key, but a window without one on a
// store sealed since it opened is out of date: it changes nothing there.
bool refusedAsSealed(MainWindow& w, std::optional<RecordStore>& store, const std::string& file) {
    if (!shared::sealedWithoutKey(*store, w.dataKey)) return false;
    store.reset();
    shared::showSealedElsewhere(w.backend(), file);
    return true;
}

}  // namespace

void saveColumnTitles(MainWindow& w) {
    ui::Backend& b = w.backend();
    auto store = openData(b, datafiles::kDataFile);
    if (!store || refusedAsSealed(w, store, datafiles::kDataFile)) return;
    datafiles::DataHeader header = datafiles::readDataHeader(*store);
    auto boxes = titleBoxes(w);
    for (int k = 0; k < datafiles::kCustomTitleCount; ++k) header.titles[static_cast<std::size_t>(k)] = boxes[k]->text();
    // A write fails without a header record to hold the titles.
    const bool saved = !header.passwordCheck.empty() && datafiles::updateDataHeader(*store, header) && store->close();
    store.reset();
    if (saved)
        b.messageBox(GB("设置完毕，请重启软件生效"), ui::defaultMessageTitle(), ui::MessageKind::Ok);
    else
        shared::showNotWritten(b, datafiles::kDataFile, GB("设置失败："), GB("表列名没有保存。"));
}

void toggleHomeLibrary(MainWindow& w) {
    ui::Backend& b = w.backend();
    auto store = openData(b, datafiles::kDataExFile);
    if (!store || refusedAsSealed(w, store, datafiles::kDataExFile)) return;
    datafiles::DataExHeader header = datafiles::readDataExHeader(*store);
    const int value = text::leadingInteger(header.homeFlag);
    if (value != 0 && value != 1) return;
    header.homeFlag.assign(1, value == 0 ? '1' : '0');
    // A write fails without a header record to hold the flag.
    const bool saved = datafiles::updateDataExHeader(*store, header) && store->close();
    store.reset();
    if (!saved) {
        shared::showCannotSaveStore(b, datafiles::kDataExFile);
        return;
    }
    w.透明标签23.setText(value == 0 ? GB("密码库") : GB("自定义库"));
}

void bindSettingsEvents(MainWindow& w) {
    for (const ui::Edit* box : titleBoxes(w)) shared::limitToField(*box);
    MainWindow* win = &w;
    w.超级按钮12.on(ui::EventKind::Click, [win](const ui::Event&) { changeLoginPassword(*win); });
    w.超级按钮11.on(ui::EventKind::Click, [win](const ui::Event&) { saveColumnTitles(*win); });
    w.超级按钮21.on(ui::EventKind::Click, [win](const ui::Event&) { toggleHomeLibrary(*win); });
}

}  // namespace vorda::settings
