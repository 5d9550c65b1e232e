#pragma once
// The two store files of the program: where they are, their schema, header
// record and access password, and how the program opens them.
#include <optional>
#include <string>
#include <vector>

#include "storage/record_store.h"

namespace vorda::datafiles {

// Account, custom column titles and the custom library.
inline constexpr const char* kDataFile = "data.edb";
// Home library flag and the password library.
inline constexpr const char* kDataExFile = "dataex.edb";
inline constexpr int kDataFieldCount = 7;
inline constexpr int kDataExFieldCount = 6;
inline constexpr int kStoreFieldLength = 100;

// The directory holding the program file, without a trailing separator.
std::string runDirectory();
// Tests run the program's storage in a directory of their own; empty restores
// the program's directory.
void setRunDirectory(const std::string& directory);

// RecordStore::open on runDirectory + "\" + fileName with the access password
// and the data key, keeping backups; without a key (a DataKey()), a store
// with sealed entries shows its header record only.
std::optional<storage::RecordStore> openStore(const std::string& fileName, const storage::DataKey& dataKey);
// The same, telling why the file did not open.
storage::OpenResult tryOpenStore(const std::string& fileName, const storage::DataKey& dataKey);

// The password every open of either file gives.
const std::string& accessPassword();
// "名1".."名7" in GBK: C3 FB, then the ASCII digit. n is 1..7.
const std::string& fieldName(int n);
std::vector<storage::FieldDefinition> dataSchema();
std::vector<storage::FieldDefinition> dataExSchema();

// Each returns true when every step, the commit at close included, succeeded.
// The creating ones write the whole file in one step, so a crash leaves it
// missing or complete, never unprotected or without its header record.
// data.edb with its schema and the access password, no records.
bool createDataStore();
// dataex.edb with its schema, the access password and its header record.
bool createDataExStoreWithHeader();

// Starts making the keys of both store files on a thread of its own, so that
// neither the sign-in window nor MainWindow waits for them. The program calls
// it once at start; tests keep to one thread.
void prepareStoreKeysInBackground();

}  // namespace vorda::datafiles
