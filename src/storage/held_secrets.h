#pragma once
// Typed secrets in memory: wiped when they go, compared in constant time.
#include <string>
#include <string_view>

namespace vorda::storage {

// Equal bytes, in a time that depends on the lengths only.
bool sameInConstantTime(std::string_view a, std::string_view b);

// Wipes a typed password's bytes when it goes out of scope.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& secret) : secret_(secret) {}
    ~WipedOnExit();
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    std::string& secret_;
};

// A password typed once and held until it is typed again to confirm it; its
// bytes are wiped when it is replaced, forgotten or goes.
class HeldPassword {
public:
    HeldPassword() = default;
    ~HeldPassword() { forget(); }
    HeldPassword(const HeldPassword&) = delete;
    HeldPassword& operator=(const HeldPassword&) = delete;

    bool held() const { return held_; }
    void hold(std::string_view typed);
    // Compared in constant time; false when nothing is held.
    bool matches(std::string_view typed) const;
    void forget();

private:
    std::string typed_;
    bool held_ = false;
};

}  // namespace vorda::storage
