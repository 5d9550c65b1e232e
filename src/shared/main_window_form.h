#pragma once
// MainWindow's form, declared once: VORDA_MAIN_WINDOW_CONTROLS lists its
// controls in the order of creation, which is their z-order, in the lines of
// ui/form.h. The handles below, their binding and mainWindowForm() are expanded
// from it; each tab stop's tab() trait gives its place in the tab order. Its
// traits and colours are resolved where the form is built, in
// main_window_form.cpp: those of ui::form, ui::palette and the form's own
// (sidebarText, sidebarTitle, pageLink).
#include "ui/form.h"
#include "ui/ui.h"

namespace vorda::shared {

// Where field n of a library page stands, the same on both pages: its caption,
// edit box and copy button.
struct LibraryFieldPlace {
    int captionX, captionY, editX, editY, copyX, copyY;
};
inline constexpr LibraryFieldPlace kLibraryFieldPlaces[] = {
    {9, 14, 78, 14, 235, 14},   {320, 15, 390, 15, 544, 14}, {8, 44, 78, 44, 235, 42},
    {320, 43, 390, 43, 544, 43}, {8, 74, 78, 74, 235, 73},   {320, 72, 390, 72, 544, 73},
};

// Tab positions by band: each page's stops in the order of the pages, then the
// sidebar's and the top bar's buttons. Typing after a Tab goes to the next
// box, not to a button: a page's edit boxes in reading order come first.
enum TabBand : int {
    kCustomLibraryTabs = 100,
    kPasswordLibraryTabs = 200,
    kMemoTabs = 300,
    kSettingsTabs = 400,
    kWindowTabs = 900,
};

// Within a library page's band: its edit boxes, its copy buttons, then its
// buttons, search box and list.
inline constexpr int kFieldEditTab = 0, kFieldCopyTab = 10, kPageButtonTab = 20;

}  // namespace vorda::shared

// Field n of a library page.
#define VORDA_LIBRARY_FIELD(X, page, tabs, n, caption, edit, copy, text)                                    \
    X(Label, caption, page, kLibraryFieldPlaces[n].captionX, kLibraryFieldPlaces[n].captionY, 61, 24, text) \
    X(Edit, edit, page, kLibraryFieldPlaces[n].editX, kLibraryFieldPlaces[n].editY, 152, 24, "",            \
      tab(tabs + kFieldEditTab + n))                                                                        \
    X(Button, copy, page, kLibraryFieldPlaces[n].copyX, kLibraryFieldPlaces[n].copyY, 57, 24, "复制",       \
      tab(tabs + kFieldCopyTab + n))

// A library page, the same for both libraries but for what each gives: its
// page, its band of tab positions, its fields (FIELDS(F, X, page, tabs) calls F
// once per field), the names of its buttons, search box, search icon and list,
// and the list's top, height and columns.
#define VORDA_LIBRARY_PAGE(X, page, tabs, FIELDS, add, remove, search, searchIcon, list, top, height, ...) \
    FIELDS(VORDA_LIBRARY_FIELD, X, page, tabs)                                                             \
    X(Button, add, page, 73, 112, 88, 31, "新增/更改项", tab(tabs + kPageButtonTab))                       \
    X(Button, remove, page, 184, 111, 88, 31, "删除选中项", tab(tabs + kPageButtonTab + 1))                \
    X(Edit, search, page, 399, 114, 145, 25, "搜索项目", tab(tabs + kPageButtonTab + 2))                   \
    X(PictureButton, searchIcon, page, 546, 115, 20, 20, "搜索", picture("search"))                        \
    X(ListView, list, page, 8, top, 632, height, "", tab(tabs + kPageButtonTab + 3), __VA_ARGS__)

// The custom library's fields: a name and five columns titled in data.edb.
#define VORDA_CUSTOM_LIBRARY_FIELDS(F, X, page, tabs)            \
    F(X, page, tabs, 0, 透明标签6, 编辑框1, 超级按钮5, "项目名") \
    F(X, page, tabs, 1, 透明标签7, 编辑框2, 超级按钮7, "列1")    \
    F(X, page, tabs, 2, 透明标签8, 编辑框3, 超级按钮3, "列2")    \
    F(X, page, tabs, 3, 透明标签9, 编辑框4, 超级按钮8, "列3")    \
    F(X, page, tabs, 4, 透明标签10, 编辑框5, 超级按钮6, "列4")   \
    F(X, page, tabs, 5, 透明标签11, 编辑框6, 超级按钮9, "列5")

// The password library's fields.
#define VORDA_PASSWORD_LIBRARY_FIELDS(F, X, page, tabs)          \
    F(X, page, tabs, 0, 透明标签13, 编辑1, 超级按钮13, "项目名") \
    F(X, page, tabs, 1, 透明标签14, 编辑2, 超级按钮14, "地址")   \
    F(X, page, tabs, 2, 透明标签15, 编辑3, 超级按钮15, "账户")   \
    F(X, page, tabs, 3, 透明标签16, 编辑4, 超级按钮16, "密码")   \
    F(X, page, tabs, 4, 透明标签17, 编辑5, 超级按钮17, "备注")

#define VORDA_MAIN_WINDOW_CONTROLS(X)                                                                         \
    /* The sidebar. */                                                                                        \
    X(PictureBox, 图片框3, "", 0, 0, 190, 522, "", background(kBlue))                                         \
    X(Label, 透明标签1, "图片框3", 33, 2, 121, 24, "欢迎使用Vorda", sidebarTitle)                             \
    X(PictureBox, 图片框2, "图片框3", 50, 39, 90, 90, "", picture("avatar"))                                  \
    X(PictureBox, 图片框5, "图片框3", 51, 144, 16, 16, "", picture("user"))                                   \
    X(Label, 透明标签2, "图片框3", 72, 142, 48, 24, "用户名", sidebarText)                                    \
    X(Button, 注销按钮, "图片框3", 15, 168, 160, 40, "注销", tab(kWindowTabs))                                \
    X(PictureButton, 图形按钮3, "图片框3", 38, 222, 32, 32, "导入", picture("import"))                        \
    X(ShapeFrame, 外形框3, "图片框3", 94, 215, 1, 40, "", background(kWhite))                                 \
    X(PictureButton, 图形按钮2, "图片框3", 118, 222, 32, 32, "导出", picture("export"))                       \
    X(PictureButton, 图形按钮1, "图片框3", 79, 262, 32, 32, "设置", picture("settings"))                      \
    X(Label, 透明标签19, "图片框3", 16, 320, 96, 24, "密码库已存 ", sidebarText)                              \
    X(Label, 透明标签4, "图片框3", 104, 319, 24, 24, "1", sidebarText)                                        \
    X(Label, 透明标签21, "图片框3", 128, 320, 48, 24, "条记录", sidebarText)                                  \
    X(Label, 透明标签20, "图片框3", 8, 368, 104, 24, "自定义库已存 ", sidebarText)                            \
    X(Label, 透明标签18, "图片框3", 104, 368, 24, 24, "1", sidebarText)                                       \
    X(Label, 透明标签22, "图片框3", 128, 368, 48, 24, "条记录", sidebarText)                                  \
    X(Button, 加载按钮, "图片框3", 34, 456, 65, 24, "加载", hidden)                                           \
    X(Button, 刷新按钮, "", 122, 456, 64, 24, "刷新", hidden)                                                 \
    X(Button, 加载按钮1, "图片框3", 34, 488, 65, 24, "加载", hidden)                                          \
    X(Button, 刷新按钮1, "图片框3", 122, 488, 64, 24, "刷新", hidden)                                         \
    /* The top bar: the page links, the active page's indicator, minimize and close. */                       \
    X(ShapeFrame, 外形框1, "", 191, 1, 654, 520, "", background(kWhite))                                      \
    X(ShapeFrame, 外形框2, "外形框1", -7, -1, 669, 57, "", background(kWhite))                                \
    X(LinkLabel, 超级链接框1, "外形框2", 29, 20, 60, 24, "自定义库", pageLink)                                \
    X(LinkLabel, 超级链接框2, "外形框2", 111, 20, 60, 24, "密码库", pageLink)                                 \
    X(LinkLabel, 超级链接框3, "外形框2", 193, 20, 60, 24, "备忘录", pageLink, hidden)                         \
    X(PictureBox, 图片框1, "外形框2", 29, 1, 60, 4, "", background(kBlue))                                    \
    X(Button, 超级按钮1, "外形框2", 597, 9, 24, 24, "—", tab(kWindowTabs + 1))                                \
    X(Button, 超级按钮2, "外形框2", 629, 8, 24, 24, "×", tab(kWindowTabs + 2))                                \
    /* The pages. */                                                                                          \
    X(PageControl, 高级选择夹1, "外形框1", 0, 56, 648, 462, "", background(kWhite))                           \
    X(Page, 页1, "高级选择夹1", 0, 0, 648, 462, "页1", background(kWhite))                                    \
    X(Page, 页2, "高级选择夹1", 0, 0, 648, 462, "页2", background(kWhite))                                    \
    X(Page, 页3, "高级选择夹1", 0, 0, 648, 462, "页3", background(kWhite))                                    \
    X(Page, 设置, "高级选择夹1", 0, 0, 648, 462, "设置", background(kWhite))                                  \
    VORDA_LIBRARY_PAGE(X, "页1", kCustomLibraryTabs, VORDA_CUSTOM_LIBRARY_FIELDS, 超级按钮4, 超级按钮10,      \
                       编辑框7, 搜索按钮1, 超级列表框1, 151, 304,                                             \
                       columns({{"项目", 100}, {"列2", 100}, {"列3", 100}, {"列4", 100}, {"列5", 100},        \
                                {"列6", 100}, {"", 50}}))                                                     \
    VORDA_LIBRARY_PAGE(X, "页2", kPasswordLibraryTabs, VORDA_PASSWORD_LIBRARY_FIELDS, 超级按钮18, 超级按钮19, \
                       编辑6, 搜索按钮2, 超级列表框2, 152, 303,                                               \
                       columns({{"项目", 120}, {"地址", 120}, {"账户", 120}, {"密码", 120}, {"备注", 120},    \
                                {"", 50}}))                                                                   \
    X(Edit, 编辑框8, "页3", 9, 7, 488, 424, "", tab(kMemoTabs))                                               \
    X(ListView, 超级列表框3, "页3", 504, 0, 145, 447, "", tab(kMemoTabs + 1), columns({{"备忘录标题", 150}})) \
    /* The settings page. The group boxes come before their captions so the captions lie over them. */        \
    X(GroupBox, 分组框2, "设置", 16, 8, 616, 87, "")                                                          \
    X(Label, 透明标签25, "设置", 24, 6, 73, 16, "修改登录密码")                                               \
    X(Label, 透明标签5, "分组框2", 24, 21, 56, 24, "原密码：")                                                \
    X(Edit, 编辑框17, "分组框2", 89, 20, 184, 24, "", tab(kSettingsTabs), password)                           \
    X(Label, 透明标签12, "分组框2", 24, 48, 56, 24, "新密码：")                                               \
    X(Edit, 编辑框16, "分组框2", 88, 52, 185, 24, "", tab(kSettingsTabs + 1), password)                       \
    X(Button, 超级按钮12, "分组框2", 280, 31, 57, 32, "修改", tab(kSettingsTabs + 10))                        \
    X(GroupBox, 分组框1, "设置", 17, 103, 616, 104, "")                                                       \
    X(Label, 透明标签26, "设置", 24, 101, 73, 16, "自定义库设置")                                             \
    X(Label, 透明标签3, "分组框1", 24, 40, 56, 24, "表列名：")                                                \
    X(Edit, 编辑框9, "分组框1", 72, 40, 56, 24, "", tab(kSettingsTabs + 2))                                   \
    X(Edit, 编辑框10, "分组框1", 136, 40, 56, 24, "", tab(kSettingsTabs + 3))                                 \
    X(Edit, 编辑框11, "分组框1", 200, 40, 56, 24, "", tab(kSettingsTabs + 4))                                 \
    X(Edit, 编辑框12, "分组框1", 264, 40, 56, 24, "", tab(kSettingsTabs + 5))                                 \
    X(Edit, 编辑框13, "分组框1", 328, 40, 56, 24, "", tab(kSettingsTabs + 6))                                 \
    X(Button, 超级按钮11, "分组框1", 408, 39, 57, 24, "设置", tab(kSettingsTabs + 11))                        \
    X(GroupBox, 分组框3, "设置", 16, 216, 616, 87, "")                                                        \
    X(Label, 透明标签27, "设置", 24, 214, 48, 16, "首页设置")                                                 \
    X(Label, 透明标签24, "分组框3", 24, 32, 65, 24, "当前主页为：")                                           \
    X(Label, 透明标签23, "分组框3", 96, 32, 65, 24, "")                                                       \
    X(Button, 超级按钮21, "分组框3", 168, 30, 65, 32, "修改", tab(kSettingsTabs + 12))                        \
    /* The drag caption. */                                                                                   \
    X(Canvas, 画板1, "", 8, 112, 24, 24, "")

namespace vorda::shared {

ui::FormSpec mainWindowForm();

struct MainWindowControls {
    ui::Window window;
    VORDA_MAIN_WINDOW_CONTROLS(VORDA_FORM_HANDLE)
};

// Handles to the controls of a window built from mainWindowForm().
MainWindowControls bindMainWindowControls(ui::Backend& b, ui::ControlId window);

}  // namespace vorda::shared
