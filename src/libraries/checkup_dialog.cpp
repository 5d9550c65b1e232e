/*
 * Runs a password check-up over the password library and shows its findings in a window of their
 * own. openCheckUp reads the library's rows, hands name and password to checkup::checkUp, and
 * lists each finding; the CheckUp state is created there and passed to the backend with the
 * window's id. The handlers hold only a raw pointer to that state. listed[i] always describes row
 * i of 体检列表, because both are filled in the same loop. locateCheckedEntry uses a Listed's name and
 * account to find the entry again, even if the library's rows have moved.
 */
#include "libraries/checkup_dialog.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "checkup/checkup.h"
#include "text/gb18030.h"

namespace vorda::libraries {

namespace {

// The password library's columns the check-up reads.
constexpr int kNameColumn = 0, kAccountColumn = 2, kPasswordColumn = 3;

// A listed entry: where it was, and what tells it apart if rows moved since.
struct Listed {
    // Index into the library's rows when the check ran, taken from Finding::entry.
    int row = 0;
    std::string name, account;
    std::string sameAs;  // the other entries' names, for the line under the list
};

// State of one open check-up; listed is parallel to the rows of controls.体检列表.
struct CheckUp {
    CheckUpWindow controls;
    MainWindow* main = nullptr;
    std::function<void()> showPasswordPage;
    std::vector<Listed> listed;
};

std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Whether row r of the library is still the entry that was listed.
bool stillThere(const ui::ListView& list, int r, const Listed& l) {
    return r >= 0 && r < list.rowCount() && list.cellView(r, kNameColumn) == l.name &&
           list.cellView(r, kAccountColumn) == l.account;
}

void showSameAs(CheckUp& c) {
    const int r = c.controls.体检列表.currentRow();
    // r indexes listed directly because the two are parallel; no selection or an entry that reuses
    // no password clears the label to an empty string.
    const bool shown = r >= 0 && !c.listed[r].sameAs.empty();
    c.controls.同码标签.setText(shown ? GB("同一密码还用于：") + c.listed[r].sameAs : std::string());
}

void locateCheckedEntry(CheckUp& c) {
    const int r = c.controls.体检列表.currentRow();
    if (r < 0) return;
    const Listed& l = c.listed[r];
    const ui::ListView& list = c.main->*passwordLibrary().list;
    // The library may have changed while the check-up was open.
    int at = stillThere(list, l.row, l) ? l.row : -1;
    // If the remembered row no longer matches, the first row with the same name and account is
    // taken; when none matches, nothing is selected but the window still closes.
    for (int i = 0; at < 0 && i < list.rowCount(); ++i)
        if (stillThere(list, i, l)) at = i;
    if (at >= 0) {
        // The callback may be empty, so it is checked before the call.
        if (c.showPasswordPage) c.showPasswordPage();
        // Other selected rows are cleared so that only the located entry ends up selected.
        for (int s : list.selectedRows()) list.deselect(s);
        const int rows[] = {at};
        list.selectAndScroll(rows);
        list.focus();
    }
    c.controls.window.destroy();
}

CheckUpWindow bindCheckUp(ui::Backend& backend, ui::ControlId window) {
    CheckUpWindow controls;
    controls.window = ui::Window(backend, window);
    VORDA_CHECKUP_CONTROLS(VORDA_FORM_BIND)
    return controls;
}

}  // namespace

ui::FormSpec checkUpForm(ui::ControlId owner) {
    using namespace ui::form;
    ui::FormSpec f;
    f.title = GB("密码体检");
    f.width = 640;
    f.height = 414;
    f.centred = true;
    f.closeOnEscape = true;
    f.owner = owner;
    f.controls = {VORDA_CHECKUP_CONTROLS(VORDA_FORM_SPEC)};
    return f;
}

void openCheckUp(MainWindow& w, std::function<void()> showPasswordPage) {
    ui::Backend& b = w.backend();
    auto c = std::make_shared<CheckUp>();
    c->main = &w;
    c->showPasswordPage = std::move(showPasswordPage);
    {
        ui::BusyCursor busy(b);
        const std::span<const ui::Row> rows = (w.*passwordLibrary().list).rowsView();
        std::vector<checkup::CheckedEntry> entries;
        entries.reserve(rows.size());
        // Entries keep no change time yet: none is old.
        for (const ui::Row& row : rows) entries.push_back({row[kNameColumn], row[kPasswordColumn], std::nullopt});
        const checkup::Report report = checkup::checkUp(entries, secondsNow());

        const ui::ControlId id = b.createWindow(checkUpForm(w.window.id()));
        c->controls = bindCheckUp(b, id);
        c->controls.计数标签.setText(checkup::countLine(report));
        std::vector<ui::Row> shown;
        for (const checkup::Finding& f : report.findings) {
            const ui::Row& row = rows[f.entry];
            // Name and account are copied as strings because rows is only a view of the library's
            // cells.
            Listed l{f.entry, std::string(row[kNameColumn]), std::string(row[kAccountColumn]), {}};
            for (int other : f.sameAs)
                l.sameAs += (l.sameAs.empty() ? "" : GB("、")) + std::string(rows[other][kNameColumn]);
            // An entry with no password gets an empty strength cell rather than a rating.
            const std::string strength = f.empty ? std::string() : checkup::strengthText(f.estimate.strength);
            shown.push_back(ui::Row{l.name, l.account, strength, checkup::problemsText(f)});
            c->listed.push_back(std::move(l));
        }
        c->controls.体检列表.setRows(std::move(shown));
        b.keepWithWindow(id, c);
    }
    // The handlers capture this raw pointer, so each one reaches the same CheckUp that was passed
    // to the backend.
    CheckUp* cu = c.get();
    const CheckUpWindow& d = cu->controls;
    d.体检列表.on(ui::EventKind::Click, [cu](const ui::Event&) { showSameAs(*cu); });
    d.体检列表.on(ui::EventKind::DoubleClick, [cu](const ui::Event&) { locateCheckedEntry(*cu); });
    d.定位按钮.on(ui::EventKind::Click, [cu](const ui::Event&) { locateCheckedEntry(*cu); });
    d.关闭按钮.on(ui::EventKind::Click, [cu](const ui::Event&) { cu->controls.window.destroy(); });
    d.window.show();
    // The first finding is selected in code and its label filled straight away, so the line under
    // the list matches the selection the window opens with.
    if (d.体检列表.rowCount() > 0) {
        d.体检列表.select(0);
        showSameAs(*cu);
    }
    d.体检列表.focus();
}

}  // namespace vorda::libraries
