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

// With automatic sign-in nobody types the password, so a file from before
// verifiers would keep it as typed for good: it becomes a verifier of itself.
// Quietly, as the user asked for nothing: a failure leaves it for the next
// start. A password of the field's full 100 bytes may have been cut when it
// was stored, and is left for its owner's next sign-in with all of it.
void replaceStoredPasswordByVerifier();

// Appends the header record with the marked name and a verifier of password.
// Only into a data.edb without records, so there is never a second header
// record.
AccountWrite registerAccount(const std::string& markedName, const std::string& password);
// Accepted exactly when the name equals the stored one and the stored verifier
// takes the password (every byte of it).
AccountCheck checkAccount(const std::string& userName, const std::string& password);
// Overwrites the stored name; a password stored as typed (a file from before
// verifiers) becomes a verifier of password in the same commit. Stored when
// the name needed no change, even if the verifier could not be written.
AccountWrite rememberAccount(const std::string& markedName, const std::string& password);

}  // namespace vorda::signin
