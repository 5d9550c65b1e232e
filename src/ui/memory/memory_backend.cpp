// The backend itself: finding nodes (and recording a call on one that is
// gone or of another kind), windows and their life, handlers, a fresh start,
// and what tests look at.
#include "ui/memory/memory_backend.h"

#include <algorithm>
#include <utility>

#include "ui/memory/memory_internal.h"

namespace vorda::ui {

using namespace memory;

MemoryBackend::MemoryBackend() = default;
// Ending here lets forgetCopy take off the program's clipboard copy and drops any pending clear,
// as happens when the program ends.
MemoryBackend::~MemoryBackend() { endProgram(); }

// --- nodes -----------------------------------------------------------------

void MemoryBackend::fail(const std::string& what) { failures_.push_back(what); }

// This lookup records nothing. Destroyed controls are still found (alive false), since only reset
// removes nodes.
const MemoryBackend::Node* MemoryBackend::find(ControlId c) const {
    auto it = nodes_.find(c);
    return it == nodes_.end() ? nullptr : &it->second;
}

// Because nodes outlive their windows, an id that was never issued and one whose window was
// destroyed produce different failure messages.
MemoryBackend::Node* MemoryBackend::live(ControlId c, const char* operation) {
    auto it = nodes_.find(c);
    if (it == nodes_.end()) {
        fail(std::string(operation) + " on unknown control #" + std::to_string(c));
        return nullptr;
    }
    if (!it->second.alive) {
        fail(std::string(operation) + " on destroyed control " + named(it->second.desc.name) + " (#" +
             std::to_string(c) + ")");
        return nullptr;
    }
    return &it->second;
}

MemoryBackend::Node* MemoryBackend::kindNode(ControlId c, Kind kind, const char* operation) {
    Node* n = live(c, operation);
    // A popup menu node is refused even when its kind field matches.
    if (n && (n->kind != kind || n->menu)) {
        fail(std::string(operation) + " on " + named(n->desc.name) + ", a control of another kind");
        return nullptr;
    }
    return n;
}

MemoryBackend::Node* MemoryBackend::listNode(ControlId c, const char* operation) {
    return kindNode(c, Kind::ListView, operation);
}

MemoryBackend::Node* MemoryBackend::listWithRow(ControlId c, int row, const char* operation) {
    Node* n = listNode(c, operation);
    // A row outside [0, rows.size()) gives nullptr without a recorded failure; only a missing,
    // destroyed or wrong-kind list records one.
    return n && row >= 0 && row < static_cast<int>(n->rows.size()) ? n : nullptr;
}

// --- windows ---------------------------------------------------------------

ControlId MemoryBackend::createWindow(const FormSpec& form) {
    // Windows and controls draw ids from one counter that reset leaves alone. Ids are therefore
    // never reused, and a window's id is below those of all its controls.
    const ControlId id = nextId_++;
    Node& w = nodes_[id];
    w.id = id;
    w.window = id;
    w.kind = Kind::Window;
    w.text = form.title;
    w.visible = false;
    w.textColor = kBlack;
    w.rect.width = form.width;
    w.rect.height = form.height;
    // A centred 800 x 600 form gets left (1920 - 800) / 2 = 560 and top (1080 - 600) / 2 = 240.
    w.rect.left = form.centred ? (kScreenWidth - form.width) / 2 : form.x;
    w.rect.top = form.centred ? (kScreenHeight - form.height) / 2 : form.y;
    // For an outer 800 x 600 form the client area moves 3 right and 22 down and becomes 794 x 575
    // (600 - 6 - 19).
    if (form.outerSize && !form.frameless) {
        w.rect.left += kFrameBorder;
        w.rect.top += kFrameBorder + kCaptionHeight;
        w.rect.width -= 2 * kFrameBorder;
        w.rect.height -= 2 * kFrameBorder + kCaptionHeight;
    }

    WindowState& state = windows_[id];
    state.form = form;
    windowOrder_.push_back(id);

    for (const ControlSpec& desc : form.controls) {
        ControlId parent = id;
        // Parents are looked up among the lines already created, so a container must come before
        // its children. An unknown parent is recorded and the control falls back to the window.
        if (!desc.parent.empty()) {
            auto p = state.byName.find(desc.parent);
            if (p == state.byName.end())
                fail("form " + quoted(form.title) + ": " + named(desc.name) + " names an unknown parent " +
                     named(desc.parent));
            else
                parent = p->second;
        }
        // A duplicate is recorded but still created, and byName then points to the later control.
        if (state.byName.count(desc.name)) fail("form " + quoted(form.title) + ": duplicate name " + named(desc.name));
        const ControlId cid = nextId_++;
        Node& n = nodes_[cid];
        n.id = cid;
        n.window = id;
        n.parent = parent;
        n.kind = desc.kind;
        n.desc = desc;
        n.rect = {desc.x, desc.y, desc.width, desc.height};
        n.text = desc.text;
        n.visible = desc.visible;
        n.textColor = desc.textColor.value_or(kBlack);
        for (const Column& col : desc.columns) n.columnTitles.push_back(col.title);
        Node& container = nodes_[parent];
        // Pages are listed in creation order, so a page's index in its page control is its place
        // among that control's lines. Its rect copies the page control's size at this moment.
        if (desc.kind == Kind::Page && container.kind == Kind::PageControl) {
            container.pages.push_back(cid);
            // A page fills its page control.
            n.rect = {0, 0, container.rect.width, container.rect.height};
        }
        state.byName[desc.name] = cid;
        state.members.push_back(cid);
    }
    return id;
}

ControlId MemoryBackend::control(ControlId window, const std::string& name) {
    Node* w = live(window, "control lookup");
    if (!w) return kNoControl;
    const WindowState& state = windows_.at(window);
    auto it = state.byName.find(name);
    if (it == state.byName.end()) {
        fail("no control " + named(name) + " in window " + quoted(w->text));
        return kNoControl;
    }
    return it->second;
}

void MemoryBackend::showWindow(ControlId window) {
    Node* w = kindNode(window, Kind::Window, "showWindow");
    if (!w) return;
    w->visible = true;
    // Showing a window also takes it out of the minimized state.
    windows_.at(window).shown = true;
    windows_.at(window).minimized = false;
}

void MemoryBackend::destroyWindow(ControlId window) {
    if (!kindNode(window, Kind::Window, "destroyWindow")) return;
    // Inside a handler, destruction waits until the outermost handler ends, so the nodes the
    // running code uses stay alive. A window queued twice is queued once.
    if (handlerDepth_ > 0) {
        if (std::find(pendingDestroy_.begin(), pendingDestroy_.end(), window) == pendingDestroy_.end())
            pendingDestroy_.push_back(window);
        return;
    }
    destroyNow(window);
}

void MemoryBackend::destroyNow(ControlId window) {
    auto it = windows_.find(window);
    // A window already destroyed, for instance as an owned window of one destroyed earlier in the
    // same flush, is skipped.
    if (it == windows_.end()) return;
    // Owned windows go first, as Windows destroys them.
    std::vector<ControlId> owned;
    // The owned windows are collected first, because the recursive calls erase entries from
    // windows_.
    for (const auto& [id, state] : windows_)
        if (state.form.owner == window) owned.push_back(id);
    for (ControlId id : owned) destroyNow(id);
    it = windows_.find(window);
    if (it == windows_.end()) return;
    // Kept data may own what the handlers point at: release it last.
    WindowState state = std::move(it->second);
    windows_.erase(it);
    windowOrder_.erase(std::remove(windowOrder_.begin(), windowOrder_.end(), window), windowOrder_.end());
    std::vector<ControlId> all = state.members;
    all.push_back(window);
    std::vector<Handler> dropped;
    for (ControlId id : all) {
        Node& n = nodes_[id];
        n.alive = false;
        // Handlers are moved out rather than destroyed here, so none of their destructors runs
        // while nodes are half marked.
        for (auto& [kind, h] : n.handlers) dropped.push_back(std::move(h));
        n.handlers.clear();
        if (focused_ == id) focused_ = kNoControl;
        if (openMenu_ && openMenu_->menu == id) openMenu_.reset();
        if (shownTip_ && shownTip_->target == id) shownTip_.reset();
    }
    // Losing the last live window ends the program, as quit() does.
    if (windows_.empty()) endProgram();
}

void MemoryBackend::flushDestroyed() {
    // The queue is swapped out before each pass. Windows queued while a pass runs, for example by
    // a destructor of a dropped handler, are taken in the next round.
    while (!pendingDestroy_.empty()) {
        std::vector<ControlId> pending;
        pending.swap(pendingDestroy_);
        for (ControlId w : pending) destroyNow(w);
    }
}

void MemoryBackend::endProgram() {
    // This runs for quit(), for the last window gone and from the destructor, and each time the
    // program's clipboard copy is taken off and any pending clear dropped.
    ended_ = true;
    forgetCopy();
    pendingClear_.reset();
}

void MemoryBackend::minimizeWindow(ControlId window) {
    if (live(window, "minimizeWindow")) windows_.at(window).minimized = true;
}

void MemoryBackend::quit() { endProgram(); }

void MemoryBackend::keepWithWindow(ControlId window, std::shared_ptr<void> data) {
    // Kept data stays with the window until destroyNow releases it, or reset does.
    if (live(window, "keepWithWindow")) windows_.at(window).kept.push_back(std::move(data));
}

// --- handlers --------------------------------------------------------------

void MemoryBackend::on(ControlId control, EventKind kind, Handler handler) {
    // Each event kind has one handler per control; calling on again replaces the earlier one.
    if (Node* n = live(control, "on")) n->handlers[kind] = std::move(handler);
}

// Depth counts nesting, so only the end of the outermost handler flushes the deferred destroys and
// then raises waiting Away events. Its destructor also runs when fn throws.
void MemoryBackend::runHandler(const std::function<void()>& fn) {
    struct Depth {
        MemoryBackend& b;
        explicit Depth(MemoryBackend& backend) : b(backend) { ++b.handlerDepth_; }
        ~Depth() {
            if (--b.handlerDepth_ == 0) {
                b.flushDestroyed();
                b.raisePendingAway();
            }
        }
    } depth(*this);
    fn();
}

void MemoryBackend::reset() {
    // Handlers and kept data die together, after the state no longer refers
    // to them.
    auto nodes = std::move(nodes_);
    auto windows = std::move(windows_);
    nodes_.clear();
    windows_.clear();
    windowOrder_.clear();
    pendingDestroy_.clear();
    handlerDepth_ = 0;
    ended_ = false;
    // The pending clear is dropped without forgetCopy, so the clipboard keeps the program's copy.
    pendingClear_.reset();
    awayWatch_.clear();
    awayPending_.clear();
    shortcuts_.clear();
    focused_ = kNoControl;
    openMenu_.reset();
    shownTip_.reset();
    script_.clear();
    shownMessages_.clear();
    failures_.clear();
}

// --- looking at the program ------------------------------------------------

ControlId MemoryBackend::findWindow(const std::string& title) const {
    // Searching from the newest window means the latest of several with the same title wins.
    for (auto it = windowOrder_.rbegin(); it != windowOrder_.rend(); ++it)
        if (nodes_.at(*it).text == title) return *it;
    return kNoControl;
}

std::vector<ControlId> MemoryBackend::windows() const { return windowOrder_; }

bool MemoryBackend::exists(ControlId c) const {
    const Node* n = find(c);
    return n && n->alive;
}

bool MemoryBackend::shown(ControlId window) const {
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.shown;
}

std::vector<std::shared_ptr<void>> MemoryBackend::keptWith(ControlId window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? std::vector<std::shared_ptr<void>>{} : it->second.kept;
}

bool MemoryBackend::minimized(ControlId window) const {
    auto it = windows_.find(window);
    return it != windows_.end() && it->second.minimized;
}

// Unknown ids get a shared empty spec, so the returned reference is always valid.
const ControlSpec& MemoryBackend::desc(ControlId c) const {
    static const ControlSpec none;
    const Node* n = find(c);
    return n ? n->desc : none;
}

Backend::Rect MemoryBackend::screenRect(ControlId c) const {
    const Node* n = find(c);
    if (!n) return {};
    Rect r = n->rect;
    // Each container's offset is added, the window's screen position included. A page sits at 0,0
    // and adds nothing. For example, a control at 10,20 in a window at 560,240 gives 570,260.
    for (const Node* p = find(n->parent); p; p = find(p->parent)) {
        r.left += p->rect.left;
        r.top += p->rect.top;
    }
    return r;
}

bool MemoryBackend::reachable(ControlId c) const {
    const Node* n = find(c);
    // Menus are never reachable by this test, and neither is any control of a hidden or minimized
    // window.
    if (!n || !n->alive || n->menu) return false;
    auto w = windows_.find(n->window);
    if (w == windows_.end() || !w->second.shown || w->second.minimized) return false;
    for (; n && n->kind != Kind::Window; n = find(n->parent)) {
        if (!n->visible) return false;
        // A page counts only while it is its page control's current page. A current page index
        // past the end makes every page unreachable.
        if (n->kind == Kind::Page) {
            const Node* pc = find(n->parent);
            if (pc && pc->kind == Kind::PageControl &&
                (pc->currentPage >= static_cast<int>(pc->pages.size()) ||
                 pc->pages[static_cast<std::size_t>(pc->currentPage)] != n->id))
                return false;
        }
    }
    return true;
}

std::vector<std::string> MemoryBackend::canvasLines(ControlId c) const {
    const Node* n = find(c);
    return n ? n->lines : std::vector<std::string>{};
}

std::string MemoryBackend::tip(ControlId target) const {
    const Node* n = find(target);
    return n ? n->tip : std::string();
}

std::string MemoryBackend::shownTip(ControlId target) const {
    return shownTip_ && shownTip_->target == target ? shownTip_->text : std::string();
}

int MemoryBackend::scrolledTo(ControlId list) const {
    const Node* n = find(list);
    // An unknown control also gives -1.
    return n ? n->scrolledTo : -1;
}

std::vector<std::string> MemoryBackend::menuItems(ControlId menu) const {
    const Node* n = find(menu);
    return n ? n->items : std::vector<std::string>{};
}

std::vector<std::string> MemoryBackend::editMenuItems(ControlId edit) const {
    // The six standard edit items always come first, followed by the program's own items in the
    // order they were added.
    std::vector<std::string> items = {GB("撤销"), GB("剪切"), GB("复制"), GB("粘贴"), GB("删除"), GB("全选")};
    if (const Node* n = find(edit))
        for (const auto& [text, handler] : n->editMenu) items.push_back(text);
    return items;
}

}  // namespace vorda::ui
