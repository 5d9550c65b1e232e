#pragma once
// The one local account, kept in the header record of data.edb: "名1" is the
// user name, with the auto-login marker in front when automatic sign-in is on,
// and "名2" a verifier of the password.
#include <string>

#include "storage/header_records.h"

namespace vorda::signin {

using storage::hasAutoLoginMarker;
using storage::markedName;
using storage::userNameOf;

enum class AccountCheck {
    Accepted,
    Rejected,     // wrong name or password, or no account in the file
    Unavailable,  // data.edb could not be opened
};

enum class AccountWrite {
    Stored,
    AccountExists,  // registration found an account already there
    Unavailable,    // data.edb could not be opened
    NotSaved,       // opened, but the change could not be written
};

// What data.edb says about the account, read with the store closed again.
struct StoredAccount {
    bool opened = false;  // data.edb could be opened
    bool exists = false;  // it has its header record
    storage::DataHeader header;
};
StoredAccount readAccount();

// Appends the header record with the marked name and a verifier of password.
// Only into a data.edb without records, so there is never a second header
// record.
AccountWrite registerAccount(const std::string& markedName, const std::string& password);
// Accepted exactly when the name equals the stored one and the stored verifier
// takes the password (every byte of it).
AccountCheck checkAccount(const std::string& userName, const std::string& password);
// Overwrites the stored name; a password stored as typed (a file from before
// verifiers) becomes a verifier of password in the same commit.
AccountWrite rememberAccount(const std::string& markedName, const std::string& password);

}  // namespace vorda::signin
