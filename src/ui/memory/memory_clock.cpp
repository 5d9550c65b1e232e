// Time, which stands still until a test moves it, and what waits for it:
// the program's copy taken off the clipboard, a shown tip's end, and the
// user's leaving (no input for a while, a locked session, sleep) told to
// the windows that watch for it.
#include "ui/memory/memory_backend.h"

#include <algorithm>

#include "ui/memory/memory_internal.h"

namespace vorda::ui {

using namespace memory;

void MemoryBackend::advanceClock(std::int64_t milliseconds) {
    now_ += milliseconds;
    if (pendingClear_ && pendingClear_->due <= now_) forgetCopy();
    if (shownTip_ && shownTip_->until <= now_) shownTip_.reset();
    std::vector<ControlId> idle;
    for (auto& [window, watch] : awayWatch_)
        if (!watch.idleTold && now_ - lastInput_ >= watch.idleMs) {
            watch.idleTold = true;
            idle.push_back(window);
        }
    for (ControlId window : idle) reportAway(window);
}

// --- the clipboard ---------------------------------------------------------

bool MemoryBackend::setClipboardText(const std::string& text) {
    if (!clipboardAvailable_) return false;
    clipboard_ = text;
    ++clipboardSequence_;
    pendingClear_ = PendingClear{clipboardSequence_, now_ + kClipboardForgetMs};
    return true;
}

void MemoryBackend::copyElsewhere(const std::string& text) {
    clipboard_ = text;
    ++clipboardSequence_;
}

std::optional<std::int64_t> MemoryBackend::clipboardClearIn() const {
    if (!pendingClear_) return std::nullopt;
    return std::max<std::int64_t>(pendingClear_->due - now_, 0);
}

// false while the clipboard cannot be opened and may still hold our copy.
bool MemoryBackend::forgetCopy() {
    if (!pendingClear_) return true;
    if (clipboardSequence_ == pendingClear_->sequence) {
        if (!clipboardAvailable_) return false;
        clipboard_.reset();
        ++clipboardSequence_;
    }
    pendingClear_.reset();
    return true;
}

// --- leaving and coming back -----------------------------------------------

void MemoryBackend::watchAway(ControlId window, std::int64_t idleMs) {
    if (live(window, "watchAway")) awayWatch_[window] = {idleMs, false};
}

void MemoryBackend::reportAway(ControlId window) {
    if (!exists(window)) return;
    // A message box or a dialog is open: after it.
    if (handlerDepth_ > 0) {
        if (std::find(awayPending_.begin(), awayPending_.end(), window) == awayPending_.end())
            awayPending_.push_back(window);
        return;
    }
    Event e;
    e.kind = EventKind::Away;
    fire(window, e);
}

void MemoryBackend::raisePendingAway() {
    std::vector<ControlId> pending;
    pending.swap(awayPending_);
    for (ControlId window : pending) reportAway(window);
}

void MemoryBackend::lockSession() {
    std::vector<ControlId> watching;
    for (const auto& [window, watch] : awayWatch_) watching.push_back(window);
    for (ControlId window : watching) reportAway(window);
}

void MemoryBackend::sleepComputer() { lockSession(); }

}  // namespace vorda::ui
