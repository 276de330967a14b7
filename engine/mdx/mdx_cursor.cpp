#include "engine/mdx/mdx_cursor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "engine/dbf/record_cache.h"
#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

namespace {

// What the walk read no longer holds because another user changed the tag meanwhile: the walk
// finds its place again instead of calling the index damaged.
struct TagMoved {};

constexpr int kAttempts = 8;
// How old the index's headers may be when a walk starts again: as old as the records the table
// hands out from what it read a moment ago.
constexpr auto kHeadersFresh = RecordCache::kLifetime;
constexpr std::size_t kCachedNodes = 64;

}  // namespace

MdxCursor::MdxCursor(MdxIndex& index, std::string tagName, RecordCount recordCount)
    : index_(index), tagName_(std::move(tagName)), recordCount_(std::move(recordCount)) {
    knownRecords_ = recordCount_ ? recordCount_(false) : 0;
    restart(true, /*walking=*/false);
}

void MdxCursor::damaged(Fault fault, ErrorFacts facts) {
    facts.file = index_.path();
    facts.tag = tag_.name;
    facts.tagWalk = true;
    throw EngineError(fault, std::move(facts));
}

void MdxCursor::violation(Fault fault, ErrorFacts facts) {
    if (changedElsewhere()) throw TagMoved{};
    damaged(fault, std::move(facts));
}

bool MdxCursor::changedElsewhere() {
    std::array<std::uint8_t, mdx::tag::kChangeCounter + 1> header{};
    readExact(index_.file().file(), std::uint64_t{tag_.headerPage} * mdx::kPageBytes, header);
    return header[mdx::tag::kChangeCounter] != tag_.changeCounter() ||
           get32(header, mdx::tag::kRoot) != tag_.root();
}

void MdxCursor::restart(bool forward, bool walking) {
    MdxFile& file = index_.file();
    bool readAgain = true;
    if (std::exchange(reloadNext_, false))
        file.reload();
    else
        readAgain = file.reloadIfOlder(kHeadersFresh);
    auto takeTag = [&] {
        const MdxTag* t = file.findTag(tagName_);
        if (t == nullptr)
            throw EngineError(Fault::TagNotFound, {.file = file.path(), .tag = tagName_});
        tag_ = *t;
    };
    takeTag();
    // Headers and blocks read a moment ago are the tag as it was then. Another user's write since
    // has moved the nodes it changed to other blocks and freed the old ones, to which they still
    // lead: a walk from them into a block read now would skip the rows under it. One look at the
    // tag's header tells; when the tag changed, it is read again. A cursor just made walks
    // nowhere yet: its first walk starts again.
    if (walking && !readAgain && changedElsewhere()) {
        file.reload();
        takeTag();
    }
    cache_.clear();
    path_.clear();
    leaf_.count = 0;
    leaf_.block = {};
    for (Blocks& b : blocks_) b.count = 0;
    lookBeforeRead_ = false;
    at_ = 0;
    aheadEnd_ = 0;
    positioned_ = false;
    forward_ = forward;
    hasEdge_ = false;
    seen_.clear();
    whole_ = false;
    leavesVisited_ = 0;
    generation_ = index_.generation();
}

// Durability rule D12: a walk from the first entry to the last meets every record the table held
// when it began (deleted ones too: their entries stay). One that does not is over an index that
// lacks rows (an older for.mdx copied back, rows another program added without it), and would
// leave them out of a sum or an export without a word. Counting costs nothing but an addition per
// entry; only a walk that comes out short looks again, under the index lock, whether another user's
// write was under way (the tag changed, or an append was taken back), which makes it no proof.
void MdxCursor::requireWholeWalkMetAll() {
    if (!whole_ || metWithin_ >= wholeCount_ || !recordCount_) return;
    whole_ = false;
    const RangeLock lock =
        RangeLock::acquire(index_.file().file(), mdx::kIndexLock, LockKind::Shared, kIndexLockRetry,
                           Fault::IndexLocked);
    if (changedElsewhere()) return;
    if (metWithin_ >= std::min(wholeCount_, recordCount_(true))) return;
    throw EngineError(Fault::TagMissesRecords, {.file = index_.path(),
                                                .tag = tag_.name,
                                                .value = wholeCount_ - metWithin_,
                                                .limit = wholeCount_});
}

template <class Walk>
bool MdxCursor::fresh(Walk&& walk) {
    for (int attempt = 1;; ++attempt) {
        try {
            return walk();
        } catch (const TagMoved&) {
            if (attempt == kAttempts) damaged(Fault::TagKeepsChanging);
            reloadNext_ = true;  // the tag changed since its header was read
        }
    }
}

// --- Nodes ---------------------------------------------------------------------------------

const Node& MdxCursor::interior(std::uint32_t page) {
    auto it = cache_.find(page);
    if (it == cache_.end())
        it = cache_.emplace(page, *index_.file().readRecentNode(tag_, page)).first;
    return it->second;
}

void MdxCursor::trimCache() {
    if (cache_.size() <= kCachedNodes) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        bool onPath = false;
        for (const Level& level : path_) onPath = onPath || level.page == it->first;
        it = onPath ? std::next(it) : cache_.erase(it);
    }
}

// Keys of a node at page must lie between the keys its parents give for it: above the key of the
// child before it and at most the key of its own entry.
void MdxCursor::checkBounds(std::string_view lowest, std::string_view highest, std::uint32_t page) {
    if (!tag_.shape.orderKnown) return;
    std::optional<std::string_view> low, high;
    for (std::size_t level = path_.size(); level-- > 0 && (!low || !high);) {
        const Node& n = interior(path_[level].page);
        const std::size_t i = path_[level].index;
        if (!low && i > 0) low = n.entries[i - 1].key;
        if (!high && i < n.entries.size()) high = n.entries[i].key;
    }
    if ((low && tag_.shape.compare(*low, lowest) > 0) ||
        (high && tag_.shape.compare(highest, *high) > 0))
        violation(Fault::NodeOutsideBounds, {.page = page});
}

std::span<const std::uint8_t> MdxCursor::held(std::size_t buffer, std::uint32_t page,
                                              CoarseClock::time_point now) const {
    const Blocks& b = blocks_[buffer];
    const std::uint32_t ppb = tag_.shape.pagesPerBlock;
    if (b.count == 0 || page < b.first || now - b.readAt > kBlocksLifetime) return {};
    const std::uint32_t offset = page - b.first;
    if (offset % ppb != 0 || offset / ppb >= b.count) return {};
    return std::span<const std::uint8_t>(b.bytes).subspan(
        static_cast<std::size_t>(offset / ppb) * tag_.shape.blockBytes, tag_.shape.blockBytes);
}

std::span<const std::uint8_t> MdxCursor::nodeBlock(std::uint32_t page) {
    const auto now = CoarseClock::now();
    for (std::size_t buffer : {leafBuffer_, 1 - leafBuffer_}) {
        if (auto block = held(buffer, page, now); !block.empty()) {
            blockBuffer_ = buffer;
            return block;
        }
    }
    if (lookBeforeRead_) {
        lookBeforeRead_ = false;
        if (changedElsewhere()) throw TagMoved{};
    }
    // The siblings the walk enters next, while they follow page in the file in its direction.
    std::uint32_t low = page, high = page;
    if (!path_.empty()) {
        const Node& parent = interior(path_.back().page);
        const std::uint32_t ppb = tag_.shape.pagesPerBlock;
        const std::uint32_t reach = (kBlocksAtOnce - 1) * ppb;
        const std::size_t at = path_.back().index;
        if (forward_) {
            for (std::size_t i = at + 1; i < parent.childCount(); ++i) {
                const std::uint32_t c = parent.child(i);
                if (c <= high || c - page > reach || (c - page) % ppb != 0) break;
                high = c;
            }
        } else {
            for (std::size_t i = at; i-- > 0;) {
                const std::uint32_t c = parent.child(i);
                if (c >= low || page - c > reach || (page - c) % ppb != 0) break;
                low = c;
            }
        }
    }
    const std::size_t buffer = 1 - leafBuffer_;  // the current leaf stays where it is
    Blocks& b = blocks_[buffer];
    b.count = 0;
    const std::uint32_t ppb = tag_.shape.pagesPerBlock;
    b.count = index_.file().readRecentBlocksInto(low, (high - low) / ppb + 1,
                                                 (page - low) / ppb + 1, b.bytes, &b.readAt);
    b.first = low;
    blockBuffer_ = buffer;
    return held(buffer, page, now);
}

bool MdxCursor::enter(std::uint32_t page) {
    if (path_.size() + 1 >= static_cast<std::size_t>(mdx::kMaxTreeDepth))
        violation(Fault::IndexTreeTooDeep);
    for (const Level& level : path_)
        if (level.page == page) violation(Fault::IndexTreeLoop, {.page = page});
    if (!isNodePage(page, tag_.shape)) {
        const bool inside = page >= mdx::kHeaderPages && page < tag_.shape.pagesInFile;
        violation(inside ? Fault::IndexPageNotBlock : Fault::TagChildOutside, {.page = page});
    }
    if (index_.file().isTagHeader(page)) violation(Fault::IndexPageIsTagHeader, {.page = page});
    if (auto it = cache_.find(page); it != cache_.end()) {
        const Node& n = it->second;
        if (!n.entries.empty()) checkBounds(n.entries.front().key, n.entries.back().key, page);
        path_.push_back({page, 0});
        return false;
    }
    bool isLeaf = false;
    try {
        const std::span<const std::uint8_t> block = nodeBlock(page);
        const NodeHead head = readNodeHead(block, tag_.shape, page, index_.path());
        isLeaf = head.leaf;
        if (isLeaf) {
            checkLeafEntries(block, tag_.shape, head.count, page, index_.path());
            leaf_.block = block;
            leaf_.page = page;
            leaf_.count = head.count;
            aheadEnd_ = 0;
            leafBuffer_ = blockBuffer_;
        } else {
            cache_.emplace(page, decodeNode(block, tag_.shape, page, index_.path()));
        }
    } catch (const EngineError& e) {
        if (e.kind() != ErrorKind::Corrupt) throw;
        violation(e.fault(), e.facts());
    }
    if (isLeaf) {
        if (leaf_.count > 0)
            checkBounds(entryKey(leaf_.block, tag_.shape, 0),
                        entryKey(leaf_.block, tag_.shape, leaf_.count - 1), page);
        return true;
    }
    const Node& n = cache_.at(page);
    if (!n.entries.empty()) checkBounds(n.entries.front().key, n.entries.back().key, page);
    path_.push_back({page, 0});
    return false;
}

void MdxCursor::descendEdge(std::uint32_t page, bool last) {
    while (!enter(page)) {
        const Node& n = interior(page);
        Level& level = path_.back();
        level.index = last ? n.entries.size() : 0;
        page = n.child(level.index);
    }
    at_ = last && leaf_.count > 0 ? leaf_.count - 1 : 0;
}

void MdxCursor::descendKey(std::string_view key) {
    std::uint32_t page = tag_.root();
    while (!enter(page)) {
        const Node& n = interior(page);
        std::size_t i = 0;
        while (i < n.entries.size() && tag_.shape.compareValues(n.entries[i].key, key) < 0) ++i;
        path_.back().index = i;
        page = n.child(i);
    }
    at_ = 0;
    while (at_ < leaf_.count &&
           tag_.shape.compareValues(entryKey(leaf_.block, tag_.shape, at_), key) < 0)
        ++at_;
}

bool MdxCursor::nextLeaf() {
    for (std::size_t level = path_.size(); level-- > 0;) {
        const Node& n = interior(path_[level].page);
        if (path_[level].index + 1 < n.childCount()) {
            path_.resize(level + 1);
            const std::uint32_t child = n.child(++path_.back().index);
            descendEdge(child, false);
            return true;
        }
    }
    return false;
}

bool MdxCursor::priorLeaf() {
    for (std::size_t level = path_.size(); level-- > 0;) {
        if (path_[level].index > 0) {
            path_.resize(level + 1);
            const Node& n = interior(path_.back().page);
            const std::uint32_t child = n.child(--path_.back().index);
            descendEdge(child, true);
            return true;
        }
    }
    return false;
}

// --- Walking -------------------------------------------------------------------------------

bool MdxCursor::take() {
    const std::uint32_t recno = entryPointer(leaf_.block, tag_.shape, at_);
    if (recno > knownRecords_ && recordCount_) {
        // A row this handle added since is counted already; another user's new row is read.
        knownRecords_ = recordCount_(false);
        if (recno > knownRecords_) knownRecords_ = recordCount_(true);
        if (recno > knownRecords_) violation(Fault::TagPointsPastTable, {.record = recno});
    }
    if (!meet(recno)) violation(Fault::TagRecordTwice, {.record = recno});
    recno_ = recno;
    positioned_ = true;
    return true;
}

bool MdxCursor::settle(bool forward) {
    const std::uint64_t limit = tag_.shape.pagesInFile / tag_.shape.pagesPerBlock + 1;
    for (;;) {
        if (at_ < leaf_.count) return take();
        // On to the next leaf. The nodes above may be another user's old ones by now: a split
        // there would hide the rows it moved, so a block not held is read only after a look at
        // the tag's header.
        if (leaf_.count > 0) {
            edgeKey_.assign(entryKey(leaf_.block, tag_.shape, forward ? leaf_.count - 1 : 0));
            hasEdge_ = true;
        }
        trimCache();
        lookBeforeRead_ = positioned_;
        const bool more = forward ? nextLeaf() : priorLeaf();
        lookBeforeRead_ = false;
        if (!more) {
            positioned_ = false;
            if (forward) requireWholeWalkMetAll();
            return false;
        }
        if (++leavesVisited_ > limit) violation(Fault::TagPageReused);
        if (hasEdge_ && leaf_.count > 0 && tag_.shape.orderKnown) {
            const std::string_view next =
                entryKey(leaf_.block, tag_.shape, forward ? 0 : leaf_.count - 1);
            const int c = tag_.shape.compare(edgeKey_, next);
            if (forward ? c > 0 : c < 0) violation(Fault::TagKeysOutOfOrder, {.page = leaf_.page});
        }
    }
}

void MdxCursor::turn(bool forward) {
    forward_ = forward;
    aheadEnd_ = 0;
    leavesVisited_ = 0;
    hasEdge_ = false;
    seen_.clear();
    whole_ = false;
    if (positioned_) seen_.insert(recno_);
}

bool MdxCursor::step(bool forward) {
    if (forward != forward_) turn(forward);
    if (forward) {
        ++at_;
        return settle(true);
    }
    if (at_ == 0 || at_ > leaf_.count)
        at_ = leaf_.count;  // none left in this leaf
    else
        --at_;
    return settle(false);
}

bool MdxCursor::move(bool forward) {
    if (!positioned_) return false;
    if (generation_ != index_.generation()) return findAfter(key(), recno_, forward);
    if (forward && forward_ && at_ + 1 < leaf_.count) {  // the common step, inside the leaf
        const std::uint32_t recno = entryPointer(leaf_.block, tag_.shape, at_ + 1);
        if (at_ + 1 < aheadEnd_ || (recno <= knownRecords_ && meet(recno))) {
            ++at_;
            recno_ = recno;
            return true;
        }
    }
    const std::string k = key();
    const std::uint32_t recno = recno_;
    try {
        return step(forward);
    } catch (const TagMoved&) {
        return findAfter(k, recno, forward);
    }
}

std::size_t MdxCursor::ahead(std::span<std::uint32_t> out) {
    if (!positioned_ || !forward_ || generation_ != index_.generation()) return 0;
    const std::span<const std::uint8_t> block = leaf_.block;
    const std::size_t groupLength = tag_.shape.groupLength;
    const std::size_t end = std::min<std::size_t>(leaf_.count, at_ + 1 + out.size());
    const std::size_t marked = aheadEnd_;
    std::size_t i = at_ + 1;
    for (; i < end; ++i) {
        const std::uint32_t recno = get32(block, mdx::node::kEntries + groupLength * i);
        // What next() would look into further (a record past the table's count, one met twice)
        // is left to it.
        if (i >= marked && (recno > knownRecords_ || !meet(recno))) break;
        out[i - at_ - 1] = recno;
    }
    aheadEnd_ = std::max(marked, i);
    return i - at_ - 1;
}

void MdxCursor::skip(std::size_t n) {
    if (n == 0) return;
    if (positioned_ && forward_ && generation_ == index_.generation() && at_ + n < aheadEnd_) {
        at_ += n;
        recno_ = entryPointer(leaf_.block, tag_.shape, at_);
        return;
    }
    TagCursor::skip(n);
}

bool MdxCursor::next() { return move(true); }
bool MdxCursor::prior() { return move(false); }

bool MdxCursor::first() {
    return fresh([&] {
        restart(true);
        whole_ = true;
        wholeCount_ = knownRecords_;
        metWithin_ = 0;
        descendEdge(tag_.root(), false);
        return settle(true);
    });
}

bool MdxCursor::last() {
    return fresh([&] {
        restart(false);
        descendEdge(tag_.root(), true);
        return settle(false);
    });
}

bool MdxCursor::seekKey(const std::string& key) {
    restart(true);
    descendKey(key);
    return settle(true);
}

std::string MdxCursor::key() const {
    if (!positioned_ || at_ >= leaf_.count) return {};
    return std::string(entryKey(leaf_.block, tag_.shape, at_));
}

bool MdxCursor::findAfter(const std::string& key, std::uint32_t recno, bool forward) {
    return fresh([&] {
        bool ok = seekKey(key);
        auto before = [&] {  // the current entry sorts before (key, recno), or is it when forward
            const int c = tag_.shape.compareValues(entryKey(leaf_.block, tag_.shape, at_), key);
            return c < 0 || (c == 0 && (forward ? recno_ <= recno : recno_ < recno));
        };
        while (ok && before()) ok = step(true);
        if (forward) return ok;
        if (ok) return step(false);
        restart(false);
        descendEdge(tag_.root(), true);
        return settle(false);
    });
}

bool MdxCursor::seek(const Value& value) {
    const IndexedTag* t = index_.tag(tagName_);
    auto key = t ? index_.keyForValue(*t, value) : std::nullopt;
    if (!key)
        throw EngineError(Fault::TagValueNotSeekable, {.file = index_.path(), .tag = tagName_});
    return fresh([&] { return seekKey(*key); });
}

bool MdxCursor::seekRecord(const Record& record, std::uint32_t recno) {
    const IndexedTag* t = index_.tag(tagName_);
    if (auto key = t ? index_.keyForRecord(*t, record.bytes()) : std::nullopt) {
        const bool found = fresh([&] {
            bool ok = seekKey(*key);
            while (ok && tag_.shape.sameValue(entryKey(leaf_.block, tag_.shape, at_), *key)) {
                if (recno_ == recno) return true;
                ok = step(true);
            }
            return false;
        });
        if (found) return true;
    }
    return fresh([&] {
        for (bool ok = first(); ok; ok = step(true))
            if (recno_ == recno) return true;
        return false;
    });
}

}  // namespace tavrin::engine
