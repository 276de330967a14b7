#include "engine/mdx/mdx_cursor.h"

#include "engine/error.h"
#include "engine/mdx/mdx_format.h"
#include "engine/mdx/tag_cursor.h"

namespace tavrin::engine {

MdxCursor::MdxCursor(MdxIndex& index, std::string tagName)
    : index_(index), tagName_(std::move(tagName)) {
    restart();
}

const Node& MdxCursor::node(std::uint32_t page) {
    auto it = cache_.find(page);
    if (it == cache_.end()) it = cache_.emplace(page, index_.file().readNode(tag_, page)).first;
    return it->second;
}

void MdxCursor::trimCache() {
    if (cache_.size() <= 64) return;
    for (auto it = cache_.begin(); it != cache_.end();) {
        bool onPath = false;
        for (const auto& step : path_) onPath = onPath || step.page == it->first;
        it = onPath ? std::next(it) : cache_.erase(it);
    }
}

void MdxCursor::restart() {
    MdxFile& file = index_.file();
    file.reload();
    const MdxTag* t = file.findTag(tagName_);
    if (t == nullptr)
        throw EngineError(ErrorKind::NotFound, file.path(),
                          "Indeksen har ingen tagg «" + tagName_ + "».");
    tag_ = *t;
    cache_.clear();
    path_.clear();
    positioned_ = false;
    hasPrevious_ = false;
    leavesVisited_ = 0;
    generation_ = index_.generation();
}

bool MdxCursor::changedElsewhere() {
    auto header = index_.file().readBlock(tag_.headerPage);
    return header[mdx::tag::kChangeCounter] != tag_.changeCounter() ||
           mdx::get32(header, mdx::tag::kRoot) != tag_.root();
}

bool MdxCursor::take() {
    const Node& leaf = node(path_.back().page);
    const NodeEntry& e = leaf.entries[path_.back().index];
    if (hasPrevious_ && tag_.shape.orderKnown) {
        int c = tag_.shape.compare(key_, e.key);
        if (forward_ ? c > 0 : c < 0)
            throw EngineError(
                ErrorKind::Corrupt, index_.path(),
                "Indeksen er skadet: nøklene i taggen «" + tag_.name + "» står ikke i rekkefølge.");
    }
    key_ = e.key;
    recno_ = e.pointer;
    positioned_ = hasPrevious_ = true;
    return true;
}

bool MdxCursor::settle(bool forward) {
    if (forward != forward_) leavesVisited_ = 0;
    forward_ = forward;
    TreeWalker walker(*this, tag_.shape, index_.path());
    const std::uint64_t limit = tag_.shape.pagesInFile / tag_.shape.pagesPerBlock + 1;
    for (;;) {
        const Node& leaf = node(path_.back().page);
        if (path_.back().index < leaf.entries.size()) return take();
        // The nodes above us may be another user's old ones by now: look before going on.
        if (hasPrevious_ && changedElsewhere()) return findAfter(forward);
        bool moved = forward ? walker.nextLeaf(path_) : walker.priorLeaf(path_);
        if (!moved) {
            positioned_ = false;
            return false;
        }
        if (++leavesVisited_ > limit)
            throw EngineError(
                ErrorKind::Corrupt, index_.path(),
                "Indeksen er skadet: taggen «" + tag_.name + "» bruker samme side flere ganger.");
    }
}

bool MdxCursor::step(bool forward) {
    trimCache();
    if (forward) {
        ++path_.back().index;
        return settle(true);
    }
    if (path_.back().index > 0) {
        --path_.back().index;
        return settle(false);
    }
    TreeWalker walker(*this, tag_.shape, index_.path());
    if (!walker.priorLeaf(path_)) {
        positioned_ = false;
        return false;
    }
    return settle(false);
}

bool MdxCursor::first() {
    restart();
    path_ = TreeWalker(*this, tag_.shape, index_.path()).descendEdge(tag_.root(), false);
    return settle(true);
}

bool MdxCursor::last() {
    restart();
    path_ = TreeWalker(*this, tag_.shape, index_.path()).descendEdge(tag_.root(), true);
    return settle(false);
}

bool MdxCursor::next() {
    if (!positioned_) return false;
    if (generation_ != index_.generation()) return findAfter(true);
    return step(true);
}

bool MdxCursor::prior() {
    if (!positioned_) return false;
    if (generation_ != index_.generation()) return findAfter(false);
    return step(false);
}

bool MdxCursor::seekKey(const std::string& key) {
    restart();
    path_ = TreeWalker(*this, tag_.shape, index_.path()).descend(tag_.root(), key);
    return settle(true);
}

bool MdxCursor::findAfter(bool forward) {
    const std::string key = key_;
    const std::uint32_t recno = recno_;
    bool ok = seekKey(key);
    auto before = [&] {  // the current entry sorts before (key, recno), or is it when forward
        int c = tag_.shape.compare(key_, key);
        return c < 0 || (c == 0 && (forward ? recno_ <= recno : recno_ < recno));
    };
    while (ok && before()) ok = step(true);
    if (forward) return ok;
    return ok ? step(false) : last();
}

bool MdxCursor::seek(const Value& value) {
    const IndexedTag* t = index_.tag(tagName_);
    auto key = t ? index_.keyForValue(*t, value) : std::nullopt;
    if (!key)
        throw EngineError(ErrorKind::InvalidValue, index_.path(),
                          "Verdien kan ikke søkes etter i taggen «" + tagName_ + "».");
    return seekKey(*key);
}

bool MdxCursor::seekRecord(const Record& record, std::uint32_t recno) {
    const IndexedTag* t = index_.tag(tagName_);
    if (auto key = t ? index_.keyForRecord(*t, record.bytes()) : std::nullopt) {
        bool ok = seekKey(*key);
        while (ok && tag_.shape.compare(key_, *key) == 0) {
            if (recno_ == recno) return true;
            ok = step(true);
        }
    }
    for (bool ok = first(); ok; ok = step(true))
        if (recno_ == recno) return true;
    return false;
}

}  // namespace tavrin::engine
