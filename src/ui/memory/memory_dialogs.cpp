// Message boxes, file dialogs and notices, answered from the test's script
// of expected dialogs or by a player that answers whatever comes.
#include "ui/memory/memory_backend.h"

#include <utility>

#include "ui/memory/memory_internal.h"

namespace vorda::ui {

using namespace memory;

namespace {

// Names a message box for failure reports, with its texts quoted in UTF-8.
std::string describeMessage(const std::string& text, const std::string& title, MessageKind kind) {
    // Indexed by the MessageKind value, so the entries must follow the enum's order: Ok, OkCancel,
    // Question, Warning.
    const char* kinds[] = {"OK", "OK and Cancel", "question", "warning"};
    return "message box " + quoted(text) + " titled " + quoted(title) + " (" + kinds[static_cast<int>(kind)] + ")";
}

std::string describeRequest(const FileDialogRequest& r) {
    return std::string(r.save ? "save" : "open") + " dialog in " + quoted(r.initialDirectory) + " filter " +
           quoted(r.filter) + " file " + quoted(r.fileName);
}

std::string describeNotice(const std::string& text, const std::string& title, int ms) {
    return "notice " + quoted(text) + " titled " + quoted(title) + " for " + std::to_string(ms) + " ms";
}

// Every field of the request must match; the scripted answer plays no part in the comparison.
bool sameRequest(const FileDialogRequest& a, const FileDialogRequest& b) {
    return a.save == b.save && a.initialDirectory == b.initialDirectory && a.filter == b.filter &&
           a.fileName == b.fileName;
}

}  // namespace

Answer MemoryBackend::messageBox(const std::string& text, const std::string& title, MessageKind kind) {
    // Recorded before anything else, so a box that the responder answers, or that fails against
    // the script, still appears in shownMessages_.
    shownMessages_.push_back({text, title, kind});
    // With a responder set, the script is neither consulted nor used up.
    if (messageResponder_) return messageResponder_(ShownMessage(shownMessages_.back()));
    const std::string got = describeMessage(text, title, kind);
    // Each call uses up one expectation, matched or not, so after a mismatch the next box is
    // compared with the expectation after it.
    auto next = nextExpectation();
    if (!next) {
        fail("unexpected " + got);
        // Every failure answers Cancel, as Esc or closing the box would.
        return Answer::Cancel;
    }
    auto* expected = std::get_if<ExpectedMessage>(&*next);
    if (!expected) {
        fail("expected a file dialog or notice, got " + got);
        return Answer::Cancel;
    }
    const ShownMessage& m = expected->message;
    if (m.text != text || m.title != title || m.kind != kind) {
        fail("expected " + describeMessage(m.text, m.title, m.kind) + ", got " + got);
        return Answer::Cancel;
    }
    // Runs before the answer is returned, while the box still counts as open, so a test can act
    // during a modal box.
    if (expected->whileShown) expected->whileShown();
    return expected->answer;
}

std::optional<std::string> MemoryBackend::chooseFile(const FileDialogRequest& request) {
    // File dialogs are not recorded; the responder's result is returned as is, and nullopt is what
    // FileDialog::open treats as cancelled.
    if (fileResponder_) return fileResponder_(request);
    const std::string got = describeRequest(request);
    auto next = nextExpectation();
    if (!next) {
        fail("unexpected " + got);
        return std::nullopt;
    }
    auto* expected = std::get_if<ExpectedFileDialog>(&*next);
    if (!expected) {
        fail("expected a message box or notice, got " + got);
        return std::nullopt;
    }
    if (!sameRequest(expected->request, request)) {
        fail("expected " + describeRequest(expected->request) + ", got " + got);
        return std::nullopt;
    }
    return expected->answer;
}

void MemoryBackend::timedNotice(const std::string& text, const std::string& title, int milliseconds) {
    // While a message responder is set, notices are neither recorded nor checked against the
    // script; the file responder has no say here.
    if (messageResponder_) return;
    const std::string got = describeNotice(text, title, milliseconds);
    auto next = nextExpectation();
    if (!next) {
        fail("unexpected " + got);
        return;
    }
    auto* expected = std::get_if<ExpectedNotice>(&*next);
    if (!expected) {
        fail("expected a message box or file dialog, got " + got);
        return;
    }
    // A mismatch is only recorded; a notice has no answer to return.
    if (expected->text != text || expected->title != title || expected->milliseconds != milliseconds)
        fail("expected " + describeNotice(expected->text, expected->title, expected->milliseconds) + ", got " + got);
}

// Expectations come off the front, so calls must arrive in the order they were scripted.
std::optional<MemoryBackend::Expectation> MemoryBackend::nextExpectation() {
    if (script_.empty()) return std::nullopt;
    Expectation e = std::move(script_.front());
    script_.pop_front();
    return e;
}

// --- the script ------------------------------------------------------------

void MemoryBackend::expectMessage(const std::string& text, const std::string& title, MessageKind kind, Answer answer,
                                  std::function<void()> whileShown) {
    script_.push_back(ExpectedMessage{{text, title, kind}, answer, std::move(whileShown)});
}

void MemoryBackend::expectFileDialog(const FileDialogRequest& expected, std::optional<std::string> answer) {
    script_.push_back(ExpectedFileDialog{expected, std::move(answer)});
}

void MemoryBackend::expectNotice(const std::string& text, const std::string& title, int milliseconds) {
    script_.push_back(ExpectedNotice{text, title, milliseconds});
}

// An empty function hands that kind of dialog back to the script.
void MemoryBackend::respondWith(MessageResponder messages, FileResponder files) {
    messageResponder_ = std::move(messages);
    fileResponder_ = std::move(files);
}

// Ends a test with the failures so far, then one line for each expectation never reached, in
// script order; both lists are left empty for the next test.
std::vector<std::string> MemoryBackend::finish() {
    std::vector<std::string> out;
    // The swap moves the failures out and leaves failures_ empty in one step.
    out.swap(failures_);
    for (const Expectation& e : script_) {
        if (auto* m = std::get_if<ExpectedMessage>(&e))
            out.push_back("expected " + describeMessage(m->message.text, m->message.title, m->message.kind) +
                          ", never shown");
        else if (auto* d = std::get_if<ExpectedFileDialog>(&e))
            out.push_back("expected " + describeRequest(d->request) + ", never shown");
        else if (auto* n = std::get_if<ExpectedNotice>(&e))
            out.push_back("expected " + describeNotice(n->text, n->title, n->milliseconds) +
                          ", never shown");
    }
    script_.clear();
    return out;
}

}  // namespace vorda::ui
