#pragma once
// What the user was told is saved. Where a crash left the outcome open, each
// part keeps every state it may be in; what the program shows next settles it.
#include <cstdint>
#include <string>
#include <vector>

#include "support/store_contents.h"

namespace vorda::sim {

using testing::Row;
using testing::Rows;

inline constexpr int kCustom = 0;    // data.edb
inline constexpr int kPassword = 1;  // dataex.edb

struct Account {
    bool registered = false;
    std::string name, password;
    bool operator==(const Account&) const = default;
};

struct LibraryModel {
    std::vector<Rows> now{Rows{}};  // the states it may be in
    // From which time (seconds of the simulated clock) each state was on disk.
    std::vector<std::pair<std::int64_t, std::vector<Rows>>> timeline{{0, {Rows{}}}};
    // States a crash left possible that the program then showed were not.
    std::vector<Rows> neverWere;

    void set(std::vector<Rows> states, std::int64_t time);
    // The states the file was saved with at time t, as a restore question
    // names it.
    std::vector<Rows> savedAt(std::int64_t t) const;
};

struct EarlierAccount {
    std::string password;
    std::vector<Rows> libraries[2];
};

struct Model {
    std::vector<Account> accounts{Account{}};  // the states the account may be in
    LibraryModel libraries[2];
    // Passwords a completed change replaced: they must open nothing.
    std::vector<std::string> changedAway;
    // Accounts a new registration put aside: their entries must stay reachable.
    std::vector<EarlierAccount> earlier;
    // Every account put aside, or that a crashed step may have: a restore
    // the user takes may bring one back.
    std::vector<Account> retired;
    // The last account put aside is so only in what the start showed: the
    // files stay in place until a registration moves them, and a restore of
    // data.edb brings it back before that.
    std::vector<Account> aside;
    // States of a library whose only copy was in a file the world damaged:
    // an account put aside later cannot be held to them.
    std::vector<Rows> onlyInDamaged[2];

    const Account& account() const { return accounts.front(); }
    bool mayBeRegistered() const;
    // After a crash: every state either run may have left.
    static Model merge(const Model& before, const Model& after, std::int64_t time);
    // The account turned out to be a (MainWindow opened with it).
    void settleAccount(const Account& a);
};

bool contains(const std::vector<Rows>& states, const Rows& rows);
std::string show(const Rows& rows);

}  // namespace vorda::sim
