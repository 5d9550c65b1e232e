// A test-only program: one window with a control of every kind, built through
// the ui interface on the Win32 backend, that writes each event it gets into
// the text of its label "log" ("LD 10 20;C 1,3;..."). The end-to-end tests
// work it from outside to check how the backend turns messages into events.
#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "text/gb18030.h"
#include "ui/form.h"
#include "ui/ui.h"
#include "ui/win32/win32_backend.h"

namespace {

using namespace vorda;
using ui::ControlSpec;
using ui::EventKind;
using ui::Kind;

using ui::palette::kBlue;
using ui::palette::kWhite;

// Builds the spec through ui::form::control with its two trailing arguments left empty, then sets
// the text; text defaults to empty, as for the picture box, frame and list view.
ControlSpec make(Kind kind, const char* name, const char* parent, int x, int y, int w, int h,
                 const std::string& text = {}) {
    ControlSpec c = ui::form::control(kind, name, parent, x, y, w, h, {}, {});
    c.text = text;
    return c;
}

// Each parent ("frame", "pages", "p1", "p2") is pushed before the controls that name it, and an
// empty parent puts a control straight on the window.
ui::FormSpec probeForm() {
    ui::FormSpec f;
    f.title = "Vorda Probe";
    f.width = 640;
    f.height = 420;
    f.centred = true;
    f.frameless = true;
    f.closeOnEscape = true;
    f.background = kBlue;
    auto& cs = f.controls;
    ControlSpec pic = make(Kind::PictureBox, "pic", "", 10, 10, 90, 90);
    pic.picture = "avatar";
    cs.push_back(pic);
    // Name and caption pairs for ten buttons, which the loop below lays out two per row.
    const char* buttons[][2] = {{"box", "提问"},  {"notice", "通知"}, {"copy", "复制"},  {"open", "打开"},
                                {"save", "保存"}, {"fill", "填充"},   {"destroy", "换窗"}, {"quit", "退出"},
                                {"page", "翻页"}, {"draw", "画"}};
    // Two columns 90 px apart and rows 30 px apart: i = 5 lands at x 10 + 1 * 90 = 100, y 110 + 2
    // * 30 = 170, and i = 9 at y 230. Captions go through gbFromUtf8 before they are stored.
    for (int i = 0; i < 10; ++i)
        cs.push_back(make(Kind::Button, buttons[i][0], "", 10 + (i % 2) * 90, 110 + (i / 2) * 30, 80, 24,
                          text::gbFromUtf8(buttons[i][1])));
    cs.push_back(make(Kind::Button, "insert", "", 10, 300, 80, 24, text::gbFromUtf8("插入")));
    cs.push_back(make(Kind::Button, "bulk", "", 100, 300, 80, 24, text::gbFromUtf8("批量")));
    // The text of this password edit becomes the starting file name of the open and save dialogs.
    ControlSpec psw = make(Kind::Edit, "psw", "", 10, 270, 170, 24);
    psw.password = true;
    cs.push_back(psw);
    ControlSpec frame = make(Kind::ShapeFrame, "frame", "", 200, 10, 430, 340);
    frame.background = kWhite;
    cs.push_back(frame);
    ControlSpec link = make(Kind::LinkLabel, "link", "frame", 10, 8, 60, 24, text::gbFromUtf8("链接"));
    link.background = kWhite;
    link.hoverColor = kBlue;
    cs.push_back(link);
    ControlSpec pages = make(Kind::PageControl, "pages", "frame", 0, 40, 430, 300);
    pages.background = kWhite;
    cs.push_back(pages);
    // Both pages cover the page control's whole area; the "page" button switches between them by
    // index 0 and 1.
    cs.push_back(make(Kind::Page, "p1", "pages", 0, 0, 430, 300, text::gbFromUtf8("页1")));
    cs.push_back(make(Kind::Page, "p2", "pages", 0, 0, 430, 300, text::gbFromUtf8("页2")));
    ControlSpec list = make(Kind::ListView, "list", "p1", 8, 8, 410, 200);
    list.columns = {{"A", 100}, {"B", 100}, {"C", 100}};
    cs.push_back(list);
    cs.push_back(make(Kind::Edit, "edit", "p1", 8, 216, 150, 24));
    cs.push_back(make(Kind::Button, "button", "p1", 166, 216, 80, 24, text::gbFromUtf8("按钮")));
    cs.push_back(make(Kind::CheckBox, "check", "p1", 254, 216, 80, 22, text::gbFromUtf8("选择")));
    cs.push_back(make(Kind::Edit, "other", "p2", 8, 8, 150, 24, "second page"));
    // Every Probe::add appends to this label, and the tests read its text back; "moves" below
    // holds the move counters.
    ControlSpec log = make(Kind::Label, "log", "", 10, 390, 620, 24);
    log.textColor = kWhite;
    cs.push_back(log);
    ControlSpec moves = make(Kind::Label, "moves", "", 10, 366, 620, 20);
    moves.textColor = kWhite;
    cs.push_back(moves);
    // Created at 24 x 24, but wWinMain shrinks it to 0 x 0 at start, and only the "draw" button
    // gives it a size again.
    cs.push_back(make(Kind::Canvas, "canvas", "", 8, 112, 24, 24));
    return f;
}

// State shared by all handlers: the backend it works through, the probe window's id, the "log"
// label, and a move count for each control name.
struct Probe {
    ui::Backend& b;
    ui::ControlId window;
    ui::Label log;
    std::map<std::string, int> moves;

    // Reads the label's current text and writes it back with the entry and ";" appended, so "LD 10
    // 20" then "C 1" give "LD 10 20;C 1;".
    void add(const std::string& entry) { log.setText(log.text() + entry + ";"); }
    // "list 3 window 0 pages 1": how many moves each control reported.
    void moved(const std::string& where) {
        // operator[] inserts zero for an unseen key, so the three reads below also create the
        // "list", "window" and "pages" counters the first time.
        ++moves[where];
        at("moves").setText("list " + std::to_string(moves["list"]) + " window " + std::to_string(moves["window"]) +
                            " pages " + std::to_string(moves["pages"]));
    }
    // Builds a new Control handle by name on every call; nothing is cached.
    ui::Control at(const char* name) const { return ui::Control(b, window, name); }
};

// Only four keys have names; every other key is logged as "other".
std::string keyName(ui::Key k) {
    switch (k) {
        case ui::Key::Enter: return "enter";
        case ui::Key::Delete: return "delete";
        case ui::Key::Escape: return "escape";
        case ui::Key::Tab: return "tab";
        default: return "other";
    }
}

// Comma-separated rows, or "-" when there are none: {1, 3} gives "1,3" and {} gives "-".
std::string joined(const std::vector<int>& rows) {
    std::string s;
    for (int r : rows) s += (s.empty() ? "" : ",") + std::to_string(r);
    return s.empty() ? "-" : s;
}

std::string xy(const ui::Event& e) { return std::to_string(e.x) + " " + std::to_string(e.y); }

// The new window's id is not kept, so no handler is bound to it.
void openSecondWindow(ui::Backend& b) {
    ui::FormSpec f;
    f.title = "Vorda Probe 2";
    f.width = 200;
    f.height = 100;
    f.centred = true;
    b.showWindow(b.createWindow(f));
}

// Handlers capture the raw Probe pointer, not the shared_ptr; the Probe stays alive because
// wWinMain hands it to keepWithWindow. Control handles are captured by value into the handlers
// that use them.
void bindProbe(const std::shared_ptr<Probe>& shared) {
    Probe* p = shared.get();
    ui::Backend& b = p->b;
    ui::ListView list(b, p->window, "list");
    ui::PageControl pages(b, p->window, "pages");
    ui::Edit edit(b, p->window, "edit");
    ui::CheckBox check(b, p->window, "check");
    ui::Canvas canvas(b, p->window, "canvas");
    // Three items; onItem below logs the chosen item's index as "M n".
    ui::PopupMenu menu(b, p->window, {text::gbFromUtf8("删除选中项"), text::gbFromUtf8("导入"), "Export"});

    list.on(EventKind::LeftDown, [p](const ui::Event& e) { p->add("LD " + xy(e)); });
    // The selection is read when the click arrives, so the log shows the rows selected at that
    // moment.
    list.on(EventKind::Click, [p, list](const ui::Event&) { p->add("C " + joined(list.selectedRows())); });
    list.on(EventKind::LeftUp, [p, list](const ui::Event& e) {
        // Logs the release point together with the row that hitTest finds there.
        p->add("U list " + xy(e) + " row " + std::to_string(list.hitTest(e.x, e.y)));
    });
    list.on(EventKind::MouseMove, [p](const ui::Event&) { p->moved("list"); });
    list.on(EventKind::KeyDown, [p](const ui::Event& e) { p->add("K " + keyName(e.key)); });
    // Logs the screen coordinates, then opens the menu at that same screen point.
    list.on(EventKind::RightClick, [p, menu](const ui::Event& e) {
        p->add("R " + std::to_string(e.screenX) + " " + std::to_string(e.screenY));
        menu.popup(e.screenX, e.screenY);
    });
    menu.onItem([p](const ui::Event& e) { p->add("M " + std::to_string(e.item)); });

    // The window and the page control keep move counts apart from the list's, so a test can tell
    // which control a move reached.
    ui::Window w(b, p->window);
    w.on(EventKind::MouseMove, [p](const ui::Event&) { p->moved("window"); });
    w.on(EventKind::LeftUp, [p](const ui::Event&) { p->add("U window"); });
    pages.on(EventKind::MouseMove, [p](const ui::Event&) { p->moved("pages"); });

    edit.on(EventKind::KeyDown, [p](const ui::Event& e) { p->add("KD " + keyName(e.key)); });
    edit.on(EventKind::KeyUp, [p](const ui::Event& e) { p->add("KU " + keyName(e.key)); });
    edit.on(EventKind::FocusIn, [p](const ui::Event&) { p->add("FI"); });
    edit.on(EventKind::FocusOut, [p](const ui::Event&) { p->add("FO"); });
    p->at("button").on(EventKind::Click, [p](const ui::Event&) { p->add("B"); });
    // The state is read inside the click handler: "X 1" when checked, "X 0" otherwise.
    check.on(EventKind::Click, [p, check](const ui::Event&) { p->add(check.checked() ? "X 1" : "X 0"); });
    p->at("link").on(EventKind::LeftDown, [p](const ui::Event&) { p->add("L"); });

    // Ok logs "MB 1"; every other answer logs "MB 2".
    p->at("box").on(EventKind::Click, [p, &b](const ui::Event&) {
        const ui::Answer r =
            b.messageBox(text::gbFromUtf8("确认要删除选中项吗？"), text::gbFromUtf8("提示"), ui::MessageKind::Question);
        p->add(r == ui::Answer::Ok ? "MB 1" : "MB 2");
    });
    p->at("notice").on(EventKind::Click, [p, &b](const ui::Event&) {
        b.timedNotice(text::gbFromUtf8("      已复制项目到剪贴板！"), text::gbFromUtf8("文本复制"), 200);
        // Logged once timedNotice has returned.
        p->add("N");
    });
    p->at("copy").on(EventKind::Click, [p, &b](const ui::Event&) {
        // "CB 1" or "CB 0" records whether setClipboardText reported success for this mixed-script
        // text.
        p->add(b.setClipboardText(text::gbFromUtf8("密码abcPässwörd€🔑✓")) ? "CB 1" : "CB 0");
    });
    // One loop binds both buttons; the save flag, captured by value, is the only difference
    // between the two handlers.
    for (const char* name : {"open", "save"}) {
        const bool save = std::string(name) == "save";
        p->at(name).on(EventKind::Click, [p, &b, save](const ui::Event&) {
            ui::FileDialog d(b);
            d.save = save;
            d.filter = text::gbFromUtf8("文本文档（*.txt）|*.txt");
            d.fileName = p->at("psw").text();
            // After a successful dialog the log shows fileName as the dialog left it; a cancel or
            // failure logs "F none".
            p->add(d.open() ? "F " + d.fileName : std::string("F none"));
        });
    }
    p->at("fill").on(EventKind::Click, [p, list](const ui::Event&) {
        std::vector<ui::Row> rows;
        // 100,000 rows of three cells; the log then reports the count rowCount gives back.
        rows.reserve(100000);
        for (int i = 0; i < 100000; ++i) {
            const std::string n = std::to_string(i);
            rows.push_back({"row " + n, "b " + n, text::gbFromUtf8("行") + n});
        }
        list.setRows(std::move(rows));
        p->add("rows " + std::to_string(list.rowCount()));
    });
    p->at("destroy").on(EventKind::Click, [p, &b](const ui::Event&) {
        b.destroyWindow(p->window);
        // Still here: the window goes once this handler has returned.
        openSecondWindow(b);
        p->add("after");
    });
    // On the five starting rows r0..r4, with the new row at index 1, deleting index 3 drops r2, so
    // the names read "r0,new,r1,r3,r4,".
    p->at("insert").on(EventKind::Click, [p, list](const ui::Event&) {
        list.insertRow(1);
        list.setCell(1, 0, "new");
        list.deleteRow(3);
        std::string names;
        for (int r = 0; r < list.rowCount(); ++r) names += list.cell(r, 0) + ",";
        p->add("I " + joined(list.selectedRows()) + " " + names);
    });
    // First click: 1,000 rows, rows 1, 500 and 501 selected, the even rows
    // deleted, then 10, 20 and 490 of the rest selected and scrolled to.
    // Second click: row 3 selected and scrolled to, upward.
    p->at("bulk").on(EventKind::Click, [p, list, first = std::make_shared<bool>(true)](const ui::Event&) {
        // The flag lives behind a shared_ptr, so it stays one flag however often the handler is
        // copied.
        if (*first) {
            *first = false;
            std::vector<ui::Row> rows;
            for (int i = 0; i < 1000; ++i) rows.push_back({"r" + std::to_string(i)});
            list.setRows(std::move(rows));
            // After the even rows go, rows 1 and 501 sit at indices 0 and 250, and row 500 is
            // deleted; the "B" entry shows where the selection ended up.
            for (int r : {1, 500, 501}) list.select(r);
            std::vector<int> even;
            for (int i = 0; i < 1000; i += 2) even.push_back(i);
            list.deleteRows(even);
            // 500 odd rows remain, so cell(0, 0) is "r1" and cell(499, 0) is "r999".
            p->add("B " + joined(list.selectedRows()) + " " + std::to_string(list.rowCount()) + " " + list.cell(0, 0) +
                   "," + list.cell(499, 0));
            // These indices refer to the 500 rows that remain.
            list.selectAndScroll(std::vector<int>{10, 20, 490});
            p->add("S " + joined(list.selectedRows()));
        } else {
            list.selectAndScroll(std::vector<int>{3});
            p->add("U " + joined(list.selectedRows()));
        }
    });
    p->at("quit").on(EventKind::Click, [&b](const ui::Event&) { b.quit(); });
    p->at("page").on(EventKind::Click, [p, pages](const ui::Event&) {
        // 1 - 0 = 1 and 1 - 1 = 0 flip the page. Because wWinMain starts with the headers hidden,
        // the first click logs "P 1 shown".
        pages.setCurrentPage(1 - pages.currentPage());
        pages.setHeadersVisible(!pages.headersVisible());
        p->add("P " + std::to_string(pages.currentPage()) + (pages.headersVisible() ? " shown" : " hidden"));
    });
    p->at("draw").on(EventKind::Click, [p, canvas](const ui::Event&) {
        // Moves the canvas to 300, 360 and sizes it 240 x 16 before clearing it and writing two
        // lines.
        canvas.setLeft(300);
        canvas.setTop(360);
        canvas.setWidth(240);
        canvas.setHeight(16);
        canvas.clear();
        canvas.writeLine("  drag caption");
        canvas.writeLine("hidden below");
        p->add("D");
    });
    // The tip goes on the "button" control on page p1.
    b.attachTip(p->at("button").id(), text::gbFromUtf8("返回登录界面，需重新输入密码才能登录！"));
}

}  // namespace

// The window is created first, the Probe is tied to it through keepWithWindow, handlers and the
// starting state are set up inside runHandler, and only then is the window shown and the loop run.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ui::Win32Backend b;
    const ui::ControlId window = b.createWindow(probeForm());
    auto probe = std::make_shared<Probe>(Probe{b, window, ui::Label(b, window, "log"), {}});
    b.keepWithWindow(window, probe);
    b.runHandler([&] {
        bindProbe(probe);
        // Headers start hidden, so the first "page" click shows them.
        ui::PageControl(b, window, "pages").setHeadersVisible(false);
        ui::Canvas canvas(b, window, "canvas");
        canvas.setHeight(0);
        canvas.setWidth(0);
        std::vector<ui::Row> rows;
        // Five rows r0..r4; the "insert" and "bulk" handlers start from these.
        for (int i = 0; i < 5; ++i) rows.push_back({"r" + std::to_string(i), "x" + std::to_string(i), "y"});
        ui::ListView(b, window, "list").setRows(rows);
        ui::ListView(b, window, "list").setStateImage(1, 2);
    });
    b.showWindow(window);
    return b.run();
}
