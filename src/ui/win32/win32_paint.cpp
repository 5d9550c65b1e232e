// Surfaces, labels, the canvas, fonts, and the built-in pictures.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_internal.h"

namespace vorda::ui {

using namespace win32;

namespace {

// Default colour for the border of a ShapeFrame that is too large to count as a line and has no
// text colour of its own.
const COLORREF kFrameLine = RGB(214, 219, 233);
const COLORREF kAccent = colorRef(palette::kBlue);

// Blends each channel separately, where t = 0 gives a and t = 1 gives b. For example, a red
// channel of 240 mixed toward 0 with t = 0.22 gives lround(240 - 52.8) = 187.
COLORREF mix(COLORREF a, COLORREF b, double t) {
    auto ch = [t](int x, int y) { return static_cast<BYTE>(std::lround(x + (y - x) * t)); };
    return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

// Weighted brightness with weights that sum to 1000, so the threshold 150000 means an average
// level below 150 out of 255. White sums to 255000 and is not dark; pure blue sums to 29070 and is
// dark.
bool dark(COLORREF c) { return GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 < 150000; }

// Drawing in a 100 x 100 box scaled onto a bitmap.
struct Art {
    HDC dc;
    double sx, sy;
    COLORREF bg, fg;

    int x(double u) const { return static_cast<int>(std::lround(u * sx)); }
    int y(double v) const { return static_cast<int>(std::lround(v * sy)); }

    // GDI's Ellipse leaves out the right and bottom edges, and a null pen shrinks the fill
    // further. The +1 keeps the filled shape as wide as the box it was given.
    void ellipse(double l, double t, double r, double b, COLORREF c) const {
        HBRUSH br = CreateSolidBrush(c);
        HGDIOBJ oldBrush = SelectObject(dc, br);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Ellipse(dc, x(l), y(t), x(r) + 1, y(b) + 1);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(br);
    }
    void polygon(const std::vector<std::pair<double, double>>& pts, COLORREF c) const {
        std::vector<POINT> p;
        for (auto [u, v] : pts) p.push_back({x(u), y(v)});
        HBRUSH br = CreateSolidBrush(c);
        HGDIOBJ oldBrush = SelectObject(dc, br);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        Polygon(dc, p.data(), static_cast<int>(p.size()));
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(br);
    }
    // The width is scaled by sx alone and never drops below one pixel. A width of 9 at sx 0.96
    // gives lround(8.64) = 9.
    HPEN pen(double width, COLORREF c) const {
        LOGBRUSH lb{BS_SOLID, c, 0};
        return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                            static_cast<DWORD>(std::max(1L, std::lround(width * sx))), &lb, 0, nullptr);
    }
    void stroke(std::initializer_list<std::pair<double, double>> pts, double width, COLORREF c) const {
        std::vector<POINT> p;
        for (auto [u, v] : pts) p.push_back({x(u), y(v)});
        HPEN pn = pen(width, c);
        HGDIOBJ old = SelectObject(dc, pn);
        Polyline(dc, p.data(), static_cast<int>(p.size()));
        SelectObject(dc, old);
        DeleteObject(pn);
    }
    // This draws only an outline, using a null brush. The pen straddles the box edge, so there is
    // no +1 here, unlike ellipse.
    void ring(double l, double t, double r, double b, double width, COLORREF c) const {
        HPEN pn = pen(width, c);
        HGDIOBJ oldPen = SelectObject(dc, pn);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Ellipse(dc, x(l), y(t), x(r), y(b));
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pn);
    }
    // SelectClipRgn keeps its own copy of the region, so the handle can be deleted at once. The
    // clip stays in force until it is reset with nullptr.
    void clipEllipse(double l, double t, double r, double b) const {
        HRGN rgn = CreateEllipticRgn(x(l), y(t), x(r) + 1, y(b) + 1);
        SelectClipRgn(dc, rgn);
        DeleteObject(rgn);
    }
};

// The body ellipse reaches down to 125, past the box. The circular clip trims both head and body
// to the backdrop disc, and the clip is lifted before the outer ring is drawn, so the ring is not
// cut.
void drawAvatar(const Art& a) {
    a.ellipse(2, 2, 98, 98, mix(a.bg, a.fg, 0.22));
    a.clipEllipse(2, 2, 98, 98);
    a.ellipse(33, 17, 67, 53, a.fg);
    a.ellipse(14, 59, 86, 125, a.fg);
    SelectClipRgn(a.dc, nullptr);
    a.ring(3, 3, 97, 97, 2.5, a.fg);
}

// The body reaches down to 134, so the bitmap's own edge cuts it off into shoulders.
void drawUser(const Art& a) {
    a.ellipse(29, 4, 71, 46, a.fg);
    a.ellipse(10, 54, 90, 134, a.fg);
}

void drawTray(const Art& a) { a.stroke({{14, 58}, {14, 86}, {86, 86}, {86, 58}}, 9, a.fg); }

void drawImport(const Art& a) {
    drawTray(a);
    a.stroke({{50, 8}, {50, 52}}, 9, a.fg);
    a.polygon({{27, 44}, {73, 44}, {50, 70}}, a.fg);
}

void drawExport(const Art& a) {
    drawTray(a);
    a.stroke({{50, 68}, {50, 26}}, 9, a.fg);
    a.polygon({{27, 34}, {73, 34}, {50, 8}}, a.fg);
}

// Each of the 8 teeth, 45° apart, adds four points: root at ±13° and radius 35, tip at ±8° and
// radius 47. The 32 points form one polygon, and straight edges join one tooth's root to the next
// tooth's root. A background-coloured disc of radius 16 then punches the hole.
void drawSettings(const Art& a) {
    const double pi = 3.14159265358979;
    std::vector<std::pair<double, double>> gear;
    for (int k = 0; k < 8; ++k) {
        const double base = k * 45.0;
        for (auto [deg, r] : {std::pair{base - 13.0, 35.0}, {base - 8.0, 47.0}, {base + 8.0, 47.0}, {base + 13.0, 35.0}})
            gear.emplace_back(50 + r * std::cos(deg * pi / 180), 50 + r * std::sin(deg * pi / 180));
    }
    a.polygon(gear, a.fg);
    a.ellipse(34, 34, 66, 66, a.bg);
}

void drawSearch(const Art& a) {
    a.ring(12, 12, 70, 70, 10, a.fg);
    a.stroke({{64, 64}, {88, 88}}, 13, a.fg);
}

using Drawing = void (*)(const Art&);

// Linear search by name. An unknown name yields nullptr, which drawPicture treats as nothing to
// draw.
Drawing drawingFor(const std::string& name) {
    static const std::pair<const char*, Drawing> table[] = {
        {"avatar", drawAvatar},     {"user", drawUser},         {"import", drawImport},
        {"export", drawExport},     {"settings", drawSettings}, {"search", drawSearch},
    };
    for (const auto& [n, d] : table)
        if (name == n) return d;
    return nullptr;
}

// A negative height makes the section top-down, so row 0 is the top row and pixel (x, y) sits at
// bits[y * w + x]. At 32 bits with BI_RGB, each pixel reads as 0x00RRGGBB, which is the layout
// renderPicture's averaging relies on.
HBITMAP dibSection(HDC dc, int w, int h, std::uint32_t** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<std::uint32_t*>(p);
    return bmp;
}

// GDI draws without smoothing: draw four times as large and average down.
HBITMAP renderPicture(Drawing draw, int w, int h, COLORREF bg) {
    // Drawing happens at kSuper times the target size, and each output pixel is the average of a
    // kSuper by kSuper block.
    constexpr int kSuper = 4;
    HDC screen = GetDC(nullptr);
    HDC big = CreateCompatibleDC(screen);
    std::uint32_t* bigBits = nullptr;
    std::uint32_t* smallBits = nullptr;
    HBITMAP bigBmp = dibSection(screen, w * kSuper, h * kSuper, &bigBits);
    HBITMAP smallBmp = dibSection(screen, w, h, &smallBits);
    // The screen DC serves only as the reference for creating the sections, so it is released
    // before any drawing.
    ReleaseDC(nullptr, screen);
    if (!bigBmp || !smallBmp) {
        if (bigBmp) DeleteObject(bigBmp);
        if (smallBmp) DeleteObject(smallBmp);
        DeleteDC(big);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(big, bigBmp);
    RECT all{0, 0, w * kSuper, h * kSuper};
    HBRUSH fill = CreateSolidBrush(bg);
    FillRect(big, &all, fill);
    DeleteObject(fill);
    // Pictures are white on a dark background and drawn in the accent colour on a light one.
    const COLORREF fg = dark(bg) ? RGB(255, 255, 255) : kAccent;
    draw(Art{big, w * kSuper / 100.0, h * kSuper / 100.0, bg, fg});
    // GDI may batch drawing calls, so they must be flushed before the section's memory is read
    // directly.
    GdiFlush();
    const int bw = w * kSuper;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned r = 0, g = 0, b = 0;
            for (int dy = 0; dy < kSuper; ++dy)
                for (int dx = 0; dx < kSuper; ++dx) {
                    const std::uint32_t p = bigBits[(y * kSuper + dy) * bw + x * kSuper + dx];
                    b += p & 0xFF;
                    g += (p >> 8) & 0xFF;
                    r += (p >> 16) & 0xFF;
                }
            constexpr unsigned n = kSuper * kSuper;
            // Integer division truncates. A block with 4 white and 12 black samples gives 1020 /
            // 16 = 63 per channel. The top byte is left at zero.
            smallBits[y * w + x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    SelectObject(big, old);
    DeleteObject(bigBmp);
    DeleteDC(big);
    // The caller owns the returned bitmap; drawPicture keeps it in pictures_.
    return smallBmp;
}

}  // namespace

// Heights are form units. The system's GUI font is made for the system's DPI:
// a window at another DPI gets a copy scaled to its own.
HFONT Win32Backend::fontFor(const Font& f, int d) {
    // Only a Font with default height, default face and weight 400, requested at the system DPI,
    // gets the stock font. That object is not cached and must never be deleted.
    const bool systemFont = f.height == 0 && f.face.empty() && f.weight == 400;
    const int sysDpi = systemDpi();
    if (systemFont && d == sysDpi) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // DPI is part of the key, so the same Font used at two DPIs yields two separate HFONTs.
    const auto key = std::make_tuple(f.height, f.weight, f.face, d);
    auto it = fonts_.find(key);
    if (it != fonts_.end()) return it->second;
    LOGFONTW lf{};
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    // The height is the character height: negative in LOGFONT terms.
    if (f.height != 0)
        lf.lfHeight = -dpi::toDevice(f.height, d);
    else if (d != sysDpi)
        lf.lfHeight = MulDiv(lf.lfHeight, d, sysDpi);
    // With the width at zero, the font mapper picks the width to match the height.
    lf.lfWidth = 0;
    lf.lfWeight = f.weight;
    lf.lfCharSet = GB2312_CHARSET;
    const std::wstring face = wide(f.face);
    // Clearing the face copied from the stock font lets an empty face choose by charset. lstrcpynW
    // cuts a longer name to LF_FACESIZE characters, terminator included.
    lf.lfFaceName[0] = L'\0';
    if (!face.empty()) lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&lf);
    fonts_[key] = font;
    return font;
}

// The cache owns every brush it hands out, one per colour, so callers must not delete the returned
// brush.
HBRUSH Win32Backend::brush(COLORREF c) {
    auto it = brushes_.find(c);
    if (it != brushes_.end()) return it->second;
    HBRUSH b = CreateSolidBrush(c);
    brushes_[c] = b;
    return b;
}

// Colour is resolved in this order: the node's own colour, then fixed defaults for windows and
// canvases, then the nearest ancestor's colour. A missing parent falls back to the button-face
// colour.
COLORREF Win32Backend::background(const Node& n) {
    if (n.desc.background) return colorRef(*n.desc.background);
    if (n.kind == Kind::Window) return GetSysColor(COLOR_BTNFACE);
    if (n.kind == Kind::Canvas) return RGB(255, 255, 255);
    const Node* parent = find(n.parent);
    return parent ? background(*parent) : GetSysColor(COLOR_BTNFACE);
}

// dx and dy shift the painted rectangle, so a child can paint this node's surface in its own
// coordinates (see paintLabel).
void Win32Backend::paintSurface(const Node& n, HDC dc, int dx, int dy) {
    RECT r;
    GetClientRect(n.hwnd, &r);
    OffsetRect(&r, dx, dy);
    const COLORREF bg = background(n);
    FillRect(dc, &r, brush(bg));
    if (!n.desc.picture.empty()) drawPicture(dc, r, n.desc.picture, bg);
    if (n.kind == Kind::ShapeFrame) {
        // A frame of 2 units or less in either direction counts as a line and is filled solid.
        const bool line = n.place.width <= 2 || n.place.height <= 2;
        if (line) {
            FillRect(dc, &r, brush(n.desc.textColor ? colorRef(*n.desc.textColor) : bg));
        } else {
            // A frame line is a form unit wide.
            HBRUSH b = brush(n.desc.textColor ? colorRef(*n.desc.textColor) : kFrameLine);
            // Each pass draws a one-pixel rectangle and then shrinks it. The loop stops after one
            // form unit's worth of device pixels, or sooner if the rectangle collapses.
            for (int k = dpi::toDevice(1, dpiOf(n)); k > 0 && r.right > r.left && r.bottom > r.top; --k) {
                FrameRect(dc, &r, b);
                InflateRect(&r, -1, -1);
            }
        }
    } else if (n.kind == Kind::GroupBox) {
        DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
    }
}

void Win32Backend::paintLabel(Node& n, HDC dc) {
    RECT r;
    GetClientRect(n.hwnd, &r);
    // Transparent: what the container shows behind the label.
    if (const Node* parent = find(n.parent)) {
        RECT wr;
        GetWindowRect(n.hwnd, &wr);
        // This turns the label's screen rectangle into parent client coordinates. A label at (30,
        // 10) in its parent has the parent painted at (-30, -10), so the parent's pixel (30, 10)
        // lands on the label's (0, 0). Only the parent's own surface is drawn, not its siblings.
        MapWindowPoints(nullptr, parent->hwnd, reinterpret_cast<POINT*>(&wr), 2);
        paintSurface(*parent, dc, -wr.left, -wr.top);
    }
    if (n.kind == Kind::LinkLabel && n.desc.background) FillRect(dc, &r, brush(colorRef(*n.desc.background)));
    Color c = n.textColor;
    if (n.kind == Kind::LinkLabel && n.hover && n.desc.hoverColor) c = *n.desc.hoverColor;
    const std::wstring t = windowText(n.hwnd);
    HGDIOBJ old = SelectObject(dc, n.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colorRef(c));
    // Link labels are centred; plain labels are left-aligned. Both are single-line and vertically
    // centred, and DT_NOPREFIX keeps '&' literal.
    const UINT align = n.kind == Kind::LinkLabel ? DT_CENTER : DT_LEFT;
    DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | align);
    SelectObject(dc, old);
}

void Win32Backend::paintNode(Node& n, HDC dc) {
    if (n.kind == Kind::Label || n.kind == Kind::LinkLabel)
        paintLabel(n, dc);
    else if (n.kind == Kind::Canvas)
        paintCanvas(n, dc);
    else
        paintSurface(n, dc, 0, 0);
}

// Each line starts at x = 0. Its y is converted from form units, and line.color is passed to
// SetTextColor unchanged.
void Win32Backend::paintCanvas(Node& n, HDC dc) {
    const int d = dpiOf(n);
    RECT r;
    GetClientRect(n.hwnd, &r);
    FillRect(dc, &r, brush(background(n)));
    HGDIOBJ old = SelectObject(dc, n.font);
    SetBkMode(dc, TRANSPARENT);
    for (const CanvasLine& line : n.lines) {
        SetTextColor(dc, line.color);
        TextOutW(dc, 0, dpi::toDevice(line.y, d), line.text.c_str(), static_cast<int>(line.text.size()));
    }
    SelectObject(dc, old);
}

void Win32Backend::drawPicture(HDC dc, const RECT& r, const std::string& name, COLORREF bg) {
    const Drawing draw = drawingFor(name);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (!draw || w <= 0 || h <= 0) return;
    // Size and background are part of the key, so a resize or a colour change renders and caches a
    // new bitmap rather than stretching an old one.
    const auto key = std::make_tuple(name, w, h, bg);
    auto it = pictures_.find(key);
    HBITMAP bmp = it != pictures_.end() ? it->second : nullptr;
    if (!bmp) {
        bmp = renderPicture(draw, w, h, bg);
        if (!bmp) return;
        pictures_[key] = bmp;
    }
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    // SRCCOPY copies the picture opaquely. This is why renderPicture paints the background into
    // it.
    BitBlt(dc, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
}

// --- control colours and owner-drawn buttons -------------------------------

bool Win32Backend::onCtlColor(HDC dc, HWND child, LRESULT& result) {
    auto it = byHwnd_.find(child);
    if (it == byHwnd_.end()) return false;
    Node* n = find(it->second);
    if (!n) return false;
    // Edits get their own background, white unless set. All other controls take their parent's
    // background and draw text transparently.
    if (n->kind == Kind::Edit) {
        const COLORREF bg = n->desc.background ? colorRef(*n->desc.background) : RGB(255, 255, 255);
        SetTextColor(dc, colorRef(n->textColor));
        SetBkColor(dc, bg);
        result = reinterpret_cast<LRESULT>(brush(bg));
        return true;
    }
    Node* parent = find(n->parent);
    if (!parent) return false;
    const COLORREF bg = background(*parent);
    SetTextColor(dc, colorRef(n->textColor));
    SetBkColor(dc, bg);
    SetBkMode(dc, TRANSPARENT);
    result = reinterpret_cast<LRESULT>(brush(bg));
    return true;
}

// Picture buttons first get the parent's surface under them, the same way paintLabel does, so they
// blend into their container.
void Win32Backend::onDrawItem(const DRAWITEMSTRUCT& d) {
    auto it = byHwnd_.find(d.hwndItem);
    if (it == byHwnd_.end()) return;
    Node* n = find(it->second);
    if (!n || n->kind != Kind::PictureButton) return;
    Node* parent = find(n->parent);
    RECT r = d.rcItem;
    COLORREF bg = RGB(255, 255, 255);
    if (parent) {
        RECT wr;
        GetWindowRect(n->hwnd, &wr);
        MapWindowPoints(nullptr, parent->hwnd, reinterpret_cast<POINT*>(&wr), 2);
        paintSurface(*parent, d.hDC, -wr.left, -wr.top);
        bg = background(*parent);
    }
    // While pressed, the picture shifts one form unit down and to the right.
    if (d.itemState & ODS_SELECTED) {
        const int step = dpi::toDevice(1, dpiOf(*n));
        OffsetRect(&r, step, step);
    }
    drawPicture(d.hDC, r, n->desc.picture, bg);
}

}  // namespace vorda::ui
