// The windows at the display's DPI (--dpi=, 96 unless told; ctest runs these
// again in a prefix at 144): every place, size and font of the forms scaled by
// it, the list's row pitch too, pointer positions handed to handlers in form
// units, and a window moved to a monitor of another DPI laid out again.
#include <cmath>
#include <map>
#include <optional>

#include "fixture.h"
#include "screens.h"

namespace vorda::e2e {
namespace {

constexpr int kFormDpi = 96;
constexpr int kRowPitch = 19;  // form units

int displayDpi() { return settings().dpi; }

double scaled(int form, int dpi) { return form * static_cast<double>(dpi) / kFormDpi; }

// Each edge within a pixel and a half of the form's edge scaled: nested
// controls round once at each level.
bool scaledFrom(const Box& device, const Box& form, int dpi) {
    auto edge = [dpi](int d, int f) { return std::abs(d - scaled(f, dpi)) <= 1.5; };
    return edge(device.x, form.x) && edge(device.y, form.y) && edge(device.x + device.width, form.x + form.width) &&
           edge(device.y + device.height, form.y + form.height);
}

// The descendant of that class that the form puts at `form`.
HWND scaledControl(HWND top, const std::wstring& cls, const Box& form, int dpi) {
    for (HWND h : controls(top, cls))
        if (scaledFrom(boxOf(top, h), form, dpi)) return h;
    return nullptr;
}

std::string describe(const Box& b) {
    return std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height);
}

RECT screenRectOf(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
}

int rowPitch(const App& app, HWND list) { return rowRect(app, list, 1).top - rowRect(app, list, 0).top; }

// LoginWindow's controls at the display's DPI; nullopt when one is missing.
std::optional<LoginScreen> scaledLogin(const App& app, int dpi) {
    LoginScreen s;
    s.window = app.waitWindow(kLoginTitle);
    if (!s.window) return std::nullopt;
    s.userName = scaledControl(s.window, L"Edit", {88, 48, 208, 32}, dpi);
    s.password = scaledControl(s.window, L"Edit", {88, 96, 208, 32}, dpi);
    s.autoLogin = scaledControl(s.window, L"Button", {136, 136, 72, 22}, dpi);
    s.button = scaledControl(s.window, L"Button", {128, 176, 88, 32}, dpi);
    if (!s.userName || !s.password || !s.autoLogin || !s.button) return std::nullopt;
    return s;
}

class DisplayScalingTest : public AppTest {
protected:
    void SetUp() override {
        HDC screen = GetDC(nullptr);
        const int system = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(system, displayDpi()) << "the display does not run at the DPI these tests were told";
    }

    // Only away from 96 DPI: the screenshots at 96 DPI are the other tests'.
    void shoot(HWND top, const std::wstring& name) {
        if (settings().screenshotDir.empty() || displayDpi() == kFormDpi) return;
        paintSettled(top);
        screenshot(settings().screenshotDir + L"\\" + name + L"-" + std::to_wstring(displayDpi()) + L"dpi.png");
    }
};

TEST_F(DisplayScalingTest, LoginWindowScalesItsFrameControlsAndFonts) {
    App& app = launch(settings().vordaExe);
    HWND login = app.waitWindow(kLoginTitle);
    ASSERT_TRUE(login);
    const int dpi = displayDpi();
    // The form gives the outer rectangle, frame and title bar included.
    const RECT outer = screenRectOf(login);
    EXPECT_TRUE(scaledFrom({outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top},
                           {50, 50, 352, 254}, dpi))
        << describe({outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top});
    if (dpi == 144) {
        EXPECT_EQ(outer.right - outer.left, 528);
        EXPECT_EQ(outer.bottom - outer.top, 381);
    }
    for (const LoginControl& e : kLoginControls) {
        HWND h = scaledControl(login, e.cls, e.box, dpi);
        ASSERT_TRUE(h) << utf8(e.cls) << " not at " << describe(e.box) << " scaled to " << dpi << " DPI";
        EXPECT_TRUE(waitFor([&] { return text(h) == e.text; })) << utf8(e.cls) << " at " << describe(e.box);
    }
    // "用户名" in its 16-unit bold font: ink about as tall as the font, scaled.
    ASSERT_TRUE(paintSettled(login));
    const int ink = inkRows(screenRectOf(scaledControl(login, L"VordaLabel", {27, 40, 56, 40}, dpi)));
    EXPECT_GE(ink, scaled(16, dpi) * 3 / 4) << "the label's font is not scaled to " << dpi << " DPI";
    EXPECT_LE(ink, scaled(16, dpi) + 2);
    shoot(login, L"login");
}

TEST_F(DisplayScalingTest, MainWindowScalesItsPagesAndTheirControls) {
    using namespace main_form;
    App& app = launch(settings().vordaExe);
    const int dpi = displayDpi();
    auto login = scaledLogin(app, dpi);
    ASSERT_TRUE(login);
    ASSERT_TRUE(waitFor([&] { return text(login->button) == kRegister; }));
    ASSERT_TRUE(registerWith(*login, L"alice", L"secret", false));
    HWND main = app.waitWindow(kMainTitle);
    ASSERT_TRUE(main);
    RECT client;
    GetClientRect(main, &client);
    EXPECT_LE(std::abs(client.right - scaled(846, dpi)), 0.5) << client.right;
    EXPECT_LE(std::abs(client.bottom - scaled(523, dpi)), 0.5) << client.bottom;

    const std::pair<const wchar_t*, Box> passwordPage[] = {
        {L"SysListView32", kPasswordList}, {L"Edit", kEdits[0]},        {L"Edit", kEdits[3]},
        {L"Button", kAddOrUpdate},          {L"Edit", kSearchBox},       {L"Button", kSearchButton},
        {L"Button", kPasswordCopies[4]},    {L"VordaLabel", kPasswordLink}, {L"Button", kSignOut},
    };
    for (const auto& [cls, form] : passwordPage)
        EXPECT_TRUE(scaledControl(main, cls, form, dpi)) << utf8(cls) << " not at " << describe(form);
    HWND user = scaledControl(main, L"VordaLabel", {72, 142, 48, 24}, dpi);
    ASSERT_TRUE(user);
    EXPECT_TRUE(waitFor([&] { return text(user) == L"alice"; }));
    shoot(main, L"main-password");

    HWND settingsButton = scaledControl(main, L"Button", kSettingsButton, dpi);
    ASSERT_TRUE(settingsButton);
    click(settingsButton);
    HWND oldPassword = scaledControl(main, L"Edit", kOldPassword, dpi);
    ASSERT_TRUE(oldPassword);
    EXPECT_TRUE(waitFor([&] { return IsWindowVisible(oldPassword) != FALSE; }));
    for (const auto& [cls, form] : {std::pair{L"Edit", kNewPassword}, std::pair{L"Button", kChangePassword}})
        EXPECT_TRUE(scaledControl(main, cls, form, dpi)) << utf8(cls) << " not at " << describe(form);
    shoot(main, L"main-settings");
}

class ProbeScalingTest : public DisplayScalingTest {
protected:
    void SetUp() override {
        DisplayScalingTest::SetUp();
        if (HasFatalFailure()) return;
        app_ = &launch(settings().probeExe);
        window_ = app_->waitWindow(L"Vorda Probe");
        ASSERT_TRUE(window_);
        list_ = scaledControl(window_, L"SysListView32", {208, 58, 410, 200}, displayDpi());
        log_ = scaledControl(window_, L"VordaLabel", {10, 390, 620, 24}, displayDpi());
        ASSERT_TRUE(list_ && log_);
        ASSERT_TRUE(waitFor([&] { return rowCount(list_) == 5; }));
    }

    std::wstring log() { return text(log_); }
    bool waitLog(const std::wstring& part) {
        return waitFor([&] { return log().find(part) != std::wstring::npos; });
    }
    POINT rowPoint(int row) {
        const RECT r = rowRect(*app_, list_, row);
        return {r.left + 21, (r.top + r.bottom) / 2};
    }
    // A press on row `from` dragged to row `to` and released; the probe logs
    // the press and the release in form units, with the row hit there.
    void drag(int from, int to) {
        const POINT a = rowPoint(from), b = rowPoint(to);
        setText(log_, L"");
        postMouse(list_, WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
        postMouse(list_, WM_MOUSEMOVE, a.x, a.y + 12, MK_LBUTTON);
        postMouse(list_, WM_MOUSEMOVE, a.x, a.y + 30, MK_LBUTTON);
        postMouse(list_, WM_MOUSEMOVE, b.x, b.y, MK_LBUTTON);
        postMouse(list_, WM_LBUTTONUP, b.x, b.y, 0);
        settle(list_);
    }
    // Every child's place in the window, by handle.
    std::map<HWND, Box> places() {
        std::map<HWND, Box> out;
        std::vector<HWND> all;
        EnumChildWindows(
            window_,
            [](HWND h, LPARAM lp) {
                reinterpret_cast<std::vector<HWND>*>(lp)->push_back(h);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&all));
        for (HWND h : all) out[h] = boxOf(window_, h);
        return out;
    }
    // What moving the window to a monitor of that DPI does; it lands in the
    // top left corner, so all of it stays on the screen.
    bool moveToDpi(int dpi) {
        const RECT suggested{0, 0, static_cast<LONG>(std::lround(scaled(640, dpi))),
                             static_cast<LONG>(std::lround(scaled(420, dpi)))};
        return sendDpiChanged(*app_, window_, dpi, suggested) && paintSettled(window_);
    }

    App* app_ = nullptr;
    HWND window_ = nullptr, list_ = nullptr, log_ = nullptr;
};

// The drag estimate counts rows by kRowPitch: the list's rows are that tall
// at any DPI, and the press and the release reach handlers in form units,
// where a hit test finds the row under the pointer.
TEST_F(ProbeScalingTest, RowsAndPointerPositionsKeepTheirFormMeasure) {
    const int dpi = displayDpi();
    EXPECT_LE(std::abs(rowPitch(*app_, list_) - scaled(kRowPitch, dpi)), 0.5) << rowPitch(*app_, list_);
    const POINT a = rowPoint(0), b = rowPoint(3);
    drag(0, 3);
    auto form = [dpi](LONG device) { return std::to_wstring(device * kFormDpi / dpi); };
    EXPECT_TRUE(waitLog(L"LD " + form(a.x) + L" " + form(a.y) + L";")) << utf8(log());
    EXPECT_TRUE(waitLog(L"U list " + form(b.x) + L" " + form(b.y) + L" row 3;")) << utf8(log());
}

TEST_F(ProbeScalingTest, AMoveToAnotherDpiLaysTheWindowOutAgainAndBack) {
    const int dpi = displayDpi(), other = dpi == kFormDpi ? 144 : kFormDpi;
    const std::map<HWND, Box> before = places();
    setText(log_, L"字字字");
    ASSERT_TRUE(paintSettled(window_));
    const int inkBefore = inkRows(screenRectOf(log_));

    ASSERT_TRUE(moveToDpi(other));
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, std::lround(scaled(640, other)));
    EXPECT_EQ(client.bottom, std::lround(scaled(420, other)));
    EXPECT_TRUE(scaledFrom(boxOf(window_, list_), {208, 58, 410, 200}, other)) << describe(boxOf(window_, list_));
    EXPECT_TRUE(scaledFrom(boxOf(window_, log_), {10, 390, 620, 24}, other)) << describe(boxOf(window_, log_));
    EXPECT_EQ(rowCount(list_), 5) << "the rows stay";
    EXPECT_LE(std::abs(rowPitch(*app_, list_) - scaled(kRowPitch, other)), 0.5) << rowPitch(*app_, list_);
    const double inkExpected = inkBefore * static_cast<double>(other) / dpi;
    EXPECT_NEAR(inkRows(screenRectOf(log_)), inkExpected, inkExpected / 4) << "the font is not scaled with the window";
    const POINT b = rowPoint(2);
    drag(0, 2);
    EXPECT_TRUE(waitLog(L"U list " + std::to_wstring(b.x * kFormDpi / other) + L" " +
                        std::to_wstring(b.y * kFormDpi / other) + L" row 2;"))
        << utf8(log());

    ASSERT_TRUE(moveToDpi(dpi));
    const std::map<HWND, Box> after = places();
    for (const auto& [h, box] : before) {
        ASSERT_TRUE(after.count(h)) << "a control is gone";
        EXPECT_EQ(after.at(h), box) << utf8(className(h)) << " \"" << utf8(text(h)) << "\" was at " << describe(box)
                                    << ", is at " << describe(after.at(h));
    }
    EXPECT_LE(std::abs(rowPitch(*app_, list_) - scaled(kRowPitch, dpi)), 0.5);
}

}  // namespace
}  // namespace vorda::e2e
