#include "storage/kept_content.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <memory>
#include <vector>

namespace vorda::storage {

namespace {

using Open = RecordStore::Open;

struct Kept {
    std::string pathKey;
    FileMark mark;
    std::string version;
    std::string password;
    DataKey dataKey;
    std::string fileBytes;  // what the cells not in the arena point into
    format::StoreContent content;
    TextArena arena;
    std::vector<StoredSlot> slots;
    std::array<std::uint8_t, format::kSaltSize> salt{};
    std::uint32_t iterations = 0;

    Kept() = default;
    // Never moved, so that no plain text is left behind in a buffer that
    // changed hands.
    Kept(const Kept&) = delete;
    Kept& operator=(const Kept&) = delete;
    // The buffers go back for the next store, wiped.
    ~Kept() {
        crypto::wipe(fileBytes.data(), fileBytes.size());
        crypto::wipe(password.data(), password.size());
        spareBuffers().giveBytes(std::move(fileBytes));
        spareBuffers().giveCells(std::move(content.cells));
    }
};

}  // namespace

// One per file; two files in all.
struct KeptContentSpace::Files {
    std::mutex lock;
    std::vector<std::unique_ptr<Kept>> all;
};

namespace {

using KeptFiles = KeptContentSpace::Files;

// The process's own space is never destroyed: a window, whose key forgets
// it, may outlive the statics at exit.
KeptFiles*& spaceInUse() {
    static KeptFiles* inUse = new KeptFiles();
    return inUse;
}

KeptFiles& keptFiles() { return *spaceInUse(); }

std::unique_ptr<Kept> takeKept(const std::string& pathKey) {
    std::lock_guard<std::mutex> hold(keptFiles().lock);
    auto& all = keptFiles().all;
    auto it = std::find_if(all.begin(), all.end(), [&](const auto& k) { return k->pathKey == pathKey; });
    if (it == all.end()) return nullptr;
    std::unique_ptr<Kept> found = std::move(*it);
    all.erase(it);
    return found;
}

// Whether the file at path is still the one mark describes.
bool stillThere(const std::string& path, const FileMark& mark) {
    std::string first, last;
    const auto size = platform::fileSystem().readEnds(path, mark.front.size(), mark.tail.size(), first, last);
    return size && *size == mark.size && first == mark.front &&
           std::equal(last.begin(), last.end(), mark.tail.begin(), mark.tail.end());
}

// Texts written since the file was read sit in the arena, most of them in
// place of texts of the file. Once the arena outgrows the file, every text is
// gathered into one buffer, so that what is kept stays near the size of the
// content however many commits it lives through.
void compact(Open& store) {
    std::size_t total = 0;
    for (const format::Cell& c : store.content.cells) total += c.size;
    std::string packed = spareBuffers().takeBytes();
    // On the heap even when short: the cells must not move with the string.
    packed.reserve(std::max<std::size_t>(total, 32));
    packed.resize(total);
    char* at = packed.data();
    for (format::Cell& c : store.content.cells) {
        if (c.size == 0) continue;
        std::memcpy(at, c.data, c.size);
        c.data = at;
        at += c.size;
    }
    crypto::wipe(store.fileBytes.data(), store.fileBytes.size());
    spareBuffers().giveBytes(std::move(store.fileBytes));
    store.fileBytes = std::move(packed);
    store.arena = TextArena();
}

}  // namespace

void keepContent(Open& store) {
    if (!store.mark.known() || !store.dataKey.present()) return;
    if (store.arena.bytes() > store.fileBytes.size()) compact(store);
    auto k = std::make_unique<Kept>();
    k->pathKey = store.pathKey;
    k->mark = std::move(store.mark);
    k->version = store.version;
    k->password = store.password;
    k->dataKey = store.dataKey;
    k->fileBytes = std::move(store.fileBytes);
    k->content = std::move(store.content);
    k->arena = std::move(store.arena);
    k->slots = store.slots;
    k->salt = store.salt;
    k->iterations = store.iterations;
    store.fileBytes.clear();
    store.content = format::StoreContent();
    std::lock_guard<std::mutex> hold(keptFiles().lock);
    auto& all = keptFiles().all;
    std::erase_if(all, [&](const auto& other) { return other->pathKey == k->pathKey; });
    all.push_back(std::move(k));
}

bool takeKeptContent(Open& store, const std::optional<std::string>& password) {
    // An open without the key reads the file itself and leaves what is kept
    // for the next one with it.
    if (!store.dataKey.present()) return false;
    std::unique_ptr<Kept> k = takeKept(store.pathKey);
    if (!k || k->password != password.value_or(std::string()) || k->dataKey.raw() != store.dataKey.raw() ||
        !stillThere(store.path, k->mark))
        return false;
    std::swap(store.fileBytes, k->fileBytes);  // the store's spare buffers go with k
    std::swap(store.content, k->content);
    store.arena = std::move(k->arena);
    store.password = std::move(k->password);
    store.slots = std::move(k->slots);
    store.salt = k->salt;
    store.iterations = k->iterations;
    store.version = std::move(k->version);
    store.mark = std::move(k->mark);
    store.sealedOnDisk = true;
    store.layout = format::kLayoutEntriesApart;
    // What the store had taken from the spares holds no plain text.
    spareBuffers().giveBytes(std::move(k->fileBytes));
    spareBuffers().giveCells(std::move(k->content.cells));
    return true;
}

void forgetKeptContent() {
    std::lock_guard<std::mutex> hold(keptFiles().lock);
    keptFiles().all.clear();
}

KeptContentSpace::KeptContentSpace() : files_(std::make_unique<Files>()) {}
KeptContentSpace::~KeptContentSpace() = default;

UsingKeptContentSpace::UsingKeptContentSpace(KeptContentSpace& space) : before_(spaceInUse()) {
    spaceInUse() = space.files_.get();
}
UsingKeptContentSpace::~UsingKeptContentSpace() { spaceInUse() = before_; }

}  // namespace vorda::storage
