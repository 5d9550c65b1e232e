#pragma once
// Form units and device pixels. Forms, handlers and the memory backend work in
// form units: pixels at 96 DPI. A backend that draws at another DPI turns them
// into device pixels on the way out and back into form units on the way in,
// so handlers behave alike at any display scaling. At 96 DPI every mapping
// here is the identity.
namespace vorda::ui::dpi {

inline constexpr int kFormDpi = 96;

namespace detail {
constexpr long long floorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
constexpr long long ceilDiv(long long a, long long b) { return -floorDiv(-a, b); }
// value * num / den rounded to the nearest, halves away from zero (den > 0).
constexpr int scaleRounded(int value, int num, int den) {
    const long long n = static_cast<long long>(value) * num;
    return static_cast<int>(n >= 0 ? (2 * n + den) / (2 * den) : -((-2 * n + den) / (2 * den)));
}
}  // namespace detail

// A length or an edge in device pixels, rounded to the nearest (halves away
// from zero, as MulDiv does).
constexpr int toDevice(int form, int dpi) { return detail::scaleRounded(form, dpi, kFormDpi); }

// The other way, rounded to the nearest: for edges and sizes read back.
constexpr int toForm(int device, int dpi) { return dpi <= 0 ? device : detail::scaleRounded(device, kFormDpi, dpi); }

// A device length in form units, rounded up: room for what it measures.
constexpr int lengthToForm(int device, int dpi) {
    return dpi <= 0 ? device : static_cast<int>(detail::ceilDiv(static_cast<long long>(device) * kFormDpi, dpi));
}

// The form unit whose span covers a device pixel: pointer positions.
constexpr int pointToForm(int device, int dpi) {
    return dpi <= 0 ? device : static_cast<int>(detail::floorDiv(static_cast<long long>(device) * kFormDpi, dpi));
}

// A device pixel inside a form unit's span, near its middle: pointToForm gives
// the unit back (at 96 DPI and above, where every unit covers a pixel).
constexpr int pointToDevice(int form, int dpi) {
    const long long first = detail::ceilDiv(static_cast<long long>(form) * dpi, kFormDpi);
    const long long middle = detail::floorDiv((2LL * form + 1) * dpi, 2 * kFormDpi);
    return static_cast<int>(middle > first ? middle : first);
}

// A rectangle in device pixels from one in form units: its edges are scaled,
// so controls that touch at 96 DPI still touch.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    friend constexpr bool operator==(const Box&, const Box&) = default;
};

constexpr Box toDevice(const Box& form, int dpi) {
    const int left = toDevice(form.left, dpi), top = toDevice(form.top, dpi);
    return {left, top, toDevice(form.left + form.width, dpi) - left, toDevice(form.top + form.height, dpi) - top};
}

constexpr Box toForm(const Box& device, int dpi) {
    const int left = toForm(device.left, dpi), top = toForm(device.top, dpi);
    return {left, top, toForm(device.left + device.width, dpi) - left, toForm(device.top + device.height, dpi) - top};
}

}  // namespace vorda::ui::dpi
