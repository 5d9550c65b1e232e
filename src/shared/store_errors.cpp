#include "shared/store_errors.h"

#include "text/gb18030.h"

namespace vorda::shared {

void showCannotOpenStore(ui::Backend& b, const std::string& fileName) {
    b.messageBox(GB("无法打开数据文件 ") + fileName + GB("，文件可能已损坏或正被其他程序使用。"), GB("错误"),
                 ui::MessageKind::Warning);
}

void showCannotSaveStore(ui::Backend& b, const std::string& fileName) {
    b.messageBox(GB("无法写入数据文件 ") + fileName + GB("，本次更改没有保存。"), GB("错误"),
                 ui::MessageKind::Warning);
}

}  // namespace vorda::shared
