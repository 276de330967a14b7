#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "engine/dbf/record_codec.h"
#include "engine/error.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_format.h"
#include "engine/table_impl.h"

namespace tavrin::engine {

namespace {

constexpr std::size_t kMaxFaults = 100;
constexpr std::uint64_t kMostKeptKeyBytes = std::uint64_t{256} << 20;

// A fault beyond those kept is only counted: its sentence is never made, so that a table of
// millions of damaged records (a hostile sparse file) costs no more than reading it.
template <typename Sentence>
void addFaultMade(CheckReport& report, Sentence&& sentence) {
    if (report.faults.size() < kMaxFaults)
        report.faults.push_back(sentence());
    else
        ++report.faultsLeftOut;
}

void addFault(CheckReport& report, const std::string& s) {
    addFaultMade(report, [&] { return s; });
}

void addFault(CheckReport& report, Fault fault, const ErrorFacts& facts) {
    addFaultMade(report, [&] { return faultText(fault, facts); });
}


constexpr std::string_view kReadableTypes = "CDNFLM";

// Whether a and b hold the same bytes; the eight of a date or a date key as one word.
bool sameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    if (a.size() != 8) return a == b;
    std::uint64_t x = 0, y = 0;
    std::memcpy(&x, a.data(), 8);
    std::memcpy(&y, b.data(), 8);
    return x == y;
}

// Whether text is only spaces (a blank value, sound in every field), eight bytes at a time.
bool allSpaces(std::string_view text) {
    constexpr std::uint64_t kSpaces = 0x2020202020202020;
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if (word != kSpaces) return false;
    }
    for (; i < text.size(); ++i)
        if (text[i] != ' ') return false;
    return true;
}

// The fields: each of a type we read, each name once.
void checkFields(const std::vector<FieldInfo>& fields, CheckReport& report) {
    std::set<std::string> names;
    for (const auto& f : fields) {
        if (kReadableTypes.find(f.type) == std::string_view::npos)
            addFault(report, Fault::FieldTypeUnreadable,
                     {.field = f.name, .detail = std::string(1, f.type)});
        if (!names.insert(f.name).second)
            addFault(report, Fault::FieldNameTwice, {.field = f.name});
    }
}

// One record: its deletion mark and every number and date in it. A walk in record order meets
// the same date many times over: the last sound date of each field is kept.
class RecordCheck {
public:
    explicit RecordCheck(const DbfFile& dbf) : dbf_(dbf), soundDates_(dbf.fields().size()) {}

    void check(std::uint32_t recno, std::span<const std::uint8_t> bytes, CheckReport& report) {
        if (bytes[0] != ' ' && bytes[0] != '*')
            addFault(report, Fault::RecordMarkInvalid, {.record = recno, .bytes = {bytes[0]}});
        const auto& fields = dbf_.fields();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const FieldInfo& f = fields[i];
            if (f.type != 'D' && f.type != 'N' && f.type != 'F') continue;  // always sound
            const auto stored = bytes.subspan(static_cast<std::size_t>(f.offset),
                                              static_cast<std::size_t>(f.length));
            const std::string_view text(reinterpret_cast<const char*>(stored.data()),
                                        stored.size());
            if (f.type == 'D' ? sameBytes(text, soundDates_[i]) : allSpaces(text)) continue;
            if (isMalformed(f, stored))
                addFaultMade(report, [&] {
                    return malformedValueError(f, stored, dbf_.layout()->codePage,
                                               FieldSite{dbf_.path(), recno})
                        .message();
                });
            else if (f.type == 'D')
                soundDates_[i].assign(text);
        }
    }

private:
    const DbfFile& dbf_;
    std::vector<std::string> soundDates_;
};

// What lies after the last record: nothing, or the end-of-file mark 0x1A, in a file we wrote.
void checkTail(DbfFile& dbf, CheckReport& report) {
    const std::uint64_t end =
        dbf.header().headerLength + std::uint64_t{dbf.recordCount()} * dbf.header().recordLength;
    const std::uint64_t size = dbf.file().size();
    if (size <= end) return;
    std::uint8_t first = 0;
    dbf.file().readAt(end, std::span<std::uint8_t>(&first, 1));
    if (size == end + 1 && first == dbf::kEndOfFile) return;
    report.notes.push_back(faultText(Fault::TableTrailingBytes, {.value = size - end}));
}

// A sentence found walking the index, kept to be told after those of the records: stamped with
// the number of entries the walk had handed on when it was found, so that a key found not to
// match its record (known only once the records are read) takes the place it has in the walk.
struct PendingFault {
    std::uint64_t at = 0;
    std::string text;
};

class Checker {
public:
    Checker(MdxFile& file, std::set<std::uint32_t>& used) : file_(file), used_(used) {}

    void fault(const std::string& s) { pending_.push_back({walked_, s}); }
    std::uint64_t walked() const { return walked_; }
    std::vector<PendingFault>& pending() { return pending_; }

    bool usePage(std::uint32_t page, const std::string& place) {
        if (!used_.insert(page).second) {
            fault(faultTextAt(place, Fault::PageUsedTwice, {.page = page}));
            return false;
        }
        return true;
    }

    // Walks tag's tree; calls onEntry(at, recno, key) for every leaf entry in order, at counting
    // the entries of the whole check.
    template <typename F>
    void walk(const MdxTag& tag, F&& onEntry) {
        tag_ = &tag;
        leafDepth_.reset();
        previous_.reset();
        visit(tag.root(), 0, onEntry);
    }

private:
    // Returns the highest key under page, nullopt when the subtree is empty or unreadable.
    template <typename F>
    std::optional<std::string> visit(std::uint32_t page, int depth, F& onEntry) {
        const std::string where = tagPlace(tag_->name);
        if (depth > mdx::kMaxTreeDepth) {
            fault(faultTextAt(where, Fault::IndexTreeTooDeep, {}));
            return std::nullopt;
        }
        if (!usePage(page, where)) return std::nullopt;
        const TagShape& shape = tag_->shape;
        NodeHead head;
        Node n;
        try {
            if (!isNodePage(page, shape))
                throw EngineError(page >= mdx::kHeaderPages && page < shape.pagesInFile
                                      ? Fault::IndexPageNotBlock
                                      : Fault::IndexPageOutside,
                                  {.file = file_.path(), .page = page});
            file_.readBlockInto(page, block_);
            head = readNodeHead(block_, shape, page, file_.path());
            if (head.leaf)
                checkLeafEntries(block_, shape, head.count, page, file_.path());
            else
                n = decodeNode(block_, shape, page, file_.path());
        } catch (const EngineError& e) {
            fault(faultTextAt(where, e));
            return std::nullopt;
        }
        if (head.leaf) {
            if (leafDepth_ && *leafDepth_ != depth)
                fault(faultTextAt(where, Fault::LeavesUneven, {.page = page}));
            leafDepth_ = depth;
            if (head.count == 0) {
                if (depth > 0) fault(faultTextAt(where, Fault::NodeEmpty, {.page = page}));
                return std::nullopt;
            }
            // The leaf's entries where they lie in the block; the key before the first is the
            // last of the leaf before.
            std::optional<std::string_view> previous(previous_);
            for (std::uint32_t i = 0; i < head.count; ++i) {
                const std::string_view key = entryKey(block_, shape, i);
                if (previous && shape.orderKnown && !sameBytes(*previous, key) &&
                    shape.compare(*previous, key) > 0)
                    fault(faultTextAt(where, Fault::TagKeysOutOfOrder, {.page = page}));
                previous = key;
                onEntry(walked_, entryPointer(block_, shape, i), key);
                ++walked_;
            }
            previous_.emplace(*previous);
            return previous_;
        }
        std::optional<std::string> highest;
        for (std::size_t i = 0; i < n.childCount(); ++i) {
            highest = visit(n.child(i), depth + 1, onEntry);
            if (i < n.entries.size() &&
                (!highest || tag_->shape.compare(*highest, n.entries[i].key) != 0))
                fault(faultTextAt(where, Fault::KeyNotHighestBelow, {.page = page, .value = i + 1}));
        }
        return highest;
    }

    MdxFile& file_;
    std::set<std::uint32_t>& used_;
    const MdxTag* tag_ = nullptr;
    std::optional<int> leafDepth_;
    std::optional<std::string> previous_;
    std::vector<std::uint8_t> block_;
    std::uint64_t walked_ = 0;
    std::vector<PendingFault> pending_;
};

// One tag as the walk found it, for the comparison of its keys with the records.
struct TagKeys {
    const MdxTag* tag = nullptr;
    const IndexedTag* info = nullptr;
    std::string where;
    // Kept by record number when memory allows: the key of the record's first entry and where
    // the walk met it (0: not met); the keys are then compared in one pass over the records.
    bool kept = false;
    std::vector<char> keys;
    std::vector<std::uint32_t> metAt;  // 1 + the entry's place among the tag's entries
    std::uint64_t first = 0;           // the place of the tag's first entry in the whole walk
    std::optional<std::uint64_t> mismatchAt;
    std::uint32_t mismatchRecno = 0;

    bool compares() const { return info && info->expression; }
    void mismatch(std::uint64_t at, std::uint32_t recno) {
        if (!mismatchAt || at < *mismatchAt) {
            mismatchAt = at;
            mismatchRecno = recno;
        }
    }
    // Whether key is the record's key; the key of the last field value is kept, as a walk in
    // record order meets the same date many times over.
    bool sameKey(const FieldInfo& field, std::span<const std::uint8_t> record,
                 std::string_view key) {
        const auto stored = record.subspan(static_cast<std::size_t>(field.offset),
                                           static_cast<std::size_t>(field.length));
        const std::string_view text(reinterpret_cast<const char*>(stored.data()), stored.size());
        if (!lastStored || !sameBytes(text, *lastStored)) {
            lastWant = info->expression->keyOfField(stored, info->style);
            lastStored.emplace(text);
        }
        return sameBytes(lastWant, key) || tag->shape.sameValue(lastWant, key) ||
               (info->expression->kind() == KeyExpression::Kind::Dtos && isEmptyDtosKey(lastWant) &&
                isEmptyDtosKey(key));
    }
    std::optional<std::string> lastStored;
    std::string lastWant;
};

// The index's walk: every tag's tree and the free chain. Faults wait in the checker; keys to
// compare wait in the TagKeys.
class IndexCheck {
public:
    IndexCheck(TableImpl& table, MdxIndex& index, std::uint32_t rows, const Cures& cures)
        : table_(table), index_(index), rows_(rows), cures_(cures), checker_(index.file(), used_) {}

    void walk() {
        MdxFile& file = index_.file();
        for (const auto& tag : file.tags()) checker_.usePage(tag.headerPage, tagPlace(tag.name));
        // The keys by record number when they take no more memory than the files hold, and
        // no more than kMostKeptKeyBytes whatever a header claims: a walk in key order then
        // reads no record out of its place.
        std::uint64_t need = 0;
        for (const auto& tag : file.tags())
            need += (std::uint64_t{static_cast<std::uint32_t>(tag.shape.keyLength)} + 4) *
                    (std::uint64_t{rows_} + 1);
        const bool keep =
            need <= std::min(table_.dbf().file().size() + file.file().size(), kMostKeptKeyBytes);
        tags_.reserve(file.tags().size());
        for (const auto& tag : file.tags()) walkTag(tag, keep);
        freeChain();
    }

    // The records in order, each compared with the keys kept for it.
    void compare(std::uint32_t recno, std::span<const std::uint8_t> record) {
        for (TagKeys& t : tags_) {
            if (!t.kept || !t.compares() || t.metAt[recno] == 0) continue;
            const std::size_t length = static_cast<std::size_t>(t.tag->shape.keyLength);
            const std::string_view key(t.keys.data() + std::size_t{recno} * length, length);
            if (!t.sameKey(field(t), record, key)) t.mismatch(t.first + t.metAt[recno] - 1, recno);
        }
    }

    // The faults and notes in the order the walk found them.
    void tell(CheckReport& report) {
        std::vector<PendingFault> faults = std::move(checker_.pending());
        for (const TagKeys& t : tags_) {
            if (!t.mismatchAt) continue;
            PendingFault f{*t.mismatchAt,
                           faultTextAt(t.where, Fault::KeyNotRecords, {.record = t.mismatchRecno})};
            auto after =
                std::upper_bound(faults.begin(), faults.end(), f.at,
                                 [](std::uint64_t at, const PendingFault& p) { return at < p.at; });
            faults.insert(after, std::move(f));
        }
        for (const PendingFault& f : faults) addFault(report, f.text);
        for (const std::string& n : notes_) report.notes.push_back(n);
    }

private:
    const FieldInfo& field(const TagKeys& t) const {
        return table_.fields()[t.info->expression->field()];
    }

    void walkTag(const MdxTag& tag, bool keep) {
        TagKeys& t = tags_.emplace_back();
        t.tag = &tag;
        t.info = index_.tag(tag.name);
        t.where = tagPlace(tag.name);
        t.first = checker_.walked();
        t.kept = keep && t.compares();
        const std::size_t length = static_cast<std::size_t>(tag.shape.keyLength);
        if (t.kept) {
            t.keys.resize((std::size_t{rows_} + 1) * length);
            t.metAt.assign(std::size_t{rows_} + 1, 0);
        }
        std::vector<std::uint8_t> seen(std::size_t{rows_} + 1, 0);
        // A unique tag holds only the first record of each key: the keys it holds tell which
        // records it lacks by that rule.
        std::optional<KeyExpression> uniqueKeyed;
        std::set<std::string, std::less<>> uniqueKeys;
        if (tag.unique && !tag.hasFor)
            uniqueKeyed = KeyExpression::parse(tag.expression, table_.fields(),
                                               table_.dbf().layout()->codePage);
        if (uniqueKeyed &&
            (uniqueKeyed->type() != tag.shape.type || uniqueKeyed->length() != tag.shape.keyLength))
            uniqueKeyed.reset();
        checker_.walk(tag, [&](std::uint64_t at, std::uint32_t recno, std::string_view key) {
            if (uniqueKeyed) uniqueKeys.emplace(key);
            if (recno == 0 || recno > rows_) {
                checker_.fault(faultTextAt(t.where, Fault::TagPointsPastTable, {.record = recno}));
                return;
            }
            const std::uint8_t before = seen[recno];
            const bool again = before > 0;
            if (before < 2) ++seen[recno];
            if (before == 1)
                checker_.fault(faultTextAt(t.where, Fault::TagRecordTwice, {.record = recno}));
            if (!t.compares() || (t.mismatchAt && !t.kept)) return;
            if (t.kept && !again) {
                std::copy(key.begin(), key.end(), t.keys.begin() + std::size_t{recno} * length);
                t.metAt[recno] = static_cast<std::uint32_t>(at - t.first + 1);
            } else if (!t.sameKey(field(t), table_.dbf().readRecordBytes(recno), key)) {
                t.mismatch(at, recno);
            }
        });
        std::size_t missing = 0;
        for (std::size_t r = 1; r < seen.size(); ++r)
            missing +=
                seen[r] == 0 &&
                !(uniqueKeyed && uniqueKeys.count(uniqueKeyed->evaluate(
                                     table_.dbf().readRecordBytes(static_cast<std::uint32_t>(r)),
                                     KeyStyle{})) != 0);
        if (missing > 0)
            checker_.fault(faultTextAt(t.where, Fault::TagLacksRecords,
                                       {.value = missing, .cause = rebuildRefused()}, cures_));
        if (t.info && t.info->expression && !tag.shape.orderKnown)
            notes_.push_back(faultText(Fault::TagReadInFileOrder, {.tag = tag.name}));
        else if (t.info && t.info->refusal)
            checker_.fault(t.info->refusal->message(cures_));
    }

    // Why reindex would refuse this index (then a tag that lacks records is mended by the
    // program that made it); none when it would build it again.
    std::shared_ptr<const EngineError> rebuildRefused() const {
        for (const auto& tag : index_.file().tags())
            if (auto why = rebuildRefusal(tag, index_.path()))
                return std::make_shared<const EngineError>(std::move(*why));
        return nullptr;
    }

    // The free chain: pages inside the file, used by no tag, no page twice.
    void freeChain() {
        MdxFile& file = index_.file();
        std::uint32_t page = file.firstFree();
        std::size_t steps = 0;
        while (page != 0) {
            if (++steps > file.pagesInFile()) {
                checker_.fault(faultText(Fault::FreeChainLoop, {}));
                break;
            }
            if (!checker_.usePage(page, freeChainPlace())) break;
            try {
                page = get32(file.readBlock(page), mdx::node::kFreeLink);
            } catch (const EngineError& e) {
                checker_.fault(faultTextAt(freeChainPlace(), e));
                break;
            }
        }
    }

    TableImpl& table_;
    MdxIndex& index_;
    std::uint32_t rows_;
    const Cures& cures_;
    std::set<std::uint32_t> used_;
    Checker checker_;
    std::vector<TagKeys> tags_;
    std::vector<std::string> notes_;
};

}  // namespace

CheckReport checkTable(FileSystem& fs, const std::string& dbfPath, const Cures& cures) {
    CheckReport report;
    std::unique_ptr<TableImpl> table;
    try {
        table = std::make_unique<TableImpl>(fs, dbfPath,
                                            TableOptions{.readOnly = true, .checkIndex = false});
    } catch (const EngineError& e) {
        report.faults.push_back(e.said(cures));
        return report;
    }
    DbfFile& dbf = table->dbf();
    report.rows = dbf.recordCount();
    checkFields(dbf.fields(), report);
    if (const auto& why = dbf.languageProblem()) report.notes.push_back(why->message());
    if (dbf.header().recordCount != dbf.recordCount())
        addFault(report, Fault::HeaderCountBeyondFile,
                 {.value = dbf.header().recordCount, .limit = dbf.recordCount()});
    // The index is walked first and told after the records: its keys are compared with the
    // records in the one pass over them.
    MdxIndex* index = table->index();
    if (!table->unnamedIndex().empty())
        addFault(report,
                 EngineError(Fault::IndexNotNamed, {.file = table->unnamedIndex()}).said(cures));
    std::optional<IndexCheck> indexCheck;
    std::optional<std::string> indexError;
    if (index) {
        report.tags = index->tags().size();
        try {
            indexCheck.emplace(*table, *index, report.rows, cures);
            indexCheck->walk();
        } catch (const EngineError& e) {
            indexError = e.said(cures);
        }
    }
    try {
        RecordCheck records(dbf);
        for (std::uint32_t first = 1; first <= report.rows; first += 4096) {
            RecordBlock block = dbf.readRecords(first, 4096);
            for (std::uint32_t i = 0; i < block.size(); ++i) {
                const auto bytes = block.bytes(i);
                report.deleted += bytes[0] == dbf::kDeleted;
                records.check(first + i, bytes, report);
                if (indexCheck) indexCheck->compare(first + i, bytes);
            }
        }
        checkTail(dbf, report);
    } catch (const EngineError& e) {
        report.faults.push_back(e.said(cures));
        return report;
    }
    if (indexCheck) indexCheck->tell(report);
    if (indexError) report.faults.push_back(*indexError);
    return report;
}

}  // namespace tavrin::engine
