#pragma once
// The two libraries differ only in this table; everything else is written once
// against it.
#include <cstdint>
#include <string>
#include <vector>

#include "shared/main_window_state.h"
#include "storage/record_store.h"

namespace vorda::libraries {

using shared::MainWindow;
using shared::MainWindowControls;

template <typename T>
using Member = T MainWindowControls::*;

struct LibraryDescriptor {
    int page;                 // of 高级选择夹1
    std::string storeFile;    // data.edb or dataex.edb
    int dataFields;           // 6 or 5
    Member<ui::ListView> list;
    std::vector<Member<ui::Edit>> edits;          // one per data column
    std::vector<Member<ui::Button>> copyButtons;  // one per data column
    Member<ui::Label> countLabel;
    Member<ui::Label> countCaption;  // before the count
    Member<ui::Label> countUnit;     // "条记录", after it
    shared::CountPlace MainWindow::*countPlace;
    Member<ui::Button> loadButton;
    Member<ui::Button> saveButton;
    Member<ui::Button> addButton;
    Member<ui::Button> deleteButton;
    Member<ui::Edit> searchBox;
    Member<ui::PictureButton> searchButton;
    bool searchOnEnterRelease;     // else on Enter pressed
    bool reloadWhenDeleteDeclined;
    shared::LoadedEntries MainWindow::*loaded;
    ui::PopupMenu MainWindow::*menu;  // on a right click in the list
};

const LibraryDescriptor& customLibrary();
const LibraryDescriptor& passwordLibrary();
// The library shown on page 0 or 1; nullptr for the other pages.
const LibraryDescriptor* libraryOnPage(int page);

// The indexes of the library's data fields ("名1" for column 0, and so on) in
// the library's store.
std::vector<int> dataFieldIndexes(const storage::RecordStore& store, const LibraryDescriptor& lib);

// Fills the library's list from its store file and shows the entry count.
// False when the store cannot be opened; the user is told unless
// reportFailure is false (they were told already). The list then keeps only
// rows the file held when last read, never a change the file did not take
// (it is emptied), and the library is unavailable until a load succeeds.
bool loadLibrary(MainWindow& w, const LibraryDescriptor& lib, bool reportFailure = true);
// Before a change: a library whose store could not be read is loaded again;
// false, the user told, when it still cannot be.
bool ensureLoaded(MainWindow& w, const LibraryDescriptor& lib);
// Makes the entry records of the store file equal to the list's rows. False
// when the store could not be opened or the change could not be written; the
// user has then been told and the file is as it was. Entries that changed in
// the store since the list was filled from it are never written over: with
// no change in the list the save is skipped (true); with one, it is refused
// (false, the user told), and the reload that follows shows the store's.
bool saveLibrary(MainWindow& w, const LibraryDescriptor& lib);
// The working-copy rule: after the list changed, save and reload. One action
// tells the user about the file at most once.
void saveAndReload(MainWindow& w, const LibraryDescriptor& lib);

// Whether the list shows exactly the entries of the open store: the file it
// was filled from or last saved, unchanged since, and no row the file lacks.
bool listShowsStore(MainWindow& w, const LibraryDescriptor& lib, const storage::RecordStore& store);
// The store's entries from entry `from` (0 for the first) on, as list rows:
// what a load would show of them.
std::vector<ui::Row> storedRows(MainWindow& w, const LibraryDescriptor& lib, storage::RecordStore& store, int from);
// After a commit that appended those entries to the file the list showed:
// they join the list without reading the file again, and the list knows the
// file's new version.
void showAppended(MainWindow& w, const LibraryDescriptor& lib, std::vector<ui::Row> rows, const std::string& version);

// Writes count into the library's count label: up to three digits in the
// label as designed, a longer number in a label as wide as it takes, with
// "条记录" moved right by as much; a row that would then pass the sidebar's
// edge moves left into the room its caption leaves.
void showEntryCount(MainWindow& w, const LibraryDescriptor& lib, std::size_t count);

// Binds the hidden load and save buttons and the editing events of both libraries.
void bindLibraryEvents(MainWindow& w);

}  // namespace vorda::libraries
