#include "engine/dbf/record_cache.h"

#include <algorithm>

namespace tavrin::engine {

RecordCache::RecordCache(std::uint32_t recordLength, Read read)
    : length_(std::max<std::uint32_t>(recordLength, 1)),
      blockRecords_(std::max<std::uint32_t>(1, kBlockBytes / length_)),
      pieceRecords_(std::clamp<std::uint32_t>(kPieceBytes / length_, 1, blockRecords_)),
      read_(std::move(read)),
      slots_(1) {}

void RecordCache::clear() {
    for (Slot& s : slots_) s.count = 0;
    index_.clear();
    passed_.clear();
}

// A slot for a block not kept: the one of a block the walk went on from, else a new one while
// there are fewer than kBlocks, else one not used since the hand last passed it (a walk comes back
// to the blocks it uses soon, or never).
std::size_t RecordCache::freeSlot() {
    while (!passed_.empty()) {
        const std::size_t slot = passed_.back();
        passed_.pop_back();
        Slot& s = slots_[slot];
        if (auto it = index_.find(s.block); it != index_.end() && it->second == slot) {
            index_.erase(it);
            s.count = 0;
            return slot;
        }
    }
    if (slots_.size() < kBlocks) {
        slots_.emplace_back();
        return slots_.size() - 1;
    }
    for (;;) {
        hand_ = (hand_ + 1) % slots_.size();
        Slot& s = slots_[hand_];
        if (s.count != 0 && s.used) {
            s.used = false;
            continue;
        }
        if (auto it = index_.find(s.block); it != index_.end() && it->second == hand_)
            index_.erase(it);
        s.count = 0;
        return hand_;
    }
}

const std::uint8_t* RecordCache::load(std::uint32_t recno, std::uint32_t count,
                                      CoarseClock::time_point now, CoarseClock::duration maxAge) {
    const std::uint32_t block = (recno - 1) / blockRecords_;
    const std::uint32_t distance = recno > lastRead_ ? recno - lastRead_ : lastRead_ - recno;
    const bool near = lastRead_ != 0 && distance <= kNear;
    const std::uint32_t lastBlock = lastRead_ == 0 ? 0 : (lastRead_ - 1) / blockRecords_;
    const bool walking = near && recno > lastRead_;
    auto walkedTo = [&](std::size_t slot) {
        if (!walking) return;
        walkedTo_ = recno;
        walkSlot_ = slot;
    };
    // A record a little ahead of a walk (a row registered late, read in date order among the rows
    // of its day, and the rows registered late for that day one after another): its whole block,
    // which the walk comes to soon, and not a piece first and the block after it.
    const std::uint32_t walkBlock = walkedTo_ == 0 ? 0 : (walkedTo_ - 1) / blockRecords_;
    const Slot& walk = slots_[walkSlot_];
    const bool aheadOfWalk = !near && walkedTo_ != 0 && recno > walkedTo_ && walk.count != 0 &&
                             walk.block == walkBlock && walk.reads >= kWalkReads &&
                             block - walkBlock <= kBlocks / 2;
    // The table's last block: the newest rows, which opening, an append and a window that
    // opens at its end read together.
    bool whole = near || aheadOfWalk || block == (count - 1) / blockRecords_;
    const bool afterOwnBlock = lastRead_ != 0 && lastBlock == block;
    // On from the end of the block before into this one: that block is behind the walk.
    if (walking && lastBlock + 1 == block) {
        if (auto it = index_.find(block - 1); it != index_.end() && passed_.size() < kPassedKept)
            passed_.push_back(it->second);
    }
    lastRead_ = recno;
    std::size_t slot = 0;
    if (auto it = index_.find(block); it != index_.end()) {
        slot = it->second;
        Slot& s = slots_[slot];
        if (recno - s.first < s.count && now - s.readAt <= maxAge) {
            s.used = true;
            ++s.reads;
            last_ = slot;
            walkedTo(slot);
            return s.bytes.data() + static_cast<std::size_t>(recno - s.first) * length_;
        }
        // A record of this block again among reads elsewhere (a row registered late, in a block
        // the walk comes to soon), or after a while: the whole block. Right after another far
        // record of the same block (undated rows, met in record order) only a piece again.
        whole = whole || !afterOwnBlock;
    } else {
        slot = freeSlot();
        slots_[slot].block = block;
        index_[block] = slot;
    }
    Slot& s = slots_[slot];
    const std::uint32_t blockFirst = block * blockRecords_ + 1;
    std::uint32_t first = blockFirst;
    std::uint32_t n = blockRecords_;
    if (!whole) {
        first += (recno - blockFirst) / pieceRecords_ * pieceRecords_;
        n = std::min(pieceRecords_, blockFirst + blockRecords_ - first);
    }
    n = std::min(n, count - first + 1);
    s.count = 0;
    // Room for a whole block once, so that a piece read first and the block after it fill the
    // same bytes; new room when records share the old, whose bytes must stay as they were read.
    const std::size_t room = static_cast<std::size_t>(blockRecords_) * length_;
    if (!s.bytes || s.bytes.shared()) s.bytes = SharedRoom(room);
    // A file cut short since the count was read gives what it still holds.
    const std::size_t got =
        read_(first, std::span<std::uint8_t>(s.bytes.data(), static_cast<std::size_t>(n) * length_));
    s.first = first;
    s.count = static_cast<std::uint32_t>(got / length_);
    s.readAt = now;
    s.used = true;
    s.reads = 1;
    last_ = slot;
    walkedTo(slot);
    if (recno - s.first >= s.count) return nullptr;
    return s.bytes.data() + static_cast<std::size_t>(recno - s.first) * length_;
}

}  // namespace tavrin::engine
