/*
 * Keeps two path-to-File maps: files_ is what calls see now, durable_ is what a power cut keeps.
 * Changes go to files_. writeAll to a name already durable also updates durable_ at once. replace
 * and syncDirectory copy a whole folder into durable_ through syncFolderOf and drop durable names
 * that no longer exist. powerCut resets files_ to durable_ and frees every lock, while snapshot
 * and restore copy both maps and the directory set. Locks are a path set shared with each
 * MemoryLock, whose destructor erases its path.
 */
#include "support/memory_filesystem.h"

namespace vorda::testing {

namespace {

// Holds the shared set, so releasing after the file system is gone still erases from a live set;
// destruction lets the next tryLock take the path.
class MemoryLock : public platform::FileLock {
public:
    MemoryLock(std::shared_ptr<std::set<std::string>> locks, std::string path)
        : locks_(std::move(locks)), path_(std::move(path)) {}
    ~MemoryLock() override { locks_->erase(path_); }

private:
    std::shared_ptr<std::set<std::string>> locks_;
    std::string path_;
};

}  // namespace

MemoryFileSystem::MemoryFileSystem() : locks_(std::make_shared<std::set<std::string>>()) {}

// Only files count; a path made by createDirectory alone is not reported.
bool MemoryFileSystem::exists(const std::string& path) {
    return files_.count(path) != 0;
}

// Cleared first, so a missing file leaves out empty.
bool MemoryFileSystem::readAll(const std::string& path, std::string& out) {
    out.clear();
    auto it = files_.find(path);
    if (it == files_.end()) return false;
    out = it->second.bytes;
    return true;
}

bool MemoryFileSystem::writeAll(const std::string& path, std::string_view bytes) {
    if (readOnly(path)) return false;
    auto it = files_.find(path);
    if (it != files_.end() && (it->second.attributes & platform::kAttrReadOnly)) return false;
    // A write to a new name lands only in files_, so a powerCut drops it until syncDirectory of
    // its folder; a new file starts with kAttrArchive.
    const bool existed = it != files_.end();
    File& file = files_[path];
    file.bytes.assign(bytes);
    file.written = platform::localTime();
    // Written and flushed; a new name is durable only once its folder is
    // synced, and a file removed before is a new one under an old name.
    if (existed && durable_.count(path)) durable_[path] = file;
    return true;
}

namespace {

// Text before the last backslash, so "run\\data.edb" gives "run" and a name without one gives "".
std::string folderOf(const std::string& path) {
    const std::size_t at = path.find_last_of('\\');
    return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

// The first pass makes removals durable by dropping names the folder no longer has; the second
// copies every current file there. Only direct children match, since a subfolder's file has
// another folderOf.
void MemoryFileSystem::syncFolderOf(const std::string& path) {
    const std::string folder = folderOf(path);
    for (auto it = durable_.begin(); it != durable_.end();) {
        if (folderOf(it->first) == folder && !files_.count(it->first))
            it = durable_.erase(it);
        else
            ++it;
    }
    for (const auto& [p, file] : files_)
        if (folderOf(p) == folder) durable_[p] = file;
}

// The appended backslash makes folderOf return the directory itself: "run" becomes "run\\" and
// folder "run".
void MemoryFileSystem::syncDirectory(const std::string& directory) { syncFolderOf(directory + "\\"); }

void MemoryFileSystem::powerCut() {
    files_ = durable_;
    locks_->clear();
}

// Locks, read-only folders and the hard-link setting are not part of it, so restore leaves them as
// they are.
std::shared_ptr<const MemoryFileSystem::Snapshot> MemoryFileSystem::snapshot() const {
    return std::make_shared<const Snapshot>(Snapshot{files_, durable_, directories_});
}

void MemoryFileSystem::restore(const Snapshot& s) {
    files_ = s.files;
    durable_ = s.durable;
    directories_ = s.directories;
}

platform::ReplaceResult MemoryFileSystem::replace(const std::string& from, const std::string& to) {
    using platform::ReplaceResult;
    auto source = files_.find(from);
    // A read-only source file may still be moved; only a read-only target, a read-only folder on
    // either side, a missing source or the same path fails.
    if (readOnly(from) || readOnly(to) || source == files_.end() || from == to) return ReplaceResult::Failed;
    auto target = files_.find(to);
    if (target != files_.end() && (target->second.attributes & platform::kAttrReadOnly)) return ReplaceResult::Failed;
    File moved = std::move(source->second);
    files_.erase(source);
    files_[to] = std::move(moved);
    // Both folders are synced, so the new name and the loss of the old one survive a power cut
    // together.
    syncFolderOf(to);
    if (folderOf(from) != folderOf(to)) syncFolderOf(from);
    return ReplaceResult::Done;
}

// The file stays in durable_, so a powerCut before its folder is synced brings it back.
bool MemoryFileSystem::remove(const std::string& path) {
    auto it = files_.find(path);
    if (readOnly(path) || it == files_.end() || (it->second.attributes & platform::kAttrReadOnly)) return false;
    files_.erase(it);
    return true;
}

// A copy, so a later write to either name leaves the other unchanged; an existing link name fails.
bool MemoryFileSystem::hardLink(const std::string& existing, const std::string& link) {
    auto it = files_.find(existing);
    if (!hardLinks_ || readOnly(link) || it == files_.end() || files_.count(link)) return false;
    files_[link] = it->second;
    return true;
}

// An existing directory succeeds even in a read-only folder; directories_ is not touched by
// powerCut.
bool MemoryFileSystem::createDirectory(const std::string& path) {
    if (directories_.count(path)) return true;
    if (readOnly(path)) return false;
    directories_.insert(path);
    return true;
}

// Direct child files only, never nullopt; a missing directory gives an empty list.
std::optional<std::vector<std::string>> MemoryFileSystem::list(const std::string& directory) {
    std::vector<std::string> names;
    const std::string prefix = directory + "\\";
    for (const auto& [path, file] : files_)
        if (path.starts_with(prefix) && path.find('\\', prefix.size()) == std::string::npos)
            names.push_back(path.substr(prefix.size()));
    return names;
}

// Names the first component under prefix of deeper file paths and of created directories, so
// "run\\a\\b\\f" adds "a"; the set removes duplicates and sorts.
std::optional<std::vector<std::string>> MemoryFileSystem::listFolders(const std::string& directory) {
    std::set<std::string> names;
    const std::string prefix = directory + "\\";
    auto add = [&](const std::string& path) {
        if (!path.starts_with(prefix)) return;
        const std::size_t end = path.find('\\', prefix.size());
        if (end != std::string::npos) names.insert(path.substr(prefix.size(), end - prefix.size()));
    };
    for (const auto& [path, file] : files_) add(path);
    for (const std::string& d : directories_) add(d + "\\");
    return std::vector<std::string>(names.begin(), names.end());
}

// Works on a read-only file, so the read-only bit can be cleared again.
bool MemoryFileSystem::setAttributes(const std::string& path, std::uint32_t attributes) {
    auto it = files_.find(path);
    if (readOnly(path) || it == files_.end()) return false;
    it->second.attributes = attributes;
    return true;
}

std::optional<std::uint32_t> MemoryFileSystem::attributes(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second.attributes;
}

std::optional<platform::LocalTime> MemoryFileSystem::lastWriteTime(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second.written;
}

bool MemoryFileSystem::setLastWriteTime(const std::string& path, const platform::LocalTime& time) {
    auto it = files_.find(path);
    if (readOnly(path) || it == files_.end()) return false;
    it->second.written = time;
    return true;
}

// A read-only folder gives a ReadOnlyLock instead of null; a held path gives nullptr. The empty
// lock file created is not durable.
std::unique_ptr<platform::FileLock> MemoryFileSystem::tryLock(const std::string& path) {
    if (readOnly(path)) return std::make_unique<platform::ReadOnlyLock>();
    if (locks_->count(path)) return nullptr;
    files_.try_emplace(path);  // the lock file stays, as on disk
    locks_->insert(path);
    return std::make_unique<MemoryLock>(locks_, path);
}

void MemoryFileSystem::setReadOnlyFolder(const std::string& folder, bool readOnly) {
    if (readOnly)
        readOnlyFolders_.insert(folder);
    else
        readOnlyFolders_.erase(folder);
}

// The folder must be followed by a backslash, so "run" covers "run\\x" but neither "runs\\x" nor
// "run" itself.
bool MemoryFileSystem::readOnly(const std::string& path) const {
    for (const std::string& folder : readOnlyFolders_)
        if (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '\\') return true;
    return false;
}

// Skips read-only checks, keeps existing attributes and makes even a new name durable at once.
void MemoryFileSystem::put(const std::string& path, std::string bytes) {
    files_[path].bytes = std::move(bytes);
    files_[path].written = platform::localTime();
    durable_[path] = files_[path];
}

std::optional<std::string> MemoryFileSystem::get(const std::string& path) const {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second.bytes;
}

std::vector<std::string> MemoryFileSystem::paths() const {
    std::vector<std::string> out;
    for (const auto& [path, file] : files_) out.push_back(path);
    return out;
}

bool MemoryFileSystem::isLocked(const std::string& path) const {
    return locks_->count(path) != 0;
}

}  // namespace vorda::testing
