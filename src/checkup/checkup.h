#pragma once
// The password check-up: which entries have an empty, weak, reused or old
// password, worst first, and the line that counts them. It reads the entries
// it is handed and keeps and writes nothing.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "checkup/strength.h"

namespace vorda::checkup {

struct CheckedEntry {
    std::string_view name;
    std::string_view password;
    // Seconds since 1970 of the password's last change, when the entry keeps it.
    std::optional<std::int64_t> changedAt;
};

// In the order the check-up lists them: the worst first.
enum class Problem { Empty, Weak, Reused, Old };

inline constexpr std::int64_t kOldAfterSeconds = 365LL * 24 * 60 * 60;

struct Finding {
    int entry = 0;  // index into the entries checked
    Estimate estimate;
    bool empty = false, weak = false, old = false;
    std::vector<int> sameAs;  // the other entries with the same password
    Problem worst() const {
        return empty ? Problem::Empty : weak ? Problem::Weak : !sameAs.empty() ? Problem::Reused : Problem::Old;
    }
};

struct Report {
    int entries = 0, weak = 0, reused = 0, old = 0, empty = 0;
    std::vector<Finding> findings;  // entries with a problem, worst first, weaker first within each
};

// now: seconds since 1970.
Report checkUp(std::span<const CheckedEntry> entries, std::int64_t now);

// "共 N 个项目，其中 弱密码 A 个，重复使用 B 个，超过一年未修改 C 个，空密码 D 个。"
std::string countLine(const Report& r);

// The problems of one finding, worst first: "空密码", "弱密码", "重复使用（N 处）"
// (N the places the password is used), "超过一年未修改", joined by "、".
std::string problemsText(const Finding& f);

}  // namespace vorda::checkup
