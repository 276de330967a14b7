#include <utility>

#include "engine/dbf/dbf_file.h"
#include "engine/error.h"
#include "engine/fs/path.h"
#include "engine/maintenance.h"
#include "engine/mdx/mdx_create.h"
#include "engine/table_impl.h"

namespace tavrin::engine {

namespace {

// The rows of a new table, written kBlockRows at a time under the one append, which commit()
// counts in the header.
class BlockRows final : public NewRows {
public:
    explicit BlockRows(DbfFile& dbf)
        : dbf_(dbf),
          append_(dbf.beginAppend()),
          length_(static_cast<std::size_t>(dbf.header().recordLength)) {
        block_.reserve(kBlockRows * length_);
    }

    std::optional<std::size_t> fieldIndex(std::string_view name) const override {
        return dbf_.fieldIndex(name);
    }
    Record blankRecord() const override { return dbf_.blankRecord(); }
    void add(const Record& row, bool deleted) override {
        const auto bytes = row.bytes();
        if (bytes.size() != length_)
            throw EngineError(Fault::RecordWrongLength, {.file = dbf_.path()});
        block_.insert(block_.end(), bytes.begin(), bytes.end());
        if (deleted) block_[block_.size() - length_] = dbf::kDeleted;
        if (block_.size() == kBlockRows * length_) writeBlock();
    }

    void commit() {
        writeBlock();
        append_.commit();
    }

private:
    static constexpr std::size_t kBlockRows = 32768;

    void writeBlock() {
        append_.writeRecords(block_);
        block_.clear();
    }

    DbfFile& dbf_;
    DbfAppend append_;
    std::size_t length_;
    std::vector<std::uint8_t> block_;
};

}  // namespace

void createTable(FileSystem& fs, const std::string& dbfPath, const std::vector<FieldInfo>& fields,
                 const std::vector<TagSpec>& tags, const std::function<void(NewRows&)>& fill) {
    if (auto existing = fs.findIgnoringCase(parentPath(dbfPath), fileName(dbfPath)))
        throw EngineError(Fault::TableExists, {.file = *existing});
    bool indexThere = false;
    const std::string index = productionIndexPath(fs, dbfPath, &indexThere);
    if (indexThere) throw EngineError(Fault::IndexExists, {.file = index});

    DbfCreateOptions options;
    options.productionIndex = !tags.empty();
    for (const TagSpec& tag : tags)
        for (const FieldInfo& field : fields)
            if (field.name == tag.expression) options.taggedFields.push_back(field.name);
    DbfFile::create(fs, dbfPath, fields, options);
    try {
        if (fill) {
            DbfFile dbf(fs, dbfPath);
            BlockRows rows(dbf);
            fill(rows);
            rows.commit();
        }
        if (!tags.empty()) createProductionIndex(fs, dbfPath, tags);
    } catch (...) {
        // Made here and not finished: leave no half-made table behind (durability rule D2). (No
        // index was there.)
        const std::string made = productionIndexPath(fs, dbfPath, &indexThere);
        if (indexThere) fs.remove(made);
        fs.remove(dbfPath);
        throw;
    }
}

}  // namespace tavrin::engine
