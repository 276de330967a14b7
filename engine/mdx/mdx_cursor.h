// A TagCursor over one tag of an MdxIndex. It keeps the interior nodes from the root down to its
// leaf, decoded, and the leaf itself as the block it read, so a step inside a leaf is an index
// and a bit test: no object or string per entry, no lookup per step. Every walk checks what it
// reads, once per leaf: keys never go down, each node's keys lie within the bounds its parent
// gives, record numbers lie within the table, no record is met twice, no more leaves are visited
// than the file can hold. A violation is an index error that names the tag and says to build the
// index again, unless the tag was changed meanwhile by another user: then the walk finds its place
// again. After a write through the same index, or another user's, it finds its place again by its
// key and record number. A walk from first() to the end counts the records it meets, and one
// that met fewer than the table holds is over an index that lacks rows (durability rule D12).
//
// Node blocks come a run at a time: entering a block, the walk reads with it the siblings it
// will enter next, as far as they lie one after another in the file (a tree built in one go has
// its leaves so), and keeps them for kBlocksLifetime. What one read gives is the tree as it was
// at that moment. Moving on from a leaf to a block it does not hold, the walk reads the tag's
// header first: when another user changed the tag, the nodes above may no longer lead to every
// entry (a split moves entries into a block they do not list), and the walk finds its place again
// instead of reading on.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/clock/coarse_clock.h"
#include "engine/mdx/mdx_index.h"
#include "engine/mdx/recno_set.h"
#include "engine/mdx/tag_cursor.h"

namespace tavrin::engine {

class MdxCursor final : public TagCursor {
public:
    // The number of records of the table, asked again (the table may refresh) when an entry
    // names a record beyond the number known.
    // refresh: look at the table's header again first.
    using RecordCount = std::function<std::uint32_t(bool refresh)>;
    MdxCursor(MdxIndex& index, std::string tagName, RecordCount recordCount);

    bool first() override;
    bool last() override;
    bool next() override;
    bool prior() override;
    bool seek(const Value& value) override;
    bool seekRecord(const Record& record, std::uint32_t recno) override;
    std::uint32_t recno() const override { return positioned_ ? recno_ : 0; }
    // The rest of the current leaf, in the forward direction.
    std::size_t ahead(std::span<std::uint32_t> out) override;
    void skip(std::size_t n) override;

    std::string key() const;  // of the current entry

    static constexpr std::uint32_t kBlocksAtOnce = 32;
    static constexpr std::chrono::milliseconds kBlocksLifetime{100};

private:
    struct Level {
        std::uint32_t page = 0;
        std::size_t index = 0;  // child taken
    };
    struct Leaf {
        std::uint32_t page = 0;
        std::uint32_t count = 0;
        std::span<const std::uint8_t> block;  // in one of blocks_
    };
    // Consecutive node blocks read with one read.
    struct Blocks {
        std::uint32_t first = 0;  // page of the first block
        std::uint32_t count = 0;  // blocks held; 0: none
        CoarseClock::time_point readAt{};
        std::vector<std::uint8_t> bytes;
    };

    const Node& interior(std::uint32_t page);
    std::span<const std::uint8_t> held(std::size_t buffer, std::uint32_t page,
                                       CoarseClock::time_point now) const;
    // The block at page, with the siblings after it in the walk's direction read along.
    std::span<const std::uint8_t> nodeBlock(std::uint32_t page);
    bool enter(std::uint32_t page);  // reads page below path_; true when it is the leaf
    void checkBounds(std::string_view low, std::string_view high, std::uint32_t page);
    void descendEdge(std::uint32_t page, bool last);
    void descendKey(std::string_view key);
    bool nextLeaf();
    bool priorLeaf();

    // Fresh headers and no cached nodes; walking: a walk follows, on what was read a moment ago.
    void restart(bool forward, bool walking = true);
    template <class Walk>
    bool fresh(Walk&& walk);    // runs walk again while another user changes the tag under it
    bool settle(bool forward);  // onto a real entry, skipping empty leaves
    bool step(bool forward);
    bool move(bool forward);               // next() and prior()
    bool seekKey(const std::string& key);  // first entry at or after key
    // Back to the entry after (before) key and recno, after a write.
    bool findAfter(const std::string& key, std::uint32_t recno, bool forward);
    bool take();  // the entry at at_: its record number, checked
    // Marks recno met; false when it was met already.
    bool meet(std::uint32_t recno) {
        if (!seen_.insert(recno)) return false;
        metWithin_ += recno <= wholeCount_;
        return true;
    }
    void requireWholeWalkMetAll();  // at the end of a walk from first()
    void turn(bool forward);
    bool changedElsewhere();
    void trimCache();
    // Throws fault, met walking the tag (ErrorFacts::tagWalk), unless the tag changed meanwhile.
    [[noreturn]] void violation(Fault fault, ErrorFacts facts = {});
    [[noreturn]] void damaged(Fault fault, ErrorFacts facts = {});

    MdxIndex& index_;
    std::string tagName_;
    RecordCount recordCount_;
    std::uint32_t knownRecords_ = 0;
    MdxTag tag_;
    std::vector<Level> path_;  // interior nodes, root first
    Leaf leaf_;
    // Two runs of blocks: a new run is read into the one the current leaf is not in.
    std::array<Blocks, 2> blocks_;
    std::size_t blockBuffer_ = 0;  // the run a block was last taken from
    std::size_t leafBuffer_ = 0;   // the run leaf_ lies in
    // Set while the walk moves on from a leaf by the nodes above it: a block read then is read
    // only after a look at the tag's header.
    bool lookBeforeRead_ = false;
    std::size_t at_ = 0;  // entry in the leaf (may equal its count)
    // Entries of the leaf before this one that ahead() has checked and counted as met already.
    std::size_t aheadEnd_ = 0;
    bool positioned_ = false;
    bool reloadNext_ = false;  // the next start reads the headers whatever their age
    std::uint32_t recno_ = 0;
    bool forward_ = true;
    // The key the walk left its last leaf by, for the order across leaves.
    std::string edgeKey_;
    bool hasEdge_ = false;
    RecnoSet seen_;
    // A walk from first() forward, not turned nor begun again: the records of the table as it
    // knew them then, and how many of them it has met.
    bool whole_ = false;
    std::uint32_t wholeCount_ = 0;
    std::uint32_t metWithin_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t leavesVisited_ = 0;
    std::unordered_map<std::uint32_t, Node> cache_;  // interior nodes
};

}  // namespace tavrin::engine
