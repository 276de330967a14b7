#include "engine/mdx/mdx_index.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/dbf/record_codec.h"
#include "engine/error.h"
#include "engine/fs/ascii.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

namespace {

constexpr double kFirstRealDay = 1721426;  // 1 January of year 1
constexpr double kLastRealDay = 5373484;   // 31 December 9999

// Reads nodes from the file (or as read a moment ago), keeping those it has read.
class FileNodes final : public NodeSource {
public:
    FileNodes(MdxFile& file, const MdxTag& tag) : file_(file), tag_(tag) {}
    const Node& node(std::uint32_t page) override {
        auto it = nodes_.find(page);
        if (it == nodes_.end()) it = nodes_.emplace(page, file_.readRecentNode(tag_, page)).first;
        return *it->second;
    }

private:
    MdxFile& file_;
    const MdxTag& tag_;
    std::unordered_map<std::uint32_t, std::shared_ptr<const Node>> nodes_;
};

// Reads nodes as they lie, their keys' order unchecked: for finding out which order that is.
class UnorderedNodes final : public NodeSource {
public:
    UnorderedNodes(MdxFile& file, const TagShape& shape) : file_(file), shape_(shape) {
        shape_.orderKnown = false;
    }
    const TagShape& shape() const { return shape_; }
    const Node& node(std::uint32_t page) override {
        auto it = nodes_.find(page);
        if (it == nodes_.end()) {
            if (!isNodePage(page, shape_))
                throw EngineError(Fault::IndexPageOutside, {.file = file_.path(), .page = page});
            it = nodes_.emplace(page, decodeNode(file_.readBlock(page), shape_, page, file_.path()))
                     .first;
        }
        return it->second;
    }

private:
    MdxFile& file_;
    TagShape shape_;
    std::unordered_map<std::uint32_t, Node> nodes_;
};

// Where a numeric tag's keys put 0 (docs/number-keys.md). Both orders keep together the keys from
// the first that is not negative to the last below 0.1, and part only inside that run: dBASE's
// starts it with 0, TDbf's ends it with 0. Two descents by dBASE's order find the run's ends in
// either, as both agree on what lies before and after it. A run without both 0 and a value
// between 0 and 0.1 shows neither: dBASE's order, as for a tag we make.
NumericZero zeroShown(MdxFile& file, const MdxTag& m) {
    if (m.shape.descending) return NumericZero::Lowest;
    TagShape lowest = m.shape;
    lowest.zero = NumericZero::Lowest;
    UnorderedNodes nodes(file, lowest);
    TreeWalker walker(nodes, nodes.shape(), file.path());
    const std::string zero = *numericKey("0", 0), tenth = *numericKey("0.1", 0);
    auto isZero = [&](const std::string& key) {
        return compareKeys(KeyType::Numeric, key, zero) == 0;
    };
    auto isSmall = [&](const std::string& key) {
        return compareKeys(KeyType::Numeric, key, zero) > 0 &&
               compareKeys(KeyType::Numeric, key, tenth) < 0;
    };
    // An empty leaf on the way (a damaged tree) shows nothing; check and the walks report it.
    TreePath first = walker.descend(m.root(), zero);
    if (first.back().index == walker.leaf(first).entries.size() && !walker.nextLeaf(first))
        return NumericZero::Lowest;
    TreePath end = walker.descend(m.root(), tenth);
    if (end.back().index == 0 && !walker.priorLeaf(end)) return NumericZero::Lowest;
    const auto& lowLeaf = walker.leaf(first).entries;
    const auto& highLeaf = walker.leaf(end).entries;
    const std::size_t low = first.back().index, high = end.back().index;
    if (low >= lowLeaf.size() || high == 0 || high > highLeaf.size()) return NumericZero::Lowest;
    return isSmall(lowLeaf[low].key) && isZero(highLeaf[high - 1].key) ? NumericZero::AmongExponents
                                                                       : NumericZero::Lowest;
}

}  // namespace

MdxIndex::MdxIndex(FileSystem& fs, const std::string& path, const std::vector<FieldInfo>& fields,
                   CodePage codePage, std::uint8_t tableLanguage, bool writable,
                   RecordReader reader, std::string requiredTag)
    : fs_(fs),
      fields_(fields),
      codePage_(codePage),
      tableLanguage_(tableLanguage),
      reader_(std::move(reader)),
      requiredTag_(std::move(requiredTag)),
      file_(fs, path, writable) {
    describeTags();
}

std::vector<std::string> MdxIndex::tagNames() const {
    std::vector<std::string> names;
    for (const auto& t : tags_) names.push_back(t.name);
    return names;
}

const IndexedTag* MdxIndex::tag(std::string_view name) const {
    const MdxTag* t = file_.findTag(name);
    if (t == nullptr) return nullptr;
    for (const auto& it : tags_)
        if (it.name == t->name) return &it;
    return nullptr;
}

void MdxIndex::describeTags() {
    std::vector<IndexedTag> described;
    for (const auto& m : file_.tags()) {
        IndexedTag t;
        t.name = m.name;
        for (const auto& old : tags_)
            if (old.name == m.name && old.styleChecked) t = old;
        t.expression = KeyExpression::parse(m.expression, fields_, codePage_);
        t.refusal.reset();
        auto refuse = [&](Fault fault) {
            t.refusal = EngineError(fault, {.file = path(), .tag = m.name, .detail = m.expression});
        };
        if (m.hasFor)
            refuse(Fault::TagHasFor);
        else if (!t.expression)
            refuse(Fault::TagExpressionUnsupported);
        else if (t.expression->type() != m.shape.type ||
                 t.expression->length() != m.shape.keyLength)
            refuse(Fault::TagExpressionMismatch);
        else if (m.unique)
            refuse(Fault::TagUnique);
        // Without keys for every record, or with keys of another shape, we cannot make them.
        if (t.refusal) t.expression.reset();
        if (!t.refusal && !m.shape.orderKnown) refuse(Fault::TagCollationUnknown);
        if (t.expression && !t.styleChecked) checkStyle(t, m);
        if (!t.refusal) t.refusal = t.styleRefusal;
        described.push_back(std::move(t));
    }
    tags_ = std::move(described);
    indexRefusal_.reset();
    std::uint8_t indexLanguage = file_.language();
    if (indexLanguage != 0 && tableLanguage_ != 0 && indexLanguage != tableLanguage_)
        indexRefusal_ = EngineError(Fault::IndexLanguageMismatch, {.file = path()});
    else if (!requiredTag_.empty() && file_.findTag(requiredTag_) == nullptr)
        indexRefusal_ =
            EngineError(Fault::IndexLacksRequiredTag, {.file = path(), .tag = requiredTag_});
}

// Finds what the tag's existing keys show: the empty-date form of a DTOS tag, the length bits and
// the place of 0 of a numeric tag, and for a date tag whether its keys are Julian-day doubles of
// the records' dates. Looks at the first and the last leaf, and at the keys about 0, and compares
// with their records the keys of the last leaf only: the newest rows, which lie together at the
// table's end, so that a read or two brings them all, where the first leaf's (undated rows and
// the oldest days) lie anywhere in the file, a read each on a shared drive.
void MdxIndex::checkStyle(IndexedTag& t, const MdxTag& m) {
    const KeyExpression& e = *t.expression;
    if (e.type() == KeyType::Numeric) {  // first: the order the leaves are read in
        t.style.zero = zeroShown(file_, m);
        file_.setNumericKeys(m.name, e.decimals(), t.style.zero);
    }
    FileNodes nodes(file_, m);
    TreeWalker walker(nodes, m.shape, path(), m.name);
    std::vector<NodeEntry> sample;
    std::size_t lastLeafFrom = 0;  // where the last leaf's entries begin in sample
    std::uint32_t firstLeaf = 0;
    for (bool last : {false, true}) {
        TreePath p = walker.descendEdge(m.root(), last);
        if (last && p.back().page == firstLeaf) break;
        firstLeaf = p.back().page;
        const Node& leaf = walker.leaf(p);
        lastLeafFrom = sample.size();
        sample.insert(sample.end(), leaf.entries.begin(), leaf.entries.end());
    }
    // An empty date keyed 18991230 is TDbf's form: kept for every empty date we key, even where
    // the first key is eight blanks (which sort before it) another writer left.
    if (e.kind() == KeyExpression::Kind::Dtos)
        for (const auto& entry : sample)
            if (entry.key == kTdbfEmptyDtos) t.style.emptyDtos = entry.key;
    if (e.type() == KeyType::Numeric)
        t.style.numericLengthBits = sample.empty() ? std::min(fields_[e.field()].length, 31)
                                                   : numericKeyLengthBits(sample[0].key);
    if (e.type() == KeyType::Date) {
        // Every key must be 0.0 or a whole Julian day of a real date, and most must be their
        // record's date: one stale entry is a write that died half-way, not another encoding.
        // Entries of records past the table's count as this opener read it are rows other users
        // appended since, and tell nothing.
        std::size_t matching = 0, compared = 0;
        bool real = true;
        for (std::size_t i = 0; i < sample.size(); ++i) {
            const NodeEntry& entry = sample[i];
            double v = dateKeyValue(entry.key);
            real = real &&
                   (v == 0.0 || (v == std::floor(v) && v >= kFirstRealDay && v <= kLastRealDay));
            if (real && reader_ && i >= lastLeafFrom) {
                auto record = reader_(entry.pointer);
                if (record.empty()) continue;
                ++compared;
                matching += e.evaluate(record, t.style) == entry.key;
            }
        }
        if (!real || matching * 2 < compared)
            t.styleRefusal =
                EngineError(Fault::TagDateKeysForeign, {.file = path(), .tag = m.name});
    }
    t.styleChecked = true;
}

std::optional<std::string> MdxIndex::keyForValue(const IndexedTag& t, const Value& value) const {
    const MdxTag* m = file_.findTag(t.name);
    if (m == nullptr) return std::nullopt;
    const int length = m->shape.keyLength;
    try {
        if (t.expression) {
            const KeyExpression& e = *t.expression;
            const FieldInfo& f = fields_[e.field()];
            if (f.type == 'C' && std::holds_alternative<std::string>(value)) {
                std::string key = characterKey(
                    encodeText(std::get<std::string>(value), codePage_, path()), length);
                return e.kind() == KeyExpression::Kind::Upper ? upperInCodePage(key, codePage_)
                                                              : key;
            }
            // A number between the field's values (-5.5 in a field without decimals) is sought as
            // the number it is: the field would refuse it, and a rounded one would be sought
            // past.
            const auto* number = std::get_if<double>(&value);
            if (number && e.type() == KeyType::Numeric && (f.type == 'N' || f.type == 'F') &&
                std::isfinite(*number) && !holdsExactly(f, *number))
                return numericKeyOf(*number, t.style.numericLengthBits);
            std::string stored = encodeField(f, value, codePage_, path());
            return e.keyOfField(
                {reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()}, t.style);
        }
        switch (m->shape.type) {
            case KeyType::Date:
                if (isEmpty(value)) return dateKey(std::nullopt);
                if (auto* d = std::get_if<Date>(&value)) return dateKey(*d);
                return std::nullopt;
            case KeyType::Numeric:
                if (isEmpty(value)) return numericKeyOf(0, 0);
                if (auto* n = std::get_if<double>(&value)) return numericKeyOf(*n, 0);
                return std::nullopt;
            case KeyType::Character:
                if (auto* d = std::get_if<Date>(&value)) return formatYyyymmdd(*d);
                if (auto* s = std::get_if<std::string>(&value))
                    return characterKey(encodeText(*s, codePage_, path()), length);
                if (isEmpty(value)) return std::string(static_cast<std::size_t>(length), ' ');
                return std::nullopt;
        }
    } catch (const EngineError&) {
    }
    return std::nullopt;
}

std::optional<std::string> MdxIndex::keyForRecord(const IndexedTag& t,
                                                  std::span<const std::uint8_t> record) const {
    if (!t.expression) return std::nullopt;
    return t.expression->evaluate(record, t.style);
}

std::optional<bool> MdxIndex::tagHolds(const IndexedTag& t, std::uint32_t recno,
                                       std::span<const std::uint8_t> record) {
    const MdxTag* m = file_.findTag(t.name);
    // A tag in an order we do not know cannot be searched by key.
    if (!t.expression || m == nullptr || !m->shape.orderKnown) return std::nullopt;
    const std::string key = t.expression->evaluate(record, t.style);
    FileNodes nodes(file_, *m);
    TreeWalker walker(nodes, m->shape, path(), m->name);
    // The entries of key from the last one back: a record asked about is mostly one of the
    // newest, which lie at the end of their day's entries, so a day of thousands of rows costs a
    // leaf or two, not all of the day's leaves. A record the tag lacks is looked for among all.
    // A key of the record's value in another writer's form (a number made through a double) is
    // the record's key too.
    TreePath p = walker.descendPastValue(m->root(), key);
    for (;;) {
        const Node& leaf = walker.leaf(p);
        std::size_t i = p.back().index;
        for (; i > 0 && m->shape.sameValue(leaf.entries[i - 1].key, key); --i)
            if (leaf.entries[i - 1].pointer == recno) return true;
        if (i > 0 || !walker.priorLeaf(p)) return false;
    }
}

bool MdxIndex::canKey(std::span<const std::uint8_t> record) const {
    for (const auto& t : tags_) {
        if (!t.expression) continue;
        const FieldInfo& f = fields_[t.expression->field()];
        if (isMalformed(f, record.subspan(static_cast<std::size_t>(f.offset),
                                          static_cast<std::size_t>(f.length))))
            return false;
    }
    return true;
}

bool MdxIndex::holdsRecord(std::uint32_t recno, std::span<const std::uint8_t> record) {
    for (const auto& t : tags_)
        if (tagHolds(t, recno, record) == false) return false;
    return true;
}

bool MdxIndex::holdsAnyOf(std::uint32_t recno, std::span<const std::uint8_t> record) {
    for (const auto& t : tags_)
        if (tagHolds(t, recno, record) == true) return true;
    return false;
}

std::optional<EngineError> MdxIndex::refusal() const {
    if (!file_.writable()) return EngineError(Fault::IndexOpenedReadOnly, {.file = path()});
    if (indexRefusal_) return indexRefusal_;
    for (const auto& t : tags_)
        if (t.refusal) return t.refusal;
    return std::nullopt;
}

void MdxIndex::requireWritable() const {
    if (auto why = refusal()) {
        ErrorFacts facts = why->facts();
        facts.tableReadOnly = true;
        throw EngineError(why->fault(), std::move(facts));
    }
}

std::unique_ptr<IndexWrite> MdxIndex::beginWrite() {
    requireWritable();
    RangeLock lock = RangeLock::acquire(file_.file(), mdx::kIndexLock, LockKind::Exclusive,
                                        kIndexLockRetry, Fault::IndexLocked);
    MdxFile::KeptBlocks kept(file_);
    if (!openIdentity_) openIdentity_ = file_.file().identity();
    requireStillAtPath(fs_, file_.path(), *openIdentity_);
    file_.reload();
    describeTags();
    requireWritable();
    return std::make_unique<IndexWrite>(*this, std::move(lock), std::move(kept));
}

IndexWrite::IndexWrite(MdxIndex& index, RangeLock lock, MdxFile::KeptBlocks kept)
    : index_(index),
      lock_(std::move(lock)),
      kept_(std::move(kept)),
      write_(index.file_),
      editors_(index.tags_.size()) {}

TagEditor& IndexWrite::editor(std::size_t i) {
    if (!editors_[i])
        editors_[i] = std::make_unique<TagEditor>(
            index_.file_, write_, *index_.file_.findTag(index_.tags_[i].name), index_.records_);
    return *editors_[i];
}

void IndexWrite::add(std::uint32_t recno, std::span<const std::uint8_t> record) {
    for (std::size_t i = 0; i < index_.tags_.size(); ++i) {
        const IndexedTag& t = index_.tags_[i];
        editor(i).insert(t.expression->evaluate(record, t.style), recno);
    }
}

void IndexWrite::change(std::uint32_t recno, std::span<const std::uint8_t> before,
                        std::span<const std::uint8_t> after) {
    for (std::size_t i = 0; i < index_.tags_.size(); ++i) {
        const IndexedTag& t = index_.tags_[i];
        std::string oldKey = t.expression->evaluate(before, t.style);
        std::string newKey = t.expression->evaluate(after, t.style);
        TagEditor& e = editor(i);
        if (oldKey == newKey && e.contains(newKey, recno)) continue;
        // An entry under another key, or none, is what a write that died between the table
        // and the index leaves behind: this write puts it right.
        if (!e.remove(oldKey, recno)) e.removeRecord(recno);
        e.insert(newKey, recno);
    }
}

void IndexWrite::prepare() {
    if (prepared_) return;
    for (auto& e : editors_)
        if (e) e->finish();
    prepared_ = true;
}

void IndexWrite::commit() {
    prepare();
    if (!write_.empty()) write_.commit();
    ++index_.generation_;
}

}  // namespace tavrin::engine
