#pragma once
// Boxes whose text goes into a store field take no more than the field
// keeps, so that what the box shows is what is saved.
#include <cstddef>
#include <string>

#include "datafiles/header_records.h"
#include "datafiles/store_files.h"
#include "ui/ui.h"

namespace vorda::shared {

inline constexpr std::size_t kFieldBytes = datafiles::kStoreFieldLength;
// The stored user name leaves room for the automatic sign-in marker.
inline constexpr std::size_t kUserNameBytes = kFieldBytes - std::char_traits<char>::length(datafiles::kAutoLoginMarker);

// "最多保存 100 字节（约 50 个汉字），超出部分未保留。"
std::string fieldLimitTip(std::size_t bytes);
void limitToField(const ui::Edit& box, std::size_t bytes = kFieldBytes);

}  // namespace vorda::shared
