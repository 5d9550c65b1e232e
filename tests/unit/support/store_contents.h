#pragma once
// Whole-store helpers for tests: write a store from rows, read it back as rows.
#include <optional>
#include <string>
#include <vector>

#include "storage/record_store.h"

namespace vorda::testing {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Text fields with these names, each maxLength bytes.
std::vector<storage::FieldDefinition> textFields(const std::vector<std::string>& names, int maxLength = 100);

// create, open, setPassword (when given), one record per row, close. True when
// every step succeeded.
bool writeStore(const std::string& path, const std::vector<storage::FieldDefinition>& fields,
                const Rows& rows, const std::optional<std::string>& password = std::nullopt);

// Every record of the store from record 1 on, one text per field. Leaves the
// cursor at the end position.
Rows currentRows(storage::RecordStore& store, const std::vector<storage::FieldDefinition>& fields);

// data.edb's header record as tests compare it: "名2" shows as password when
// it is a verifier that takes password, and is marked when it is a password
// stored as typed, so that comparing with the password as stored fails.
Row withLoginShownAs(Row header, const std::string& password);
Rows withLoginShownAs(Rows records, const std::string& password);

// open, currentRows, close; nullopt when open fails.
std::optional<Rows> readStore(const std::string& path, const std::vector<storage::FieldDefinition>& fields,
                              const std::optional<std::string>& password = std::nullopt,
                              const storage::DataKey& dataKey = storage::DataKey());

// The data key data.edb at path holds wrapped under one of these login
// passwords; none when it holds none or no password opens it.
storage::DataKey storedDataKey(const std::string& dataPath, const std::vector<std::string>& passwords);

// A data key tests can name: 32 bytes of seed.
storage::DataKey testDataKey(char seed = 'k');

}  // namespace vorda::testing
