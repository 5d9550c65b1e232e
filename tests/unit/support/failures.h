#pragma once
// Exhaustive loops report their first few failures, not thousands of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace vorda::testing {

class Failures {
public:
    void add(const std::string& what) {
        if (count_++ < 20) list_ += what + "\n";
    }
    ~Failures() { EXPECT_EQ(count_, 0u) << list_; }

private:
    std::size_t count_ = 0;
    std::string list_;
};

}  // namespace vorda::testing
