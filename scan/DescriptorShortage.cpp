/*
 * Counts working readers and readers waiting for a descriptor under one mutex; Reader and Wait
 * hold their counts for their lifetime, Update numbers each moment every reader waits, and
 * HardLimit times one such numbered stall.
 */
#include "scan/DescriptorShortage.h"

namespace tallowmere {

DescriptorShortage::Reader::Reader(DescriptorShortage& shortage) : shortage_(shortage)
{
    const std::lock_guard lock(shortage_.mutex_);
    ++shortage_.readers_;
    shortage_.Update();
}

DescriptorShortage::Reader::~Reader()
{
    const std::lock_guard lock(shortage_.mutex_);
    --shortage_.readers_;
    shortage_.Update();
}

DescriptorShortage::Wait::Wait(DescriptorShortage& shortage, const std::string& path, int error) : shortage_(shortage)
{
    const std::lock_guard lock(shortage_.mutex_);
    // Keeps the path up to its last '/'; a path without one gives npos + 1 = 0, an empty folder.
    shortage_.last_ = Failure{path.substr(0, path.rfind('/') + 1), error};
    ++shortage_.waiting_;
    shortage_.Update();
}

DescriptorShortage::Wait::~Wait()
{
    const std::lock_guard lock(shortage_.mutex_);
    --shortage_.waiting_;
    shortage_.Update();
}

// Each change of a count that leaves every reader waiting starts a new stall: no change keeps one.
void DescriptorShortage::Update()
{
    if (readers_ > 0 && waiting_ == readers_) ++stalls_;
}

std::optional<DescriptorShortage::Failure> DescriptorShortage::HardLimit(int64_t now, int64_t limitMs)
{
    const std::lock_guard lock(mutex_);
    if (readers_ == 0 || waiting_ < readers_) {
        seenStall_.reset();
        return std::nullopt;
    }
    // A new stall restarts the clock, so a reader that stopped waiting in between resets the wait.
    if (seenStall_ != stalls_) {
        seenStall_ = stalls_;
        seenAt_ = now;
    }
    if (now - seenAt_ < limitMs) return std::nullopt;
    return last_;
}

}  // namespace tallowmere
