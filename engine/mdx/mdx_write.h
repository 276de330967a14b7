// One change of an .mdx file, gathered in memory and then written in the order of durability
// rule D7 (docs/durability.md), which also says where new blocks come from.
// REQUIRES: the index lock is held and the MdxFile was reloaded under it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/mdx/mdx_file.h"

namespace tavrin::engine {

class MdxWrite {
public:
    explicit MdxWrite(MdxFile& file);

    std::uint32_t allocate();  // a block that nothing points to yet
    // Refuses (Corrupt) a block the free chain hands out that a tag uses.
    [[noreturn]] void inUse(std::uint32_t page) const;
    void release(std::uint32_t page);  // onto the free chain, once the change is written
    bool isNew(std::uint32_t page) const { return fresh_.count(page) != 0; }
    std::uint32_t pagesInFile() const;

    // depth orders the changed blocks: deeper ones (leaves) are written before their parents.
    // A block written in place (not a new one) comes with what it holds now, before.
    void stageNode(std::uint32_t page, std::vector<std::uint8_t> block, int depth,
                   std::vector<std::uint8_t> before = {});
    void stageTagHeader(std::uint32_t page, std::vector<std::uint8_t> block,
                        std::vector<std::uint8_t> before);

    bool empty() const { return nodes_.empty() && tagHeaders_.empty() && released_.empty(); }
    // Writes everything and syncs. The file header gets today's date. A write in place that
    // fails is put back (durability rule U6); when the disk refuses that too, the failure is
    // thrown as Fault::IndexLeftTorn, its cause the write's own.
    void commit();

private:
    struct Staged {
        std::vector<std::uint8_t> block;
        int depth;
        std::vector<std::uint8_t> before;  // of a block written in place
    };
    void writeGroups();
    void writeRuns(const std::vector<std::pair<std::uint32_t, const Staged*>>& blocks);
    void overwrite(std::uint64_t at, std::span<const std::uint8_t> bytes,
                   std::span<const std::uint8_t> before);
    // Refuses a block taken from the free chain that a tag uses.
    void checkFree(std::uint32_t page, std::span<const std::uint8_t> block);
    bool isRoot(std::uint32_t page) const;  // of any tag
    const std::set<std::uint32_t>& pagesInUse();

    MdxFile& file_;
    std::optional<std::set<std::uint32_t>> inUse_;
    std::vector<std::uint8_t> header_;
    std::vector<std::uint8_t> headerOnDisk_;  // what the file's header holds, as far as we wrote
    bool torn_ = false;                       // a write in place failed and could not be put back
    std::set<std::uint32_t> fresh_;
    std::set<std::uint32_t> fromChain_;  // fresh blocks taken from the free chain
    std::vector<std::uint32_t> released_;
    std::map<std::uint32_t, Staged> nodes_;
    std::map<std::uint32_t, Staged> tagHeaders_;
};

// Today's date as the index headers store it: year % 100, month, day (as dBASE IV writes).
void putIndexDate(std::span<std::uint8_t> at3);

}  // namespace tavrin::engine
