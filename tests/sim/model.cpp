#include "model.h"

#include <algorithm>

#include "support/ui_fixture.h"

namespace vorda::sim {

bool contains(const std::vector<Rows>& states, const Rows& rows) {
    return std::find(states.begin(), states.end(), rows) != states.end();
}

std::string show(const Rows& rows) {
    std::string out = "[";
    for (const Row& r : rows) {
        out += rows.size() > 8 && &r - rows.data() == 4 ? " ... " : "";
        if (rows.size() > 8 && &r - rows.data() >= 4 && &r - rows.data() < static_cast<long>(rows.size()) - 4)
            continue;
        out += "(";
        for (const std::string& t : r) out += testing::u8(t) + ",";
        out += ")";
    }
    return out + "] (" + std::to_string(rows.size()) + ")";
}

void LibraryModel::set(std::vector<Rows> states, std::int64_t time) {
    if (states == now) return;
    // A crash's outcome settled: the other possibilities never were.
    if (states.size() == 1 && now.size() > 1)
        for (const Rows& r : now)
            if (r != states.front() && !contains(neverWere, r)) neverWere.push_back(r);
    now = std::move(states);
    timeline.emplace_back(time, now);
}

std::vector<Rows> LibraryModel::savedAt(std::int64_t t) const {
    // Saved again then without a change to the entries (a new password, a
    // file brought up to date or made where it was missing): what it held
    // before. A time names its second, so both may be meant.
    std::vector<Rows> out = {Rows{}};
    for (const auto& [from, states] : timeline)
        if (from < t) out = states;
    for (const auto& [from, states] : timeline)
        if (from == t)
            for (const Rows& r : states)
                if (!contains(out, r)) out.push_back(r);
    return out;
}

bool Model::mayBeRegistered() const {
    return std::any_of(accounts.begin(), accounts.end(), [](const Account& a) { return a.registered; });
}

Model Model::merge(const Model& before, const Model& after, std::int64_t time) {
    Model m = after;
    for (const Account& a : before.accounts)
        if (std::find(m.accounts.begin(), m.accounts.end(), a) == m.accounts.end()) m.accounts.push_back(a);
    for (int lib : {kCustom, kPassword}) {
        std::vector<Rows> states = before.libraries[lib].now;
        for (const Rows& r : after.libraries[lib].now)
            if (!contains(states, r)) states.push_back(r);
        m.libraries[lib].set(std::move(states), time);
    }
    // A change that may not have happened has replaced nothing yet.
    m.changedAway = before.changedAway;
    // An account the crashed step put aside may still be in place; one
    // that is ends up aside again at the next registration.
    // One a restore may have brought back is no longer held to it.
    m.earlier = after.earlier.size() < before.earlier.size() ? after.earlier : before.earlier;
    m.retired = before.retired;
    for (const Account& a : before.aside)
        if (std::find(m.aside.begin(), m.aside.end(), a) == m.aside.end()) m.aside.push_back(a);
    for (const Account& a : after.retired)
        if (std::find(m.retired.begin(), m.retired.end(), a) == m.retired.end()) m.retired.push_back(a);
    return m;
}

void Model::settleAccount(const Account& a) {
    for (const Account& other : accounts)
        if (other.registered && other.name == a.name && other.password != a.password &&
            std::find(changedAway.begin(), changedAway.end(), other.password) == changedAway.end())
            changedAway.push_back(other.password);
    accounts = {a};
}

}  // namespace vorda::sim
