#pragma once
// The backups of a store made to open as the store does, after a commit that
// changed what opens its entries. Stands above the store: it opens each
// backup as a store.
#include "storage/aftercare.h"

namespace vorda::storage {

// Keeps a copy of the new file, then aligns the backups (below); the pending
// mark goes only when all of it is done.
void finishAftercare(const Aftercare& care);
// Every backup of the same key gets the store's slots and shared texts; one
// of the older layout goes; one of another key is never touched. True when
// every backup of the key now opens as the store does.
bool alignBackups(const Aftercare& care);

}  // namespace vorda::storage
