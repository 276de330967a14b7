// One node block of an .mdx tag, decoded: a leaf holds (record number, key) entries in key order;
// an interior node holds (child page, highest key of that child) entries plus a last child for
// the keys above them. Decoding checks every count, pointer and key order against the tag's
// shape and throws a Corrupt error naming the file; encoding writes a fresh, zero-padded block.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mdx/index_key.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

// What a tag's nodes look like, and what a pointer in them may be.
struct TagShape {
    KeyType type = KeyType::Character;
    bool descending = false;
    int keyLength = 0;
    int groupLength = 0;
    int maxKeys = 0;  // the tag header's figure, which other engines set above what fits
    std::uint32_t blockBytes = 1024;
    std::uint32_t pagesPerBlock = 2;
    std::uint32_t pagesInFile = 0;  // child pages must lie below this
    // False for character keys sorted by a language driver's collation that we do not know:
    // their order is then neither checked nor kept by writes, only the bytes are compared.
    bool orderKnown = true;
    // Numeric keys: where 0 sorts (what the tag's keys show), and the decimals of the field the
    // tag keys (-1 when unknown), at which a key holds its record's value.
    NumericZero zero = NumericZero::Lowest;
    int decimals = -1;

    bool operator==(const TagShape&) const = default;

    // What a node really holds, from the block and the entry size: n entries and the four bytes
    // after them (0 in a leaf, the last child in an interior node).
    int fittingKeys() const {
        return (static_cast<int>(blockBytes) - static_cast<int>(mdx::node::kReserved)) /
               groupLength;
    }
    // What our writes put into a leaf and into an interior node: no more than the header's
    // figure nor than fits, and one fewer in an interior node, whose last child takes a whole
    // entry's room in every engine's reckoning. A figure below two is none: what fits counts.
    int leafCapacity() const {
        const int fits = fittingKeys();
        return maxKeys >= 2 && maxKeys < fits ? maxKeys : fits;
    }
    int interiorCapacity() const {
        const int wholeEntries =
            (static_cast<int>(blockBytes) - static_cast<int>(mdx::node::kEntries)) / groupLength;
        return std::min(leafCapacity(), wholeEntries) - 1;
    }

    int compare(std::string_view a, std::string_view b) const {
        int c = compareKeys(type, a, b, zero);
        return descending ? -c : c;
    }
    // The same for the values the keys hold at the field's decimals: the one rule by which a key
    // is its record's key. Keys in the tag's order are in this order too, so a descent by it
    // finds every key of a value, whichever form its writer gave it.
    int compareValues(std::string_view a, std::string_view b) const {
        if (type != KeyType::Numeric || decimals < 0) return compare(a, b);
        return compare(numericKeyAt(a, decimals), numericKeyAt(b, decimals));
    }
    bool sameValue(std::string_view a, std::string_view b) const {
        return a == b || compareValues(a, b) == 0;
    }
};

struct NodeEntry {
    std::uint32_t pointer = 0;  // record number in a leaf, child page in an interior node
    std::string key;
};

struct Node {
    bool leaf = true;
    std::vector<NodeEntry> entries;
    std::uint32_t lastChild = 0;  // interior only: child n

    std::size_t childCount() const { return leaf ? 0 : entries.size() + 1; }
    std::uint32_t child(std::size_t i) const {
        return i < entries.size() ? entries[i].pointer : lastChild;
    }
};

Node decodeNode(std::span<const std::uint8_t> block, const TagShape& shape, std::uint32_t page,
                const std::string& file);

// A node block read where it lies, without an object per entry, for walks: its entry count
// (checked as decodeNode checks it) and whether it is a leaf.
struct NodeHead {
    std::uint32_t count = 0;
    bool leaf = true;
};
NodeHead readNodeHead(std::span<const std::uint8_t> block, const TagShape& shape,
                      std::uint32_t page, const std::string& file);
// Checks a leaf block's entries as decodeNode does: no record number 0, keys in order.
void checkLeafEntries(std::span<const std::uint8_t> block, const TagShape& shape,
                      std::uint32_t count, std::uint32_t page, const std::string& file);
// Entry i of a node block where it lies (inline: walks call them for every entry).
inline std::uint32_t entryPointer(std::span<const std::uint8_t> block, const TagShape& shape,
                                  std::size_t i) {
    return get32(block, mdx::node::kEntries + static_cast<std::size_t>(shape.groupLength) * i);
}
inline std::string_view entryKey(std::span<const std::uint8_t> block, const TagShape& shape,
                                 std::size_t i) {
    const std::size_t at = mdx::node::kEntries + static_cast<std::size_t>(shape.groupLength) * i +
                           mdx::node::kEntryKey;
    return {reinterpret_cast<const char*>(block.data()) + at,
            static_cast<std::size_t>(shape.keyLength)};
}
std::vector<std::uint8_t> encodeNode(const Node& node, const TagShape& shape);

// True when page is where a block starts: the blocks lie one after another from the end of the
// header and tag table on (page 4), pagesPerBlock pages each.
bool isBlockStart(std::uint32_t page, std::uint32_t pagesPerBlock);
// True when page can be the first page of a node block in a file of shape.pagesInFile pages: a
// block start (a pointer into the middle of a block is damage, and a write there would overwrite
// half of a live block).
bool isNodePage(std::uint32_t page, const TagShape& shape);

}  // namespace tavrin::engine
