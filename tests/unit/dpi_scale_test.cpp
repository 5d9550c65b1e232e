// Form units and device pixels (ui/dpi.h): what the Win32 backend turns a
// form into at a display's DPI, and how pointer positions come back.
#include <gtest/gtest.h>

#include "ui/dpi.h"

namespace vorda::ui::dpi {
namespace {

const int kDpis[] = {96, 120, 144, 168, 192, 288};

TEST(DpiScale, NinetySixIsTheIdentity) {
    for (int v = -600; v <= 1300; ++v) {
        ASSERT_EQ(toDevice(v, 96), v);
        ASSERT_EQ(toForm(v, 96), v);
        ASSERT_EQ(lengthToForm(v, 96), v);
        ASSERT_EQ(pointToForm(v, 96), v);
        ASSERT_EQ(pointToDevice(v, 96), v);
    }
    const Box login{50, 50, 352, 254};
    EXPECT_EQ(toDevice(login, 96), login);
    EXPECT_EQ(toForm(login, 96), login);
}

TEST(DpiScale, LengthsAndEdgesRoundToTheNearestPixel) {
    struct Case {
        int form, dpi, device;
    };
    const Case cases[] = {
        {352, 144, 528}, {254, 144, 381}, {19, 144, 29},  {1, 144, 2},   {27, 144, 41}, {-1, 144, -2},
        {19, 120, 24},   {16, 120, 20},   {19, 192, 38},  {846, 168, 1481}, {0, 144, 0}, {3, 72, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(toDevice(c.form, c.dpi), c.device) << c.form << " at " << c.dpi;
}

// Neighbours stay neighbours: a control's right edge is where the next one's
// left edge lands, and a box scales back to itself.
TEST(DpiScale, BoxesScaleByTheirEdges) {
    for (int d : kDpis) {
        for (int left = 0; left < 40; ++left)
            for (int width = 0; width < 40; ++width) {
                const Box a{left, left / 2, width, width + 1};
                const Box b{left + width, 0, 7, 7};
                const Box da = toDevice(a, d), db = toDevice(b, d);
                ASSERT_EQ(da.left + da.width, db.left) << left << "+" << width << " at " << d;
                ASSERT_EQ(toForm(da, d), a) << left << "+" << width << " at " << d;
            }
    }
    EXPECT_EQ(toDevice(Box{50, 50, 352, 254}, 144), (Box{75, 75, 528, 381}));
    EXPECT_EQ(toDevice(Box{27, 40, 56, 40}, 144), (Box{41, 60, 84, 60}));
}

// A pointer's form position names the unit under it; the handler's form
// position handed back (a hit test) lands inside that same unit.
TEST(DpiScale, PointerPositionsComeBackToTheirUnit) {
    for (int d : kDpis) {
        for (int device = -300; device <= 3000; ++device) {
            const long long form = pointToForm(device, d);
            ASSERT_LE(form * d, device * 96LL) << device << " at " << d;
            ASSERT_LT(device * 96LL, (form + 1) * d) << device << " at " << d;
            ASSERT_EQ(pointToForm(pointToDevice(static_cast<int>(form), d), d), form) << device << " at " << d;
        }
        for (int form = -200; form <= 2000; ++form) ASSERT_EQ(pointToForm(pointToDevice(form, d), d), form);
    }
}

// A measured text needs at least its width in device pixels back.
TEST(DpiScale, MeasuredLengthsRoundUp) {
    for (int d : kDpis)
        for (int device = 0; device <= 2000; ++device) {
            const int form = lengthToForm(device, d);
            ASSERT_GE(toDevice(form, d), device) << device << " at " << d;
            ASSERT_LT((form - 1) * d, device * 96) << "not the least that holds " << device << " at " << d;
        }
    EXPECT_EQ(lengthToForm(100, 144), 67);
    EXPECT_EQ(lengthToForm(99, 144), 66);
}

}  // namespace
}  // namespace vorda::ui::dpi
