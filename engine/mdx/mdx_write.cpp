#include "engine/mdx/mdx_write.h"

#include <algorithm>
#include <stdexcept>

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"
#include "engine/mdx/mdx_node.h"

namespace tavrin::engine {

using namespace mdx;

void putIndexDate(std::span<std::uint8_t> at3) {
    const Date today = localToday();
    at3[0] = static_cast<std::uint8_t>(today.year % 100);
    at3[1] = static_cast<std::uint8_t>(today.month);
    at3[2] = static_cast<std::uint8_t>(today.day);
}

MdxWrite::MdxWrite(MdxFile& file)
    : file_(file), header_(file.header()), headerOnDisk_(file.header()) {}

std::uint32_t MdxWrite::pagesInFile() const { return get32(header_, header::kPagesInFile); }

void MdxWrite::inUse(std::uint32_t page) const {
    throw EngineError(Fault::IndexFreeBlockInUse, {.file = file_.path(), .page = page});
}

// Every block a tag uses: its header, its root and every child of its interior nodes, found by
// reading the interior nodes only (a tree's leaves all lie at one depth). Read once per change.
const std::set<std::uint32_t>& MdxWrite::pagesInUse() {
    if (inUse_) return *inUse_;
    std::set<std::uint32_t> used;
    for (const auto& tag : file_.tags()) {
        used.insert(tag.headerPage);
        used.insert(tag.root());
        int depth = 0;  // of the leaves, from the leftmost path
        for (Node n = file_.readNode(tag, tag.root()); !n.leaf && depth <= kMaxTreeDepth;
             n = file_.readNode(tag, n.child(0)))
            ++depth;
        std::vector<std::pair<std::uint32_t, int>> interior;
        if (depth > 0) interior.emplace_back(tag.root(), 0);
        while (!interior.empty()) {
            const auto [page, level] = interior.back();
            interior.pop_back();
            const Node n = file_.readNode(tag, page);
            for (std::size_t i = 0; i < n.childCount(); ++i) {
                const std::uint32_t child = n.child(i);
                if (!used.insert(child).second) continue;  // met twice: check tells of it
                if (level + 1 < depth) interior.emplace_back(child, level + 1);
            }
        }
    }
    inUse_ = std::move(used);
    return *inUse_;
}

namespace {

// The form a block is given when it joins the free chain: nothing but the link to the next.
bool inFreeForm(std::span<const std::uint8_t> block) {
    const auto zero = [](std::uint8_t b) { return b == 0; };
    return std::all_of(block.begin(), block.begin() + node::kFreeLink, zero) &&
           std::all_of(block.begin() + node::kFreeLink + 4, block.end(), zero);
}

}  // namespace

// The free chain is checked where it can go wrong, block by block as it is taken, so that a chain
// pointing into a tree is found without reading every tree on every write. A block in its free
// form holds no entries: it can be a tag's node only as an empty leaf, which a tree has only as
// its root (a tree of ours pointing to one elsewhere is already damaged, and writing a node there
// shows as entries met twice, never hides any). A block another program freed may keep what it
// held; only then are the tags' trees read.
bool MdxWrite::isRoot(std::uint32_t page) const {
    for (const auto& tag : file_.tags())
        if (page == tag.root()) return true;
    return false;
}

void MdxWrite::checkFree(std::uint32_t page, std::span<const std::uint8_t> block) {
    if (file_.isTagHeader(page) || isRoot(page)) inUse(page);
    if (!inFreeForm(block) && pagesInUse().count(page) != 0) inUse(page);
}

std::uint32_t MdxWrite::allocate() {
    std::uint32_t ppb = file_.pagesPerBlock();
    std::uint32_t page = get32(header_, header::kFirstFree);
    // A link of the chain must lead to the start of a block in the file that this change has not
    // taken already: one into the middle of a block would have half of a live one overwritten
    // (durability rule U5).
    const auto linkable = [&](std::uint32_t p) {
        return !fresh_.count(p) && p >= kHeaderPages && p < file_.pagesOnDisk() &&
               file_.pagesOnDisk() - p >= ppb && isBlockStart(p, ppb);
    };
    if (page != 0) {
        if (!linkable(page)) throw EngineError(Fault::IndexFreeChainBroken, {.file = file_.path()});
        const std::vector<std::uint8_t> block = file_.readBlock(page);
        checkFree(page, block);
        // The next link is checked now, while nothing is written, not by the write after this
        // one: a chain that goes wrong there is refused here.
        const std::uint32_t next = get32(block, node::kFreeLink);
        if (next != 0 &&
            (next == page || !linkable(next) || file_.isTagHeader(next) || isRoot(next)))
            throw EngineError(Fault::IndexFreeChainBroken, {.file = file_.path()});
        put32(header_, header::kFirstFree, next);
        fromChain_.insert(page);
    } else {
        // Past every block on disk: one another writer put there before it died, without the
        // header that counts it, may already be pointed to. On the blocks' grid, also where the
        // file ends in the middle of one.
        page = std::max(pagesInFile(), file_.pagesOnDisk());
        if (page > kHeaderPages) page = kHeaderPages + (page - kHeaderPages + ppb - 1) / ppb * ppb;
        if (page > 0xFFFFFFFFu - ppb) throw EngineError(Fault::IndexFull, {.file = file_.path()});
        put32(header_, header::kPagesInFile, page + ppb);
    }
    fresh_.insert(page);
    return page;
}

void MdxWrite::release(std::uint32_t page) {
    nodes_.erase(page);
    released_.push_back(page);
}

void MdxWrite::stageNode(std::uint32_t page, std::vector<std::uint8_t> block, int depth,
                         std::vector<std::uint8_t> before) {
    nodes_[page] = {std::move(block), depth, std::move(before)};
}

void MdxWrite::stageTagHeader(std::uint32_t page, std::vector<std::uint8_t> block,
                              std::vector<std::uint8_t> before) {
    tagHeaders_[page] = {std::move(block), 0, std::move(before)};
}

// Durability rule U6: a write in place that fails may have put part of its bytes there (a disk
// full halfway through): what the place held is written back and synced at once, so that no
// header or root is left half old, half new for the next reader. Only when the disk refuses
// that too is the index left torn.
void MdxWrite::overwrite(std::uint64_t at, std::span<const std::uint8_t> bytes,
                         std::span<const std::uint8_t> before) {
    File& f = file_.file();
    try {
        f.writeAt(at, bytes);
    } catch (...) {
        try {
            if (before.size() != bytes.size()) throw std::logic_error("no copy to put back");
            f.writeAt(at, before);
            f.sync();
        } catch (...) {
            torn_ = true;
        }
        throw;
    }
}

void MdxWrite::commit() {
    file_.forgetRead();
    try {
        writeGroups();
        MdxFile::WrittenBlocks tagHeaders, nodes;
        for (const auto& [page, staged] : tagHeaders_) tagHeaders.emplace(page, staged.block);
        for (const auto& [page, staged] : nodes_) nodes.emplace(page, staged.block);
        file_.adoptWritten(header_, tagHeaders, nodes);
    } catch (const EngineError& e) {
        if (!torn_) throw;
        throw EngineError(Fault::IndexLeftTorn,
                          {.file = file_.path(), .cause = std::make_shared<EngineError>(e)});
    }
}

// Blocks at pages in order (each a whole block), with one write for each run of neighbours: on
// a shared drive each write is a round trip.
void MdxWrite::writeRuns(const std::vector<std::pair<std::uint32_t, const Staged*>>& blocks) {
    File& f = file_.file();
    const std::uint32_t ppb = file_.pagesPerBlock();
    std::vector<std::uint8_t> run;
    for (std::size_t i = 0; i < blocks.size();) {
        const std::uint32_t first = blocks[i].first;
        run.assign(blocks[i].second->block.begin(), blocks[i].second->block.end());
        std::size_t j = i + 1;
        for (; j < blocks.size() && blocks[j].first == blocks[j - 1].first + ppb; ++j)
            run.insert(run.end(), blocks[j].second->block.begin(), blocks[j].second->block.end());
        f.writeAt(static_cast<std::uint64_t>(first) * kPageBytes, run);
        i = j;
    }
}

void MdxWrite::writeGroups() {
    File& f = file_.file();
    auto offset = [](std::uint32_t page) { return static_cast<std::uint64_t>(page) * kPageBytes; };
    // Durability rule D7. New blocks past the end first: the header must not count blocks the
    // file does not hold yet.
    std::vector<std::pair<std::uint32_t, const Staged*>> pastEnd, fromChain;
    for (const auto& [page, staged] : nodes_) {
        if (fresh_.count(page) && !fromChain_.count(page)) pastEnd.emplace_back(page, &staged);
        if (fromChain_.count(page)) fromChain.emplace_back(page, &staged);
    }
    writeRuns(pastEnd);
    if (!pastEnd.empty()) f.sync();  // group 1
    // Then, in one group, the header that counts them and no longer chains the free blocks this
    // change takes, and those blocks: whichever reaches the disk first, a crash leaves the chain
    // ending at a taken block (a node's bytes 4 to 7 are 0), which loses the blocks after it to
    // nobody, and never leaves it pointing into the tree, which does not lead to them yet.
    if (!fresh_.empty()) {
        overwrite(0, header_, headerOnDisk_);
        headerOnDisk_ = header_;
    }
    writeRuns(fromChain);
    if (!fresh_.empty()) f.sync();  // group 2

    // The blocks written in place (the roots), deepest first, and the tag headers (page counts,
    // change counters) in one group: the new tree under an old counter, or the old tree under a
    // new one, only makes walkers find their place again.
    std::vector<std::pair<std::uint32_t, const Staged*>> changed;
    for (const auto& [page, staged] : nodes_)
        if (!fresh_.count(page)) changed.emplace_back(page, &staged);
    std::stable_sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) {
        return a.second->depth > b.second->depth;
    });
    for (const auto& [page, staged] : changed)
        overwrite(offset(page), staged->block, staged->before);
    for (const auto& [page, staged] : tagHeaders_)
        overwrite(offset(page), staged.block, staged.before);
    if (!changed.empty() || !tagHeaders_.empty()) f.sync();  // group 3

    // Only now that no tag points to them do the blocks left behind join the free chain.
    for (std::uint32_t page : released_) {
        std::vector<std::uint8_t> block(file_.blockBytes(), 0);
        put32(block, node::kFreeLink, get32(header_, header::kFirstFree));
        put32(header_, header::kFirstFree, page);
        f.writeAt(offset(page), block);
    }
    putIndexDate(std::span(header_).subspan(header::kUpdated, 3));
    overwrite(0, header_, headerOnDisk_);
    headerOnDisk_ = header_;
    f.sync();  // group 4
}

}  // namespace tavrin::engine
