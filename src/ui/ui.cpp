/*
 * Supplies the title used by message boxes that have none of their own.
 */
#include "ui/ui.h"

#include "text/gb18030.h"

namespace vorda::ui {

const std::string& defaultMessageTitle() { return GB("信息："); }

}  // namespace vorda::ui
