#pragma once
// The Windows user's data protection as tests see it: a blob opens only for
// the user and computer that made it. moveTo() plays the files being taken to
// another computer or Windows account; refuseAll() a system that protects
// nothing.
#include <string>

#include "platform/user_protection.h"

namespace vorda::testing {

class FakeUserProtection : public platform::UserProtection {
public:
    std::optional<std::string> protect(std::string_view secret) override;
    std::optional<std::string> unprotect(std::string_view blob) override;

    void moveTo(const std::string& userAndComputer) { owner_ = userAndComputer; }
    void refuseAll(bool refuse) { refuse_ = refuse; }
    int unprotectCalls() const { return unprotectCalls_; }

private:
    std::string owner_ = "alice@desk";
    bool refuse_ = false;
    int unprotectCalls_ = 0;
};

}  // namespace vorda::testing
