#pragma once
// Messages for store files that cannot be opened or written, naming the file.
#include <string>

#include "storage/data_key.h"
#include "storage/record_store.h"
#include "ui/ui.h"

namespace vorda::shared {

void showCannotOpenStore(ui::Backend& b, const std::string& fileName);
void showCannotSaveStore(ui::Backend& b, const std::string& fileName);
// "<failed>无法写入数据文件 <file>，<kept>": what could not be written, and
// what stands instead.
void showNotWritten(ui::Backend& b, const std::string& fileName, const std::string& failed, const std::string& kept);

// A store whose entries are sealed, opened by a window that holds no data
// key: another running instance sealed the file since the window opened. The
// window can neither read the entries nor write them; it must not try.
bool sealedWithoutKey(const storage::RecordStore& store, const storage::DataKey& windowKey);
void showSealedElsewhere(ui::Backend& b, const std::string& fileName);

}  // namespace vorda::shared
