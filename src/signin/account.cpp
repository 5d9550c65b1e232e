#include "signin/account.h"

#include "storage/header_records.h"
#include "storage/record_store.h"
#include "storage/store_files.h"

namespace vorda::signin {

using storage::RecordStore;

namespace {

AccountWrite writeAccount(storage::DataHeader header, const std::string& markedName, const std::string& password) {
    header.storedName = markedName;
    header.password = password;
    const bool written = storage::updateDataHeader(header);
    const bool committed = RecordStore::close();
    return written && committed ? AccountWrite::Stored : AccountWrite::NotSaved;
}

}  // namespace

AccountWrite registerAccount(const std::string& markedName, const std::string& password) {
    if (!storage::openStore(storage::kDataFile)) return AccountWrite::Unavailable;
    // The file may have gained its account since the window looked.
    if (RecordStore::recordCount() != 0) {
        RecordStore::close();
        return AccountWrite::AccountExists;
    }
    if (!storage::hasAccountFields() || !RecordStore::addBlank()) {
        RecordStore::close();
        return AccountWrite::NotSaved;
    }
    return writeAccount({}, markedName, password);
}

AccountCheck checkAccount(const std::string& userName, const std::string& password) {
    if (!storage::openStore(storage::kDataFile)) return AccountCheck::Unavailable;
    const bool hasAccount = RecordStore::recordCount() > 0;
    const storage::DataHeader header = storage::readDataHeader();
    RecordStore::close();
    if (!hasAccount) return AccountCheck::Rejected;
    return userName == header.userName() && password == header.password ? AccountCheck::Accepted
                                                                         : AccountCheck::Rejected;
}

AccountWrite rememberAccount(const std::string& markedName, const std::string& password) {
    if (!storage::openStore(storage::kDataFile)) return AccountWrite::Unavailable;
    if (RecordStore::recordCount() == 0 || !storage::hasAccountFields()) {
        RecordStore::close();
        return AccountWrite::NotSaved;
    }
    return writeAccount(storage::readDataHeader(), markedName, password);
}

}  // namespace vorda::signin
