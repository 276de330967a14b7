/*
 * Opens an index file, checks its header, tag table and tag headers, and hands out node blocks
 * from disk or from memory. The constructor, reload() and reloadIfOlder() load through readAll(),
 * which calls readTag() for each slot in use. Node reads run down to readBlocksInto(), which
 * checks the page before it touches the file, and the bytes then go to decodeNode(). Two stores of
 * blocks sit beside the file: kept_ serves single-block reads while a KeptBlocks lives, and
 * recent_ serves lock-free walks for a short time. A zero loadedAt_ means the headers are not
 * current, and until they are loaded again no block read enters recent_.
 */
#include "engine/mdx/mdx_file.h"

#include <algorithm>

#include "engine/dbf/dbf_format.h"
#include "engine/error.h"
#include "engine/fs/ascii.h"
#include "engine/mdx/mdx_format.h"

namespace tavrin::engine {

using namespace mdx;

namespace {

// Takes the bytes before the first zero, or all of them when there is none, so a name that fills
// its whole field needs no terminator. Left-over bytes after the zero are ignored.
std::string cString(std::span<const std::uint8_t> bytes) {
    auto end = std::find(bytes.begin(), bytes.end(), 0);
    std::string s(bytes.begin(), end);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

bool validKeyLength(KeyType type, int length) {
    switch (type) {
        case KeyType::Date:
            return length == kDateKeyLength;
        case KeyType::Numeric:
            return length == kNumericKeyLength;
        case KeyType::Character:
            return length >= 1 && length <= kMaxCharacterKeyLength;
    }
    return false;
}

}  // namespace

// Decoded from the header bytes at each call, so the root follows as soon as adoptWritten()
// replaces the block. The header must have been filled first.
std::uint32_t MdxTag::root() const { return get32(header, tag::kRoot); }
std::uint8_t MdxTag::changeCounter() const { return header[tag::kChangeCounter]; }

MdxFile::MdxFile(FileSystem& fs, const std::string& path, bool writable)
    : file_(fs.open(path, writable ? OpenMode::ReadWrite : OpenMode::ReadOnly)),
      writable_(writable) {
    readAll();
}

// These accessors decode header_ at each call and need its 48 bytes in place. readAll() therefore
// stores header_ before it reads a tag.
std::uint32_t MdxFile::pagesPerBlock() const { return get16(header_, header::kPagesPerBlock); }
std::uint32_t MdxFile::blockBytes() const { return get16(header_, header::kBlockBytes); }
std::uint32_t MdxFile::pagesInFile() const { return get32(header_, header::kPagesInFile); }
std::uint32_t MdxFile::firstFree() const { return get32(header_, header::kFirstFree); }
std::uint8_t MdxFile::language() const { return header_[header::kLanguage]; }

void MdxFile::corrupt(Fault fault, ErrorFacts facts) const {
    facts.file = path();
    throw EngineError(fault, std::move(facts));
}

void MdxFile::reload() { readAll(); }

// Takes over what was just written without reading it back. Tag names, expressions and key shapes
// stay as they were, apart from the page count; header must hold at least 48 bytes.
void MdxFile::adoptWritten(std::span<const std::uint8_t> header, const WrittenBlocks& tagHeaders,
                           const WrittenBlocks& nodes) {
    header_.assign(header.begin(), header.begin() + header::kBytes);
    // pagesInFile() reads the header_ assigned just above, so the order matters. The count never
    // shrinks here: with 50 pages known and a header that says 44, it stays 50.
    pagesOnDisk_ = std::max(pagesOnDisk_, pagesInFile());
    for (MdxTag& t : tags_) {
        if (auto it = tagHeaders.find(t.headerPage); it != tagHeaders.end()) t.header = it->second;
        t.shape.pagesInFile = pagesOnDisk_;
    }
    // Ends the state forgetRead() leaves: reloadIfOlder() counts from this moment, and blocks may
    // be kept again.
    loadedAt_ = CoarseClock::now();
    recent_.clear();
    // readRecentBlocksInto() copies each kept block whole into a place of blockBytes(), so a block
    // of another size must not get in.
    for (const auto& [page, block] : nodes)
        if (block.size() == blockBytes()) keepRecent(page, block, loadedAt_);
}

// Stores at most kRecentBlocks blocks. oldestRecent_ is no later than any kept block's read time,
// which lets a full store turn a block away without a scan.
void MdxFile::keepRecent(std::uint32_t page, std::span<const std::uint8_t> block,
                         CoarseClock::time_point now) {
    if (recent_.size() >= kRecentBlocks) {
        // Full: room again once the oldest is past its lifetime; until then new blocks are not
        // kept (a long walk keeps its own, and reads each once anyway).
        if (now - oldestRecent_ <= kRecentLifetime) return;
        oldestRecent_ = now;
        // Drops the expired blocks and finds the exact oldest time among the rest. With blocks
        // read 120 ms and 90 ms ago, the first goes and the second sets oldestRecent_.
        for (auto it = recent_.begin(); it != recent_.end();) {
            if (now - it->second.readAt > kRecentLifetime) {
                it = recent_.erase(it);
            } else {
                oldestRecent_ = std::min(oldestRecent_, it->second.readAt);
                ++it;
            }
        }
        // The scan may have freed nothing: a page read again gets a newer time, while
        // oldestRecent_ still holds its earlier one.
        if (recent_.size() >= kRecentBlocks) return;
    }
    if (recent_.empty()) oldestRecent_ = now;
    Recent& r = recent_[page];
    r.bytes.assign(block.begin(), block.end());
    r.readAt = now;
}

bool MdxFile::reloadIfOlder(CoarseClock::duration maxAge) {
    // A zero loadedAt_, left by forgetRead() or by a load that threw, forces a read whatever
    // maxAge is.
    if (loadedAt_ != CoarseClock::time_point{} && CoarseClock::now() - loadedAt_ <= maxAge)
        return false;
    readAll();
    return true;
}

// Remembers the values by upper-case name even when no such numeric tag is loaded, and readTag()
// applies them when it meets one. Tags already loaded are changed in place.
void MdxFile::setNumericKeys(std::string_view tag, int decimals, NumericZero zero) {
    const std::string name = asciiUpper(tag);
    numericKeys_[name] = {decimals, zero};
    for (auto& t : tags_)
        if (t.name == name && t.shape.type == KeyType::Numeric) {
            t.shape.decimals = decimals;
            t.shape.zero = zero;
        }
}

// A throw part-way leaves loadedAt_ zero, so the next reloadIfOlder() reads again. kept_ is not
// cleared, so a tag header kept under the index lock is taken from there.
void MdxFile::readAll() {
    loadedAt_ = {};  // until read whole
    recent_.clear();
    std::uint64_t size = file_->size();
    if (size < kHeaderPages * kPageBytes) corrupt(Fault::IndexTooShort);
    // The header pages and, in the same read, the block after them, where the first tag's
    // header usually lies: on a shared drive a read is a round trip.
    std::vector<std::uint8_t> read(static_cast<std::size_t>(
        std::min<std::uint64_t>(size, kHeaderPages * kPageBytes + kTagHeaderGuessBytes)));
    readExact(*file_, 0, read);
    const std::vector<std::uint8_t> head(read.begin(), read.begin() + kHeaderPages * kPageBytes);
    // A view into the local buffer read, so it must not outlive this call.
    following_ = std::span<const std::uint8_t>(read).subspan(head.size());
    // Resets the view on every way out, a throw included. Being declared after read, it is
    // destroyed before the buffer is.
    const struct ForgetFollowing {
        MdxFile& file;
        ~ForgetFollowing() { file.following_ = {}; }
    } forgetFollowing{*this};
    if (head[header::kVersion] == 3) throw EngineError(Fault::IndexDbase7, {.file = path()});
    if (head[header::kVersion] != 2)
        corrupt(Fault::IndexUnknownVersion, {.value = head[header::kVersion]});
    std::uint32_t ppb = get16(head, header::kPagesPerBlock);
    std::uint32_t bb = get16(head, header::kBlockBytes);
    // From here on ppb is not zero, so later divisions by it hold, and a block is a whole number
    // of pages: 2 pages make 1024 bytes.
    if (ppb == 0 || bb != ppb * kPageBytes) corrupt(Fault::IndexBlockSizeWrong);
    std::uint32_t slots = head[header::kTagSlots];
    std::uint32_t slotLength = head[header::kSlotLength];
    std::uint32_t inUse = get16(head, header::kTagsInUse);
    // Slots are used from 1 on, so inUse must stay below slots for the last one to lie inside the
    // table. Slots of 32 bytes fit up to 48 times: 512 + 32 * 48 is exactly the 2048 header bytes.
    // A table of no slots passes only with no tags in use.
    if (slotLength < slot::kMinLength || slot::kTableOffset + slotLength * slots > head.size() ||
        inUse >= std::max<std::uint32_t>(slots, 1))
        corrupt(Fault::IndexTagTableWrong);
    std::uint32_t pages = get32(head, header::kPagesInFile);
    // The product is taken in 64 bits, as a damaged page count could overflow 32. A file longer
    // than its header says is accepted.
    if (pages < kHeaderPages || static_cast<std::uint64_t>(pages) * kPageBytes > size)
        corrupt(Fault::IndexShorterThanHeader, {.value = pages});
    std::uint32_t freePage = get32(head, header::kFirstFree);
    // Zero means no free block. The test against pages comes before the subtraction, which would
    // otherwise wrap around.
    if (freePage != 0 && (freePage < kHeaderPages || freePage >= pages || pages - freePage < ppb))
        corrupt(Fault::IndexFreeBlockOutside);

    // Must come before the tags are read: readTag() uses the block size, the language and
    // pagesOnDisk_.
    header_.assign(head.begin(), head.begin() + header::kBytes);
    // A partial last page is not counted. A header that says 40 pages in a file of 22528 bytes
    // gives 44.
    pagesOnDisk_ = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(pages, std::min<std::uint64_t>(size / kPageBytes, 0xFFFFFFFFu)));
    std::vector<MdxTag> tags;
    for (std::uint32_t t = 1; t <= inUse; ++t) {
        std::span<const std::uint8_t> slotBytes(head.data() + slot::kTableOffset + slotLength * t,
                                                slotLength);
        tags.push_back(readTag(static_cast<int>(t), slotBytes));
    }
    // Replaced only once every tag has passed its checks, so a throw leaves the former list.
    // Pointers from findTag() end here.
    tags_ = std::move(tags);
    loadedAt_ = CoarseClock::now();
}

// Builds one tag from its table slot and its header block, and throws on the first thing that does
// not hold. The tags read before it are not in tags_ yet.
MdxTag MdxFile::readTag(int slotIndex, std::span<const std::uint8_t> s) {
    MdxTag t;
    t.slot = slotIndex;
    t.name = asciiUpper(cString(s.subspan(slot::kName, slot::kNameLength)));
    t.headerPage = get32(s, slot::kHeaderPage);
    if (t.name.empty()) corrupt(Fault::TagNameMissing);
    const ErrorFacts inTag{.tag = t.name};
    // The whole header block must lie within the pages on disk; the subtraction relies on the test
    // before it.
    if (t.headerPage < kHeaderPages || t.headerPage >= pagesOnDisk() ||
        pagesOnDisk() - t.headerPage < pagesPerBlock())
        corrupt(Fault::TagHeaderOutside, inTag);
    if (!isBlockStart(t.headerPage, pagesPerBlock()))
        corrupt(Fault::IndexPageNotBlock, {.tag = t.name, .page = t.headerPage});
    // Only a header right after the header pages can come from the bytes already read, and only if
    // a block is no larger than what was fetched, at most 1024 bytes.
    if (t.headerPage == kHeaderPages && following_.size() >= blockBytes())
        t.header.assign(following_.begin(), following_.begin() + blockBytes());
    else
        t.header = readBlock(t.headerPage);
    const auto& h = t.header;
    char type = static_cast<char>(h[tag::kKeyType]);
    // Both letters are numeric keys here, and the shape only ever holds 'N'.
    if (type == 'F') type = 'N';
    if (type != 'C' && type != 'N' && type != 'D') corrupt(Fault::TagKeyTypeUnknown, inTag);
    auto& shape = t.shape;
    shape.type = static_cast<KeyType>(type);
    shape.keyLength = get16(h, tag::kKeyLength);
    shape.groupLength = get16(h, tag::kGroupLength);
    shape.maxKeys = get16(h, tag::kMaxKeys);
    shape.blockBytes = blockBytes();
    shape.pagesPerBlock = pagesPerBlock();
    shape.pagesInFile = pagesOnDisk();
    shape.descending = (h[tag::kKeyFormat] & tag::kFormatDescending) != 0;
    if (!validKeyLength(shape.type, shape.keyLength))
        corrupt(Fault::TagKeyLengthWrong, {.tag = t.name,
                                           .value = static_cast<std::uint64_t>(shape.keyLength),
                                           .detail = std::string(1, type)});
    // A group holds a 4-byte pointer and the key, in multiples of 4: a key of 10 bytes needs 14,
    // so 16 is the least accepted.
    if (shape.groupLength < shape.keyLength + 4 || shape.groupLength % 4 != 0)
        corrupt(Fault::TagGroupLengthWrong, inTag);
    // The header's max keys is not checked against the block: other engines write more there
    // than fits (TDbf 127 for keys of four bytes and less). What a node holds is (mdx_node.h).
    if (shape.fittingKeys() < 2) corrupt(Fault::TagTooManyKeys, inTag);
    // A root within the file that does not begin a block gets its own fault with the page; any
    // other bad root is reported as outside.
    if (!isNodePage(t.root(), shape)) {
        if (t.root() >= kHeaderPages && t.root() < pagesOnDisk() &&
            !isBlockStart(t.root(), pagesPerBlock()))
            corrupt(Fault::IndexPageNotBlock, {.tag = t.name, .page = t.root()});
        corrupt(Fault::TagRootOutside, inTag);
    }
    // Only this tag's own header can be compared here; the node reads check against the headers of
    // all tags.
    if (t.root() == t.headerPage)
        corrupt(Fault::IndexPageIsTagHeader, {.tag = t.name, .page = t.root()});
    t.expression = cString(std::span(h).subspan(tag::kExpression, tag::kExpressionLength));
    // Character keys follow the collation of the language driver. Byte order is that of no
    // driver or of the "ascii" one (Windows-1252); DTOS keys hold digits, alike in every collation.
    shape.orderKnown = shape.type != KeyType::Character || language() == 0 ||
                       language() == dbf::kLanguageDriverWindows1252 ||
                       asciiUpper(t.expression).rfind("DTOS(", 0) == 0;
    // The tag is built anew at each load, so what setNumericKeys() recorded has to be put back.
    if (auto kept = numericKeys_.find(t.name);
        kept != numericKeys_.end() && shape.type == KeyType::Numeric) {
        shape.decimals = kept->second.decimals;
        shape.zero = kept->second.zero;
    }
    t.hasFor = h[tag::kHasFor] != 0;
    // The FOR text ends at byte 982, beyond a 512-byte block. There forExpression stays empty even
    // when hasFor is set.
    if (h.size() >= tag::kForExpression + tag::kExpressionLength)
        t.forExpression =
            cString(std::span(h).subspan(tag::kForExpression, tag::kExpressionLength));
    t.unique = h[tag::kUnique] != 0 || (h[tag::kKeyFormat] & tag::kFormatUnique) != 0;
    return t;
}

// The pointer leads into tags_ and holds until the headers are next loaded; null when no tag has
// the name.
const MdxTag* MdxFile::findTag(std::string_view name) const {
    std::string wanted = asciiUpper(name);
    for (const auto& t : tags_)
        if (t.name == wanted) return &t;
    return nullptr;
}

std::vector<std::uint8_t> MdxFile::readBlock(std::uint32_t page) {
    std::vector<std::uint8_t> block;
    readBlockInto(page, block);
    return block;
}

void MdxFile::readBlockInto(std::uint32_t page, std::vector<std::uint8_t>& block) {
    readBlocksInto(page, 1, block);
}

std::uint32_t MdxFile::readBlocksInto(std::uint32_t page, std::uint32_t count,
                                      std::vector<std::uint8_t>& blocks) {
    std::uint32_t ppb = pagesPerBlock();
    if (page < kHeaderPages || page >= pagesOnDisk() || pagesOnDisk() - page < ppb)
        corrupt(Fault::IndexPageOutside, {.page = page});
    if (!isBlockStart(page, ppb)) corrupt(Fault::IndexPageNotBlock, {.page = page});
    // A count of 0 becomes 1, and the check above ensures that one block fits. At page 36 of 44
    // with 2 pages a block, a request for 10 gives 4.
    count = std::clamp<std::uint32_t>(count, 1, (pagesOnDisk() - page) / ppb);
    // Only single-block reads use kept_; a longer read goes to the file even while blocks are
    // kept.
    if (keeping_ > 0 && count == 1) {
        if (auto it = kept_.find(page); it != kept_.end()) {
            blocks = it->second;
            return 1;
        }
    }
    blocks.resize(static_cast<std::size_t>(count) * blockBytes());
    readExact(*file_, static_cast<std::uint64_t>(page) * kPageBytes, blocks);
    if (keeping_ > 0 && count == 1) kept_[page] = blocks;
    // Skipped while readAll() runs and after forgetRead(), so tag headers read during a load, or
    // blocks read around our own write, do not enter recent_.
    if (loadedAt_ != CoarseClock::time_point{}) {
        const auto now = CoarseClock::now();
        for (std::uint32_t i = 0; i < count; ++i)
            keepRecent(page + i * ppb,
                       std::span<const std::uint8_t>(blocks).subspan(
                           static_cast<std::size_t>(i) * blockBytes(), blockBytes()),
                       now);
    }
    return count;
}

std::uint32_t MdxFile::readRecentBlocksInto(std::uint32_t page, std::uint32_t count,
                                            std::uint32_t atLeast,
                                            std::vector<std::uint8_t>& blocks,
                                            CoarseClock::time_point* readAt) {
    const std::uint32_t ppb = pagesPerBlock();
    // A page that fails these tests is not refused here but falls through to readBlocksInto(),
    // which throws the fitting fault.
    if (keeping_ == 0 && count >= 1 && !recent_.empty() && page >= kHeaderPages &&
        page < pagesOnDisk() && pagesOnDisk() - page >= ppb && isBlockStart(page, ppb)) {
        count = std::clamp<std::uint32_t>(count, 1, (pagesOnDisk() - page) / ppb);
        const auto now = CoarseClock::now();
        auto oldest = now;
        std::uint32_t held = 0;  // the blocks from page on that are kept
        for (; held < count; ++held) {
            auto it = recent_.find(page + held * ppb);
            if (it == recent_.end() || now - it->second.readAt > kRecentLifetime) break;
            oldest = std::min(oldest, it->second.readAt);
        }
        // With count 8, atLeast 2 and the first 3 blocks kept, those 3 are returned. With only the
        // first kept, all 8 are read from the file.
        if (held >= std::max<std::uint32_t>(atLeast, 1)) {
            count = held;
            if (readAt) *readAt = oldest;
            blocks.resize(static_cast<std::size_t>(count) * blockBytes());
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto& kept = recent_.find(page + i * ppb)->second.bytes;
                std::copy(kept.begin(), kept.end(),
                          blocks.begin() + static_cast<std::ptrdiff_t>(i) * blockBytes());
            }
            return count;
        }
    }
    // Taken before the read, so the time given is never later than that of the bytes.
    if (readAt) *readAt = CoarseClock::now();
    return readBlocksInto(page, count, blocks);
}

// The block is fetched first in any case; only the decoding is saved. Comparing shapes matters
// because setNumericKeys() can change how the same bytes are to be read.
std::shared_ptr<const Node> MdxFile::readRecentNode(const MdxTag& tag, std::uint32_t page) {
    if (isTagHeader(page)) corrupt(Fault::IndexPageIsTagHeader, {.page = page});
    std::vector<std::uint8_t> block;
    readRecentBlocksInto(page, 1, 1, block);
    if (auto it = decoded_.find(page);
        it != decoded_.end() && it->second.shape == tag.shape && it->second.bytes == block)
        return it->second.node;
    auto node = std::make_shared<const Node>(decodeNode(block, tag.shape, page, path()));
    // Emptied whole when full. Nodes already handed out live on through their shared pointers.
    if (decoded_.size() >= kDecodedNodes) decoded_.clear();
    decoded_[page] = {std::move(block), tag.shape, node};
    return node;
}

Node MdxFile::readNode(const MdxTag& tag, std::uint32_t page) {
    std::vector<std::uint8_t> block;
    return readNode(tag, page, block);
}

bool MdxFile::isTagHeader(std::uint32_t page) const {
    for (const auto& t : tags_)
        if (t.headerPage == page) return true;
    return false;
}

// Reads through kept_ or the file and never takes a block from recent_, unlike readRecentNode().
Node MdxFile::readNode(const MdxTag& tag, std::uint32_t page, std::vector<std::uint8_t>& block) {
    if (isTagHeader(page)) corrupt(Fault::IndexPageIsTagHeader, {.page = page});
    readBlockInto(page, block);
    return decodeNode(block, tag.shape, page, path());
}

}  // namespace tavrin::engine
