// The blocks a table handle keeps of what it read: over a file of more blocks than are kept,
// read as a walk in date order reads it (on in record order, rows ahead, rows far off), every
// record found is that record as the file held it; a record the file no longer holds is not
// found; nothing kept is used after clear().
#include "engine/dbf/record_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tavrin::engine {
namespace {

constexpr std::uint32_t kLength = 500;

// A file of records whose bytes tell their number and the file's version, made as they are read.
class FakeFile {
public:
    std::uint32_t records = 0;
    std::uint32_t length = kLength;
    int version = 0;
    int reads = 0;
    std::size_t bytesRead = 0;

    std::size_t read(std::uint32_t first, std::span<std::uint8_t> bytes) {
        ++reads;
        std::size_t got = 0;
        for (std::uint32_t r = first; got + length <= bytes.size() && r <= records; ++r) {
            fill(r, bytes.subspan(got, length));
            got += length;
        }
        bytesRead += got;
        return got;
    }
    std::string expected(std::uint32_t recno) const {
        return std::to_string(recno) + "/" + std::to_string(version);
    }

private:
    void fill(std::uint32_t recno, std::span<std::uint8_t> out) const {
        std::fill(out.begin(), out.end(), std::uint8_t{' '});
        const std::string text = expected(recno);
        std::copy(text.begin(), text.end(), out.begin());
    }
};

std::string textOf(const std::uint8_t* bytes, std::uint32_t length = kLength) {
    const char* p = reinterpret_cast<const char*>(bytes);
    return std::string(p, std::find(p, p + length, ' '));
}

class RecordCacheTest : public ::testing::Test {
protected:
    FakeFile file;
    RecordCache cache{kLength, [this](std::uint32_t first, std::span<std::uint8_t> bytes) {
                          return file.read(first, bytes);
                      }};
};

TEST_F(RecordCacheTest, AWalkOverMoreBlocksThanAreKeptFindsEachRecordItself) {
    const std::uint32_t perBlock = RecordCache::kBlockBytes / kLength;
    file.records = static_cast<std::uint32_t>(RecordCache::kBlocks * perBlock * 3 + 17);
    std::uint64_t state = 11;
    auto random = [&](std::uint32_t below) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<std::uint32_t>((state >> 33) % below);
    };
    auto expectRecord = [&](std::uint32_t recno) {
        const std::uint8_t* bytes = cache.find(recno, file.records);
        ASSERT_NE(bytes, nullptr) << recno;
        ASSERT_EQ(textOf(bytes), file.expected(recno)) << recno;
    };
    for (std::uint32_t recno = 1; recno <= file.records; ++recno) {
        expectRecord(recno);
        if (random(30) == 0)  // a row registered late, up to a few blocks ahead
            expectRecord(std::min(file.records, recno + 1 + random(perBlock * 8)));
        if (random(300) == 0) expectRecord(1 + random(file.records));  // an undated row
    }
    for (std::uint32_t recno = file.records; recno >= 1; --recno) expectRecord(recno);
}

// A walk that reads rows ahead asks for records kept no longer than a shorter age, so that the
// rows it reads stay usable for a while: a block kept longer is read again (and is then the
// fresh one for every reader), a younger one is used.
TEST_F(RecordCacheTest, ABlockKeptLongerThanTheAgeAskedForIsReadAgain) {
    file.records = 1000;
    const auto t0 = CoarseClock::now();
    ASSERT_NE(cache.find(10, file.records, t0), nullptr);
    const int reads = file.reads;
    const auto later = t0 + std::chrono::milliseconds(50);
    EXPECT_NE(cache.find(11, file.records, later, nullptr, std::chrono::milliseconds(60)), nullptr);
    EXPECT_EQ(file.reads, reads) << "younger than asked for";
    file.version = 1;
    CoarseClock::time_point readAt{};
    const std::uint8_t* again =
        cache.find(12, file.records, later, &readAt, std::chrono::milliseconds(40));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(textOf(again), file.expected(12));
    EXPECT_EQ(readAt, later);
    EXPECT_EQ(textOf(cache.find(13, file.records, later)), file.expected(13));
    EXPECT_EQ(file.reads, reads + 1);

    // An age asked for beyond the lifetime is the lifetime: nothing kept longer is used.
    file.version = 2;
    const auto muchLater = later + RecordCache::kLifetime + std::chrono::milliseconds(1);
    EXPECT_EQ(textOf(cache.find(14, file.records, muchLater, nullptr, std::chrono::seconds(10))),
              file.expected(14));
    EXPECT_EQ(file.reads, reads + 2);
}

TEST_F(RecordCacheTest, ARecordTheFileNoLongerHoldsIsNotFound) {
    file.records = 1000;
    ASSERT_NE(cache.find(10, 1000), nullptr);
    cache.clear();
    file.records = 600;  // cut short by another program; the count the caller has is older
    EXPECT_EQ(cache.find(700, 1000), nullptr);
    EXPECT_EQ(cache.find(1000, 1000), nullptr);
    const std::uint8_t* kept = cache.find(600, 1000);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(textOf(kept), file.expected(600));
}

TEST_F(RecordCacheTest, NothingKeptIsUsedAfterClear) {
    file.records = 5000;
    for (std::uint32_t recno = 1; recno <= 5000; ++recno) cache.find(recno, 5000);
    cache.find(17, 5000);
    file.version = 1;  // another user wrote every row
    cache.clear();
    for (std::uint32_t recno : {17u, 18u, 4999u, 1u, 2500u})
        EXPECT_EQ(textOf(cache.find(recno, 5000)), file.expected(recno)) << recno;
}

TEST_F(RecordCacheTest, ARecordFarFromTheLastReadsOnlyAPieceOfItsBlock) {
    file.records = 100000;
    cache.find(1, file.records);
    const int before = file.reads;
    const std::uint8_t* far = cache.find(50000, file.records);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(file.reads, before + 1);
    // A second record of that block, outside the piece, reads the whole block once.
    const std::uint32_t perBlock = RecordCache::kBlockBytes / kLength;
    const std::uint32_t blockFirst = (50000 - 1) / perBlock * perBlock + 1;
    const std::uint32_t blockLast = blockFirst + perBlock - 1;
    EXPECT_EQ(textOf(cache.find(blockLast, file.records)), file.expected(blockLast));
    EXPECT_EQ(textOf(cache.find(blockFirst, file.records)), file.expected(blockFirst));
    EXPECT_EQ(file.reads, before + 2);
}

// Undated rows come first in a walk in date order, one far from the next, in record order: a few of
// them in one block read pieces of it, not the block; a row registered late in that block, read
// among rows of other blocks, reads the whole block, which the walk then reads from.
TEST(RecordCacheReads, FarRecordsOneAfterAnotherInABlockReadPiecesAndALateOneTheBlock) {
    FakeFile file;
    file.length = 100;
    file.records = 100000;
    RecordCache cache(file.length, [&](std::uint32_t first, std::span<std::uint8_t> bytes) {
        return file.read(first, bytes);
    });
    const std::uint32_t perBlock = RecordCache::kBlockBytes / file.length;
    const std::uint32_t blockFirst = 200 * perBlock + 1;
    ASSERT_GT(perBlock, 3 * RecordCache::kNear);
    auto expectRecord = [&](std::uint32_t recno) {
        const std::uint8_t* bytes = cache.find(recno, file.records);
        ASSERT_NE(bytes, nullptr) << recno;
        EXPECT_EQ(textOf(bytes, file.length), file.expected(recno)) << recno;
    };
    expectRecord(7);
    const std::size_t before = file.bytesRead;
    for (std::uint32_t recno : {blockFirst + 2, blockFirst + 2 + RecordCache::kNear + 1,
                                blockFirst + 2 + 2 * (RecordCache::kNear + 1)})
        expectRecord(recno);
    EXPECT_LE(file.bytesRead - before, 3 * RecordCache::kPieceBytes) << "pieces, not the block";

    expectRecord(9);  // the walk goes on elsewhere
    const int reads = file.reads;
    expectRecord(blockFirst + perBlock - 1);  // a late row in that block
    EXPECT_EQ(file.reads, reads + 1);
    for (std::uint32_t recno = blockFirst; recno < blockFirst + perBlock; ++recno)
        expectRecord(recno);
    EXPECT_EQ(file.reads, reads + 1) << "the walk reads that block from what was kept";
}

// A walk in date order meets the rows registered late for a day one after another, each in a
// block ahead of the walk: each such block is read whole at once (one read, not a piece and then
// the block), and the walk finds it kept when it comes to it. Undated rows, far from one another
// before any walk, read pieces even where two of them lie close by chance.
TEST(RecordCacheReads, RowsAheadOfAWalkReadTheirWholeBlocksAndUndatedRowsPieces) {
    FakeFile file;
    file.length = 100;
    const std::uint32_t perBlock = RecordCache::kBlockBytes / file.length;
    file.records = 100 * perBlock;
    RecordCache cache(file.length, [&](std::uint32_t first, std::span<std::uint8_t> bytes) {
        return file.read(first, bytes);
    });
    const auto now = CoarseClock::now();
    auto expectRecord = [&](std::uint32_t recno) {
        const std::uint8_t* bytes = cache.find(recno, file.records, now);
        ASSERT_NE(bytes, nullptr) << recno;
        ASSERT_EQ(textOf(bytes, file.length), file.expected(recno)) << recno;
    };
    // Undated rows: far apart, in record order, two of them close together in one block (the
    // second reads that block, as any record close to the one before does).
    std::size_t before = file.bytesRead;
    for (std::uint32_t recno : {3 * perBlock + 7, 5 * perBlock + 15, 5 * perBlock + 25,
                                7 * perBlock + 100, 9 * perBlock + 50, 11 * perBlock + 3})
        expectRecord(recno);
    EXPECT_LE(file.bytesRead - before, 5 * RecordCache::kPieceBytes + RecordCache::kBlockBytes)
        << "pieces, not blocks";

    // The walk through the first block, then the late rows of that day, each in a later block.
    for (std::uint32_t recno = 1; recno <= 100; ++recno) expectRecord(recno);
    const std::uint32_t lateBlocks[] = {20, 35, 36, 60};
    int reads = file.reads;
    for (std::uint32_t block : lateBlocks) expectRecord(block * perBlock + 17);
    EXPECT_EQ(file.reads, reads + 4);
    for (std::uint32_t block : lateBlocks) {
        expectRecord(block * perBlock + 1);
        expectRecord((block + 1) * perBlock);
    }
    EXPECT_EQ(file.reads, reads + 4) << "each late row's block was read whole at once";
}

// A walk in record order goes through more blocks than are kept, and a block it read ahead for a
// row registered late is still kept when the walk comes to it: the rooms of the blocks the walk
// went on from are used again first, not the rooms of blocks ahead of it.
TEST(RecordCacheReads, ABlockReadAheadStaysKeptWhileTheWalkPassesMoreBlocksThanAreKept) {
    FakeFile file;
    file.length = 100;
    const std::uint32_t perBlock = RecordCache::kBlockBytes / file.length;
    const std::uint32_t lateBlock = RecordCache::kBlocks + 50;
    file.records = (lateBlock + 10) * perBlock;
    RecordCache cache(file.length, [&](std::uint32_t first, std::span<std::uint8_t> bytes) {
        return file.read(first, bytes);
    });
    const auto now = CoarseClock::now();  // one moment: nothing grows old during the test
    auto expectRecord = [&](std::uint32_t recno) {
        const std::uint8_t* bytes = cache.find(recno, file.records, now);
        ASSERT_NE(bytes, nullptr) << recno;
        ASSERT_EQ(textOf(bytes, file.length), file.expected(recno)) << recno;
    };
    const std::uint32_t late = lateBlock * perBlock + 5;
    expectRecord(1);
    expectRecord(late);  // a piece of its block
    expectRecord(2);
    expectRecord(late + perBlock - 6);  // another late row in that block: the whole block
    for (std::uint32_t recno = 3; recno <= lateBlock * perBlock; ++recno) expectRecord(recno);
    const int reads = file.reads;
    for (std::uint32_t recno = lateBlock * perBlock + 1; recno <= (lateBlock + 1) * perBlock;
         ++recno)
        expectRecord(recno);
    EXPECT_EQ(file.reads, reads) << "the block read ahead was read again";
}

}  // namespace
}  // namespace tavrin::engine
