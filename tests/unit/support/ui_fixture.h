#pragma once
// Tests of windows run on a MemoryBackend; whatever its script caught (an
// unexpected or mismatching dialog, a click the user could not make) fails the
// test.
#include <gtest/gtest.h>

#include <string>

#include "app/vorda_program.h"
#include "ui/memory/memory_backend.h"

namespace vorda::testing {

class UiTest : public ::testing::Test {
protected:
    void TearDown() override { expectScriptDone(); }

    // Every expected dialog came and nothing went wrong so far.
    void expectScriptDone();
    // Registration and the password change take the password twice: the
    // first click empties its box and shows a tip on it. When it did, the
    // user types the password into the box again and clicks once more.
    void confirmIfAsked(ui::ControlId box, const std::string& password, ui::ControlId button) {
        if (ui.shownTip(box).empty()) return;
        ui.typeText(box, password);
        ui.click(button);
    }
    // The program's next run: checks this run's script, then starts afresh.
    void restartProgram() {
        expectScriptDone();
        ui.reset();
    }

    ui::MemoryBackend ui;
    // The windows wired as the program wires them; no skin unless a test gives one.
    app::VordaProgram program{ui};
};

// GBK bytes as UTF-8, for readable failure output.
std::string u8(const std::string& gbk);

}  // namespace vorda::testing
