/*
 * Caps edit boxes at a store field's byte size, with a tip saying so.
 */
#include "shared/field_limits.h"

#include "text/gb18030.h"

namespace vorda::shared {

// Two bytes per 汉字: 100 bytes gives about 50.
std::string fieldLimitTip(std::size_t bytes) {
    return GB("最多保存 ") + std::to_string(bytes) + GB(" 字节（约 ") + std::to_string(bytes / 2) +
           GB(" 个汉字），超出部分未保留。");
}

void limitToField(const ui::Edit& box, std::size_t bytes) { box.setTextLimit(bytes, fieldLimitTip(bytes)); }

}  // namespace vorda::shared
