#pragma once
// What app hands each window: the ways from one window to another and the
// skin, which no window reaches by itself.
#include "storage/data_key.h"
#include "ui/ui.h"

namespace vorda::shared {

struct MainWindow;

class Program {
public:
    virtual ~Program() = default;
    virtual ui::Backend& backend() = 0;
    // Applies one of the skins of the skin engine to the program's windows.
    virtual void applySkin(int skin) = 0;
    // LoginWindow's hand-over after a sign-in, with the key to the entries
    // (none for files of the older layout).
    virtual void openMainWindow(const storage::DataKey& dataKey) = 0;
    // MainWindow's sign-out, also at the end of a password change.
    virtual void signOut(MainWindow& w) = 0;
    // Sign-out's way back.
    virtual void openLoginWindow() = 0;
};

}  // namespace vorda::shared
