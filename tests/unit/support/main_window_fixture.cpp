/*
 * Seeds a MainWindow test's run directory with data.edb and dataex.edb, opens MainWindow, and
 * reads the stores and controls back for assertions. writeData and writeDataEx first write plain
 * records under the access password through writeStore. When sealStores is set, they reopen the
 * store to seal the entries under dataKey, and for data.edb they turn a plain password into a
 * login verifier with key slots. dataRecords reads back with the same dataKey and shows a matching
 * verifier as loginPassword_, which writeData and signInThroughLogin keep current. controls_ is
 * bound only by openMain, signInThroughLogin and bindMain, and every w(), edit and descriptor
 * helper reads it.
 */
#include "support/main_window_fixture.h"

#include <chrono>

#include "libraries/library.h"
#include "mainwindow/main_window.h"
#include "platform/filesystem.h"
#include "platform/user_protection.h"
#include "datafiles/header_records.h"
#include "datafiles/login_verifier.h"
#include "signin/login_window.h"
#include "datafiles/store_files.h"
#include "storage/store_tuning.h"
#include "text/gb18030.h"

namespace vorda::testing {

namespace {

// resize cuts a longer row and fills a shorter one with empty strings, so {"a","1"} at size 6
// becomes {"a","1","","","",""}.
Row padded(Row row, std::size_t size) {
    row.resize(size);
    return row;
}

// The header, when given, becomes record 1 and the entries follow, all at the schema width;
// without a header the first entry takes record 1, which entriesOf later skips.
Rows withHeader(const std::optional<Row>& header, const Rows& entries, std::size_t fields) {
    Rows rows;
    if (header) rows.push_back(padded(*header, fields));
    for (const Row& e : entries) rows.push_back(padded(e, fields));
    return rows;
}

// Starts at index 1 to drop the header record, so zero or one record gives an empty result.
Rows entriesOf(Rows records, std::size_t fields) {
    Rows out;
    for (std::size_t i = 1; i < records.size(); ++i) out.push_back(padded(records[i], fields));
    return out;
}

}  // namespace

void MainWindowTest::SetUp() {
    // Lock conflicts in these tests are deliberate; nobody is going to let go.
    storage::setLockWait(std::chrono::milliseconds(0));
}

void MainWindowTest::TearDown() { UiTest::TearDown(); }

std::string MainWindowTest::path(const std::string& file) { return datafiles::runDirectory() + "\\" + file; }

std::vector<std::string> MainWindowTest::defaultTitles() {
    return {GB("网址"), GB("账号"), GB("密码"), GB("邮箱"), GB("备注")};
}

// Stored name and password are fields 1 and 2 and the titles follow; five titles make seven values
// before padding to kDataFieldCount.
Row MainWindowTest::dataHeader(const std::string& storedName, const std::string& password,
                               const std::vector<std::string>& titles) {
    Row row{storedName, password};
    row.insert(row.end(), titles.begin(), titles.end());
    return padded(row, datafiles::kDataFieldCount);
}

// A fixed GB-encoded first field and the home flag as the second, padded to the dataex schema.
Row MainWindowTest::dataExHeader(const std::string& homeFlag) {
    return padded({GB("密码库2"), homeFlag}, datafiles::kDataExFieldCount);
}

void MainWindowTest::writeData(const std::optional<Row>& header, const Rows& entries) {
    ASSERT_TRUE(writeStore(path(datafiles::kDataFile), datafiles::dataSchema(),
                           withHeader(header, entries, datafiles::kDataFieldCount), datafiles::accessPassword()));
    // Without a header, or with one lacking a password field, neither loginPassword_ nor sealing
    // is touched, so the entries stay unsealed even with sealStores on.
    if (!header || header->size() < 2) return;
    // Kept so dataRecords can show the plain password again once the field holds a verifier.
    loginPassword_ = (*header)[1];
    if (!sealStores) return;
    auto store = storage::RecordStore::open(path(datafiles::kDataFile), datafiles::accessPassword());
    ASSERT_TRUE(store);
    // Read from the open store so its password field and auto-login flag choose the steps below.
    datafiles::DataHeader h = datafiles::readDataHeader(*store);
    ASSERT_TRUE(store->sealEntries(dataKey));
    // Only a non-empty password that is not yet a verifier is converted: the header gets the
    // verifier and the LoginPassword slot gets dataKey wrapped under the derived wrap key; a ready
    // verifier or empty password stays as written.
    if (!h.passwordCheck.empty() && !datafiles::isLoginVerifier(h.passwordCheck)) {
        const datafiles::NewLogin login = datafiles::makeLogin(h.passwordCheck);
        h.passwordCheck = login.verifier;
        ASSERT_TRUE(datafiles::updateDataHeader(*store, h));
        ASSERT_TRUE(store->setKeySlot(storage::KeySlot::LoginPassword, storage::wrapDataKey(dataKey, login.wrapKey)));
    }
    // With auto-login on, the raw data key protected for the current user fills the WindowsUser
    // slot; a failed protect fails the assertion.
    if (h.autoLogin()) {
        const auto blob = platform::userProtection().protect(dataKey.raw());
        ASSERT_TRUE(blob && store->setKeySlot(storage::KeySlot::WindowsUser, *blob));
    }
    ASSERT_TRUE(store->close());
}

// Unlike writeData, sealing here does not depend on a header, and no key slots are set.
void MainWindowTest::writeDataEx(const std::optional<Row>& header, const Rows& entries) {
    ASSERT_TRUE(writeStore(path(datafiles::kDataExFile), datafiles::dataExSchema(),
                           withHeader(header, entries, datafiles::kDataExFieldCount), datafiles::accessPassword()));
    if (!sealStores) return;
    auto store = storage::RecordStore::open(path(datafiles::kDataExFile), datafiles::accessPassword());
    ASSERT_TRUE(store && store->sealEntries(dataKey) && store->close());
}

void MainWindowTest::writeStores(const Rows& custom, const Rows& password, const std::string& homeFlag) {
    writeData(dataHeader(), custom);
    writeDataEx(dataExHeader(homeFlag), password);
}

Rows MainWindowTest::dataRecords() {
    auto rows = readStore(path(datafiles::kDataFile), datafiles::dataSchema(), datafiles::accessPassword(), dataKey);
    EXPECT_TRUE(rows) << "data.edb does not open";
    // Only a verifier that matches loginPassword_ is replaced by that password; a verifier of
    // another password is returned as stored.
    if (rows && !rows->empty() && datafiles::isLoginVerifier(rows->at(0).at(1)) &&
        datafiles::matchesLogin(rows->at(0).at(1), loginPassword_))
        rows->at(0).at(1) = loginPassword_;
    // On a store that does not open, the EXPECT has already marked the failure and callers get no
    // rows.
    return rows.value_or(Rows{});
}

Rows MainWindowTest::dataExRecords() {
    auto rows = readStore(path(datafiles::kDataExFile), datafiles::dataExSchema(), datafiles::accessPassword(), dataKey);
    EXPECT_TRUE(rows) << "dataex.edb does not open";
    return rows.value_or(Rows{});
}

// Six data fields for the custom library and five for the password library, the same counts as
// customEdits and passwordEdits.
Rows MainWindowTest::customEntries() { return entriesOf(dataRecords(), 6); }

Rows MainWindowTest::passwordEntries() { return entriesOf(dataExRecords(), 5); }

// A missing or unreadable file gives nullopt, while an empty file gives an empty string.
std::optional<std::string> MainWindowTest::fileBytes(const std::string& file) {
    std::string out;
    if (!platform::fileSystem().readAll(path(file), out)) return std::nullopt;
    return out;
}

// Created and installed once over the directory's memory file system; later calls return the same
// object, so its steps and log grow until its own reset().
FaultyFileSystem& MainWindowTest::faults() {
    if (!faulty_) {
        faulty_ = std::make_unique<FaultyFileSystem>(dir.fs());
        platform::setFileSystem(faulty_.get());
    }
    return *faulty_;
}

// Hands dataKey straight to MainWindow, skipping LoginWindow, and fails unless a shown window
// titled "Vorda" exists.
void MainWindowTest::openMain() {
    program.openMainWindow(dataKey);
    ASSERT_TRUE(mainOpen()) << "MainWindow did not open";
    controls_ = shared::bindMainWindowControls(ui, mainId());
}

void MainWindowTest::signInThroughLogin(const std::string& name, const std::string& password, bool autoLogin) {
    program.start();
    const ui::ControlId login = ui.findWindow(GB("Vorda登陆"));
    ASSERT_NE(login, ui::kNoControl) << "LoginWindow did not open";
    signin::LoginWindow l = signin::bindLoginWindow(ui, login);
    ui.typeText(l.编辑框1.id(), name);
    ui.typeText(l.编辑框2.id(), password);
    // Clicked only when its state differs from autoLogin, so one click leaves it as asked.
    if (l.选择框1.checked() != autoLogin) ui.click(l.选择框1.id());
    ui.click(l.初始登录.id());
    // Answers a second password prompt, as on a first start, with the same password.
    confirmIfAsked(l.编辑框2.id(), password, l.初始登录.id());
    ASSERT_TRUE(mainOpen()) << "MainWindow did not open";
    controls_ = shared::bindMainWindowControls(ui, mainId());
    loginPassword_ = password;
    // dataKey follows the window's key only when it has one; otherwise the seeded key stays.
    if (mainWindow().dataKey.present()) dataKey = mainWindow().dataKey;
}

void MainWindowTest::bindMain() { controls_ = shared::bindMainWindowControls(ui, mainId()); }

void MainWindowTest::reopen() {
    restartProgram();
    openMain();
}

ui::ControlId MainWindowTest::mainId() const { return ui.findWindow("Vorda"); }

// EXPECT rather than ASSERT because a reference must be returned; at(0) throws when nothing is
// kept, and the cast relies on the kept object being a MainWindow.
shared::MainWindow& MainWindowTest::mainWindow() {
    // The window keeps one object: its MainWindow.
    const auto kept = ui.keptWith(mainId());
    EXPECT_EQ(kept.size(), 1u);
    return *static_cast<shared::MainWindow*>(kept.at(0).get());
}

bool MainWindowTest::mainOpen() const {
    const ui::ControlId id = mainId();
    return id != ui::kNoControl && ui.shown(id);
}

// Looks in the window w() was bound to, not in a fresh lookup of mainId().
ui::ControlId MainWindowTest::control(const std::string& name) { return ui.control(w().window.id(), name); }

void MainWindowTest::fireClick(const ui::Control& c) {
    ui::Event e;
    e.kind = ui::EventKind::Click;
    ui.fire(c.id(), e);
}

Rows MainWindowTest::rowsOf(const ui::ListView& list) { return rowsOf(list, list.columnCount()); }

Rows MainWindowTest::rowsOf(const ui::ListView& list, int columns) {
    Rows rows;
    for (int r = 0; r < list.rowCount(); ++r) {
        Row row;
        for (int k = 0; k < columns; ++k) row.push_back(list.cell(r, k));
        rows.push_back(std::move(row));
    }
    return rows;
}

void MainWindowTest::setRowsOf(const ui::ListView& list, const Rows& rows) {
    std::vector<ui::Row> listRows;
    for (const Row& row : rows) {
        ui::Row& cells = listRows.emplace_back();
        for (const std::string& text : row) cells.push_back(text);
    }
    list.setRows(std::move(listRows));
}

std::vector<std::string> MainWindowTest::textsOf(const std::vector<const ui::Edit*>& edits) {
    std::vector<std::string> out;
    for (const ui::Edit* e : edits) out.push_back(e->text());
    return out;
}

std::vector<const ui::Edit*> MainWindowTest::customEdits() const {
    const auto& c = controls_;
    return {&c.编辑框1, &c.编辑框2, &c.编辑框3, &c.编辑框4, &c.编辑框5, &c.编辑框6};
}

std::vector<const ui::Edit*> MainWindowTest::passwordEdits() const {
    const auto& c = controls_;
    return {&c.编辑1, &c.编辑2, &c.编辑3, &c.编辑4, &c.编辑5};
}

// Any store file other than data.edb is written as dataex.edb with home flag "1".
void MainWindowTest::writeEntries(const libraries::LibraryDescriptor& lib, const Rows& entries) {
    if (lib.storeFile == datafiles::kDataFile)
        writeData(dataHeader(), entries);
    else
        writeDataEx(dataExHeader(), entries);
}

Rows MainWindowTest::storedEntries(const libraries::LibraryDescriptor& lib) {
    return lib.storeFile == datafiles::kDataFile ? customEntries() : passwordEntries();
}

// lib.list is a member pointer into MainWindowControls, applied to the controls bound last.
const ui::ListView& MainWindowTest::listOf(const libraries::LibraryDescriptor& lib) const {
    return controls_.*lib.list;
}

std::vector<const ui::Edit*> MainWindowTest::editsOf(const libraries::LibraryDescriptor& lib) const {
    std::vector<const ui::Edit*> out;
    for (auto member : lib.edits) out.push_back(&(controls_.*member));
    return out;
}

std::vector<std::string> MainWindowTest::editTexts(const libraries::LibraryDescriptor& lib) const {
    return textsOf(editsOf(lib));
}

// Any page other than kCustomPage presses the second link.
void MainWindowTest::showPage(const libraries::LibraryDescriptor& lib) {
    ui.click(lib.page == shared::kCustomPage ? controls_.超级链接框1.id() : controls_.超级链接框2.id());
}

}  // namespace vorda::testing
