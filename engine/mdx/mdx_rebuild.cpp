#include "engine/mdx/mdx_rebuild.h"

#include <memory>

#include "engine/error.h"
#include "engine/fs/path.h"
#include "engine/fs/replace_file.h"
#include "engine/mdx/mdx_create.h"
#include "engine/mdx/mdx_format.h"
#include "engine/mdx/mdx_index.h"

namespace tavrin::engine {

namespace {

struct Definitions {
    std::vector<TagSpec> tags;
    std::uint32_t pagesPerBlock = 2;
    std::uint8_t language = 0;  // the index's language driver (its header byte 31)
};

void requireRebuildable(const MdxTag& tag, const std::string& mdxPath) {
    if (auto why = rebuildRefusal(tag, mdxPath)) throw *why;
}

// The tags as the index defines them, with the way their keys are written when the index shows
// it; from the headers alone when the trees cannot be read.
Definitions readDefinitions(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath) {
    Definitions d;
    RecordReader reader = [&dbf](std::uint32_t recno) -> std::vector<std::uint8_t> {
        if (recno == 0 || recno > dbf.recordCount()) return {};
        Record r = dbf.readRecord(recno);
        return {r.bytes().begin(), r.bytes().end()};
    };
    std::unique_ptr<MdxIndex> index;
    try {
        index = std::make_unique<MdxIndex>(fs, mdxPath, dbf.fields(), dbf.layout()->codePage,
                                           dbf.header().languageDriver, false, reader);
    } catch (const EngineError&) {
    }
    std::unique_ptr<MdxFile> headersOnly;
    if (!index) {
        try {
            headersOnly = std::make_unique<MdxFile>(fs, mdxPath, false);
        } catch (const EngineError& e) {
            throw EngineError(Fault::IndexTagsUnreadable,
                              {.file = mdxPath, .cause = std::make_shared<EngineError>(e)});
        }
    }
    MdxFile& file = index ? index->file() : *headersOnly;
    d.pagesPerBlock = file.pagesPerBlock();
    d.language = file.language();
    for (const auto& m : file.tags()) {
        requireRebuildable(m, mdxPath);
        TagSpec tag{m.name, m.expression};
        if (index)
            if (const IndexedTag* t = index->tag(m.name); t && t->expression) tag.style = t->style;
        d.tags.push_back(std::move(tag));
    }
    return d;
}

// Puts image in place of mdxPath. When another program keeps the old index open (Windows then
// refuses the rename), the old index stays whole and the error says so.
RebuildReport replaceIndex(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath,
                           const std::vector<std::uint8_t>& image,
                           const std::vector<TagSpec>& tags) {
    try {
        replaceFile(fs, mdxPath, [&](File& out) { out.writeAt(0, image); });
    } catch (const EngineError& e) {
        if (e.fault() != Fault::FileInUse || e.file() != mdxPath) throw;
        throw EngineError(Fault::IndexNotReplaced, {.file = mdxPath});
    }
    RebuildReport report;
    report.rows = dbf.recordCount();
    for (const auto& t : tags) report.tags.push_back(t.name);
    return report;
}

// Writes the index built from dbf's records with tags in place of mdxPath.
RebuildReport writeIndex(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath,
                         const std::vector<TagSpec>& tags, std::uint32_t pagesPerBlock) {
    return replaceIndex(fs, dbf, mdxPath,
                        productionIndexImage(dbf, fileStem(dbf.path()), tags, pagesPerBlock), tags);
}

const LockRetry kRebuildRetry{kWriteLockWait};

}  // namespace

std::optional<EngineError> rebuildRefusal(const MdxTag& tag, const std::string& mdxPath) {
    auto refusal = [&](Fault fault) {
        return EngineError(fault, {.file = mdxPath, .tag = tag.name});
    };
    if (tag.hasFor) return refusal(Fault::TagRebuildHasFor);
    if (tag.unique) return refusal(Fault::TagRebuildUnique);
    if (tag.shape.descending) return refusal(Fault::TagRebuildDescending);
    if (!tag.shape.orderKnown) return refusal(Fault::TagRebuildCollationUnknown);
    return std::nullopt;
}

RebuildReport makeNewProductionIndex(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath,
                                     const std::vector<TagSpec>& tags) {
    const RangeLock appendAndGate = dbf.lockAppendAndGate(kRebuildRetry);
    dbf.refreshHeader();
    RebuildReport report = writeIndex(fs, dbf, mdxPath, tags, 2);
    report.madeNew = true;
    return report;
}

RebuildReport rebuildProductionIndex(FileSystem& fs, DbfFile& dbf, const std::string& mdxPath) {
    // Old programs that do not know the open lock still take these before they write.
    const RangeLock appendAndGate = dbf.lockAppendAndGate(kRebuildRetry);
    auto old = fs.open(mdxPath, OpenMode::ReadWrite);
    RangeLock indexLock = RangeLock::acquire(*old, mdx::kIndexLock, LockKind::Exclusive,
                                             kRebuildRetry, Fault::IndexLocked);
    dbf.refreshHeader();

    Definitions d = readDefinitions(fs, dbf, mdxPath);
    // A table written anew by a program that knows no production index (a spreadsheet) names
    // none, and often no language either: it is given back the index, and the language the index
    // was made under where its own byte is 0. The index goes in place first: a stop between the
    // two leaves the table as it was, which check reports and reindex mends again.
    const bool adopt = dbf.header().productionIndex == 0;
    std::optional<std::uint8_t> language;
    if (adopt && dbf.header().languageDriver == 0 && d.language != 0) language = d.language;
    std::vector<std::uint8_t> image =
        productionIndexImage(dbf, fileStem(dbf.path()), d.tags, d.pagesPerBlock, language);

    // Windows replaces no file that a handle has open, ours included. The table's append and
    // gate bytes stay held, so no writer comes between.
    indexLock.release();
    old.reset();
    RebuildReport report = replaceIndex(fs, dbf, mdxPath, image, d.tags);
    if (adopt) dbf.markProductionIndexLocked(language.value_or(dbf.header().languageDriver));
    return report;
}

}  // namespace tavrin::engine
