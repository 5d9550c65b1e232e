// The world's side: what happens to the folder while the program is closed.
#include "inspection.h"
#include "runner.h"
#include "storage/record_store.h"
#include "storage/backups.h"
#include "storage/store_files.h"

namespace vorda::sim {

namespace {

const char* storeFile(int lib) { return lib == kCustom ? storage::kDataFile : storage::kDataExFile; }

}  // namespace

void Runner::damage(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    const std::string path = w_.path(storeFile(lib));
    const auto bytes = w_.disk().get(path);
    if (!bytes) return;
    // An earlier account whose newest state was in this file keeps only what
    // its backups held, which the model does not pin down.
    for (EarlierAccount& e : model_.earlier) e.libraries[lib].clear();
    switch (s.b % 3) {
        case 0: {
            std::string flipped = *bytes;
            if (!flipped.empty()) flipped[(s.c % flipped.size())] ^= 0x20;
            w_.disk().put(path, flipped);
            break;
        }
        case 1: w_.disk().put(path, bytes->substr(0, bytes->size() * (s.c % 4) / 4)); break;
        default: w_.disk().remove(path); break;
    }
}

// Backups by the README's word: close the program, copy one over the store
// file, start again.
void Runner::copyBackByHand(const Step& s) {
    const int lib = static_cast<int>(s.a % 2);
    const std::string path = w_.path(storeFile(lib));
    // The user picks a backup of their account, not one from before it.
    std::vector<storage::Backup> backups;
    {
        Inspection look(w_);
        for (const storage::Backup& b : storage::backupsOf(path)) {
            auto store = storage::RecordStore::open(b.path, storage::accessPassword());
            if (store && store->recordCount() > 0) backups.push_back(b);
        }
    }
    if (backups.empty()) return;
    const storage::Backup& b = backups[s.b % backups.size()];
    const auto bytes = w_.disk().get(b.path);
    if (!bytes) return;
    w_.disk().put(path, *bytes);
    const std::int64_t time = World::secondsOf(storage::shownTime(b.time));
    model_.libraries[lib].set(model_.libraries[lib].before(time), w_.now());
}

}  // namespace vorda::sim
