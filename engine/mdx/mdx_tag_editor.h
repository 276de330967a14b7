// Inserts and removes (key, record number) entries of one tag inside an MdxWrite: node splits
// and root splits, interior keys kept equal to the highest key of their child, emptied nodes
// freed and a one-child root handed down. Interior nodes never hold more than max keys - 1.
// Equal keys are kept in record-number order. Nothing reaches the disk before MdxWrite::commit,
// and changed nodes are placed by durability rule D8.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/mdx/mdx_file.h"
#include "engine/mdx/mdx_tree_path.h"
#include "engine/mdx/mdx_write.h"

namespace tavrin::engine {

class TagEditor final : public NodeSource {
public:
    // records: the table's record count, which the leaves this change reads must keep within.
    TagEditor(MdxFile& file, MdxWrite& write, const MdxTag& tag, RecordCount records = {});

    const Node& node(std::uint32_t page) override;

    void insert(std::string_view key, std::uint32_t recno);
    bool remove(std::string_view key, std::uint32_t recno);  // false when there is no such entry
    bool contains(std::string_view key, std::uint32_t recno);
    // Removes recno's entry wherever it is, reading every leaf: for an entry whose key is not
    // the record's (a write that died between the table and the index). False when there is none.
    bool removeRecord(std::uint32_t recno);
    // Stages the changed nodes and the tag header (root, page count, change counter).
    void finish();

private:
    TreeWalker walker_();
    std::uint32_t allocate();  // from the write, refusing a block this change read as a node
    std::optional<TreePath> placeAfterLast(TreeWalker& walker, std::string_view key,
                                           std::uint32_t recno);
    void insertAt(const TreePath& path, std::string_view key, std::uint32_t recno);
    std::optional<TreePath> find(std::string_view key, std::uint32_t recno);
    std::optional<TreePath> findRecord(std::uint32_t recno);
    void removeAt(const TreePath& path);
    Node& change(const TreePath& path, std::size_t level);
    std::uint32_t newNode(Node node);
    void release(std::uint32_t page);
    void setHighest(const TreePath& path, std::size_t level, const std::string& key);
    void splitUpwards(const TreePath& path, std::size_t level);
    void removeEmpty(const TreePath& path, std::size_t level);
    void collapseRoot();
    std::uint32_t relocate(std::uint32_t page);  // returns where the node now lies

    MdxFile& file_;
    MdxWrite& write_;
    MdxTag tag_;
    std::uint32_t root_;
    std::vector<std::uint8_t> rootBefore_;  // the root's block as read
    RecordCount records_;
    std::set<std::uint32_t> relocated_;  // met by relocate, which meets each node once
    std::vector<std::uint32_t> above_;   // the nodes relocate is in, root first
    std::uint32_t allocated_ = 0;
    std::uint32_t released_ = 0;
    bool changed_ = false;
    std::unordered_map<std::uint32_t, Node> nodes_;
    std::map<std::uint32_t, int> dirty_;  // page -> depth
};

}  // namespace tavrin::engine
