#include "engine/table_impl.h"

#include <algorithm>
#include <filesystem>

#include "engine/error.h"
#include "engine/mdx_cursor.h"

namespace tavrin::engine {

std::unique_ptr<Table> Table::open(FileSystem& fs, const std::string& dbfPath,
                                   TableOptions options) {
    return std::make_unique<TableImpl>(fs, dbfPath, options);
}

std::string productionIndexPath(FileSystem& fs, const std::string& dbfPath, bool* exists) {
    std::filesystem::path p(dbfPath);
    std::string directory = p.parent_path().string();
    std::string name = p.stem().string() + ".mdx";
    if (auto found = fs.findIgnoringCase(directory, name)) {
        if (exists) *exists = true;
        return *found;
    }
    if (exists) *exists = false;
    return (p.parent_path() / name).string();
}

namespace {
DbfOptions dbfOptions(const TableOptions& options) {
    DbfOptions o;
    o.readOnly = options.readOnly;
    return o;
}
}  // namespace

TableImpl::TableImpl(FileSystem& fs, const std::string& dbfPath, TableOptions options)
    : dbf_(fs, dbfPath, dbfOptions(options)) {
    if (dbf_.header().productionIndex == 0) return;
    bool exists = false;
    std::string mdxPath = productionIndexPath(fs, dbfPath, &exists);
    if (!exists)
        throw EngineError(ErrorKind::NotFound, mdxPath,
                          "Produksjonsindeksen til tabellen finnes ikke.");
    bool writable = !options.readOnly && !dbf_.writeRefusal();
    RecordReader reader = [this](std::uint32_t recno) -> std::vector<std::uint8_t> {
        if (recno == 0 || recno > dbf_.recordCount()) return {};
        Record record = dbf_.readRecord(recno);
        return {record.bytes().begin(), record.bytes().end()};
    };
    index_ = std::make_unique<MdxIndex>(fs, mdxPath, dbf_.fields(), dbf_.layout()->codePage,
                                        dbf_.header().languageDriver, writable, reader);
    if (writable && index_->refusal().empty()) healLastRecord();
}

// A write that died after the record reached the table and before the index did leaves the
// newest record out of the index (an append) or under its old key: put it right on opening,
// so that the row is neither lost from date order nor shown in the wrong place.
void TableImpl::healLastRecord() {
    const std::uint32_t last = dbf_.recordCount();
    if (last == 0) return;
    Record record = dbf_.readRecord(last);
    if (index_->holdsRecord(last, record.bytes())) return;
    auto write = index_->beginWrite();
    write->change(last, record.bytes(), record.bytes());
    write->commit();
}

std::vector<std::string> TableImpl::tagNames() const {
    return index_ ? index_->tagNames() : std::vector<std::string>{};
}

std::unique_ptr<TagCursor> TableImpl::cursor(std::string_view tag) {
    if (!index_)
        throw EngineError(ErrorKind::NotFound, path(),
                          "Tabellen har ingen produksjonsindeks, og dermed ingen tagg «" +
                              std::string(tag) + "».");
    const IndexedTag* t = index_->tag(tag);
    if (t == nullptr)
        throw EngineError(ErrorKind::NotFound, index_->path(),
                          "Indeksen har ingen tagg «" + std::string(tag) + "».");
    return std::make_unique<MdxCursor>(*index_, t->name);
}

void TableImpl::requireWritable() const {
    if (const auto& why = dbf_.writeRefusal())
        throw EngineError(ErrorKind::Unsupported, path(), *why);
    if (!index_)
        throw EngineError(ErrorKind::Unsupported, path(),
                          "Tabellen har ingen produksjonsindeks. Tabellen kan bare leses.");
    if (auto why = index_->refusal(); !why.empty())
        throw EngineError(ErrorKind::Unsupported, index_->path(),
                          why + " Tabellen kan bare leses.");
}

void TableImpl::update(std::uint32_t recno, const Record& record) {
    requireWritable();
    bool heldAlready = dbf_.holdsRecordLock(recno);
    if (!heldAlready) dbf_.lockRecord(recno);
    struct Unlock {
        DbfFile& dbf;
        std::uint32_t recno;
        bool active;
        ~Unlock() {
            if (active) try {
                    dbf.unlockRecord(recno);
                } catch (...) {
                }
        }
    } unlock{dbf_, recno, !heldAlready};
    Record before = dbf_.readRecord(recno);
    auto write = index_->beginWrite();
    write->change(recno, before.bytes(), record.bytes());
    dbf_.writeRecord(recno, record);
    write->commit();
}

std::uint32_t TableImpl::append(const Record& record) {
    requireWritable();
    DbfAppend append = dbf_.beginAppend();
    std::uint32_t recno = append.nextRecno();
    auto write = index_->beginWrite();
    write->add(recno, record.bytes());
    append.write(record);
    append.commit();
    write->commit();
    return recno;
}

void TableImpl::markDeleted(std::uint32_t recno) {
    requireWritable();
    dbf_.markDeleted(recno);
}

std::vector<bool> TableImpl::deletedMarks() {
    constexpr std::size_t kBlockBytes = 1 << 20;
    const std::uint32_t count = dbf_.recordCount();
    const std::uint32_t perBlock = static_cast<std::uint32_t>(
        std::max<std::size_t>(1, kBlockBytes / dbf_.header().recordLength));
    std::vector<bool> marks(count, false);
    for (std::uint32_t first = 1; first <= count; first += perBlock) {
        RecordBlock block = dbf_.readRecords(first, perBlock);
        for (std::uint32_t i = 0; i < block.size(); ++i) marks[first - 1 + i] = block.deleted(i);
    }
    return marks;
}

}  // namespace tavrin::engine
