// An open .mdx production index: its file header, its tag table and every tag header, checked
// when read, and block reads that never leave the file. The header and tag headers are re-read
// with reload() under the index lock before any write; nothing here writes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/error.h"
#include "engine/fs/file.h"
#include "engine/mdx/mdx_node.h"

namespace tavrin::engine {

struct MdxTag {
    int slot = 0;                      // 1-based slot in the tag table
    std::string name;                  // upper case as stored
    std::uint32_t headerPage = 0;      // the tag header block
    std::vector<std::uint8_t> header;  // the whole tag header block, left-overs included
    std::string expression;
    std::string forExpression;
    bool hasFor = false;
    bool unique = false;
    TagShape shape;

    std::uint32_t root() const;
    std::uint8_t changeCounter() const;
};

class MdxFile {
public:
    // Opens and checks path. Throws EngineError(Corrupt/Unsupported/NotFound/Io) naming the file.
    MdxFile(FileSystem& fs, const std::string& path, bool writable);

    const std::string& path() const { return file_->path(); }
    File& file() { return *file_; }
    bool writable() const { return writable_; }

    const std::vector<std::uint8_t>& header() const { return header_; }  // bytes 0..47
    std::uint32_t pagesPerBlock() const;
    std::uint32_t blockBytes() const;
    std::uint32_t pagesInFile() const;  // as the header says
    // Pages a pointer may reach: the header's count, or more when the file is longer. Another
    // writer puts its new blocks on disk before the header that counts them, so a reader without
    // the lock may meet pointers to blocks the header does not count yet.
    std::uint32_t pagesOnDisk() const { return pagesOnDisk_; }
    std::uint32_t firstFree() const;
    std::uint8_t language() const;

    const std::vector<MdxTag>& tags() const { return tags_; }
    const MdxTag* findTag(std::string_view name) const;  // any case

    // Re-reads header bytes 0..47 and every tag header from the disk, checking them again.
    void reload();
    // What a numeric tag's field and existing keys show (TagShape::decimals and zero), which the
    // headers do not hold: given to the tag now and after every reload().
    void setNumericKeys(std::string_view tag, int decimals, NumericZero zero);
    // Whether page is the header block of one of the tags: never a node.
    bool isTagHeader(std::uint32_t page) const;
    // Reads one node block of tag at page, checked against its shape; a page that is no block
    // start or a tag's header is refused as damage.
    Node readNode(const MdxTag& tag, std::uint32_t page);
    // The same, keeping the block's bytes in block.
    Node readNode(const MdxTag& tag, std::uint32_t page, std::vector<std::uint8_t>& block);
    std::vector<std::uint8_t> readBlock(std::uint32_t page);
    // The same into a buffer the caller keeps (resized to the block size).
    void readBlockInto(std::uint32_t page, std::vector<std::uint8_t>& block);
    // Up to count consecutive blocks from page on, with one read, fewer where the file ends;
    // returns how many blocks the buffer holds (at least the one at page).
    std::uint32_t readBlocksInto(std::uint32_t page, std::uint32_t count,
                                 std::vector<std::uint8_t>& blocks);

private:
    void readAll();
    MdxTag readTag(int slotIndex, std::span<const std::uint8_t> slotBytes);
    [[noreturn]] void corrupt(Fault fault, ErrorFacts facts = {}) const;

    std::unique_ptr<File> file_;
    bool writable_;
    std::vector<std::uint8_t> header_;
    std::uint32_t pagesOnDisk_ = 0;
    std::vector<MdxTag> tags_;
    struct NumericKeys {
        int decimals = -1;
        NumericZero zero = NumericZero::Lowest;
    };
    std::map<std::string, NumericKeys, std::less<>> numericKeys_;  // by tag name
};

}  // namespace tavrin::engine
