// A table's production index as the table uses it: the open .mdx with, for every tag, how its
// keys are made from a record and whether we can keep it up to date. Reads need nothing more;
// a write goes through an IndexWrite, which holds the index lock, re-reads the headers under it
// and changes every tag together, or refuses (naming the tag) before anything is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dbf/codepage.h"
#include "engine/dbf/record.h"
#include "engine/error.h"
#include "engine/fs/lock.h"
#include "engine/mdx/index_expression.h"
#include "engine/mdx/mdx_file.h"
#include "engine/mdx/mdx_tag_editor.h"
#include "engine/value.h"

namespace tavrin::engine {

// How long a write or a look at the index waits for the index lock: held only while another
// program writes the index or looks it over, it is waited for as long as the append byte (a
// shorter wait refused adds whenever a few PCs opened and added at once).
inline constexpr LockRetry kIndexLockRetry{kWriteLockWait};

// Reads record recno's stored bytes (empty when there is no such record); used to check that a
// date tag's existing keys are in the encoding we write.
using RecordReader = std::function<std::vector<std::uint8_t>(std::uint32_t recno)>;

struct IndexedTag {
    std::string name;
    std::optional<KeyExpression> expression;  // none: we cannot make its keys
    std::optional<EngineError> refusal;       // why writes are refused; none when they are not
    KeyStyle style;
    bool styleChecked = false;
    std::optional<EngineError> styleRefusal;  // what the existing keys showed, kept across reloads
};

class IndexWrite;

class MdxIndex {
public:
    // tableLanguage is DBF byte 29. Throws EngineError naming the file when the index is unusable.
    // requiredTag: a tag without which no write may change the index (none when empty).
    MdxIndex(FileSystem& fs, const std::string& path, const std::vector<FieldInfo>& fields,
             CodePage codePage, std::uint8_t tableLanguage, bool writable, RecordReader reader,
             std::string requiredTag = {});

    const std::string& path() const { return file_.path(); }
    MdxFile& file() { return file_; }
    std::vector<std::string> tagNames() const;
    const IndexedTag* tag(std::string_view name) const;  // any case
    const std::vector<IndexedTag>& tags() const { return tags_; }

    // The key that value has in tag (for seeks); nullopt when value cannot be a key of it.
    std::optional<std::string> keyForValue(const IndexedTag& tag, const Value& value) const;
    std::optional<std::string> keyForRecord(const IndexedTag& tag,
                                            std::span<const std::uint8_t> record) const;

    // Why no write may change this index; none when writes may go ahead.
    std::optional<EngineError> refusal() const;
    // Throws the refusal, saying that the table can only be read, when there is one.
    void requireWritable() const;
    // Takes the index lock (waiting a little), re-reads the headers and checks every tag.
    std::unique_ptr<IndexWrite> beginWrite();

    // True when every tag we can search (its order known) holds (the record's key, recno), found
    // by key; reads only.
    bool holdsRecord(std::uint32_t recno, std::span<const std::uint8_t> record);
    // Whether every key of record can be made: no tag's field holds a number or date that is
    // none, which would key as empty and move the row without a word.
    bool canKey(std::span<const std::uint8_t> record) const;
    // Whether any tag we can search holds (the record's key, recno); reads only.
    bool holdsAnyOf(std::uint32_t recno, std::span<const std::uint8_t> record);

    // Rises with every write we commit, so that cursors know to find their place again.
    std::uint64_t generation() const { return generation_; }

    // The table's record count, which the leaves every write reads must keep within
    // (engine/mdx/mdx_tree_path.h); none given, none is checked.
    void setRecordCount(RecordCount records) { records_ = std::move(records); }

private:
    friend class IndexWrite;
    void describeTags();
    void checkStyle(IndexedTag& tag, const MdxTag& stored);
    // nullopt for a tag that cannot be searched by key.
    std::optional<bool> tagHolds(const IndexedTag& tag, std::uint32_t recno,
                                 std::span<const std::uint8_t> record);

    FileSystem& fs_;
    std::vector<FieldInfo> fields_;
    CodePage codePage_;
    std::uint8_t tableLanguage_;
    RecordReader reader_;
    std::string requiredTag_;
    MdxFile file_;
    std::optional<std::optional<FileIdentity>> openIdentity_;  // of file_, once asked for
    std::vector<IndexedTag> tags_;
    std::optional<EngineError> indexRefusal_;
    std::uint64_t generation_ = 0;
    RecordCount records_;
};

// One change of the index under its lock. Nothing is written before commit(); dropping an
// uncommitted IndexWrite leaves the file as it was.
class IndexWrite {
public:
    IndexWrite(MdxIndex& index, RangeLock lock, MdxFile::KeptBlocks kept);
    void add(std::uint32_t recno, std::span<const std::uint8_t> record);
    void change(std::uint32_t recno, std::span<const std::uint8_t> before,
                std::span<const std::uint8_t> after);
    // Makes the new blocks of every tag, reading what is left to read (the free chain) and
    // refusing a tree it finds damaged, with nothing written yet; commit() does it when not done.
    void prepare();
    void commit();

private:
    TagEditor& editor(std::size_t tag);

    MdxIndex& index_;
    RangeLock lock_;
    MdxFile::KeptBlocks kept_;  // ends before the lock does
    MdxWrite write_;
    std::vector<std::unique_ptr<TagEditor>> editors_;
    bool prepared_ = false;
};

}  // namespace tavrin::engine
