#pragma once
// The header records (record 1) of the two store files, named once: what each
// field holds, and the auto-login marker in front of the user name.
#include <array>
#include <string>
#include <vector>

#include "storage/data_key.h"
#include "datafiles/login_verifier.h"
#include "storage/record_store.h"

namespace vorda::datafiles {

inline constexpr const char* kAutoLoginMarker = "*1*";

// The name as stored: the marker and the name when autoLogin, else the name.
std::string markedName(const std::string& userName, bool autoLogin);
bool hasAutoLoginMarker(const std::string& storedName);
// The user name of a stored name: the text after the marker, or all of it.
std::string userNameOf(const std::string& storedName);

// data.edb: "名1" the user name as stored (marker included), "名2" what
// checks the login password (login_verifier.h), "名3".."名7" the titles of
// custom columns 1..5.
// The custom library's columns that the user titles.
inline constexpr int kCustomTitleCount = 5;

struct DataHeader {
    std::string storedName;
    std::string passwordCheck;
    std::array<std::string, kCustomTitleCount> titles;

    std::string userName() const { return userNameOf(storedName); }
    bool autoLogin() const { return hasAutoLoginMarker(storedName); }
};

// dataex.edb: "名1" the tag "密码库2", "名2" the home library flag.
struct DataExHeader {
    std::string tag;
    std::string homeFlag;

    // A flag that reads as 0 names the custom library, any other the password library.
    bool customLibraryIsHome() const;
};

// These act on record 1 of the store and leave the cursor there. A store
// without records reads as empty fields, and an update then fails.
DataHeader readDataHeader(storage::RecordStore& store);
bool updateDataHeader(storage::RecordStore& store, const DataHeader& header);
DataExHeader readDataExHeader(storage::RecordStore& store);
bool updateDataExHeader(storage::RecordStore& store, const DataExHeader& header);

// Whether the store's schema has the account's fields, "名1" and "名2".
bool hasAccountFields(const storage::RecordStore& store);
// Those two fields' names: what opens data.edb's entries, with its key slots.
std::vector<std::string> accountFields();
// Writes the stored name (marker included) to data.edb's header record.
bool setStoredName(storage::RecordStore& store, const std::string& storedName);
// Switches automatic sign-in off in data.edb: the stored name loses its
// marker and the store the data key protected for the Windows user. True when
// there was nothing to drop or the writes succeeded.
bool dropAutoLoginMarker(storage::RecordStore& store);

// The data key that data.edb keeps wrapped under the login password, with the
// wrap key of a matching password; none when match has no wrap key or the
// key does not open.
storage::DataKey unwrapLoginKey(const storage::RecordStore& store, const LoginMatch& match);
// Keeps key in data.edb wrapped under wrapKey, in place of any earlier copy.
bool storeLoginKey(storage::RecordStore& store, const storage::DataKey& key, const storage::crypto::Key& wrapKey);

}  // namespace vorda::datafiles
