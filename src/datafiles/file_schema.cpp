/*
 * Builds each store schema as a run of numbered text fields, each named by fieldName and
 * kStoreFieldLength long; the two schemas differ only in their field count.
 */
#include "datafiles/file_schema.h"

#include "text/gb18030.h"

namespace vorda::datafiles {

namespace {

std::vector<storage::FieldDefinition> schemaOf(int fieldCount) {
    std::vector<storage::FieldDefinition> fields;
    for (int n = 1; n <= fieldCount; ++n)
        fields.push_back({fieldName(n), storage::FieldKind::Text, kStoreFieldLength});
    return fields;
}

}  // namespace

const std::string& fieldName(int n) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        for (char digit = '1'; digit <= '9'; ++digit) v.push_back(GB("名") + digit);
        return v;
    }();
    // at throws std::out_of_range for n outside 1..9; the table holds nine names, and the schemas
    // use at most seven.
    return names.at(static_cast<std::size_t>(n - 1));
}

std::vector<storage::FieldDefinition> dataSchema() {
    return schemaOf(kDataFieldCount);
}
std::vector<storage::FieldDefinition> dataExSchema() {
    return schemaOf(kDataExFieldCount);
}

}  // namespace vorda::datafiles
