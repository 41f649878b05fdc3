#pragma once
// The store's files in memory, found by device and inode: one array of entries and an
// open-addressing index into it, so that a look-up touches two places in memory and the whole
// table is given back with two frees.

#include <cstdint>
#include <utility>
#include <vector>

namespace tallowmere {

template <typename Entry>
class EntryTable {
public:
    // Room for this many entries without growing.
    void Reserve(std::size_t count)
    {
        entries_.reserve(count);
        if (SlotsFor(count) > slots_.size()) Rehash(SlotsFor(count));
    }

    Entry* Find(uint64_t device, uint64_t inode)
    {
        if (slots_.empty()) return nullptr;
        for (std::size_t s = Start(device, inode);; s = (s + 1) & (slots_.size() - 1)) {
            if (slots_[s] == 0) return nullptr;
            Entry& entry = entries_[slots_[s] - 1];
            if (entry.key.device == device && entry.key.inode == inode) return &entry;
        }
    }
    const Entry* Find(uint64_t device, uint64_t inode) const { return const_cast<EntryTable*>(this)->Find(device, inode); }

    // A walk over many files looks a few ahead: first their slots are fetched into the cache, then,
    // once a slot is there, its entry.
    void FetchSlot(uint64_t device, uint64_t inode) const
    {
        if (!slots_.empty()) __builtin_prefetch(&slots_[Start(device, inode)]);
    }
    void FetchEntry(uint64_t device, uint64_t inode) const
    {
        if (slots_.empty()) return;
        const uint32_t slot = slots_[Start(device, inode)];
        if (slot != 0) __builtin_prefetch(&entries_[slot - 1]);
    }

    // The entry of this file, made with the given value when there is none yet; true when made.
    std::pair<Entry*, bool> Insert(const Entry& value)
    {
        if (Entry* found = Find(value.key.device, value.key.inode)) return {found, false};
        if (SlotsFor(entries_.size() + 1) > slots_.size()) Rehash(SlotsFor(entries_.size() + 1));
        entries_.push_back(value);
        Place(entries_.size() - 1);
        return {&entries_.back(), true};
    }

    std::vector<Entry>& All() { return entries_; }
    void Clear()
    {
        entries_ = {};
        slots_ = {};
    }

private:
    // At most half the slots are used, a power of two of them.
    static std::size_t SlotsFor(std::size_t count)
    {
        std::size_t slots = 16;
        while (slots < 2 * count) slots *= 2;
        return slots;
    }

    std::size_t Start(uint64_t device, uint64_t inode) const
    {
        uint64_t h = (device * 0x9E3779B97F4A7C15ULL) ^ inode;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & (slots_.size() - 1);
    }

    void Place(std::size_t index)
    {
        const Entry& entry = entries_[index];
        std::size_t s = Start(entry.key.device, entry.key.inode);
        while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
        slots_[s] = static_cast<uint32_t>(index + 1);
    }

    void Rehash(std::size_t slots)
    {
        slots_.assign(slots, 0);
        for (std::size_t k = 0; k < entries_.size(); ++k) Place(k);
    }

    std::vector<Entry> entries_;
    std::vector<uint32_t> slots_;  // index + 1 of an entry, 0 for a free slot
};

}  // namespace tallowmere
