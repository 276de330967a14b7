// The byte layout of a dBASE III+/IV/V table (.dbf) that the reader, the writer and the tests
// use: the fixed header, the field descriptors (dBASE 7's too), the marker bytes, and the
// byte-range locks dBASE programs agree on (durability rule D10). Multi-byte numbers are
// little-endian (engine/fs/little_endian.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/fs/lock.h"

namespace tavrin::engine::dbf {

// The fixed header.
namespace header {
inline constexpr std::size_t kVersion = 0;
inline constexpr std::size_t kUpdated = 1;           // 3 bytes: year - 1900, month, day
inline constexpr std::size_t kRecordCount = 4;       // 4 bytes
inline constexpr std::size_t kHeaderLength = 8;      // 2 bytes: up to the first record
inline constexpr std::size_t kRecordLength = 10;     // 2 bytes: deletion flag included
inline constexpr std::size_t kTransaction = 14;      // an unfinished transaction when not 0
inline constexpr std::size_t kEncryption = 15;       // encrypted when not 0
inline constexpr std::size_t kProductionIndex = 28;  // 1: <name>.MDX belongs to the table
inline constexpr std::size_t kLanguageDriver = 29;   // names the code page of the text
inline constexpr std::size_t kBytes = 32;
}  // namespace header

// A field descriptor of dBASE III+, IV and V: 32 bytes each from byte 32 on.
namespace field {
inline constexpr std::size_t kFirst = 32;
inline constexpr std::size_t kBytes = 32;
inline constexpr std::size_t kName = 0;  // NUL-padded
inline constexpr std::size_t kNameBytes = 11;
inline constexpr std::size_t kType = 11;
inline constexpr std::size_t kLength = 16;
inline constexpr std::size_t kDecimals = 17;
inline constexpr std::size_t kTagged = 31;  // 1: the production index has a tag of this field
}  // namespace field

// A field descriptor of dBASE 7: 48 bytes each from byte 68 on.
namespace field7 {
inline constexpr std::size_t kFirst = 68;
inline constexpr std::size_t kBytes = 48;
inline constexpr std::size_t kNameBytes = 32;
inline constexpr std::size_t kType = 32;
inline constexpr std::size_t kLength = 33;
inline constexpr std::size_t kDecimals = 34;
}  // namespace field7

inline constexpr std::uint8_t kHeaderTerminator = 0x0D;     // after the last descriptor
inline constexpr std::uint8_t kOldHeaderTerminator = 0x0A;  // written by some older programs
inline constexpr std::uint8_t kEndOfFile = 0x1A;            // after the last record
inline constexpr std::uint8_t kDeleted = '*';               // record byte 0; ' ' when not
inline constexpr std::uint8_t kVersion4 = 0x03;             // dBASE III+/IV/V without memo
inline constexpr std::uint8_t kLanguageDriverWindows1252 = 0x57;
inline constexpr std::size_t kMaxFieldNameLength = 10;
inline constexpr int kMaxTextLength = 254;

// The lock bytes, far beyond the end of any real table so that they never cover data. Record n
// (1-based) is locked at the byte just below the gate, counting down.
inline constexpr LockRange kGateLock{0xEFFFFFFE, 1};    // the header
inline constexpr LockRange kAppendLock{0xEFFFFFFF, 1};  // adding rows
inline constexpr LockRange kAppendAndGateLock{kGateLock.offset, 2};  // both, in one call
constexpr LockRange recordLock(std::uint32_t recno) { return {kGateLock.offset - recno, 1}; }
// The dBASE table lock: every record byte, the gate and the append byte. Held exclusively, no
// other program can edit, add or delete a row while it is held.
inline constexpr LockRange kTableLock{kGateLock.offset - 1000000000ull, 1000000002ull};
// Who else has the table open: every process of this program holds it shared for as long as it
// has the table open, and whoever replaces the table's index needs it exclusively. The first byte
// above every lock byte dBASE programs use, so it neither blocks nor is blocked by theirs; other
// programs do not take it.
inline constexpr LockRange kOpenLock{0xF0000000, 1};

// Record numbers stay below the record lock bytes' floor and within 32 bits.
inline constexpr std::uint64_t kMaxRecords = kGateLock.offset - 0x40000000ull;

}  // namespace tavrin::engine::dbf
