#include <cstdio>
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

constexpr std::string_view kReadableTypes = "CDNFLM";

// The fields: each of a type we read, each name once.
void checkFields(const std::vector<FieldInfo>& fields, CheckReport& report) {
    std::set<std::string> names;
    for (const auto& f : fields) {
        if (kReadableTypes.find(f.type) == std::string_view::npos)
            addFault(report, "Feltet " + f.name + " har typen «" + std::string(1, f.type) +
                                 "», som dette programmet ikke kan lese.");
        if (!names.insert(f.name).second)
            addFault(report, "Feltet " + f.name + " finnes to ganger i tabellen.");
    }
}

// One record: its deletion mark and every number and date in it.
void checkRecord(const DbfFile& dbf, std::uint32_t recno, std::span<const std::uint8_t> bytes,
                 CheckReport& report) {
    if (bytes[0] != ' ' && bytes[0] != '*') {
        addFaultMade(report, [&] {
            char mark[8];
            std::snprintf(mark, sizeof mark, "0x%02X", bytes[0]);
            return "Post " + std::to_string(recno) + " har slettemerket " + mark +
                   ", som verken er mellomrom eller «*».";
        });
    }
    for (const auto& f : dbf.fields()) {
        const auto stored =
            bytes.subspan(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.length));
        if (isMalformed(f, stored))
            addFaultMade(report, [&] {
                return malformedValueError(f, stored, dbf.layout()->codePage,
                                           FieldSite{dbf.path(), recno})
                    .message();
            });
    }
}

// What lies after the last record: nothing, or the end-of-file mark 0x1A, in a file we wrote.
void checkTail(DbfFile& dbf, CheckReport& report) {
    const std::uint64_t end =
        dbf.header().headerLength + std::uint64_t{dbf.recordCount()} * dbf.header().recordLength;
    const std::uint64_t size = dbf.file().size();
    if (size <= end) return;
    std::uint8_t first = 0;
    dbf.file().readAt(end, std::span<std::uint8_t>(&first, 1));
    if (size == end + 1 && first == dbf::kEndOfFile) return;
    report.notes.push_back("Etter siste post ligger " + std::to_string(size - end) +
                           " byte som ikke hører til noen post.");
}

class Checker {
public:
    Checker(CheckReport& report, MdxFile& file, std::set<std::uint32_t>& used)
        : report_(report), file_(file), used_(used) {}

    void fault(const std::string& s) { addFault(report_, s); }

    bool usePage(std::uint32_t page, const std::string& what) {
        if (!used_.insert(page).second) {
            fault(what + ": side " + std::to_string(page) + " er brukt to ganger.");
            return false;
        }
        return true;
    }

    // Walks tag's tree; calls onEntry(recno, key) for every leaf entry in order.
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
        const std::string where = "Taggen «" + tag_->name + "»";
        if (depth > mdx::kMaxTreeDepth) {
            fault(where + ": treet er for dypt.");
            return std::nullopt;
        }
        if (!usePage(page, where)) return std::nullopt;
        Node n;
        try {
            n = file_.readNode(*tag_, page);
        } catch (const EngineError& e) {
            fault(where + ": " + e.message());
            return std::nullopt;
        }
        if (n.leaf) {
            if (leafDepth_ && *leafDepth_ != depth)
                fault(where + ": bladene ligger på ulike nivåer (side " + std::to_string(page) +
                      ").");
            leafDepth_ = depth;
            if (n.entries.empty() && depth > 0)
                fault(where + ": tom node på side " + std::to_string(page) + ".");
            for (const auto& e : n.entries) {
                if (previous_ && tag_->shape.orderKnown &&
                    tag_->shape.compare(*previous_, e.key) > 0)
                    fault(where + ": nøklene står ikke i rekkefølge (side " + std::to_string(page) +
                          ").");
                previous_ = e.key;
                onEntry(e.pointer, e.key);
            }
            if (n.entries.empty()) return std::nullopt;
            return n.entries.back().key;
        }
        std::optional<std::string> highest;
        for (std::size_t i = 0; i < n.childCount(); ++i) {
            highest = visit(n.child(i), depth + 1, onEntry);
            if (i < n.entries.size() &&
                (!highest || tag_->shape.compare(*highest, n.entries[i].key) != 0))
                fault(where + ": nøkkel " + std::to_string(i + 1) + " på side " +
                      std::to_string(page) + " er ikke den høyeste nøkkelen under den.");
        }
        return highest;
    }

    CheckReport& report_;
    MdxFile& file_;
    std::set<std::uint32_t>& used_;
    const MdxTag* tag_ = nullptr;
    std::optional<int> leafDepth_;
    std::optional<std::string> previous_;
};

// The records as the tag walk needs them, by number: from the table's kept blocks, so that the
// check holds no more of the table than a few blocks at any size.
void checkIndex(TableImpl& table, MdxIndex& index, CheckReport& report, std::uint32_t rows) {
    auto record = [&](std::uint32_t recno) { return table.dbf().readRecordBytes(recno); };
    MdxFile& file = index.file();
    std::set<std::uint32_t> used;
    Checker checker(report, file, used);
    for (const auto& tag : file.tags())
        checker.usePage(tag.headerPage, "Taggen «" + tag.name + "»");
    for (const auto& tag : file.tags()) {
        const IndexedTag* info = index.tag(tag.name);
        const std::string where = "Taggen «" + tag.name + "»";
        std::vector<std::uint8_t> seen(std::size_t{rows} + 1, 0);
        bool reported = false;
        checker.walk(tag, [&](std::uint32_t recno, const std::string& key) {
            if (recno == 0 || recno > rows) {
                checker.fault(where + ": peker til post " + std::to_string(recno) +
                              ", som ikke finnes.");
                return;
            }
            if (seen[recno]++ == 1)
                checker.fault(where + ": post " + std::to_string(recno) + " står der to ganger.");
            if (info && info->expression && !reported) {
                std::string want = info->expression->evaluate(record(recno), info->style);
                bool same = tag.shape.compare(want, key) == 0 ||
                            (info->expression->kind() == KeyExpression::Kind::Dtos &&
                             isEmptyDtosKey(want) && isEmptyDtosKey(key));
                if (!same) {
                    checker.fault(where + ": nøkkelen til post " + std::to_string(recno) +
                                  " stemmer ikke med posten.");
                    reported = true;
                }
            }
        });
        std::size_t missing = 0;
        for (std::size_t r = 1; r < seen.size(); ++r) missing += seen[r] == 0;
        if (missing > 0)
            checker.fault(where + ": " + std::to_string(missing) +
                          " poster mangler i taggen. Kjør «tavrin-tool reindex» for å bygge "
                          "indeksen opp igjen.");
        if (info && info->expression && !tag.shape.orderKnown)
            report.notes.push_back(where +
                                   " er sortert etter reglene til en språkdriver som dette "
                                   "programmet ikke kjenner: den leses i filens rekkefølge og "
                                   "skrives ikke.");
        else if (info && info->refusal)
            checker.fault(info->refusal->message());
    }
    // The free chain: pages inside the file, used by no tag, no page twice.
    std::uint32_t page = file.firstFree();
    std::size_t steps = 0;
    while (page != 0) {
        if (++steps > file.pagesInFile()) {
            checker.fault("Kjeden av frie blokker går i ring.");
            break;
        }
        if (!checker.usePage(page, "Kjeden av frie blokker")) break;
        try {
            page = get32(file.readBlock(page), mdx::node::kFreeLink);
        } catch (const EngineError& e) {
            checker.fault("Kjeden av frie blokker: " + e.message());
            break;
        }
    }
}

}  // namespace

CheckReport checkTable(FileSystem& fs, const std::string& dbfPath) {
    CheckReport report;
    std::unique_ptr<TableImpl> table;
    try {
        table = std::make_unique<TableImpl>(fs, dbfPath,
                                            TableOptions{.readOnly = true, .checkIndex = false});
    } catch (const EngineError& e) {
        report.faults.push_back(e.what());
        return report;
    }
    DbfFile& dbf = table->dbf();
    report.rows = dbf.recordCount();
    checkFields(dbf.fields(), report);
    if (dbf.header().recordCount != dbf.recordCount())
        addFault(report, "Tabellhodet sier " + std::to_string(dbf.header().recordCount) +
                             " poster, men filen rommer bare " + std::to_string(dbf.recordCount()) +
                             ".");
    try {
        for (std::uint32_t first = 1; first <= report.rows; first += 4096) {
            RecordBlock block = dbf.readRecords(first, 4096);
            for (std::uint32_t i = 0; i < block.size(); ++i) {
                report.deleted += block.deleted(i);
                checkRecord(dbf, first + i, block.bytes(i), report);
            }
        }
        checkTail(dbf, report);
    } catch (const EngineError& e) {
        report.faults.push_back(e.what());
        return report;
    }
    if (MdxIndex* index = table->index()) {
        report.tags = index->tags().size();
        try {
            checkIndex(*table, *index, report, report.rows);
        } catch (const EngineError& e) {
            report.faults.push_back(e.what());
        }
    }
    return report;
}

}  // namespace tavrin::engine
