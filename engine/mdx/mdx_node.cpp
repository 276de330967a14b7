#include "engine/mdx/mdx_node.h"

#include <algorithm>
#include <cmath>

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

namespace {
[[noreturn]] void corrupt(Fault fault, const std::string& file, std::uint32_t page,
                          ErrorFacts facts = {}) {
    facts.file = file;
    facts.page = page;
    throw EngineError(fault, std::move(facts));
}
}  // namespace

bool isBlockStart(std::uint32_t page, std::uint32_t pagesPerBlock) {
    return page >= mdx::kHeaderPages && (page - mdx::kHeaderPages) % pagesPerBlock == 0;
}

bool isNodePage(std::uint32_t page, const TagShape& shape) {
    return page >= mdx::kHeaderPages && page < shape.pagesInFile &&
           shape.pagesInFile - page >= shape.pagesPerBlock &&
           isBlockStart(page, shape.pagesPerBlock);
}

namespace {
// A child pointer of the node at page that cannot lead to a node: outside the file, into the
// middle of a block, or back to the node itself.
void checkChild(std::uint32_t child, const TagShape& shape, std::uint32_t page,
                const std::string& file) {
    if (isNodePage(child, shape)) {
        if (child == page) corrupt(Fault::IndexTreeLoop, file, page);
        return;
    }
    const bool inside = child >= mdx::kHeaderPages && child < shape.pagesInFile &&
                        shape.pagesInFile - child >= shape.pagesPerBlock;
    corrupt(inside ? Fault::NodePointerNotBlock : Fault::NodePointerOutside, file, page,
            {.value = child});
}
}  // namespace

NodeHead readNodeHead(std::span<const std::uint8_t> block, const TagShape& shape,
                      std::uint32_t page, const std::string& file) {
    using namespace mdx;
    const std::size_t g = static_cast<std::size_t>(shape.groupLength);
    const std::uint32_t n = get32(block, node::kCount);
    // What fits decides, not the header's figure: other engines write that larger than a block
    // holds and fill their nodes only as far as the block allows.
    if (n > static_cast<std::uint32_t>(shape.fittingKeys()))
        corrupt(Fault::NodeTooManyKeys, file, page,
                {.value = n, .limit = static_cast<std::uint64_t>(shape.fittingKeys())});
    if (node::kEntries + g * n + 4 > block.size()) corrupt(Fault::NodePastBlock, file, page);
    return {n, get32(block, node::kEntries + g * n) == 0};
}

void checkLeafEntries(std::span<const std::uint8_t> block, const TagShape& shape,
                      std::uint32_t count, std::uint32_t page, const std::string& file) {
    if (shape.type == KeyType::Date && shape.orderKnown) {
        // The keys as the numbers they are, each read once, ordered as compareKeys orders them.
        double previous = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
            if (entryPointer(block, shape, i) == 0)
                corrupt(Fault::NodePointerOutside, file, page, {.value = 0});
            double day = dateKeyValue(entryKey(block, shape, i));
            if (std::isnan(day)) day = -INFINITY;
            if (i > 0 && (shape.descending ? day > previous : day < previous))
                corrupt(Fault::NodeKeysOutOfOrder, file, page);
            previous = day;
        }
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (entryPointer(block, shape, i) == 0)
            corrupt(Fault::NodePointerOutside, file, page, {.value = 0});
        if (i > 0 && shape.orderKnown &&
            shape.compare(entryKey(block, shape, i - 1), entryKey(block, shape, i)) > 0)
            corrupt(Fault::NodeKeysOutOfOrder, file, page);
    }
}

Node decodeNode(std::span<const std::uint8_t> block, const TagShape& shape, std::uint32_t page,
                const std::string& file) {
    using namespace mdx;
    const NodeHead head = readNodeHead(block, shape, page, file);
    const std::uint32_t n = head.count;
    Node result;
    std::uint32_t last =
        get32(block, node::kEntries + static_cast<std::size_t>(shape.groupLength) * n);
    result.leaf = head.leaf;
    result.lastChild = last;
    result.entries.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        auto& e = result.entries[i];
        e.pointer = entryPointer(block, shape, i);
        e.key.assign(entryKey(block, shape, i));
        if (result.leaf && e.pointer == 0)
            corrupt(Fault::NodePointerOutside, file, page, {.value = e.pointer});
        if (!result.leaf) checkChild(e.pointer, shape, page, file);
        if (i > 0 && shape.orderKnown && shape.compare(result.entries[i - 1].key, e.key) > 0)
            corrupt(Fault::NodeKeysOutOfOrder, file, page);
    }
    if (!result.leaf) {
        checkChild(last, shape, page, file);
        // A child named twice is one subtree in two places: a change through one would change
        // the other, and a walk would meet its rows twice.
        std::vector<std::uint32_t> children(n + 1);
        for (std::uint32_t i = 0; i <= n; ++i) children[i] = result.child(i);
        std::sort(children.begin(), children.end());
        const auto twice = std::adjacent_find(children.begin(), children.end());
        if (twice != children.end()) corrupt(Fault::NodeChildTwice, file, page, {.value = *twice});
    }
    return result;
}

std::vector<std::uint8_t> encodeNode(const Node& n, const TagShape& shape) {
    using namespace mdx;
    std::vector<std::uint8_t> block(shape.blockBytes, 0);
    const std::size_t g = static_cast<std::size_t>(shape.groupLength);
    put32(block, node::kCount, static_cast<std::uint32_t>(n.entries.size()));
    for (std::size_t i = 0; i < n.entries.size(); ++i) {
        std::size_t at = node::kEntries + g * i;
        put32(block, at, n.entries[i].pointer);
        std::copy(n.entries[i].key.begin(), n.entries[i].key.end(),
                  block.begin() + at + node::kEntryKey);
    }
    if (!n.leaf) put32(block, node::kEntries + g * n.entries.size(), n.lastChild);
    return block;
}

}  // namespace tavrin::engine
