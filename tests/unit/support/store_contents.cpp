/*
 * Writes whole stores from rows and reads them back as rows, for tests. writeStore and readStore
 * wrap RecordStore's create, open and close. Both rely on currentRows to walk the records.
 * withLoginShownAs rewrites the login cell of the first record so tests can compare it with a
 * known password. storedDataKey opens data.edb with the access password, takes the login verifier
 * and the wrapped key slot, and unwraps the key with the first password that checkLogin accepts.
 */
#include "support/store_contents.h"

#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "datafiles/store_files.h"

namespace vorda::testing {

using storage::RecordStore;

std::vector<storage::FieldDefinition> textFields(const std::vector<std::string>& names, int maxLength) {
    std::vector<storage::FieldDefinition> fields;
    for (const auto& name : names) fields.push_back({name, storage::FieldKind::Text, maxLength});
    return fields;
}

bool writeStore(const std::string& path, const std::vector<storage::FieldDefinition>& fields,
                const Rows& rows, const std::optional<std::string>& password) {
    if (!RecordStore::create(path, fields)) return false;
    auto store = RecordStore::open(path);
    if (!store) return false;
    // A failed step clears ok but writing goes on; each later `&& ok` sits after the call, so
    // every call still runs.
    bool ok = !password || store->setPassword(*password);
    for (const Row& row : rows) {
        ok = store->addBlank() && ok;
        // Cells beyond the field list are ignored, and a short row leaves its remaining fields as
        // addBlank made them.
        for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i)
            ok = store->write(fields[i].name, row[i]) && ok;
    }
    return store->close() && ok;
}

Rows currentRows(RecordStore& store, const std::vector<storage::FieldDefinition>& fields) {
    Rows rows;
    store.first();
    // Starts from first() and moves with skip() once per record, so the cursor ends past the last
    // record.
    for (int i = 0; i < store.recordCount(); ++i) {
        Row row;
        for (const auto& f : fields) row.push_back(store.read(f.name));
        rows.push_back(std::move(row));
        store.skip();
    }
    return rows;
}

Row withLoginShownAs(Row header, const std::string& password) {
    // Index 1 is the login cell; a header with fewer than two cells comes back unchanged.
    if (header.size() < 2) return header;
    std::string& login = header[1];
    if (!datafiles::isLoginVerifier(login))
        login = "(stored as typed) " + login;
    else if (datafiles::matchesLogin(login, password))
        login = password;
    return header;
}

Rows withLoginShownAs(Rows records, const std::string& password) {
    if (!records.empty()) records[0] = withLoginShownAs(std::move(records[0]), password);
    return records;
}

std::optional<Rows> readStore(const std::string& path, const std::vector<storage::FieldDefinition>& fields,
                              const std::optional<std::string>& password, const storage::DataKey& dataKey) {
    auto store = RecordStore::open(path, password, dataKey);
    if (!store) return std::nullopt;
    return currentRows(*store, fields);
}

storage::DataKey storedDataKey(const std::string& dataPath, const std::vector<std::string>& passwords) {
    std::string verifier, wrapped;
    // When open fails, verifier and wrapped stay empty and the loop below still passes them to
    // checkLogin.
    if (auto store = RecordStore::open(dataPath, datafiles::accessPassword())) {
        verifier = datafiles::readDataHeader(*store).passwordCheck;
        wrapped = store->keySlot(storage::KeySlot::LoginPassword);
    }
    for (const std::string& password : passwords) {
        const datafiles::LoginMatch match = datafiles::checkLogin(verifier, password);
        // The first password whose match yields a wrap key decides; later passwords are not tried.
        if (match.hasWrapKey) return storage::unwrapDataKey(wrapped, match.wrapKey);
    }
    return {};
}

storage::DataKey testDataKey(char seed) {
    // kKeySize bytes, each equal to seed.
    return storage::DataKey::fromBytes(std::string(storage::crypto::kKeySize, seed));
}

}  // namespace vorda::testing
