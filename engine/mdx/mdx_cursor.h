// A TagCursor over one tag of an MdxIndex. It keeps the path from the root to its leaf, so a walk
// reads each leaf once and last() reads one path. It checks that keys rise as it walks and that
// it visits no more leaves than the file can hold, so a damaged tree gives an error, not a loop.
// After a write through the same index, or another user's (seen by the tag's change counter when
// it moves to another leaf), it finds its place again by its key and record number.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/mdx/mdx_index.h"
#include "engine/mdx/mdx_tree_path.h"
#include "engine/mdx/tag_cursor.h"

namespace tavrin::engine {

class MdxCursor final : public TagCursor, private NodeSource {
public:
    MdxCursor(MdxIndex& index, std::string tagName);

    bool first() override;
    bool last() override;
    bool next() override;
    bool prior() override;
    bool seek(const Value& value) override;
    bool seekRecord(const Record& record, std::uint32_t recno) override;
    std::uint32_t recno() const override { return positioned_ ? recno_ : 0; }

    const std::string& key() const { return key_; }  // of the current entry

private:
    const Node& node(std::uint32_t page) override;
    void restart();             // fresh headers and no cached nodes
    bool settle(bool forward);  // onto a real entry from path_, skipping empty leaves
    bool step(bool forward);
    bool seekKey(const std::string& key);  // first entry at or after key
    bool findAfter(bool forward);          // back to our place after a write, one step on
    bool take();                           // reads the entry at path_ and checks its order
    bool changedElsewhere();               // another user changed the tag since restart()
    void trimCache();

    MdxIndex& index_;
    std::string tagName_;
    MdxTag tag_;
    TreePath path_;
    bool positioned_ = false;
    std::string key_;
    std::uint32_t recno_ = 0;
    bool hasPrevious_ = false;
    bool forward_ = true;
    std::uint64_t generation_ = 0;
    std::uint64_t leavesVisited_ = 0;
    std::unordered_map<std::uint32_t, Node> cache_;
};

}  // namespace tavrin::engine
