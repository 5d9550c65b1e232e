#include "support/store_contents.h"

#include "storage/login_verifier.h"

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
    bool ok = !password || store->setPassword(*password);
    for (const Row& row : rows) {
        ok = store->addBlank() && ok;
        for (std::size_t i = 0; i < row.size() && i < fields.size(); ++i)
            ok = store->write(fields[i].name, row[i]) && ok;
    }
    return store->close() && ok;
}

Rows currentRows(RecordStore& store, const std::vector<storage::FieldDefinition>& fields) {
    Rows rows;
    store.first();
    for (int i = 0; i < store.recordCount(); ++i) {
        Row row;
        for (const auto& f : fields) row.push_back(store.read(f.name));
        rows.push_back(std::move(row));
        store.skip();
    }
    return rows;
}

Row withLoginShownAs(Row header, const std::string& password) {
    if (header.size() < 2) return header;
    std::string& login = header[1];
    if (!storage::isLoginVerifier(login))
        login = "(stored as typed) " + login;
    else if (storage::matchesLogin(login, password))
        login = password;
    return header;
}

Rows withLoginShownAs(Rows records, const std::string& password) {
    if (!records.empty()) records[0] = withLoginShownAs(std::move(records[0]), password);
    return records;
}

std::optional<Rows> readStore(const std::string& path, const std::vector<storage::FieldDefinition>& fields,
                              const std::optional<std::string>& password) {
    auto store = RecordStore::open(path, password);
    if (!store) return std::nullopt;
    return currentRows(*store, fields);
}

}  // namespace vorda::testing
