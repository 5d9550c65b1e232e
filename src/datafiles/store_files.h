#pragma once
// The two store files of the program: where they are, their access password,
// how the program opens them and makes them.
#include <optional>
#include <string>
#include <vector>

#include "datafiles/file_schema.h"
#include "storage/record_store.h"

namespace vorda::datafiles {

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
