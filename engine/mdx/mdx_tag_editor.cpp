#include "engine/mdx/mdx_tag_editor.h"

#include <algorithm>

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

using namespace mdx;

TagEditor::TagEditor(MdxFile& file, MdxWrite& write, const MdxTag& tag, RecordCount records)
    : file_(file), write_(write), tag_(tag), root_(tag.root()), records_(std::move(records)) {}

// Every node a change reads comes through a walker, which checks it before the change goes on.
TreeWalker TagEditor::walker_() {
    return TreeWalker(*this, tag_.shape, file_.path(), tag_.name, records_);
}

const Node& TagEditor::node(std::uint32_t page) {
    auto it = nodes_.find(page);
    if (it == nodes_.end()) {
        // The root is rewritten in place: its bytes are kept, to be put back should that fail.
        Node n =
            page == root_ ? file_.readNode(tag_, page, rootBefore_) : file_.readNode(tag_, page);
        it = nodes_.emplace(page, std::move(n)).first;
    }
    return it->second;
}

Node& TagEditor::change(const TreePath& path, std::size_t level) {
    std::uint32_t page = path[level].page;
    node(page);
    auto& depth = dirty_[page];
    depth = std::max(depth, static_cast<int>(level));
    changed_ = true;
    return nodes_.at(page);
}

std::uint32_t TagEditor::allocate() {
    const std::uint32_t page = write_.allocate();
    // A block this change read as a node of the tree, or one that a node it read names as a
    // child, is in use, whatever the free chain says.
    if (nodes_.count(page) != 0) write_.inUse(page);
    for (const auto& [at, n] : nodes_)
        for (std::size_t i = 0; i < n.childCount(); ++i)
            if (n.child(i) == page) write_.inUse(page);
    return page;
}

std::uint32_t TagEditor::newNode(Node n) {
    std::uint32_t page = allocate();
    ++allocated_;
    nodes_[page] = std::move(n);
    dirty_[page] = kMaxTreeDepth;
    return page;
}

void TagEditor::release(std::uint32_t page) {
    write_.release(page);
    ++released_;
    dirty_.erase(page);
    nodes_.erase(page);
}

// The place of a record numbered above the last of key's entries: right after that entry, found
// from the end of the entries, so that a row added to a day of thousands reads a leaf or two,
// not every leaf of the day. The place the walk from the first of the entries comes to, as the
// entries of a key are in record order. None when key has no entries or the last one's record
// number is not below recno.
std::optional<TreePath> TagEditor::placeAfterLast(TreeWalker& walker, std::string_view key,
                                                  std::uint32_t recno) {
    TreePath path = walker.descendPast(root_, key);
    // The entries of key, if any, end with the leaf before.
    if (path.back().index == 0 && !walker.priorLeaf(path)) return std::nullopt;
    const Node& leaf = node(path.back().page);
    const std::size_t at = path.back().index;
    if (at == 0) return std::nullopt;
    const NodeEntry& last = leaf.entries[at - 1];
    if (tag_.shape.compare(last.key, key) != 0 || last.pointer >= recno) return std::nullopt;
    return path;
}

void TagEditor::insert(std::string_view key, std::uint32_t recno) {
    TreeWalker walker = walker_();
    const TagShape& s = tag_.shape;
    if (auto after = placeAfterLast(walker, key, recno)) {
        insertAt(*after, key, recno);
        return;
    }
    TreePath path = walker.descend(root_, key);
    for (;;) {
        const Node& leaf = node(path.back().page);
        std::size_t& i = path.back().index;
        while (i < leaf.entries.size() && s.compare(leaf.entries[i].key, key) == 0 &&
               leaf.entries[i].pointer < recno)
            ++i;
        if (i < leaf.entries.size() || leaf.entries.empty() ||
            s.compare(leaf.entries.back().key, key) != 0)
            break;
        TreePath next = path;
        if (!walker.nextLeaf(next)) break;
        const Node& following = node(next.back().page);
        if (following.entries.empty() || s.compare(following.entries[0].key, key) != 0 ||
            following.entries[0].pointer > recno)
            break;
        path = std::move(next);
    }
    insertAt(path, key, recno);
}

void TagEditor::insertAt(const TreePath& path, std::string_view key, std::uint32_t recno) {
    std::size_t level = path.size() - 1;
    std::size_t at = path.back().index;
    Node& leaf = change(path, level);
    leaf.entries.insert(leaf.entries.begin() + static_cast<std::ptrdiff_t>(at),
                        NodeEntry{recno, std::string(key)});
    if (at + 1 == leaf.entries.size()) setHighest(path, level, leaf.entries.back().key);
    splitUpwards(path, level);
}

void TagEditor::setHighest(const TreePath& path, std::size_t level, const std::string& key) {
    for (std::size_t l = level; l > 0; --l) {
        std::size_t index = path[l - 1].index;
        const Node& parent = node(path[l - 1].page);
        if (index < parent.entries.size()) {
            if (parent.entries[index].key != key) change(path, l - 1).entries[index].key = key;
            return;
        }
    }
}

void TagEditor::splitUpwards(const TreePath& path, std::size_t level) {
    for (;;) {
        Node& n = change(path, level);
        std::size_t limit = static_cast<std::size_t>(n.leaf ? tag_.shape.leafCapacity()
                                                            : tag_.shape.interiorCapacity());
        if (n.entries.size() <= limit) return;
        Node right;
        right.leaf = n.leaf;
        std::string leftHighest;
        if (n.leaf) {
            std::size_t half = n.entries.size() / 2;
            right.entries.assign(n.entries.begin() + static_cast<std::ptrdiff_t>(half),
                                 n.entries.end());
            n.entries.resize(half);
            leftHighest = n.entries.back().key;
        } else {
            std::size_t middle = n.entries.size() / 2;
            leftHighest = n.entries[middle].key;
            right.entries.assign(n.entries.begin() + static_cast<std::ptrdiff_t>(middle) + 1,
                                 n.entries.end());
            right.lastChild = n.lastChild;
            n.lastChild = n.entries[middle].pointer;
            n.entries.resize(middle);
        }
        std::string rightHighest = right.leaf ? right.entries.back().key : std::string();
        bool leaf = n.leaf;
        std::uint32_t leftPage = path[level].page;
        std::uint32_t rightPage = newNode(std::move(right));
        if (level == 0) {  // the root keeps its page; both halves go below it
            Node top;
            top.leaf = false;
            top.entries.push_back({newNode(std::move(n)), leftHighest});
            top.lastChild = rightPage;
            nodes_.at(leftPage) = std::move(top);
            return;
        }
        Node& parent = change(path, level - 1);
        std::size_t index = path[level - 1].index;
        if (index < parent.entries.size()) {
            std::string former = leaf ? rightHighest : parent.entries[index].key;
            parent.entries[index] = {leftPage, leftHighest};
            parent.entries.insert(parent.entries.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                  NodeEntry{rightPage, former});
        } else {
            parent.entries.push_back({leftPage, leftHighest});
            parent.lastChild = rightPage;
        }
        --level;
    }
}

// From the last of key's entries back, as the record changed or deleted is mostly one of the
// newest, at the end of its day's entries. An entry of the same value in another writer's form
// (a number made through a double) is the record's entry too.
std::optional<TreePath> TagEditor::find(std::string_view key, std::uint32_t recno) {
    TreeWalker walker = walker_();
    TreePath path = walker.descendPastValue(root_, key);
    for (;;) {
        const Node& leaf = node(path.back().page);
        for (std::size_t i = path.back().index; i > 0; --i) {
            const NodeEntry& entry = leaf.entries[i - 1];
            const int c = tag_.shape.compareValues(entry.key, key);
            if (c < 0) return std::nullopt;
            if (c == 0 && entry.pointer == recno) {
                path.back().index = i - 1;
                return path;
            }
        }
        if (!walker.priorLeaf(path)) return std::nullopt;
    }
}

std::optional<TreePath> TagEditor::findRecord(std::uint32_t recno) {
    TreeWalker walker = walker_();
    TreePath path = walker.descendEdge(root_, false);
    for (std::uint32_t leaves = 0; leaves <= file_.pagesOnDisk(); ++leaves) {
        const Node& leaf = node(path.back().page);
        for (std::size_t i = 0; i < leaf.entries.size(); ++i)
            if (leaf.entries[i].pointer == recno) {
                path.back().index = i;
                return path;
            }
        if (!walker.nextLeaf(path)) return std::nullopt;
    }
    throw EngineError(Fault::TagPageReused, {.file = file_.path(), .tag = tag_.name});
}

bool TagEditor::contains(std::string_view key, std::uint32_t recno) {
    return find(key, recno).has_value();
}

bool TagEditor::remove(std::string_view key, std::uint32_t recno) {
    auto found = find(key, recno);
    if (!found) return false;
    removeAt(*found);
    return true;
}

bool TagEditor::removeRecord(std::uint32_t recno) {
    auto found = findRecord(recno);
    if (!found) return false;
    removeAt(*found);
    return true;
}

void TagEditor::removeAt(const TreePath& path) {
    std::size_t level = path.size() - 1;
    std::size_t at = path.back().index;
    Node& leaf = change(path, level);
    leaf.entries.erase(leaf.entries.begin() + static_cast<std::ptrdiff_t>(at));
    if (level == 0) return;
    if (leaf.entries.empty()) {
        removeEmpty(path, level);
        collapseRoot();
    } else if (at == leaf.entries.size()) {
        setHighest(path, level, leaf.entries.back().key);
    }
}

void TagEditor::removeEmpty(const TreePath& path, std::size_t level) {
    for (;;) {
        release(path[level].page);
        Node& parent = change(path, level - 1);
        std::size_t index = path[level - 1].index;
        if (index < parent.entries.size()) {
            parent.entries.erase(parent.entries.begin() + static_cast<std::ptrdiff_t>(index));
            return;
        }
        if (!parent.entries.empty()) {
            parent.lastChild = parent.entries.back().pointer;
            std::string highest = parent.entries.back().key;
            parent.entries.pop_back();
            setHighest(path, level - 1, highest);
            return;
        }
        if (level - 1 == 0) {  // the root lost its only child: an empty leaf again
            parent.leaf = true;
            parent.lastChild = 0;
            return;
        }
        --level;
    }
}

void TagEditor::collapseRoot() {
    for (;;) {
        const Node& top = node(root_);
        if (top.leaf || !top.entries.empty()) return;
        std::uint32_t child = top.lastChild;
        Node only = node(child);
        release(child);
        nodes_.at(root_) = std::move(only);  // the root keeps its page
        dirty_[root_] = 0;
        changed_ = true;
    }
}

// Every changed node but the root moves to a block of its own, and so does every node above a
// moved one, up to the root, which is rewritten in place once all below it is on disk. Until
// then the tree on disk is the old one, whole; the blocks left behind are freed after the tag
// header. Only nodes read during this change can have changed, so only they are visited, each
// once: a node met again (a child naming a node above it, two nodes naming one child) is damage
// the walks of this change did not meet, and nothing is written into such a tree.
std::uint32_t TagEditor::relocate(std::uint32_t page) {
    if (std::find(above_.begin(), above_.end(), page) != above_.end())
        throw EngineError(Fault::IndexTreeLoop,
                          {.file = file_.path(), .tag = tag_.name, .page = page});
    if (!relocated_.insert(page).second)
        throw EngineError(Fault::TagPageMisplaced,
                          {.file = file_.path(), .tag = tag_.name, .page = page});
    Node& n = nodes_.at(page);
    bool changed = dirty_.count(page) != 0;
    if (!n.leaf) {
        above_.push_back(page);
        for (std::size_t i = 0; i < n.childCount(); ++i) {
            std::uint32_t c = n.child(i);
            if (!nodes_.count(c)) continue;
            std::uint32_t moved = relocate(c);
            if (moved == c) continue;
            (i < n.entries.size() ? n.entries[i].pointer : n.lastChild) = moved;
            changed = true;
        }
        above_.pop_back();
    }
    if (!changed) return page;
    if (page == root_) {
        write_.stageNode(page, encodeNode(n, tag_.shape), 0, rootBefore_);
        return page;
    }
    if (write_.isNew(page)) {
        write_.stageNode(page, encodeNode(n, tag_.shape), 1);
        return page;
    }
    std::uint32_t fresh = allocate();
    ++allocated_;
    write_.stageNode(fresh, encodeNode(n, tag_.shape), 1);
    release(page);
    return fresh;
}

void TagEditor::finish() {
    if (!changed_) return;
    relocated_.clear();
    above_.clear();
    relocate(root_);
    auto h = tag_.header;
    const std::uint32_t ppb = file_.pagesPerBlock();
    std::int64_t used = static_cast<std::int64_t>(get32(h, tag::kPagesUsed)) +
                        (static_cast<std::int64_t>(allocated_) - released_) * ppb;
    put32(h, tag::kPagesUsed, static_cast<std::uint32_t>(std::max<std::int64_t>(used, ppb)));
    h[tag::kChangeCounter] = static_cast<std::uint8_t>(h[tag::kChangeCounter] + 1);
    const Node& top = node(root_);
    h[tag::kHasKeys] = top.leaf && top.entries.empty() ? 0 : 1;
    write_.stageTagHeader(tag_.headerPage, std::move(h), tag_.header);
}

}  // namespace tavrin::engine
