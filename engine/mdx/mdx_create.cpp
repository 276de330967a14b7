#include "engine/mdx/mdx_create.h"

#include <algorithm>

#include "engine/dbf/dbf_file.h"
#include "engine/dbf/record_codec.h"
#include "engine/error.h"
#include "engine/fs/ascii.h"
#include "engine/fs/path.h"
#include "engine/mdx/index_expression.h"
#include "engine/mdx/mdx_format.h"
#include "engine/mdx/mdx_node.h"
#include "engine/mdx/mdx_write.h"

namespace tavrin::engine {

using namespace mdx;

namespace {

constexpr std::uint8_t kTagSlots = 48;
constexpr std::uint8_t kSlotLength = 32;

void putText(std::vector<std::uint8_t>& b, std::size_t at, const std::string& s) {
    std::copy(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// Writes the nodes of a tag holding entries (in key order) from page `next` on, leaves first
// and then each interior level, and returns the root. Leaves are filled evenly up to max keys,
// interior nodes up to max keys - 1.
std::uint32_t buildTree(const std::vector<NodeEntry>& entries, const TagShape& shape,
                        std::uint32_t& next, std::vector<std::uint8_t>& file,
                        std::uint32_t& nodes) {
    struct Built {
        std::uint32_t page;
        std::string highest;
    };
    auto place = [&](const Node& n) {
        std::uint32_t page = next;
        next += shape.pagesPerBlock;
        auto block = encodeNode(n, shape);
        file.resize(static_cast<std::size_t>(next) * kPageBytes, 0);
        std::copy(block.begin(), block.end(),
                  file.begin() + static_cast<std::ptrdiff_t>(page) * kPageBytes);
        ++nodes;
        return page;
    };
    auto groups = [](std::size_t count, std::size_t most) {
        return std::max<std::size_t>(1, (count + most - 1) / most);
    };
    std::vector<Built> level;
    const std::size_t leaves = groups(entries.size(), static_cast<std::size_t>(shape.maxKeys));
    for (std::size_t i = 0, from = 0; i < leaves; ++i) {
        std::size_t to = entries.size() * (i + 1) / leaves;
        Node leaf;
        leaf.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(from),
                            entries.begin() + static_cast<std::ptrdiff_t>(to));
        level.push_back({place(leaf), leaf.entries.empty() ? "" : leaf.entries.back().key});
        from = to;
    }
    while (level.size() > 1) {
        std::vector<Built> up;
        const std::size_t count = groups(level.size(), static_cast<std::size_t>(shape.maxKeys));
        for (std::size_t i = 0, from = 0; i < count; ++i) {
            std::size_t to = level.size() * (i + 1) / count;
            Node n;
            n.leaf = false;
            for (std::size_t c = from; c + 1 < to; ++c)
                n.entries.push_back({level[c].page, level[c].highest});
            n.lastChild = level[to - 1].page;
            up.push_back({place(n), level[to - 1].highest});
            from = to;
        }
        level = std::move(up);
    }
    return level.front().page;
}

}  // namespace

std::string createProductionIndex(FileSystem& fs, const std::string& dbfPath,
                                  const std::vector<TagSpec>& tags, std::uint32_t pagesPerBlock) {
    DbfFile dbf(fs, dbfPath, DbfOptions{.readOnly = true});
    std::string stem = fileStem(dbfPath);
    std::string mdxPath = besidePath(dbfPath, stem + (asciiLower(stem) == stem ? ".mdx" : ".MDX"));
    std::vector<std::uint8_t> file = productionIndexImage(dbf, stem, tags, pagesPerBlock);
    auto out = fs.open(mdxPath, OpenMode::CreateNew);  // durability rule D2
    out->writeAt(0, file);
    out->sync();
    return mdxPath;
}

std::vector<std::uint8_t> productionIndexImage(DbfFile& dbf, const std::string& stem,
                                               const std::vector<TagSpec>& tags,
                                               std::uint32_t pagesPerBlock,
                                               std::optional<std::uint8_t> languageGiven) {
    const std::uint32_t blockBytes = pagesPerBlock * kPageBytes;
    const std::string& mdxPath = dbf.path();
    if (tags.empty() || tags.size() >= kTagSlots || pagesPerBlock < 1 || pagesPerBlock > 8)
        throw EngineError(Fault::IndexNewTagCount, {.file = mdxPath});

    std::vector<std::uint8_t> file(kHeaderPages * kPageBytes, 0);
    std::uint32_t next = kHeaderPages;
    const std::uint8_t language = languageGiven.value_or(dbf.header().languageDriver);
    const CodePage codePage =
        languageGiven ? codePageForLanguageDriver(*languageGiven) : dbf.layout()->codePage;
    file[header::kVersion] = 2;
    putIndexDate(std::span(file).subspan(header::kCreated, 3));
    putText(file, header::kTableName, asciiUpper(stem).substr(0, header::kTableNameLength));
    put16(file, header::kPagesPerBlock, pagesPerBlock);
    put16(file, header::kBlockBytes, blockBytes);
    file[header::kProduction] = 1;
    file[header::kTagSlots] = kTagSlots;
    file[header::kSlotLength] = kSlotLength;
    put16(file, header::kTagsInUse, static_cast<std::uint32_t>(tags.size()));
    file[header::kLanguage] = language;
    file[slot::kTableOffset + slot::kRight] = 1;  // slot 0: the name tree starts at slot 1

    std::vector<std::vector<std::uint8_t>> records;
    for (std::uint32_t first = 1; first <= dbf.recordCount(); first += 4096) {
        RecordBlock block = dbf.readRecords(first, 4096);
        for (std::uint32_t i = 0; i < block.size(); ++i)
            records.emplace_back(block.bytes(i).begin(), block.bytes(i).end());
    }

    std::vector<std::string> names;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        const std::string name = asciiUpper(tags[t].name);
        auto e = KeyExpression::parse(tags[t].expression, dbf.fields(), codePage);
        if (name.empty() || name.size() > 10 || !e)
            throw EngineError(Fault::TagCannotBeMade, {.file = mdxPath, .tag = name});
        const std::uint32_t headerPage = next;
        next += pagesPerBlock;
        file.resize(static_cast<std::size_t>(next) * kPageBytes, 0);

        TagShape shape;
        shape.type = e->type();
        shape.keyLength = e->length();
        shape.groupLength = groupLengthFor(e->length());
        shape.maxKeys = static_cast<int>((blockBytes - node::kReserved) / shape.groupLength);
        shape.blockBytes = blockBytes;
        shape.pagesPerBlock = pagesPerBlock;
        KeyStyle style;
        style.numericLengthBits = std::min(dbf.fields()[e->field()].length, 31);
        if (tags[t].style) style = *tags[t].style;
        shape.zero = style.zero;
        std::vector<NodeEntry> entries;
        entries.reserve(records.size());
        // A date or number that is none would be keyed as empty, and the row would lose its
        // place without a word: refuse, naming it.
        const FieldInfo& keyed = dbf.fields()[e->field()];
        for (std::size_t r = 0; r < records.size(); ++r) {
            const auto stored = std::span<const std::uint8_t>(records[r])
                                    .subspan(static_cast<std::size_t>(keyed.offset),
                                             static_cast<std::size_t>(keyed.length));
            if (isMalformed(keyed, stored))
                throw malformedValueError(keyed, stored, codePage,
                                          FieldSite{dbf.path(), static_cast<std::uint32_t>(r + 1)});
            entries.push_back({static_cast<std::uint32_t>(r + 1), e->evaluate(records[r], style)});
        }
        std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            return shape.compare(a.key, b.key) < 0;
        });
        std::uint32_t nodes = 0;
        const std::uint32_t root = buildTree(entries, shape, next, file, nodes);
        const std::size_t s = slot::kTableOffset + kSlotLength * (t + 1);
        put32(file, s + slot::kHeaderPage, headerPage);
        putText(file, s + slot::kName, name);
        const bool plainField = e->kind() == KeyExpression::Kind::Field;
        file[s + slot::kKeyForm] = plainField ? 0x10 : 0x00;
        // The tag names form an unbalanced binary search tree in creation order.
        if (t > 0) {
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
        const int group = shape.groupLength;
        put32(file, h + tag::kRoot, root);
        put32(file, h + tag::kPagesUsed, nodes * pagesPerBlock);
        file[h + tag::kKeyFormat] = tag::kFormatBase;
        file[h + tag::kKeyType] = static_cast<std::uint8_t>(e->type());
        file[h + tag::kLanguage] = language;
        put16(file, h + tag::kKeyLength, static_cast<std::uint32_t>(e->length()));
        put16(file, h + tag::kMaxKeys, (blockBytes - node::kReserved) / group);
        put16(file, h + tag::kSecondaryType, e->type() == KeyType::Date ? 1 : 0);
        put16(file, h + tag::kGroupLength, static_cast<std::uint32_t>(group));
        file[h + tag::kChangeCounter] = 1;
        putText(file, h + tag::kExpression, asciiUpper(tags[t].expression));
        put32(file, h + tag::kFirstNode, root);
        put32(file, h + tag::kLastNode, root);
        putIndexDate(std::span(file).subspan(h + tag::kDate, 3));
        file[h + tag::kSingleField] = plainField ? 1 : 0;
        file[h + tag::kHasKeys] = entries.empty() ? 0 : 1;
    }
    put32(file, header::kPagesInFile, next);
    putIndexDate(std::span(file).subspan(header::kUpdated, 3));
    return file;
}

}  // namespace tavrin::engine
