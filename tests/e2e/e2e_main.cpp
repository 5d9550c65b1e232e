// The end-to-end tests run under Wine: vorda_e2e --vorda-exe=<path>
// --probe-exe=<path> [--screenshot-dir=<dir>] [--dpi=<the display's DPI>]
// [GoogleTest options].
#include <gtest/gtest.h>

#include "driver.h"

namespace {

// Places and sizes read from the program's windows are device pixels, as the
// program itself sees them, whatever the display's DPI.
void measureInDevicePixels() {
    using SetContextFn = BOOL(WINAPI*)(HANDLE);
    const auto setContext = reinterpret_cast<SetContextFn>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
    if (!setContext || !setContext(perMonitorV2)) SetProcessDPIAware();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    measureInDevicePixels();
    vorda::e2e::parseArguments(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const auto& s = vorda::e2e::settings();
    if (s.vordaExe.empty() || s.probeExe.empty()) {
        fprintf(stderr, "usage: vorda_e2e --vorda-exe=<vorda.exe> --probe-exe=<vorda_probe.exe>\n");
        return 2;
    }
    if (!s.screenshotDir.empty()) CreateDirectoryW(s.screenshotDir.c_str(), nullptr);
    return RUN_ALL_TESTS();
}
