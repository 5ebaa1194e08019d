#pragma once
// The layout of "pack_ee.pak": a 408-byte header, numbered-file groups, their
// entry arrays, the name index, then the files' data, each file starting on a
// 2048-byte sector. All numbers little-endian.
#include <cstddef>
#include <cstdint>

namespace PackFormat {

constexpr size_t kKind = 6;             // 'P': requests may address files by sector
constexpr size_t kEntryForm = 7;        // 'C': entries carry a third word
constexpr size_t kIndexSize = 28;       // u32 byte size of the name index
constexpr size_t kRootPrefix1 = 36;     // 64 bytes, NUL-terminated
constexpr size_t kRootPrefix2 = 100;    // 64 bytes, NUL-terminated
constexpr size_t kRootPrefixBytes = 64;
constexpr size_t kBuckets = 164;        // 28 u32: below 'a', 'a' to 'z', above 'z'
constexpr int kBucketCount = 28;
constexpr size_t kExtensions = 276;     // 31 codes of 4 bytes
constexpr int kExtensionCount = 31;
constexpr size_t kGroupCount = 400;     // u32
constexpr size_t kGroupArraysSize = 404;  // u32
constexpr size_t kHeaderBytes = 408;

// Group record.
constexpr size_t kGroupExtension = 0;   // 4 bytes, NUL-terminated
constexpr size_t kGroupDirectory = 4;   // 100 bytes, NUL-terminated
constexpr size_t kGroupDirectoryBytes = 100;
constexpr size_t kGroupFirst = 104;
constexpr size_t kGroupLast = 108;
constexpr size_t kGroupArrayOffset = 112;
constexpr size_t kGroupBytes = 116;

// Name index entry.
constexpr size_t kEntrySector = 0;      // 24 bits
constexpr size_t kEntryFlags = 3;       // bit 7: not a file; bits 0-6: shared prefix
constexpr size_t kEntryLength = 4;      // name characters stored here
constexpr size_t kEntrySkip = 5;        // u16 offset to the next entry not extending this name
constexpr size_t kEntrySize = 7;        // u32
constexpr size_t kEntryThirdWord = 11;  // u32, entry form 'C' only
constexpr size_t kEntryHeaderShort = 11;
constexpr size_t kEntryHeaderLong = 15;
constexpr uint8_t kNotAFile = 0x80;
constexpr uint8_t kPrefixMask = 0x7F;

constexpr uint32_t kSectorBytes = 2048;
constexpr uint32_t kMaxSector = 0xFFFFFF;

// Bucket of a key by its first character.
inline int BucketOf(uint8_t first) {
    if (first < 'a') return 0;
    if (first > 'z') return 27;
    return 1 + (first - 'a');
}

}  // namespace PackFormat
