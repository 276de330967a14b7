#include "engine/mdx/mdx_tree_path.h"

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

void TreeWalker::push(TreePath& path, std::uint32_t page) {
    if (path.size() >= static_cast<std::size_t>(mdx::kMaxTreeDepth))
        throw EngineError(Fault::IndexTreeTooDeep, {.file = file_});
    for (const auto& step : path)
        if (step.page == page)
            throw EngineError(Fault::IndexTreeLoop, {.file = file_, .page = page});
    path.push_back({page, 0});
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
