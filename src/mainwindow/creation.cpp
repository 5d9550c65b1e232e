#include "mainwindow/creation.h"

#include <optional>
#include <set>

#include "mainwindow/navigation.h"
#include "shared/store_errors.h"
#include "datafiles/header_records.h"
#include "storage/record_store.h"
#include "datafiles/store_files.h"
#include "text/gb18030.h"

namespace vorda::mainwindow {

using namespace shared;

using storage::RecordStore;

namespace {

// Reads header records during creation, each store closed again before the
// window shows anything; a file that will not open is reported once per
// creation and reads as nothing.
class CreationReader {
public:
    explicit CreationReader(ui::Backend& b) : b_(b) {}
    std::optional<datafiles::DataHeader> dataHeader() {
        auto store = open(datafiles::kDataFile);
        if (!store) return std::nullopt;
        return datafiles::readDataHeader(*store);
    }
    std::optional<datafiles::DataExHeader> dataExHeader() {
        auto store = open(datafiles::kDataExFile);
        if (!store) return std::nullopt;
        return datafiles::readDataExHeader(*store);
    }
    const std::set<std::string>& reported() const { return reported_; }

private:
    std::optional<RecordStore> open(const std::string& file) {
        // Header records read without the data key.
        auto store = datafiles::openStore(file, storage::DataKey());
        if (!store && reported_.insert(file).second) showCannotOpenStore(b_, file);
        return store;
    }
    ui::Backend& b_;
    std::set<std::string> reported_;
};

}  // namespace

std::set<std::string> showHeaderRecords(MainWindow& w) {
    ui::Backend& b = w.backend();
    CreationReader reader(b);

    // 1. Column titles of the custom library.
    if (const auto header = reader.dataHeader())
        for (int k = 1; k <= datafiles::kCustomTitleCount; ++k) w.超级列表框1.setColumnTitle(k, header->titles[static_cast<std::size_t>(k - 1)]);

    // 2. Balloon tips.
    b.attachTip(w.图形按钮1.id(), GB("设置"));
    b.attachTip(w.图形按钮2.id(), GB("导出密码库"));
    b.attachTip(w.图形按钮3.id(), GB("导入密码库"));
    b.attachTip(w.注销按钮.id(), GB("返回登录界面，需重新输入密码才能登录！"));

    // 3. Pages change only through the links and the settings button.
    w.高级选择夹1.setHeadersVisible(false);

    // 4. The home library flag.
    const bool custom = reader.dataExHeader().value_or(datafiles::DataExHeader()).customLibraryIsHome();

    // 5 to 7. Indicator, link colours and page of the home library.
    showLibraryPage(w, custom ? kCustomPage : kPasswordPage);

    // 8.
    w.透明标签23.setText(custom ? GB("自定义库") : GB("密码库"));

    // 9, 10. Captions beside the custom edit boxes, and the user name.
    if (const auto header = reader.dataHeader()) {
        const ui::Label* captions[] = {&w.透明标签7, &w.透明标签8, &w.透明标签9, &w.透明标签10, &w.透明标签11};
        for (int k = 0; k < datafiles::kCustomTitleCount; ++k) captions[k]->setText(header->titles[static_cast<std::size_t>(k)]);
        w.透明标签2.setText(header->userName());
    }
    return reader.reported();
}

}  // namespace vorda::mainwindow
