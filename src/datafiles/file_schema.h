#pragma once
// The two store files' names and fields, and the folder names of their
// earlier accounts, named once.
#include <string>
#include <vector>

#include "storage/schema.h"

namespace vorda::datafiles {

// Account, custom column titles and the custom library.
inline constexpr const char* kDataFile = "data.edb";
// Home library flag and the password library.
inline constexpr const char* kDataExFile = "dataex.edb";
inline constexpr int kDataFieldCount = 7;
inline constexpr int kDataExFieldCount = 6;
inline constexpr int kStoreFieldLength = 100;
// The start of the name of a folder, inside the backup folder, that keeps
// the files of an earlier account (program_backups.h).
inline constexpr const char* kEarlierAccountPrefix = "earlier-account-";

// "名1".."名7" in GBK: C3 FB, then the ASCII digit. n is 1..7.
const std::string& fieldName(int n);
std::vector<storage::FieldDefinition> dataSchema();
std::vector<storage::FieldDefinition> dataExSchema();

}  // namespace vorda::datafiles
