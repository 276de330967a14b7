// The byte layout of a dBASE IV/V production index (.mdx, version 2) that both the reader and the
// writer use: offsets of the file header, the tag table, the tag header and the nodes, and the
// index lock (durability rule D10). Multi-byte numbers are little-endian
// (engine/fs/little_endian.h). Every pointer in the file is a 512-byte page number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fs/little_endian.h"
#include "engine/fs/lock.h"

namespace tavrin::engine::mdx {

inline constexpr std::uint32_t kPageBytes = 512;
inline constexpr std::uint32_t kHeaderPages = 4;  // header and tag table
inline constexpr LockRange kIndexLock{0xEFFFFFFE, 1};
inline constexpr int kMaxTreeDepth = 32;

namespace header {
inline constexpr std::size_t kVersion = 0;
inline constexpr std::size_t kCreated = 1;
inline constexpr std::size_t kTableName = 4;
inline constexpr std::size_t kTableNameLength = 16;
inline constexpr std::size_t kPagesPerBlock = 20;
inline constexpr std::size_t kBlockBytes = 22;
inline constexpr std::size_t kProduction = 24;
inline constexpr std::size_t kTagSlots = 25;
inline constexpr std::size_t kSlotLength = 26;
inline constexpr std::size_t kTagsInUse = 28;
inline constexpr std::size_t kLanguage = 31;
inline constexpr std::size_t kPagesInFile = 32;
inline constexpr std::size_t kFirstFree = 36;
inline constexpr std::size_t kUpdated = 44;
inline constexpr std::size_t kBytes = 48;  // the part re-read and rewritten under the lock
}  // namespace header

namespace slot {
inline constexpr std::size_t kTableOffset = 512;
inline constexpr std::size_t kHeaderPage = 0;
inline constexpr std::size_t kName = 4;  // 11 bytes
inline constexpr std::size_t kNameLength = 11;
inline constexpr std::size_t kKeyForm = 15;
inline constexpr std::size_t kLeft = 16;
inline constexpr std::size_t kRight = 17;
inline constexpr std::size_t kParent = 18;
inline constexpr std::size_t kAlwaysTwo = 19;
inline constexpr std::size_t kKeyType = 20;
inline constexpr std::size_t kMinLength = 21;
}  // namespace slot

namespace tag {
inline constexpr std::size_t kRoot = 0;
inline constexpr std::size_t kPagesUsed = 4;
inline constexpr std::size_t kKeyFormat = 8;
inline constexpr std::size_t kKeyType = 9;
inline constexpr std::size_t kLanguage = 11;
inline constexpr std::size_t kKeyLength = 12;
inline constexpr std::size_t kMaxKeys = 14;
inline constexpr std::size_t kSecondaryType = 16;
inline constexpr std::size_t kGroupLength = 18;
inline constexpr std::size_t kChangeCounter = 20;
inline constexpr std::size_t kUnique = 23;
inline constexpr std::size_t kExpression = 24;
inline constexpr std::size_t kExpressionLength = 220;
inline constexpr std::size_t kHasFor = 245;
inline constexpr std::size_t kHasKeys = 246;
inline constexpr std::size_t kFirstNode = 248;
inline constexpr std::size_t kLastNode = 252;
inline constexpr std::size_t kDate = 257;
inline constexpr std::size_t kSingleField = 480;
inline constexpr std::size_t kForExpression = 762;
inline constexpr std::uint8_t kFormatBase = 0x10;
inline constexpr std::uint8_t kFormatDescending = 0x08;
inline constexpr std::uint8_t kFormatUnique = 0x40;
}  // namespace tag

namespace node {
inline constexpr std::size_t kCount = 0;
inline constexpr std::size_t kFreeLink = 4;
inline constexpr std::size_t kEntries = 8;
inline constexpr std::size_t kEntryKey = 4;   // in an entry, after its record or child pointer
inline constexpr std::size_t kReserved = 12;  // in the max-keys formula
}  // namespace node

// Group length for a key length: key plus record/child pointer, rounded up to 4 bytes.
inline constexpr int groupLengthFor(int keyLength) { return (keyLength + 4 + 3) / 4 * 4; }

}  // namespace tavrin::engine::mdx
