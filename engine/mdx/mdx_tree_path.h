// Paths through one tag's B-tree: the pages from the root to a leaf with the entry taken at each
// level. Moving to the next or prior leaf goes up only as far as needed, so a walk over the whole
// tag reads every leaf once. Every node a walker reads is checked as a walk over the tag checks
// it, before the caller sees it: no page already on its path, no tree deeper than any real one,
// leaves all at one depth, a node's keys within the bounds its parent gives, each node met below
// one parent only, and leaf entries naming records the table holds. So a malformed file can
// neither loop nor recurse without end, and a write never goes on from a node it read as damaged
// (durability rule U5).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/error.h"
#include "engine/mdx/mdx_node.h"

namespace tavrin::engine {

class NodeSource {
public:
    virtual ~NodeSource() = default;
    virtual const Node& node(std::uint32_t page) = 0;
};

struct PathStep {
    std::uint32_t page = 0;
    std::size_t index = 0;  // child taken, or entry in the leaf (may equal its count)
};
using TreePath = std::vector<PathStep>;

// The number of records of the table, asked again (refresh true: the table's header read
// again) when a leaf names a record beyond the number known; empty: none is checked.
using RecordCount = std::function<std::uint32_t(bool refresh)>;

class TreeWalker {
public:
    TreeWalker(NodeSource& source, const TagShape& shape, std::string file, std::string tag = {},
               RecordCount records = {})
        : source_(source),
          shape_(shape),
          file_(std::move(file)),
          tag_(std::move(tag)),
          records_(std::move(records)) {}

    // To the first entry whose key is at or after key (the leaf index may be its count).
    TreePath descend(std::uint32_t root, std::string_view key) { return descend(root, key, false); }
    // To the first entry whose key is after key: just past the last entry of key, or at the
    // start of the leaf after the one that holds it.
    TreePath descendPast(std::uint32_t root, std::string_view key) {
        return descend(root, key, true);
    }
    // The same past every key of key's value (TagShape::compareValues).
    TreePath descendPastValue(std::uint32_t root, std::string_view key) {
        return descend(root, key, true, true);
    }
    // To the first (last) entry of the subtree at root.
    TreePath descendEdge(std::uint32_t root, bool last);
    // Continues path downwards from its last step, which must be an interior node.
    void extendEdge(TreePath& path, bool last);

    bool nextLeaf(TreePath& path);  // to entry 0 of the next leaf; false at the end
    // Just past the last entry of the prior leaf (the leaf index its count), for a walk back
    // that looks at the entries before the index; false at the start.
    bool priorLeaf(TreePath& path);

    const Node& at(const TreePath& path, std::size_t level) {
        return source_.node(path[level].page);
    }
    const Node& leaf(const TreePath& path) { return source_.node(path.back().page); }
    const TagShape& shape() const { return shape_; }

private:
    TreePath descend(std::uint32_t root, std::string_view key, bool past, bool byValue = false);
    void push(TreePath& path, std::uint32_t page);
    void check(const TreePath& path);  // the node just pushed
    [[noreturn]] void damaged(Fault fault, ErrorFacts facts) const;

    NodeSource& source_;
    const TagShape& shape_;
    std::string file_;
    std::string tag_;
    RecordCount records_;
    std::optional<std::uint32_t> knownRecords_;
    std::optional<std::size_t> leafDepth_;
    struct Parent {
        std::uint32_t page;
        std::size_t index;
        bool operator==(const Parent&) const = default;
    };
    std::unordered_map<std::uint32_t, Parent> parents_;  // of every node met below the root
};

}  // namespace tavrin::engine
