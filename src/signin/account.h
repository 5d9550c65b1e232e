#pragma once
// The one local account, kept in the header record of data.edb: "名1" is the
// user name, with the auto-login marker in front when automatic sign-in is on,
// and "名2" a verifier of the password. The data key that seals the entries of
// both files is in data.edb's key slots: wrapped under a key from the login
// password (the verifier's derivation gives both) and, with automatic
// sign-in, protected for the Windows user.
#include <string>

#include "storage/data_key.h"
#include "datafiles/header_records.h"
#include "storage/record_store.h"

namespace vorda::signin {

using datafiles::hasAutoLoginMarker;
using datafiles::markedName;
using datafiles::userNameOf;

enum class AccountResult {
    SignedIn,
    Rejected,       // wrong name or password, or no account in the file
    AccountExists,  // registration found an account already there
    Unavailable,    // data.edb could not be opened, or its data key not unwrapped
    NotSaved,       // opened, but the change could not be written
    // A data.edb of the older layout whose password opens no key beside a
    // dataex.edb sealed under one: the password that sealed it is wanted.
    SealedByAnotherPassword,
};

struct Account {
    AccountResult result = AccountResult::Unavailable;
    // The key for the stores from now on; none while the files keep the older
    // layout (a sign-in that could not seal them, in a read-only folder say).
    storage::DataKey dataKey;
    // Where the files of an earlier key went, when a new key moved them
    // (whatever became of the rest): the user is to hear of it.
    std::string putAside;
};

// What data.edb says about the account, read with the store closed again.
struct StoredAccount {
    bool opened = false;  // data.edb could be opened
    storage::OpenFailure failure = storage::OpenFailure::Missing;  // why not, when it could not
    bool exists = false;  // it has its header record
    datafiles::DataHeader header;
    bool sealed = false;  // its entries are sealed under a data key
    std::string windowsCopy;  // the data key protected for the Windows user, when kept
};
StoredAccount readAccount();

// What a crash left undone of a commit's work for the backups (aligning
// them, the copy that keeps the key in two places), done now.
void finishInterruptedWork();

// Appends the header record with the marked name and a verifier of password
// to a data.edb without records, so there is never a second header record,
// and seals both files under a new data key. Whatever is sealed under an
// earlier key is put aside first (datafiles::putAsideOtherKeys), never
// rewritten; the new account starts with a fresh dataex.edb then.
Account registerAccount(const std::string& markedName, const std::string& password);

// Signs in when the name equals the stored one and the stored verifier takes
// the password (every byte of it), or, for a data.edb of the older layout put
// back by hand, when the password opens the key its sealed backups keep (the
// password of the files beside it, changed since): the data key is unwrapped, the marked name
// stored, and the Windows user's copy of the key kept or dropped with the
// marker, in one commit. Files of an older layout are sealed or upgraded then
// (data.edb in that commit, dataex.edb in its own; a sign-in finishes what an
// earlier one left), and a verifier of an older derivation is made anew with
// the key wrapped under it, in data.edb's commit. When only the layout or the
// verifier could not be written, the sign-in goes ahead on the older one.
// An older data.edb never makes a new key while dataex.edb is sealed under
// one that its password does not open: SealedByAnotherPassword, nothing
// written.
Account signIn(const std::string& userName, const std::string& password, bool autoLogin);

enum class AutomaticSignIn {
    Ready,         // dataKey opens the stores (none for files of the older layout)
    NeedPassword,  // the Windows user's copy is missing or cannot be opened here
    // data.edb is of the older layout, holding no key, while the entries of
    // dataex.edb are sealed: MainWindow could neither read nor keep them.
    NoKeyForSealed,
};
struct Automatic {
    AutomaticSignIn result = AutomaticSignIn::NeedPassword;
    storage::DataKey dataKey;
};
// For a stored name with the marker. Files from before verifiers keep the
// password as typed: they are sealed now with it, quietly (the user asked for
// nothing), and a failure leaves that to the next start. A password of the
// field's full 100 bytes may have been cut when it was stored, and is left
// for its owner's next sign-in with all of it.
Automatic signInAutomatically(const StoredAccount& account);

}  // namespace vorda::signin
