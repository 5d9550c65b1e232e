/*
 * Switches the tab control between the three library pages and the settings page, and keeps the
 * link colours and the indicator picture in step with it: the indicator sits under the active
 * link, and is hidden on the settings page.
 */
#include "mainwindow/navigation.h"

namespace vorda::mainwindow {

using namespace shared;

const ui::Color kActiveLinkColor = ui::palette::kBlue;
const ui::Color kInactiveLinkColor = ui::palette::kInactive;

void showLibraryPage(MainWindow& w, int page) {
    // page indexes this array, so it must be 0, 1 or 2.
    const ui::LinkLabel* links[] = {&w.超级链接框1, &w.超级链接框2, &w.超级链接框3};
    w.图片框1.setVisible(true);
    w.图片框1.setLeft(links[page]->left());
    for (int i = 0; i < 3; ++i) links[i]->setTextColor(i == page ? kActiveLinkColor : kInactiveLinkColor);
    w.高级选择夹1.setCurrentPage(page);
}

void showSettingsPage(MainWindow& w) {
    w.图片框1.setVisible(false);
    w.超级链接框1.setTextColor(kInactiveLinkColor);
    w.超级链接框2.setTextColor(kInactiveLinkColor);
    w.超级链接框3.setTextColor(kInactiveLinkColor);
    w.高级选择夹1.setCurrentPage(kSettingsPage);
}

}  // namespace vorda::mainwindow
