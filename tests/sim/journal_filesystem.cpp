/*
 * Wraps the memory disk so that every file-system call passes through step(), which counts it,
 * logs a line for describe(), and on the step chosen by failAt() reports failure without touching
 * the disk. Calls that change the disk also record a closure, tagged with its step number, that
 * can do the same change again. Runs go begin(), optionally failAt(k), then the program's calls. A
 * crash at step k is rebuilt by replayBefore(k), which applies those closures in step order.
 */
#include "journal_filesystem.h"

namespace vorda::sim {

void JournalFileSystem::begin() {
    // steps_ is raised before it is compared, so the first step is 1 and a failAt_ of 0 never
    // matches: no step fails.
    steps_ = 0;
    failAt_ = 0;
    lines_.clear();
    changes_.clear();
}

// changes_ is filled in step order, so changes replay in the order they were made. A failed step
// has no entry, so it still changed nothing.
void JournalFileSystem::replayBefore(int k) {
    // Strictly below k: for k = 3 only steps 1 and 2 are done again, and step 3 is lost as in a
    // crash during it.
    for (auto& [n, change] : changes_)
        if (n < k) change(disk_);
}

bool JournalFileSystem::step(std::string line, std::function<void(testing::MemoryFileSystem&)> change) {
    ++steps_;
    const bool fails = steps_ == failAt_;
    // The "(fails) " mark lets describe(n) show which step was made to fail.
    lines_.push_back((fails ? "(fails) " : "") + std::move(line));
    // A call given no closure, or one that failed, leaves nothing to replay.
    if (change && !fails) changes_.emplace_back(steps_, std::move(change));
    return fails;
}

bool JournalFileSystem::exists(const std::string& path) {
    if (step("exists " + path)) return true;
    return disk_.exists(path);
}

bool JournalFileSystem::readAll(const std::string& path, std::string& out) {
    // Reads count as steps and can be made to fail, but pass no closure, so replay never repeats
    // them.
    if (step("readAll " + path)) return false;
    return disk_.readAll(path, out);
}

bool JournalFileSystem::writeAll(const std::string& path, std::string_view bytes) {
    // The bytes are copied into a std::string because the string_view may not outlive this call,
    // and the closure runs later.
    if (step("writeAll " + path, [path, b = std::string(bytes)](testing::MemoryFileSystem& d) { d.writeAll(path, b); }))
        return false;
    return disk_.writeAll(path, bytes);
}

platform::ReplaceResult JournalFileSystem::replace(const std::string& from, const std::string& to) {
    if (step("replace " + from + " -> " + to, [from, to](testing::MemoryFileSystem& d) { d.replace(from, to); }))
        return platform::ReplaceResult::Failed;
    return disk_.replace(from, to);
}

bool JournalFileSystem::remove(const std::string& path) {
    if (step("remove " + path, [path](testing::MemoryFileSystem& d) { d.remove(path); })) return false;
    return disk_.remove(path);
}

bool JournalFileSystem::setAttributes(const std::string& path, std::uint32_t attributes) {
    if (step("setAttributes " + path,
             [path, attributes](testing::MemoryFileSystem& d) { d.setAttributes(path, attributes); }))
        return false;
    return disk_.setAttributes(path, attributes);
}

std::optional<std::uint32_t> JournalFileSystem::attributes(const std::string& path) {
    if (step("attributes " + path)) return std::nullopt;
    return disk_.attributes(path);
}

std::unique_ptr<platform::FileLock> JournalFileSystem::tryLock(const std::string& path) {
    // The lock file stays on the disk; the lock itself dies with the process.
    if (step("tryLock " + path, [path](testing::MemoryFileSystem& d) { d.tryLock(path); })) return nullptr;
    return disk_.tryLock(path);
}

bool JournalFileSystem::hardLink(const std::string& existing, const std::string& link) {
    if (step("hardLink " + existing + " -> " + link,
             [existing, link](testing::MemoryFileSystem& d) { d.hardLink(existing, link); }))
        return false;
    return disk_.hardLink(existing, link);
}

bool JournalFileSystem::createDirectory(const std::string& path) {
    if (step("createDirectory " + path, [path](testing::MemoryFileSystem& d) { d.createDirectory(path); }))
        return false;
    return disk_.createDirectory(path);
}

std::optional<std::vector<std::string>> JournalFileSystem::listFolders(const std::string& directory) {
    if (step("listFolders " + directory)) return std::nullopt;
    return disk_.listFolders(directory);
}

std::optional<std::vector<std::string>> JournalFileSystem::list(const std::string& directory) {
    if (step("list " + directory)) return std::nullopt;
    return disk_.list(directory);
}

void JournalFileSystem::syncDirectory(const std::string& directory) {
    // A void call has no way to report the failure, so a failed sync just returns without touching
    // the disk.
    if (step("syncDirectory " + directory, [directory](testing::MemoryFileSystem& d) { d.syncDirectory(directory); }))
        return;
    disk_.syncDirectory(directory);
}

std::optional<platform::LocalTime> JournalFileSystem::lastWriteTime(const std::string& path) {
    if (step("lastWriteTime " + path)) return std::nullopt;
    return disk_.lastWriteTime(path);
}

bool JournalFileSystem::setLastWriteTime(const std::string& path, const platform::LocalTime& time) {
    if (step("setLastWriteTime " + path,
             [path, time](testing::MemoryFileSystem& d) { d.setLastWriteTime(path, time); }))
        return false;
    return disk_.setLastWriteTime(path, time);
}

}  // namespace vorda::sim
