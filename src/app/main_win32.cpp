// Program entry: the Win32 backend, the skin setup, the sign-in window, the
// message loop. The program takes no command line.
#include <windows.h>

#include "app/vorda_program.h"
#include "skin/host/skin_setup_win32.h"
#include "datafiles/store_files.h"
#include "ui/win32/win32_backend.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    vorda::datafiles::prepareStoreKeysInBackground();
    vorda::ui::Win32Backend backend;
    vorda::skinning::SkinSetup& skins = vorda::skinhost::win32SkinSetup(backend);
    vorda::app::VordaProgram program(backend, [&skins](int skin) { skins.apply(skin); });
    program.start();
    return backend.run();
}
