/*
 * Builds a Report from the entries. Passwords are grouped so that each distinct one is estimated
 * once. Each entry then gets a Finding with its flags and the other entries that share its
 * password. Only entries with a problem are kept, sorted by their worst problem and then by fewest
 * guesses. The text functions turn a Report or a Finding into display lines.
 */
#include "checkup/checkup.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "text/gb18030.h"

namespace vorda::checkup {

Report checkUp(std::span<const CheckedEntry> entries, std::int64_t now) {
    Report r;
    r.entries = static_cast<int>(entries.size());
    // Each password estimated once, however many entries share it.
    std::unordered_map<std::string_view, std::vector<int>> byPassword;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].password.empty()) byPassword[entries[i].password].push_back(static_cast<int>(i));
    std::unordered_map<std::string_view, Estimate> estimates;
    for (const auto& [password, users] : byPassword) estimates.emplace(password, estimateStrength(password));

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CheckedEntry& e = entries[i];
        Finding f;
        f.entry = static_cast<int>(i);
        f.empty = e.password.empty();
        if (!f.empty) {
            f.estimate = estimates.at(e.password);
            f.weak = f.estimate.strength == Strength::Weak;
            for (int other : byPassword.at(e.password))
                if (other != f.entry) f.sameAs.push_back(other);
        }
        // An entry without a change time is never old, and a password exactly one year old is not
        // yet old because the test is strict.
        f.old = e.changedAt && now - *e.changedAt > kOldAfterSeconds;
        r.empty += f.empty;
        r.weak += f.weak;
        // reused counts entries, not passwords: three entries sharing one password add 3.
        r.reused += !f.sameAs.empty();
        r.old += f.old;
        if (f.empty || f.weak || !f.sameAs.empty() || f.old) r.findings.push_back(std::move(f));
    }
    // stable_sort keeps entry order among findings with the same worst problem and guess count.
    std::stable_sort(r.findings.begin(), r.findings.end(), [](const Finding& a, const Finding& b) {
        if (a.worst() != b.worst()) return a.worst() < b.worst();
        return a.estimate.guesses < b.estimate.guesses;
    });
    return r;
}

std::string countLine(const Report& r) {
    return GB("共 ") + std::to_string(r.entries) + GB(" 个项目，其中 弱密码 ") + std::to_string(r.weak) +
           GB(" 个，重复使用 ") + std::to_string(r.reused) + GB(" 个，超过一年未修改 ") + std::to_string(r.old) +
           GB(" 个，空密码 ") + std::to_string(r.empty) + GB(" 个。");
}

std::string problemsText(const Finding& f) {
    std::vector<std::string> parts;
    if (f.empty) parts.push_back(GB("空密码"));
    if (f.weak) parts.push_back(GB("弱密码"));
    // N counts this entry too: an entry with two others sharing its password shows 3.
    if (!f.sameAs.empty()) parts.push_back(GB("重复使用（") + std::to_string(f.sameAs.size() + 1) + GB(" 处）"));
    if (f.old) parts.push_back(GB("超过一年未修改"));
    std::string text;
    for (const auto& p : parts) text += (text.empty() ? "" : GB("、")) + p;
    return text;
}

}  // namespace vorda::checkup
