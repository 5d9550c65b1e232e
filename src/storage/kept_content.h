#pragma once
// Inside the room: the decrypted content of the last store of each file that
// closed, kept for the next open of that file. Every handler opens and closes
// its store, and reading and decrypting a large file each time costs more
// than the work itself. The content is used only while the file is byte for
// byte the one it was read from or written as (its front, size and last
// bytes: every commit seals under a fresh nonce), and only by an open with
// the same password and data key. Damage to the middle of the entries while
// the program runs is therefore found at the next start rather than at the
// next open; the next commit writes the entries whole again.
#include <optional>
#include <string>

#include "storage/open_store.h"

namespace vorda::storage {

// After a close that leaves the file as store.mark says: keeps what the store
// holds, taking it from the store.
void keepContent(RecordStore::Open& store);
// Before a load: gives store the kept content of its file when the file is
// still that one and the open's password and data key are those it was
// kept with. True when it did; the store is then as a load would leave it.
bool takeKeptContent(RecordStore::Open& store, const std::optional<std::string>& password);

}  // namespace vorda::storage
