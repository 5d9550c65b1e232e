#pragma once
// One open MainWindow: its controls and its non-visual components. It lives as
// long as the window (kept with it by the backend).
#include <cstdint>
#include <string>

#include "shared/main_window_form.h"
#include "shared/program.h"
#include "storage/data_key.h"
#include "storage/held_secrets.h"
#include "ui/ui.h"

namespace vorda::shared {

// The entries a list was last filled from or saved as.
struct LoadedEntries {
    std::uint64_t digest = 0;  // of their texts; 0: none
    std::string version;       // of the store file they were read from; empty: not known
    // The last load could not read the store: the list shows none of its
    // entries and takes no change until a load succeeds.
    bool unavailable = false;
};

// A count label's designed place and the designed left of the "条记录" label
// beside it: a count too long for the label widens it and moves the other.
struct CountPlace {
    int left = 0;
    int width = 0;
    int unitLeft = 0;
};

// A drag of a list row, from the press to the release.
struct DragState {
    bool dragging = false;
    std::string caption;  // built on the first move of a drag
    std::int32_t pressY = 0;
};

struct MainWindow : MainWindowControls {
    ui::FileDialog 通用对话框1;  // export
    ui::FileDialog 通用对话框2;  // import
    ui::PopupMenu 菜单1;
    // The password library's: 菜单1's items, a separator and "密码体检…".
    ui::PopupMenu 菜单2;

    // So that a save never writes over entries that changed in the store
    // since, as another running instance may have changed them.
    LoadedEntries customEntries;
    LoadedEntries passwordEntries;

    CountPlace customCountPlace;
    CountPlace passwordCountPlace;

    // Shared by both lists: a drag belongs to the window.
    DragState drag;

    // What app handed the window: the skin, sign-out and the way back.
    Program* program = nullptr;
    // Opens the entries of both stores; wiped with the window, as is what
    // the stores keep decrypted between opens.
    storage::DataKey dataKey;
    storage::KeptContentGoesWithKey keptContent;
    // The settings page's new password as typed first, until it is typed again.
    storage::HeldPassword firstNewPassword;

    ui::Backend& backend() const { return window.backend(); }
};

// Page indexes of 高级选择夹1.
enum Page { kCustomPage = 0, kPasswordPage = 1, kMemoPage = 2, kSettingsPage = 3 };

// Items of 菜单1 and 菜单2, in menu order (菜单2 has a separator at 3).
enum MenuItem { kMenuDelete = 0, kMenuImport = 1, kMenuExport = 2, kMenuCheckUp = 4 };

}  // namespace vorda::shared
