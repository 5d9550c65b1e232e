/*
 * Turns each problem the UI backend's script collected into its own non-fatal gtest failure, and
 * gives GBK text as UTF-8 for messages.
 */
#include "support/ui_fixture.h"

#include "text/gb18030.h"

namespace vorda::testing {

void UiTest::expectScriptDone() {
    for (const std::string& problem : ui.finish()) ADD_FAILURE() << problem;
}

std::string u8(const std::string& gbk) {
    return text::utf8FromGb(gbk);
}

}  // namespace vorda::testing
