#pragma once
// The program's windows wired together: LoginWindow hands over to MainWindow,
// sign-out leads back, and both apply the skin they are given.
#include <functional>

#include "shared/program.h"

namespace vorda::app {

class VordaProgram : public shared::Program {
public:
    // applySkin may be empty: then skins are not applied (tests).
    explicit VordaProgram(ui::Backend& backend, std::function<void(int)> applySkin = {})
        : backend_(backend), applySkin_(std::move(applySkin)) {}

    // The program's start: LoginWindow. The caller runs the message loop; the
    // program ends when its last window is gone.
    void start() { openLoginWindow(); }

    ui::Backend& backend() override { return backend_; }
    void applySkin(int skin) override;
    void openMainWindow(const storage::DataKey& dataKey) override;
    void signOut(shared::MainWindow& w) override;
    void openLoginWindow() override;

    void setApplySkin(std::function<void(int)> applySkin) { applySkin_ = std::move(applySkin); }

private:
    ui::Backend& backend_;
    std::function<void(int)> applySkin_;
};

}  // namespace vorda::app
