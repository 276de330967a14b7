/*
 * Builds a whole production index in memory, one empty tag for each TagSpec, and then writes it as
 * a new file in a single write. The table is opened read-only and gives just its language driver
 * and the fields the key expressions are parsed against; none of its records are entered here. A
 * tag's position in the list fixes everything about its place: its slot in the file header, its
 * header block and the root block after it. The buffer starts as zeros, so whatever is not set
 * explicitly is 0 on disk.
 */
#include "engine/mdx_create.h"

#include <filesystem>

#include "engine/dbf_file.h"
#include "engine/error.h"
#include "engine/index_expression.h"
#include "engine/mdx_format.h"
#include "engine/mdx_write.h"

namespace tavrin::engine {

using namespace mdx;

namespace {

// Slot 0 is not a tag's, so a file takes at most 47 tags.
constexpr std::uint8_t kTagSlots = 48;
constexpr std::uint8_t kSlotLength = 32;

// Folds ASCII letters only; other bytes, accented letters among them, pass unchanged whatever the
// locale.
std::string upper(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// True also for a stem without letters: "2024" gets ".mdx", while "Kunder" gets ".MDX".
bool allLower(const std::string& s) {
    for (char c : s)
        if (c >= 'A' && c <= 'Z') return false;
    return true;
}

// Writes neither terminator nor padding and checks no bounds: b must already reach past the text,
// and the zeros around it end it.
void putText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s) {
    std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::string createProductionIndex(FileSystem& fs, const std::string& dbfPath,
                                  const std::vector<TagSpec>& tags,
                                  std::uint32_t pagesPerBlock) {
    const std::uint32_t blockBytes = pagesPerBlock * kPageBytes;
    DbfFile dbf(fs, dbfPath, DbfOptions{.readOnly = true});
    std::filesystem::path p(dbfPath);
    std::string stem = p.stem().string();
    std::string mdxPath = (p.parent_path() / (stem + (allLower(stem) ? ".mdx" : ".MDX"))).string();
    // Checked before the buffer is sized from these numbers.
    if (tags.empty() || tags.size() >= kTagSlots || pagesPerBlock < 1 || pagesPerBlock > 8)
        throw EngineError(ErrorKind::InvalidValue, mdxPath, "Ugyldig antall tagger.");

    // Two blocks for each tag, header and root: 3 tags at 2 pages per block add 12 pages to the
    // file header's.
    const std::uint32_t pages = kHeaderPages + static_cast<std::uint32_t>(tags.size()) * 2 *
                                                   pagesPerBlock;
    std::vector<std::uint8_t> file(static_cast<std::size_t>(pages) * kPageBytes, 0);
    const std::uint8_t language = dbf.header().languageDriver;
    file[header::kVersion] = 2;
    putIndexDate(std::span(file).subspan(header::kCreated, 3));
    putText(file, header::kTableName, upper(stem).substr(0, 16));
    put16(file, header::kPagesPerBlock, pagesPerBlock);
    put16(file, header::kBlockBytes, blockBytes);
    file[header::kProduction] = 1;
    file[header::kTagSlots] = kTagSlots;
    file[header::kSlotLength] = kSlotLength;
    put16(file, header::kTagsInUse, static_cast<std::uint32_t>(tags.size()));
    file[header::kLanguage] = language;
    put32(file, header::kPagesInFile, pages);
    putIndexDate(std::span(file).subspan(header::kUpdated, 3));
    file[slot::kTableOffset + slot::kRight] = 1;  // slot 0: the name tree starts at slot 1

    std::vector<std::string> names;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        const std::string name = upper(tags[t].name);
        auto e = KeyExpression::parse(tags[t].expression, dbf.fields());
        if (name.empty() || name.size() > 10 || !e)
            throw EngineError(ErrorKind::InvalidValue, mdxPath,
                              "Taggen «" + name + "» kan ikke lages.");
        // With 2 pages per block, the second tag (t = 1) has its header at kHeaderPages + 4 and
        // its root at kHeaderPages + 6.
        const std::uint32_t headerPage = kHeaderPages + static_cast<std::uint32_t>(t) * 2 *
                                                            pagesPerBlock;
        const std::uint32_t root = headerPage + pagesPerBlock;
        const std::size_t s = slot::kTableOffset + kSlotLength * (t + 1);
        put32(file, s + slot::kHeaderPage, headerPage);
        putText(file, s + slot::kName, name);
        const bool plainField = e->kind() == KeyExpression::Kind::Field;
        file[s + slot::kKeyForm] = plainField ? 0x10 : 0x00;
        // The tag names form an unbalanced binary search tree in creation order.
        if (t > 0) {
            // Slots count from 1 but names from 0, hence at - 1; a link of 0 means no child.
            // Created in the order M, C, T, slot 1 gets slot 2 on its left and slot 3 on its
            // right. A child's number is higher than its parent's, so the descent ends.
            std::size_t at = 1;
            for (;;) {
                const std::size_t cs = slot::kTableOffset + kSlotLength * at;
                std::size_t side = name < names[at - 1] ? slot::kLeft : slot::kRight;
                if (file[cs + side] == 0) {
                    file[cs + side] = static_cast<std::uint8_t>(t + 1);
                    file[s + slot::kParent] = static_cast<std::uint8_t>(at);
                    break;
                }
                at = file[cs + side];
            }
        }
        names.push_back(name);
        file[s + slot::kAlwaysTwo] = 2;
        file[s + slot::kKeyType] = static_cast<std::uint8_t>(e->type());

        const std::size_t h = static_cast<std::size_t>(headerPage) * kPageBytes;
        const int group = groupLengthFor(e->length());
        // The root block itself stays zeroed, which makes it a leaf without entries.
        put32(file, h + tag::kRoot, root);
        put32(file, h + tag::kPagesUsed, pagesPerBlock);
        file[h + tag::kKeyFormat] = tag::kFormatBase;
        file[h + tag::kKeyType] = static_cast<std::uint8_t>(e->type());
        file[h + tag::kLanguage] = language;
        put16(file, h + tag::kKeyLength, static_cast<std::uint32_t>(e->length()));
        // Whole groups only: 1000 usable bytes with groups of 24 would give 41.
        put16(file, h + tag::kMaxKeys, (blockBytes - node::kReserved) / group);
        put16(file, h + tag::kSecondaryType, e->type() == KeyType::Date ? 1 : 0);
        put16(file, h + tag::kGroupLength, static_cast<std::uint32_t>(group));
        file[h + tag::kChangeCounter] = 1;
        putText(file, h + tag::kExpression, upper(tags[t].expression));
        // The root is the tag's single node, so it is both first and last.
        put32(file, h + tag::kFirstNode, root);
        put32(file, h + tag::kLastNode, root);
        putIndexDate(std::span(file).subspan(h + tag::kDate, 3));
        file[h + tag::kSingleField] = plainField ? 1 : 0;
    }
    // Opened only after every tag has passed its checks, so a refused name or expression leaves no
    // file behind.
    auto out = fs.open(mdxPath, OpenMode::CreateNew);
    out->writeAt(0, file);
    out->sync();
    return mdxPath;
}

}  // namespace tavrin::engine
