/*
 * Shows warning boxes naming a store file that cannot be opened or written, or that another
 * instance sealed, which sealedWithoutKey detects.
 */
#include "shared/store_errors.h"

#include "text/gb18030.h"

namespace vorda::shared {

void showCannotOpenStore(ui::Backend& b, const std::string& fileName) {
    b.messageBox(GB("无法打开数据文件 ") + fileName + GB("，文件可能已损坏或正被其他程序使用。"), GB("错误"),
                 ui::MessageKind::Warning);
}

void showNotWritten(ui::Backend& b, const std::string& fileName, const std::string& failed, const std::string& kept) {
    b.messageBox(failed + GB("无法写入数据文件 ") + fileName + GB("，") + kept, GB("错误"), ui::MessageKind::Warning);
}

void showCannotSaveStore(ui::Backend& b, const std::string& fileName) {
    // With an empty failed part, the message opens with 无法写入数据文件.
    showNotWritten(b, fileName, "", GB("本次更改没有保存。"));
}

bool sealedWithoutKey(const storage::RecordStore& store, const storage::DataKey& windowKey) {
    // False for an unsealed store, or whenever the window holds a key, sealed or not.
    return store.entriesSealed() && !windowKey.present();
}

void showSealedElsewhere(ui::Backend& b, const std::string& fileName) {
    b.messageBox(GB("数据文件 ") + fileName +
                     GB(" 已被另一个运行中的 Vorda 加密，这个窗口无法读写其中的条目，本次操作没有执行。请注销后重新登录。"),
                 GB("错误"), ui::MessageKind::Warning);
}

}  // namespace vorda::shared
