// An open .mdx production index: its file header, its tag table and every tag header, checked
// when read, and block reads that never leave the file. The header and tag headers are re-read
// with reload() under the index lock before any write; nothing here writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/clock/coarse_clock.h"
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
    // While one lives, the blocks read one at a time are kept, and a block read again comes from
    // what was kept: for as long as this process holds the index lock, under which no other
    // writer changes the index (durability rule D10), so that a write and the looks around it
    // read each block once. Our own writes forget what was kept (forgetRead).
    class KeptBlocks {
    public:
        explicit KeptBlocks(MdxFile& file) : file_(&file) { ++file.keeping_; }
        KeptBlocks(KeptBlocks&& other) noexcept : file_(std::exchange(other.file_, nullptr)) {}
        KeptBlocks& operator=(KeptBlocks&&) = delete;
        ~KeptBlocks() {
            if (file_ && --file_->keeping_ == 0) file_->kept_.clear();
        }

    private:
        MdxFile* file_;
    };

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
    // The same unless they were read less than maxAge ago and this process wrote nothing since:
    // for a walk that starts again, which may be that much behind the file as a walk going on is
    // (it finds its place again when it meets a change). Returns whether they were read again.
    bool reloadIfOlder(CoarseClock::duration maxAge);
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
    // For a walk without the index lock: the same, or blocks read a moment ago (at most
    // kRecentLifetime, and since the headers were last read) where at least the first atLeast
    // of them are still kept (then only as many as are kept from page on); readAt, when given,
    // is set to the moment the oldest of them was read.
    std::uint32_t readRecentBlocksInto(std::uint32_t page, std::uint32_t count,
                                       std::uint32_t atLeast, std::vector<std::uint8_t>& blocks,
                                       CoarseClock::time_point* readAt = nullptr);
    // The node at page as readRecentBlocksInto gives its block, decoded; a block decoded a
    // moment before (the same bytes, read with the same shape) is not decoded again.
    std::shared_ptr<const Node> readRecentNode(const MdxTag& tag, std::uint32_t page);
    // Before this process writes blocks: what was read may no longer be what the file holds.
    void forgetRead() {
        kept_.clear();
        recent_.clear();
        loadedAt_ = {};
    }
    // After this process wrote the file header's bytes 0..47, the tag header blocks and the node
    // blocks (by page) under the index lock: the headers and blocks as the file now holds them,
    // as if read again now.
    using WrittenBlocks = std::map<std::uint32_t, std::vector<std::uint8_t>>;
    void adoptWritten(std::span<const std::uint8_t> header, const WrittenBlocks& tagHeaders,
                      const WrittenBlocks& nodes);

    // As long as the records a table hands out from what it read a moment ago are used.
    static constexpr std::chrono::milliseconds kRecentLifetime{100};
    static constexpr std::size_t kRecentBlocks = 256;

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
    CoarseClock::time_point loadedAt_{};                           // of the headers
    int keeping_ = 0;                                              // KeptBlocks alive
    // While the headers are read: the bytes read after the header pages, with them.
    std::span<const std::uint8_t> following_;
    static constexpr std::size_t kTagHeaderGuessBytes = 1024;
    std::map<std::uint32_t, std::vector<std::uint8_t>> kept_;  // by page, while keeping_
    // Blocks read (or written by this process) a moment ago, by page, for walks without the
    // lock: another walk over the same nodes soon after (the grid's and the table's cursors, a
    // look at the newest record after opening, the walk after our own write) reads none again.
    // Never used while the lock is held (kept_ is); forgotten when the headers are read again,
    // so that a block is never older than the headers it is read by.
    struct Recent {
        std::vector<std::uint8_t> bytes;
        CoarseClock::time_point readAt{};
    };
    std::unordered_map<std::uint32_t, Recent> recent_;
    CoarseClock::time_point oldestRecent_{};
    void keepRecent(std::uint32_t page, std::span<const std::uint8_t> block,
                    CoarseClock::time_point now);
    // The nodes decoded last, by page, with the bytes and the shape each was decoded from:
    // opening's looks (the style check, the newest records' keys) go down the same root and
    // last leaf one after another, and each would decode them again. Taken only for the same
    // bytes and shape, so that what it gives is what decoding them now would give.
    struct Decoded {
        std::vector<std::uint8_t> bytes;
        TagShape shape;
        std::shared_ptr<const Node> node;
    };
    std::unordered_map<std::uint32_t, Decoded> decoded_;
    static constexpr std::size_t kDecodedNodes = 16;
};

}  // namespace tavrin::engine
