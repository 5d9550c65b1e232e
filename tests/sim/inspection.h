#pragma once
#include "storage/record_store.h"
#include "world.h"

namespace vorda::sim {

// Looks at the disk as it is and leaves it so: the opens of a look take
// locks, which leave lock files behind, and must not count as the program's
// steps. A look reads the files as another process would: nothing the
// program keeps between its opens is taken or left.
class Inspection {
public:
    explicit Inspection(World& w) : w_(w), before_(w.disk().snapshot()) { platform::setFileSystem(&w.disk()); }
    ~Inspection() {
        w_.disk().restore(*before_);
        platform::setFileSystem(&w_.journal());
    }
    Inspection(const Inspection&) = delete;
    Inspection& operator=(const Inspection&) = delete;

private:
    World& w_;
    std::shared_ptr<const testing::MemoryFileSystem::Snapshot> before_;
    storage::KeptContentSpace space_;
    storage::UsingKeptContentSpace using_{space_};
};

// Writes to the disk as the user or another program would, outside the
// program's steps; what it writes stays.
class ByHand {
public:
    explicit ByHand(World& w) : w_(w) { platform::setFileSystem(&w.disk()); }
    ~ByHand() { platform::setFileSystem(&w_.journal()); }
    ByHand(const ByHand&) = delete;
    ByHand& operator=(const ByHand&) = delete;

private:
    World& w_;
    storage::KeptContentSpace space_;
    storage::UsingKeptContentSpace using_{space_};
};

}  // namespace vorda::sim
