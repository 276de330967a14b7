// The records a table handle read a moment ago, kept in blocks so that a walk reads the file a
// block at a time. The file is cut into blocks of kBlockBytes at fixed places; each kept block
// holds its records as they were when read, and is used for kLifetime at most, then read again.
//
// A walk in date order reads records mostly in record order, with rows registered late (which lie
// among the rows of the days they were registered on, up to a month of rows ahead) and undated
// rows (anywhere) in between. Kept blocks cover a month's rows of a log of millions of rows, so a
// late row's block is mostly still kept when the walk comes to it in record order, and the file is
// read about once. A record a little ahead of a walk that goes on record by record (a row
// registered late) reads its whole block at once. Any other record far from the one read before,
// in a block not kept, reads only a small piece of its block: an undated row does not cost a
// whole block, nor two undated rows that lie close by chance. A record of a block met before,
// read among records of other blocks (a row registered late, in a block the walk comes to soon),
// reads the whole block; one right after another far record of the same block (undated rows, met
// in record order) reads a piece again.
//
// A block the walk has gone on from, from its end into the next, is the first whose room is used
// again: the walk seldom comes back to it, and the few rooms it goes through stay in the
// processor's cache, where room after room of sixteen megabytes would not.
//
// Records may share the room of a kept block (Record::view) rather than copy their bytes out of
// it: a room still shared is never read into again; the block gets new room instead.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/clock/coarse_clock.h"
#include "engine/dbf/shared_room.h"

namespace tavrin::engine {

class RecordCache {
public:
    static constexpr std::size_t kBlockBytes = 32 * 1024;
    static constexpr std::size_t kPieceBytes = 2 * 1024;
    static constexpr std::size_t kBlocks = 512;  // 16 MiB
    // Records this near the one read before are taken for a walk going on.
    static constexpr std::uint32_t kNear = 64;
    static constexpr std::chrono::milliseconds kLifetime{100};

    // Reads records from first on into bytes (whole records of the table's length); returns the
    // bytes it got, fewer where the file ends.
    using Read = std::function<std::size_t(std::uint32_t first, std::span<std::uint8_t> bytes)>;

    RecordCache(std::uint32_t recordLength, Read read);

    // The bytes of record recno (1..count), from a kept block or one read now; nullptr when the
    // file no longer holds it (cut short since count was read).
    const std::uint8_t* find(std::uint32_t recno, std::uint32_t count) {
        return find(recno, count, CoarseClock::now());
    }
    // The same as of the moment now, for many records read at once; readAt, when given, is set
    // to the moment the bytes were read from the file. A block kept longer than maxAge (at most
    // kLifetime) is read again.
    const std::uint8_t* find(std::uint32_t recno, std::uint32_t count, CoarseClock::time_point now,
                             CoarseClock::time_point* readAt = nullptr,
                             CoarseClock::duration maxAge = kLifetime) {
        maxAge = std::min<CoarseClock::duration>(maxAge, kLifetime);
        Slot& s = slots_[last_];
        if (recno - s.first < s.count && now - s.readAt <= maxAge) {
            lastRead_ = recno;
            ++s.reads;
            if (readAt) *readAt = s.readAt;
            return s.bytes.data() + static_cast<std::size_t>(recno - s.first) * length_;
        }
        const std::uint8_t* bytes = load(recno, count, now, maxAge);
        if (readAt) *readAt = slots_[last_].readAt;
        return bytes;
    }

    // The room of the block the last find() found its record in, for records that share it.
    const SharedRoom& lastRoom() const { return slots_[last_].bytes; }

    // After find() gave record recno: how many records after it the same block holds. A walk
    // takes a run of records that follow each other from one block without asking for each,
    // then tells how many it took (tookRun), each counted as found as find() counts it.
    std::uint32_t heldAfter(std::uint32_t recno) const {
        const Slot& s = slots_[last_];
        return s.first + s.count - 1 - recno;
    }
    void tookRun(std::uint32_t recno, std::uint32_t n) {
        lastRead_ = recno + n;
        slots_[last_].reads += n;
    }

    void clear();  // nothing kept is used again

private:
    struct Slot {
        std::uint32_t block = 0;
        std::uint32_t first = 0;  // record number of the first record held
        std::uint32_t count = 0;  // 0: none held
        bool used = false;        // since the eviction hand last passed
        std::uint32_t reads = 0;  // of its records since it was read
        CoarseClock::time_point readAt{};
        // A whole block's room, made once and used again while no record shares it.
        SharedRoom bytes;
    };

    const std::uint8_t* load(std::uint32_t recno, std::uint32_t count, CoarseClock::time_point now,
                             CoarseClock::duration maxAge);
    std::size_t freeSlot();

    std::uint32_t length_;
    std::uint32_t blockRecords_;
    std::uint32_t pieceRecords_;
    Read read_;
    std::vector<Slot> slots_;                               // slot 0 holds nothing until first used
    std::unordered_map<std::uint32_t, std::size_t> index_;  // block number to slot
    std::size_t last_ = 0;                                  // the slot read from last
    std::size_t hand_ = 0;
    std::uint32_t lastRead_ = 0;
    // Where a walk goes on record by record: the record read last right after the one before it,
    // and the room it was in. A walk reads many records of that room; far records met one after
    // another (two of them close by chance) read one or two.
    std::uint32_t walkedTo_ = 0;
    std::size_t walkSlot_ = 0;
    static constexpr std::uint32_t kWalkReads = 32;
    static constexpr std::size_t kPassedKept = 16;
    std::vector<std::size_t> passed_;  // slots of blocks the walk went on from, the latest last
};

}  // namespace tavrin::engine
