/*
 * Shares a fixed set of helper processes among calling threads. Ask counts itself in active_,
 * checks the descriptor, waits in TakeIdle for a free slot, exchanges with that slot's helper and
 * gives the slot back. A generation counter, bumped by Cancel and by the destructor, marks every
 * request begun earlier as cancelled: waiters give up, busy helpers are abandoned, and a reply
 * that did arrive becomes Cancelled. The destructor waits until active_ reaches zero before the
 * slots and their helpers go.
 */
#include "picture/DecoderPool.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <utility>

#include "picture/DecodeHelperProcess.h"
#include "picture/PreviewFile.h"

namespace tallowmere {

DecoderPool::DecoderPool(std::vector<std::string> helperCommand, std::size_t helperCount,
                         std::chrono::milliseconds timeLimit)
    : timeLimit_(timeLimit)
{
    // hardware_concurrency may report 0, hence the floor of one helper.
    if (helperCount == 0) helperCount = std::max(1u, std::thread::hardware_concurrency());
    slots_.resize(helperCount);
    for (Slot& slot : slots_) {
        slot.helper = std::make_unique<DecodeHelperProcess>(helperCommand);
        slot.helper->Start();  // ready before the first photo; a failed start is tried again then
    }
}

DecoderPool::~DecoderPool()
{
    std::unique_lock lock(mutex_);
    // closing_ turns new Asks away, and the bumped generation together with Abandon makes waiting
    // and running Asks return soon. The wait below keeps the slots alive until the last one has
    // left.
    closing_ = true;
    ++generation_;
    for (Slot& slot : slots_) {
        if (slot.isBusy) slot.helper->Abandon();
    }
    changed_.notify_all();
    changed_.wait(lock, [this] { return active_ == 0; });
    // The helpers end with their slots.
}

std::vector<pid_t> DecoderPool::HelperPids() const
{
    std::vector<pid_t> pids;
    // slots_ is never resized after construction, and Pid takes the helper's own lock.
    for (const Slot& slot : slots_) pids.push_back(slot.helper->Pid());
    return pids;
}

std::size_t DecoderPool::OutstandingRequests() const
{
    const std::lock_guard lock(mutex_);
    return active_;
}

void DecoderPool::Cancel()
{
    const std::lock_guard lock(mutex_);
    ++generation_;
    for (Slot& slot : slots_) {
        // Abandon rather than Kill, so that the aborted exchange fails without retrying on a fresh
        // helper.
        if (slot.isBusy) slot.helper->Abandon();
    }
    changed_.notify_all();
}

std::optional<std::size_t> DecoderPool::TakeIdle(uint64_t generation)
{
    std::unique_lock lock(mutex_);
    std::optional<std::size_t> idle;
    // The wait ends when the generation changes or a slot is free; the lowest-numbered free slot
    // is taken.
    changed_.wait(lock, [&] {
        if (generation != generation_) return true;
        for (std::size_t n = 0; n < slots_.size() && !idle; ++n) {
            if (!slots_[n].isBusy) idle = n;
        }
        return idle.has_value();
    });
    if (generation != generation_) return std::nullopt;
    slots_[*idle].isBusy = true;
    // Clears any abandon left on this slot by a Cancel that hit its previous request.
    slots_[*idle].helper->Resume();
    return idle;
}

void DecoderPool::GiveBack(std::size_t slot)
{
    const std::lock_guard lock(mutex_);
    slots_[slot].isBusy = false;
    changed_.notify_all();
}

PictureAnswer DecoderPool::Ask(int photoFd, const DecodeRequest& request)
{
    uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        if (closing_) return {PictureOutcome::Cancelled, {}};
        generation = generation_;
        ++active_;
    }
    PictureAnswer answer{PictureOutcome::Failed, {}};
    // The helper checks the file again when it maps it; this spares it a file that changed already.
    if (IsExpectedRegularFile(photoFd, request.fileSize)) {
        if (const std::optional<std::size_t> slot = TakeIdle(generation)) {
            DecodeHelperProcess& helper = *slots_[*slot].helper;
            std::optional<DecodeReply> reply =
                helper.Exchange(photoFd, request, std::chrono::steady_clock::now() + timeLimit_);
            if (reply) answer = {reply->IsEmpty() ? PictureOutcome::Unreadable : PictureOutcome::Answered, std::move(*reply)};
            if (!reply) helper.Start();  // ended on failure: a fresh one waits for the next request
            GiveBack(*slot);
        }
    }
    const std::lock_guard lock(mutex_);
    // This is checked after the exchange, so a Cancel during it turns even a good reply into
    // Cancelled.
    if (generation != generation_) answer = {PictureOutcome::Cancelled, {}};
    if (answer.outcome != PictureOutcome::Answered) answer.reply = DecodeReply{request.kind, {}, {}, {}};
    // The notify lets the destructor's wait for active_ == 0 finish.
    --active_;
    changed_.notify_all();
    return answer;
}

}  // namespace tallowmere
