#include "engine/mdx/mdx_tree_path.h"

#include <algorithm>

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

void TreeWalker::damaged(Fault fault, ErrorFacts facts) const {
    facts.file = file_;
    facts.tag = tag_;
    facts.tagWalk = true;  // names the tag and says to build the index again
    throw EngineError(fault, std::move(facts));
}

void TreeWalker::push(TreePath& path, std::uint32_t page) {
    if (path.size() >= static_cast<std::size_t>(mdx::kMaxTreeDepth))
        damaged(Fault::IndexTreeTooDeep, {});
    for (const auto& step : path)
        if (step.page == page) damaged(Fault::IndexTreeLoop, {.page = page});
    path.push_back({page, 0});
    check(path);
}

void TreeWalker::check(const TreePath& path) {
    const std::uint32_t page = path.back().page;
    const Node* read = nullptr;
    try {
        read = &source_.node(page);
    } catch (const EngineError& e) {
        if (e.kind() != ErrorKind::Corrupt) throw;
        damaged(e.fault(), e.facts());
    }
    const Node& n = *read;
    // Below one parent, at one place in it: a node met under two is shared by two subtrees, and
    // a change through one of them would change the other too.
    if (path.size() > 1) {
        const Parent parent{path[path.size() - 2].page, path[path.size() - 2].index};
        if (auto [it, first] = parents_.emplace(page, parent); !first && !(it->second == parent))
            damaged(Fault::TagPageMisplaced, {.page = page});
    }
    // Every leaf at one depth, and nothing below it.
    const std::size_t depth = path.size();
    if (n.leaf) {
        if (leafDepth_ && *leafDepth_ != depth) damaged(Fault::TagPageMisplaced, {.page = page});
        leafDepth_ = depth;
    } else if (leafDepth_ && depth >= *leafDepth_) {
        damaged(Fault::TagPageMisplaced, {.page = page});
    }
    // Its keys within the bounds the nodes above give it: above the key of the child before it
    // and at most the key of its own entry.
    if (shape_.orderKnown && !n.entries.empty() && path.size() > 1) {
        const std::string* low = nullptr;
        const std::string* high = nullptr;
        for (std::size_t level = path.size() - 1; level-- > 0 && (!low || !high);) {
            const Node& above = source_.node(path[level].page);
            const std::size_t i = path[level].index;
            if (!low && i > 0) low = &above.entries[i - 1].key;
            if (!high && i < above.entries.size()) high = &above.entries[i].key;
        }
        if ((low && shape_.compare(n.entries.front().key, *low) < 0) ||
            (high && shape_.compare(n.entries.back().key, *high) > 0))
            damaged(Fault::NodeOutsideBounds, {.page = page});
    }
    // Records the table holds: another user's new rows are looked for before a leaf is called
    // damaged for them.
    if (n.leaf && records_) {
        std::uint32_t highest = 0;
        for (const NodeEntry& e : n.entries) highest = std::max(highest, e.pointer);
        if (!knownRecords_) knownRecords_ = records_(false);
        if (highest > *knownRecords_) knownRecords_ = records_(true);
        if (highest > *knownRecords_) damaged(Fault::TagPointsPastTable, {.record = highest});
    }
}

TreePath TreeWalker::descend(std::uint32_t root, std::string_view key, bool past, bool byValue) {
    const int stopAt = past ? 1 : 0;  // the first entry whose comparison with key is this or more
    TreePath path;
    push(path, root);
    for (;;) {
        const Node& n = source_.node(path.back().page);
        std::size_t i = 0;
        while (i < n.entries.size() && (byValue ? shape_.compareValues(n.entries[i].key, key)
                                                : shape_.compare(n.entries[i].key, key)) < stopAt)
            ++i;
        path.back().index = i;
        if (n.leaf) return path;
        push(path, n.child(i));
    }
}

TreePath TreeWalker::descendEdge(std::uint32_t root, bool last) {
    TreePath path;
    push(path, root);
    const Node& n = source_.node(root);
    if (n.leaf) {
        path.back().index = last && !n.entries.empty() ? n.entries.size() - 1 : 0;
        return path;
    }
    extendEdge(path, last);
    return path;
}

void TreeWalker::extendEdge(TreePath& path, bool last) {
    for (;;) {
        const Node& n = source_.node(path.back().page);
        if (n.leaf) {
            path.back().index = last && !n.entries.empty() ? n.entries.size() - 1 : 0;
            return;
        }
        path.back().index = last ? n.entries.size() : 0;
        push(path, n.child(path.back().index));
    }
}

bool TreeWalker::nextLeaf(TreePath& path) {
    for (std::size_t level = path.size() - 1; level-- > 0;) {
        const Node& n = source_.node(path[level].page);
        if (path[level].index + 1 < n.childCount()) {
            path.resize(level + 1);
            ++path.back().index;
            push(path, n.child(path.back().index));
            extendEdge(path, false);
            return true;
        }
    }
    return false;
}

bool TreeWalker::priorLeaf(TreePath& path) {
    for (std::size_t level = path.size() - 1; level-- > 0;) {
        if (path[level].index > 0) {
            path.resize(level + 1);
            --path.back().index;
            const Node& n = source_.node(path.back().page);
            push(path, n.child(path.back().index));
            extendEdge(path, true);
            path.back().index = source_.node(path.back().page).entries.size();
            return true;
        }
    }
    return false;
}

}  // namespace tavrin::engine
