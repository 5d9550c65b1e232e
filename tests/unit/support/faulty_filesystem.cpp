/*
 * Wraps another file system, inner_, and counts each call as a numbered step, logging it as the
 * operation name plus its paths. A step can be made to fail by its number, or as the nth call
 * whose log text starts with a prefix. A failing call returns that method's failure value and does
 * not reach inner_, except that exists reports the file as present. A failing writeAll at
 * crashStep_ leaves half its bytes written. replaceInUse makes the next replace calls report
 * InUse.
 */
#include "support/faulty_filesystem.h"

namespace vorda::testing {

void FaultyFileSystem::failStep(int n) {
    failStep_ = n;
}

void FaultyFileSystem::failNth(const std::string& prefix, int n) {
    failPrefix_ = prefix;
    failPrefixLeft_ = n;
}

void FaultyFileSystem::crashAtStep(int n) {
    crashStep_ = n;
}

void FaultyFileSystem::replaceInUse(int times) {
    replaceInUse_ = times;
}

// This clears every counter and the log but keeps failPrefix_, which has no effect while
// failPrefixLeft_ is 0.
void FaultyFileSystem::reset() {
    steps_ = 0;
    failStep_ = 0;
    crashStep_ = 0;
    replaceInUse_ = 0;
    failPrefixLeft_ = 0;
    log_.clear();
}

bool FaultyFileSystem::step(std::string what) {
    ++steps_;
    // Only calls that match the prefix count down, and only while the count is positive. For
    // example, failNth("writeAll", 2) fails the second writeAll and no later one.
    const bool nth = failPrefixLeft_ > 0 && what.starts_with(failPrefix_) && --failPrefixLeft_ == 0;
    log_.push_back(std::move(what));
    // Steps are numbered from 1, so a failStep_ of 0 after reset never matches.
    return nth || steps_ == failStep_ || crashedAt(steps_);
}

bool FaultyFileSystem::exists(const std::string& path) {
    // A file layer that cannot tell says the file is there.
    if (step("exists " + path)) return true;
    return inner_.exists(path);
}

bool FaultyFileSystem::readAll(const std::string& path, std::string& out) {
    if (step("readAll " + path)) {
        // Clearing out keeps a failed read from leaving earlier contents in the caller's buffer.
        out.clear();
        return false;
    }
    return inner_.readAll(path, out);
}

bool FaultyFileSystem::writeAll(const std::string& path, std::string_view bytes) {
    if (step("writeAll " + path)) {
        // For example, a 9-byte write at the crash step stores the first 4 bytes and still reports
        // failure.
        if (steps_ == crashStep_) inner_.writeAll(path, bytes.substr(0, bytes.size() / 2));
        return false;
    }
    return inner_.writeAll(path, bytes);
}

platform::ReplaceResult FaultyFileSystem::replace(const std::string& from, const std::string& to) {
    if (step("replace " + from + " -> " + to)) return platform::ReplaceResult::Failed;
    // InUse is counted down only on calls that passed step(), and inner_ is left untouched.
    if (replaceInUse_ > 0) {
        --replaceInUse_;
        return platform::ReplaceResult::InUse;
    }
    return inner_.replace(from, to);
}

bool FaultyFileSystem::remove(const std::string& path) {
    if (step("remove " + path)) return false;
    return inner_.remove(path);
}

bool FaultyFileSystem::hardLink(const std::string& existing, const std::string& link) {
    if (step("hardLink " + existing + " -> " + link)) return false;
    return inner_.hardLink(existing, link);
}

bool FaultyFileSystem::createDirectory(const std::string& path) {
    if (step("createDirectory " + path)) return false;
    return inner_.createDirectory(path);
}

std::optional<std::vector<std::string>> FaultyFileSystem::listFolders(const std::string& directory) {
    // The empty optional is the failure value here.
    if (step("listFolders " + directory)) return {};
    return inner_.listFolders(directory);
}

std::optional<std::vector<std::string>> FaultyFileSystem::list(const std::string& directory) {
    if (step("list " + directory)) return {};
    return inner_.list(directory);
}

bool FaultyFileSystem::setAttributes(const std::string& path, std::uint32_t attributes) {
    if (step("setAttributes " + path)) return false;
    return inner_.setAttributes(path, attributes);
}

std::optional<std::uint32_t> FaultyFileSystem::attributes(const std::string& path) {
    if (step("attributes " + path)) return std::nullopt;
    return inner_.attributes(path);
}

std::unique_ptr<platform::FileLock> FaultyFileSystem::tryLock(const std::string& path) {
    if (step("tryLock " + path)) return nullptr;
    return inner_.tryLock(path);
}

std::optional<platform::LocalTime> FaultyFileSystem::lastWriteTime(const std::string& path) {
    if (step("lastWriteTime " + path)) return std::nullopt;
    return inner_.lastWriteTime(path);
}

bool FaultyFileSystem::setLastWriteTime(const std::string& path, const platform::LocalTime& time) {
    if (step("setLastWriteTime " + path)) return false;
    return inner_.setLastWriteTime(path, time);
}

void FaultyFileSystem::syncDirectory(const std::string& directory) {
    // There is nothing to return, so a failed step simply skips the inner call.
    if (step("syncDirectory " + directory)) return;
    inner_.syncDirectory(directory);
}

}  // namespace vorda::testing
