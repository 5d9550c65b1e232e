#pragma once
// A Backend without a screen: every control is plain state built from its
// FormSpec, tests play the user by firing events, and message boxes, file
// dialogs and notices are answered from a script of expected dialogs.
//
// Problems the program causes (an unexpected or mismatching dialog, a call on a
// destroyed or wrong kind of control, a click the user could not make) are
// recorded, not thrown: a test fixture collects them with finish() and fails
// the test on any.
//
// Model, so that tests and the Win32 backend agree:
// - The screen is kScreenWidth x kScreenHeight; a centred window sits in its
//   middle. A window's rect is its client area on the screen. A form whose
//   size is outer loses kFrameBorder on each side and kCaptionHeight at the
//   top to its frame (unless frameless); other forms give the client size.
// - visible() is a control's own flag; a window is invisible until shown.
// - List views have no header offset: row r covers client y in
//   [r * kRowHeight, (r + 1) * kRowHeight), the first row is always at the top
//   (ensureVisible only records the row), and hitTest is -1 outside the client
//   area or below the last row.
// - Clicking a button, check box or list view gives it the keyboard focus
//   first, as a Win32 click does; moving the focus raises FocusOut on the old
//   control and FocusIn on the new one, inside the running handler.
// - A popup menu stays open after popupMenu() returns, until the test chooses
//   an item (the item's event then runs as a handler of its own) or dismisses it.
// - Message boxes do not move the keyboard focus.
// - A tip from showTip shows until the user types in its control (typeText,
//   pressKey) or the focus leaves it, kTipShowMs pass, its window goes or
//   another tip is shown.
// - A control's text ends at its first zero byte, as a Win32 window text does.
// - What the user puts into a box with a text limit becomes one line, as a
//   paste into such a box does in the Win32 backend.
// - Time stands still until a test advances it (advanceClock). The clipboard
//   counts its changes as the system's sequence number does; the program's
//   copy is taken off when its time comes or the program ends (quit() or its
//   last window gone), only while the count still says it is the last change.
//   reset() drops a pending clear, as a killed program would.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ui/ui.h"

namespace vorda::ui {

class MemoryBackend : public Backend {
public:
    static constexpr int kScreenWidth = 1920;
    static constexpr int kScreenHeight = 1080;
    static constexpr int kRowHeight = kRowPitch;
    static constexpr int kFrameBorder = 3;
    static constexpr int kCaptionHeight = 19;
    // textWidth: a single-byte character is narrow, any other wide.
    static constexpr int kNarrowCharWidth = 8;
    static constexpr int kWideCharWidth = 16;

    MemoryBackend();
    ~MemoryBackend() override;

    // --- Backend -----------------------------------------------------------
    ControlId createWindow(const FormSpec& form) override;
    ControlId control(ControlId window, const std::string& name) override;
    void showWindow(ControlId window) override;
    void destroyWindow(ControlId window) override;
    void minimizeWindow(ControlId window) override;
    void quit() override;
    void keepWithWindow(ControlId window, std::shared_ptr<void> data) override;
    void on(ControlId control, EventKind kind, Handler handler) override;
    void runHandler(const std::function<void()>& fn) override;

    std::string text(ControlId c) override;
    void setText(ControlId c, const std::string& text) override;
    bool visible(ControlId c) override;
    void setVisible(ControlId c, bool visible) override;
    Rect rect(ControlId c) override;
    void setRect(ControlId c, const Rect& r) override;
    void setTextColor(ControlId c, Color color) override;
    Color textColor(ControlId c) override;
    int textWidth(ControlId c, const std::string& text) override;
    void setFocus(ControlId c) override;
    bool hasFocus(ControlId c) override;

    bool checked(ControlId c) override;
    void setChecked(ControlId c, bool checked) override;

    int currentPage(ControlId c) override;
    void setCurrentPage(ControlId c, int page) override;
    void setPageHeadersVisible(ControlId c, bool visible) override;
    bool pageHeadersVisible(ControlId c) override;

    int rowCount(ControlId c) override;
    int columnCount(ControlId c) override;
    std::string columnTitle(ControlId c, int column) override;
    void setColumnTitle(ControlId c, int column, const std::string& title) override;
    std::string cell(ControlId c, int row, int column) override;
    std::string_view cellView(ControlId c, int row, int column) override;
    void setCell(ControlId c, int row, int column, const std::string& text) override;
    void insertRow(ControlId c, int at) override;
    void deleteRow(ControlId c, int row) override;
    void deleteRows(ControlId c, std::span<const int> rows) override;
    void setRows(ControlId c, std::vector<Row> rows) override;
    std::vector<Row> takeRows(ControlId c) override;
    std::span<const Row> rowsView(ControlId c) override;
    bool selected(ControlId c, int row) override;
    void setSelected(ControlId c, int row, bool selected) override;
    std::vector<int> selectedRows(ControlId c) override;
    int stateImage(ControlId c, int row) override;
    void setStateImage(ControlId c, int row, int image) override;
    int hitTest(ControlId c, int x, int y) override;
    void ensureVisible(ControlId c, int row) override;
    void selectAndScroll(ControlId c, std::span<const int> rows) override;

    void clearCanvas(ControlId c) override;
    void writeLine(ControlId c, const std::string& text) override;

    void attachTip(ControlId target, const std::string& text) override;
    void showTip(ControlId target, const std::string& text) override;
    void setTextLimit(ControlId edit, std::size_t bytes, const std::string& tipWhenCut) override;
    ControlId createPopupMenu(ControlId window, const std::vector<std::string>& items) override;
    void popupMenu(ControlId menu, int screenX, int screenY) override;

    Answer messageBox(const std::string& text, const std::string& title, MessageKind kind) override;
    std::optional<std::string> chooseFile(const FileDialogRequest& request) override;
    bool setClipboardText(const std::string& text) override;
    void timedNotice(const std::string& text, const std::string& title, int milliseconds) override;
    void setBusy(bool) override {}  // no pointer to show it on
    void forgetClipboardCopy() override { forgetCopy(); }
    void watchAway(ControlId window, std::int64_t idleMs) override;
    void addShortcut(ControlId window, char letter, Handler handler) override;
    void addEditMenuItem(ControlId edit, const std::string& text, Handler handler) override;

    // Forgets every window, handler and dialog, as a new run of the program
    // starts afresh; the clipboard, being the system's, stays. Call it between
    // handlers, after checking finish().
    void reset();

    // --- Looking at the program --------------------------------------------
    // The live window with this title; kNoControl when there is none (the
    // latest one when several have it).
    ControlId findWindow(const std::string& title) const;
    // Live windows in creation order.
    std::vector<ControlId> windows() const;
    bool exists(ControlId c) const;  // created and not destroyed
    // The program has ended: quit() was called or its last window is gone.
    bool ended() const { return ended_; }
    bool shown(ControlId window) const;  // showWindow was called
    // What keepWithWindow kept for a live window, in order; empty otherwise.
    std::vector<std::shared_ptr<void>> keptWith(ControlId window) const;
    bool minimized(ControlId window) const;
    ControlId focused() const { return focused_; }  // kNoControl when none

    const ControlSpec& desc(ControlId c) const;  // as designed; windows have none
    // Rect of c on the screen: its position within its window plus the window's.
    Rect screenRect(ControlId c) const;
    // A control is reachable when its window is shown and it and all its
    // containers are visible, each page being its page control's current page.
    bool reachable(ControlId c) const;

    std::vector<std::string> canvasLines(ControlId c) const;  // since the last clear
    std::string tip(ControlId target) const;                  // empty: none attached
    std::string shownTip(ControlId target) const;             // showTip's, while it shows; else empty
    int scrolledTo(ControlId list) const;                     // last ensureVisible row, -1 before
    std::vector<std::string> menuItems(ControlId menu) const;
    struct OpenMenu {
        ControlId menu = kNoControl;
        int screenX = 0, screenY = 0;
    };
    std::optional<OpenMenu> openMenu() const { return openMenu_; }

    // --- Playing the user --------------------------------------------------
    // Raises one event on c as a handler. Nothing happens when c has no
    // handler for it.
    void fire(ControlId c, const Event& e);
    // A left click as the user makes it; c must be reachable. Buttons and
    // picture buttons raise Click; a check box flips, then raises Click; a
    // link label raises LeftDown.
    void click(ControlId c);
    // Focuses the edit and replaces its text as typing over a selection would.
    void typeText(ControlId edit, const std::string& text);
    // Pastes text where the caret stands: after the box's text.
    void pasteText(ControlId edit, const std::string& text);
    // Ctrl and the letter while the window has the keyboard.
    void pressShortcut(ControlId window, char letter);
    // The edit box's right-click menu: its items, and one chosen by its text
    // (the program's own items only).
    std::vector<std::string> editMenuItems(ControlId edit) const;
    void chooseEditMenuItem(ControlId edit, const std::string& text);
    // The user leaves: the session locked or switched, the computer asleep.
    // No input for a window's idle time comes with advanceClock.
    void lockSession();
    void sleepComputer();
    // Focus to c, then KeyDown and KeyUp on it; Esc then closes c's window
    // when its form says closeOnEscape. Tab raises no event: it moves the
    // focus as nextTabStop says, over the stops the user can reach.
    void pressKey(ControlId c, Key key);
    void pressShiftTab(ControlId c);  // Tab backwards
    // The user moves the keyboard focus (tab or click).
    void focus(ControlId c);
    // The close box (or Alt+F4): the window is destroyed.
    void closeWindow(ControlId window);

    enum class SelectMode { Only, Toggle, Range };  // plain, Ctrl and Shift clicks
    // A press and release on a list view that does not become a drag: LeftDown,
    // the list's own selection change, then Click. A press below the last row
    // clears the selection (Only mode).
    void clickAt(ControlId list, int x, int y, SelectMode mode = SelectMode::Only);
    void clickRow(ControlId list, int row, SelectMode mode = SelectMode::Only);
    // A double click on a row: the click of its first press, then DoubleClick.
    void doubleClickRow(ControlId list, int row);
    // The parts of a drag: LeftDown, then the list selects the row under the
    // pointer unless it is already selected; MouseMove; LeftUp.
    void pressAt(ControlId list, int x, int y);
    void moveMouse(ControlId c, int x, int y);
    void releaseAt(ControlId c, int x, int y);
    // A right click: an unselected row under the pointer becomes the only
    // selected row, then RightClick with the pointer's screen position.
    void rightClickAt(ControlId list, int x, int y);
    // Client point of the middle of a row's first pixels, for the above.
    static int rowY(int row) { return row * kRowHeight + kRowHeight / 2; }

    // Picks an item of the open popup menu (its MenuItem event runs), or
    // closes it without a choice.
    void chooseMenuItem(int item);
    void dismissMenu();

    // --- Script of expected dialogs ----------------------------------------
    // Dialogs must come in the order they were expected, whatever their kind.
    // whileShown runs while the dialog is open (a test may change files then).
    void expectMessage(const std::string& text, const std::string& title, MessageKind kind, Answer answer = Answer::Ok,
                       std::function<void()> whileShown = {});
    // The request must equal `expected` in every field; the answer is the path
    // chosen, or nullopt for Cancel.
    void expectFileDialog(const FileDialogRequest& expected, std::optional<std::string> answer);
    void expectNotice(const std::string& text, const std::string& title, int milliseconds);

    struct ShownMessage {
        std::string text, title;
        MessageKind kind = MessageKind::Ok;
    };
    // Every message box shown, expected or not, in order.
    const std::vector<ShownMessage>& messages() const { return shownMessages_; }

    // Instead of a script, a player that answers whatever comes (a simulated
    // user): message boxes and file dialogs go to these and are recorded as
    // shown; notices are only recorded. Empty functions bring the script back.
    // Kept across reset().
    using MessageResponder = std::function<Answer(const ShownMessage&)>;
    using FileResponder = std::function<std::optional<std::string>(const FileDialogRequest&)>;
    void respondWith(MessageResponder messages, FileResponder files);

    // Problems so far plus one per expected dialog that never came; clears
    // both, so a test may check in the middle.
    std::vector<std::string> finish();

    // --- Clipboard ---------------------------------------------------------
    std::optional<std::string> clipboard() const { return clipboard_; }
    // false: the clipboard cannot be opened; setClipboardText fails, and a
    // clear that is due waits until the next advanceClock (or is given up
    // when the program ends).
    void setClipboardAvailable(bool available) { clipboardAvailable_ = available; }
    // Another program copies text.
    void copyElsewhere(const std::string& text);
    // Milliseconds until the program's copy is to be taken off; nullopt when
    // no clear is pending.
    std::optional<std::int64_t> clipboardClearIn() const;
    // Time passes; a clear whose time has come runs.
    void advanceClock(std::int64_t milliseconds);

private:
    // What a list keeps of a row besides its cells.
    struct RowState {
        bool selected = false;
        int stateImage = 0;
    };
    struct Node {
        ControlId id = kNoControl;
        ControlId window = kNoControl;
        ControlId parent = kNoControl;  // kNoControl for windows
        Kind kind = Kind::Window;
        bool menu = false;
        bool alive = true;
        ControlSpec desc;
        Rect rect;
        std::string text;
        bool visible = true;
        Color textColor;
        bool checked = false;
        int currentPage = 0;
        bool headersVisible = true;
        std::vector<ControlId> pages;
        std::vector<std::string> columnTitles;
        std::vector<Row> rows;
        std::vector<RowState> rowStates;  // one per row
        int scrolledTo = -1;
        std::vector<std::string> lines;
        std::string tip;
        std::vector<std::pair<std::string, Handler>> editMenu;  // the program's own items
        std::size_t textLimit = 0;  // 0: none
        std::string limitTip;
        std::vector<std::string> items;
        std::map<EventKind, Handler> handlers;
    };
    struct WindowState {
        FormSpec form;
        bool shown = false;
        bool minimized = false;
        std::map<std::string, ControlId> byName;
        std::vector<ControlId> members;  // controls and menus, not the window
        std::vector<std::shared_ptr<void>> kept;
    };
    struct ExpectedMessage {
        ShownMessage message;
        Answer answer = Answer::Ok;
        std::function<void()> whileShown;
    };
    struct ExpectedFileDialog {
        FileDialogRequest request;
        std::optional<std::string> answer;
    };
    struct ExpectedNotice {
        std::string text, title;
        int milliseconds = 0;
    };
    using Expectation = std::variant<ExpectedMessage, ExpectedFileDialog, ExpectedNotice>;

    // Nodes and windows (memory_backend.cpp).
    void fail(const std::string& what);
    // The live node, or nullptr after recording why not.
    Node* live(ControlId c, const char* operation);
    const Node* find(ControlId c) const;
    // The live node when it is of that kind, or nullptr after recording why not.
    Node* kindNode(ControlId c, Kind kind, const char* operation);
    Node* listNode(ControlId c, const char* operation);
    // The list when row is one of its rows, else nullptr.
    Node* listWithRow(ControlId c, int row, const char* operation);
    void destroyNow(ControlId window);
    void flushDestroyed();
    void endProgram();

    // The user (memory_user.cpp).
    bool userCanReach(ControlId c, const char* action);
    Event pointerEvent(EventKind kind, ControlId c, int x, int y) const;
    void moveFocus(ControlId to);
    // The user's text into an edit box, within its limit.
    void putUserText(ControlId edit, const std::string& text);
    void tabFrom(ControlId c, bool back);
    void listPress(Node& list, int x, int y, SelectMode mode, bool keepSelectedRow);

    // Dialogs (memory_dialogs.cpp).
    std::optional<Expectation> nextExpectation();

    // Time (memory_clock.cpp).
    bool forgetCopy();
    void reportAway(ControlId window);
    void raisePendingAway();

    ControlId nextId_ = 1;
    std::map<ControlId, Node> nodes_;
    std::map<ControlId, WindowState> windows_;  // live windows only
    std::vector<ControlId> windowOrder_;
    std::vector<ControlId> pendingDestroy_;
    int handlerDepth_ = 0;
    bool ended_ = false;
    ControlId focused_ = kNoControl;
    std::optional<OpenMenu> openMenu_;
    struct ShownTip {
        ControlId target = kNoControl;
        std::string text;
        std::int64_t until = 0;
    };
    std::optional<ShownTip> shownTip_;
    // Windows watching for the user to leave, their idle time, and whether
    // this idle spell was told; Away events waiting for the handler to end.
    struct AwayWatch {
        std::int64_t idleMs = 0;
        bool idleTold = false;
    };
    std::map<ControlId, AwayWatch> awayWatch_;
    std::vector<ControlId> awayPending_;
    std::int64_t lastInput_ = 0;
    std::map<ControlId, std::map<char, Handler>> shortcuts_;

    std::deque<Expectation> script_;
    MessageResponder messageResponder_;
    FileResponder fileResponder_;
    std::vector<ShownMessage> shownMessages_;
    std::vector<std::string> failures_;

    std::optional<std::string> clipboard_;
    bool clipboardAvailable_ = true;
    std::uint32_t clipboardSequence_ = 0;
    std::int64_t now_ = 0;  // milliseconds
    struct PendingClear {
        std::uint32_t sequence = 0;  // right after the copy
        std::int64_t due = 0;
    };
    std::optional<PendingClear> pendingClear_;
};

}  // namespace vorda::ui
