/*
 * Turns a file path into a sector and a size by means of the index at the front of a pack image. A
 * path is first brought to one spelling, then tried against the numbered-file groups, whose arrays
 * are addressed by number; if no group claims it, the sorted, prefix-compressed name index is
 * searched. Attach has to succeed before a look-up can find anything: the look-ups read through
 * the image pointer it keeps and rely on its checks instead of testing bounds again. Detach, or an
 * Attach that fails, leaves the object without an image, and Find then answers false.
 */
#include "core/Pack.h"

#include <algorithm>

#include <cstring>

#include "core/PackFormat.h"
#include "platform/ByteOrder.h"

using platform::ReadU16LE;
using platform::ReadU32LE;
namespace PF = PackFormat;

namespace {

constexpr size_t kMaxName = kPackPathBytes - 1;

// Folds ASCII letters only, so the result does not depend on the C locale; other bytes pass
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// True when a NUL ends the text within `bytes`.
bool Terminated(const uint8_t* text, size_t bytes) { return std::memchr(text, 0, bytes) != nullptr; }

// Copies the whole fixed-size field, so the source must already have passed Terminated for the
// copy to be a usable string.
void CopyLower(char* to, const uint8_t* from, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) to[i] = Lower(char(from[i]));
}

}  // namespace

// Writes the cleaned text straight into out in one pass, then trims its end and its root prefix in
// place. For example, "host0:/Data//Logo.TGA" becomes "data\logo.tga", and with the root prefix
// "data\" it ends as "logo.tga".
bool PackNormalisePath(const char* path, char* out, size_t outSize, const char* rootPrefix1,
                       const char* rootPrefix2) {
    if (outSize == 0) return false;
    out[0] = '\0';
    if (path == nullptr) return false;

    static const char* const kDevices[] = {"host0:", "cdrom0:", "host:", "cdrom:"};
    size_t start = 0;
    // At most one device is removed, compared without regard to case.
    for (const char* device : kDevices) {
        size_t n = std::strlen(device);
        size_t i = 0;
        while (i < n && path[i] != '\0' && Lower(path[i]) == device[i]) ++i;
        if (i == n) {
            start = n;
            break;
        }
    }

    size_t length = 0;
    for (const char* p = path + start; *p != '\0'; ++p) {
        char c = *p == '/' ? '\\' : Lower(*p);
        if (c == '\\' && (length == 0 || out[length - 1] == '\\')) continue;  // leading or doubled
        // One byte stays reserved for the terminator, so 256 bytes hold 255 characters. A trailing
        // '\' still counts here, because it is trimmed only after the loop.
        if (length + 1 >= outSize) {
            out[0] = '\0';
            return false;
        }
        out[length++] = c;
    }
    while (length > 0 && out[length - 1] == '\\') --length;
    out[length] = '\0';

    // The first prefix that matches is the only one removed. The comparison is exact and the text
    // is already normalised, so a prefix matches only if it is written in lower case with '\'.
    for (const char* prefix : {rootPrefix1, rootPrefix2}) {
        if (prefix != nullptr && *prefix != '\0' && StartsWith(out, prefix)) {
            size_t n = std::strlen(prefix);
            // The ranges overlap, hence memmove; the extra byte takes the terminator along.
            std::memmove(out, out + n, length - n + 1);
            break;
        }
    }
    return true;
}

// Adds up in 64 bits, where the largest 32-bit counts cannot wrap, so Attach can compare the sum
// with the real size. Two groups, 800 bytes of arrays and a 1000-byte index give 408 + 232 + 800 +
// 1000 = 2440.
const char* PackIndex::IndexImageSize(const uint8_t* header, size_t headerSize, uint64_t* size) {
    if (headerSize < PF::kHeaderBytes) return "shorter than its header";
    uint64_t groups = ReadU32LE(header + PF::kGroupCount);
    uint64_t arrays = ReadU32LE(header + PF::kGroupArraysSize);
    uint64_t index = ReadU32LE(header + PF::kIndexSize);
    *size = PF::kHeaderBytes + groups * PF::kGroupBytes + arrays + index;
    return nullptr;
}

// Assigning a fresh object resets every member together; the image itself belongs to the caller
// and is not freed.
void PackIndex::Detach() { *this = PackIndex(); }

// Parses into locals and checks as it goes, returning the first fault as text. The size test comes
// first because all later reads depend on it.
const char* PackIndex::Attach(const uint8_t* image, size_t size) {
    Detach();
    uint64_t total = 0;
    if (const char* fault = IndexImageSize(image, size, &total)) return fault;
    if (total > size) return "index runs past the end of the pack";

    const uint8_t* h = image;
    char kind = char(h[PF::kKind]);
    // The entry form decides two sizes together: the name entry's header and the width of a
    // numbered file's array entry.
    size_t entryHeader = h[PF::kEntryForm] == 'C' ? PF::kEntryHeaderLong : PF::kEntryHeaderShort;
    size_t groupEntryBytes = h[PF::kEntryForm] == 'C' ? 12 : 8;

    if (!Terminated(h + PF::kRootPrefix1, PF::kRootPrefixBytes) || !Terminated(h + PF::kRootPrefix2, PF::kRootPrefixBytes))
        return "root prefix not terminated";
    for (int i = 0; i < PF::kExtensionCount; ++i)
        if (!Terminated(h + PF::kExtensions + 4 * i, 4)) return "extension code longer than three characters";

    uint32_t groupCount = ReadU32LE(h + PF::kGroupCount);
    uint32_t arraysSize = ReadU32LE(h + PF::kGroupArraysSize);
    const uint8_t* groups = h + PF::kHeaderBytes;
    const uint8_t* arrays = groups + size_t(groupCount) * PF::kGroupBytes;
    std::vector<Group> parsed;
    // The size test above bounds this count, as each group takes 116 bytes of the image.
    parsed.reserve(groupCount);
    for (uint32_t g = 0; g < groupCount; ++g) {
        const uint8_t* r = groups + size_t(g) * PF::kGroupBytes;
        if (!Terminated(r + PF::kGroupExtension, 4) || !Terminated(r + PF::kGroupDirectory, PF::kGroupDirectoryBytes))
            return "numbered-file group name not terminated";
        Group group;
        std::memcpy(group.extension, r + PF::kGroupExtension, 4);
        std::memcpy(group.directory, r + PF::kGroupDirectory, PF::kGroupDirectoryBytes);
        group.first = ReadU32LE(r + PF::kGroupFirst);
        group.last = ReadU32LE(r + PF::kGroupLast);
        uint64_t offset = ReadU32LE(r + PF::kGroupArrayOffset);
        if (group.last < group.first) return "numbered-file group ends before it starts";
        // Counted in 64 bits: a group from 0 to 0xFFFFFFFF has 2^32 entries, which would wrap to 0
        // in 32. The offset is tested before it is subtracted, so the remaining space cannot go
        // below zero.
        uint64_t bytes = (uint64_t(group.last) - group.first + 1) * groupEntryBytes;
        if (offset > arraysSize || bytes > arraysSize - offset) return "numbered-file group runs past its entry arrays";
        group.entries = arrays + offset;
        parsed.push_back(group);
    }

    // Walk the whole index once: every entry lies inside it, shares no more
    // than its predecessor's name, and every skip lands on an entry.
    uint32_t indexSize = ReadU32LE(h + PF::kIndexSize);
    const uint8_t* index = arrays + arraysSize;
    // One flag for each offset at which an entry may start, and one more for the end of the index,
    // which a bucket may name.
    std::vector<bool> starts(size_t(indexSize) + 1, false);
    std::vector<uint32_t> skipTargets;
    size_t previousLength = 0;
    for (size_t pos = 0; pos < indexSize;) {
        if (indexSize - pos < entryHeader) return "index entry cut off";
        const uint8_t* e = index + pos;
        size_t shared = e[PF::kEntryFlags] & PF::kPrefixMask;
        size_t stored = e[PF::kEntryLength];
        if (indexSize - pos - entryHeader < stored) return "index entry name cut off";
        // The previous length starts at 0, so the first entry can share nothing.
        if (shared > previousLength || shared + stored > kMaxName) return "index entry shares more than its predecessor";
        uint32_t skip = ReadU16LE(e + PF::kEntrySkip);
        if (skip != 0) {
            // Zero means no skip; another value must reach a later entry, not the end. Targets lie
            // ahead of the walk, so they are collected and tested after it.
            if (skip >= indexSize - pos) return "index skip offset past the end";
            skipTargets.push_back(uint32_t(pos + skip));
        }
        starts[pos] = true;
        previousLength = shared + stored;
        pos += entryHeader + stored;
    }
    starts[indexSize] = true;
    for (uint32_t target : skipTargets)
        if (!starts[target]) return "index skip offset inside an entry";
    for (int b = 0; b < PF::kBucketCount; ++b) {
        uint32_t offset = ReadU32LE(h + PF::kBuckets + 4 * size_t(b));
        if (offset > indexSize || !starts[offset]) return "index bucket offset inside an entry or past the end";
        m_buckets[b] = offset;
    }

    // The image pointer is set only after the last check. Buckets stored before a fault do no
    // harm, since Find refuses while this pointer is null.
    m_image = image;
    m_index = index;
    m_indexSize = indexSize;
    m_kind = kind;
    m_entryHeader = entryHeader;
    m_groupEntryBytes = groupEntryBytes;
    m_groups = std::move(parsed);
    for (int i = 0; i < PF::kExtensionCount; ++i) CopyLower(m_extensions[i], h + PF::kExtensions + 4 * i, 4);
    CopyLower(m_prefix[0], h + PF::kRootPrefix1, PF::kRootPrefixBytes);
    CopyLower(m_prefix[1], h + PF::kRootPrefix2, PF::kRootPrefixBytes);
    return nullptr;
}

bool PackIndex::Lookup(const char* path, PackFileInfo* info) const {
    char normalised[kPackPathBytes];
    if (!PackNormalisePath(path, normalised, sizeof normalised, m_prefix[0], m_prefix[1])) {
        *info = PackFileInfo();
        return false;
    }
    return Find(normalised, info);
}

// Tries the groups first. Once a group with the path's directory and extension exists, its answer
// is final, even a miss, and the name index is not consulted.
bool PackIndex::Find(const char* path, PackFileInfo* info) const {
    *info = PackFileInfo();
    if (m_image == nullptr) return false;
    size_t length = std::strlen(path);
    if (length == 0 || length > kMaxName) return false;

    bool answered = false;
    bool found = FindNumbered(path, length, info, &answered);
    if (answered) return found;

    // A known extension becomes its one-byte code where the '.' was.
    uint8_t key[kPackPathBytes];
    // The key is counted bytes without a terminator. If "tga" has code 3, "logo.tga" becomes
    // "logo" and the byte 3: five bytes instead of eight.
    std::memcpy(key, path, length);
    size_t keyLength = length;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    if (dot != nullptr && (slash == nullptr || dot > slash)) {
        size_t extLength = length - size_t(dot + 1 - path);
        if (extLength >= 1 && extLength <= 3) {
            for (int i = 0; i < PF::kExtensionCount; ++i) {
                if (m_extensions[i][0] != '\0' && std::strcmp(m_extensions[i], dot + 1) == 0) {
                    keyLength = size_t(dot - path);
                    key[keyLength++] = uint8_t(i + 1);
                    break;
                }
            }
        }
    }
    return FindInIndex(key, keyLength, info);
}

uint64_t PackIndex::FilesEnd() const {
    uint64_t end = 0;
    // Sector 0 marks a missing file and is passed over. A file of 100 bytes at sector 3 reaches 3
    // * 2048 + 100 = 6244.
    auto reach = [&end](uint32_t sector, uint32_t size) {
        if (sector != 0) end = std::max(end, uint64_t(sector) * PF::kSectorBytes + size);
    };
    // The 64-bit counter lets the loop end even for a group that spans the full 32-bit range.
    for (const Group& g : m_groups)
        for (uint64_t n = 0; n <= uint64_t(g.last) - g.first; ++n) {
            const uint8_t* e = g.entries + n * m_groupEntryBytes;
            reach(ReadU32LE(e), ReadU32LE(e + 4));
        }
    for (uint32_t pos = 0; pos < m_indexSize;) {
        const uint8_t* e = m_index + pos;
        if ((e[PF::kEntryFlags] & PF::kNotAFile) == 0)
            reach(e[0] | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16), ReadU32LE(e + PF::kEntrySize));
        pos += uint32_t(m_entryHeader + e[PF::kEntryLength]);
    }
    return end;
}

// Splits the path into directory, decimal number and extension, and uses the number as an array
// position. Sets *answered only when a group matches directory and extension.
bool PackIndex::FindNumbered(const char* path, size_t length, PackFileInfo* info, bool* answered) const {
    *answered = false;
    const char* slash = std::strrchr(path, '\\');
    const char* name = slash ? slash + 1 : path;
    const char* p = name;
    uint64_t number = 0;
    while (*p >= '0' && *p <= '9') {
        // Growth stops once the value passes 32 bits, so a long run of digits can neither overflow
        // nor come back into a group's range.
        if (number <= UINT32_MAX) number = number * 10 + uint64_t(*p - '0');
        ++p;
    }
    if (p == name || *p != '.') return false;
    const char* extension = p + 1;
    size_t directoryLength = slash ? size_t(slash - path) : 0;
    for (const Group& g : m_groups) {
        if (std::strcmp(g.extension, extension) != 0) continue;
        if (std::strlen(g.directory) != directoryLength || std::strncmp(g.directory, path, directoryLength) != 0) continue;
        *answered = true;
        if (number < g.first || number > g.last) return false;
        const uint8_t* e = g.entries + size_t(number - g.first) * m_groupEntryBytes;
        info->sector = ReadU32LE(e);
        info->size = ReadU32LE(e + 4);
        info->thirdWord = m_groupEntryBytes == 12 ? ReadU32LE(e + 8) : 0;
        // A gap in the numbering has sector 0 and counts as missing.
        info->isFile = info->sector != 0;
        return info->sector != 0;
    }
    (void)length;
    return false;
}

// Walks the sorted names while `matched` holds how many key characters agreed with the last
// compared name. Looking for "cat" among "car", "card", "cat": "car" agrees on 2; "card" shares 3,
// more than 2, so it is skipped unread; "cat" shares 2 and its stored "t" completes the key.
bool PackIndex::FindInIndex(const uint8_t* key, size_t keyLength, PackFileInfo* info) const {
    uint32_t pos = m_buckets[PF::BucketOf(key[0])];
    size_t matched = 0;
    bool previousEndedInCode = false;
    while (pos < m_indexSize) {
        const uint8_t* e = m_index + pos;
        size_t shared = e[PF::kEntryFlags] & PF::kPrefixMask;
        size_t stored = e[PF::kEntryLength];
        const uint8_t* name = e + m_entryHeader;
        if (shared > matched) {
            // Same character as its predecessor where that one fell short.
            uint32_t skip = ReadU16LE(e + PF::kEntrySkip);
            // Without a skip, no later entry leaves this name, so none can match the key.
            if (skip == 0) return false;
            pos += skip;
            continue;
        }
        if (shared < matched) {
            if (!previousEndedInCode) return false;
            // Lines the key up again with the first character stored in this entry.
            matched = shared;
        }
        size_t i = 0;
        size_t k = matched;
        while (i < stored && k < keyLength && name[i] == key[k]) ++i, ++k;
        if (i == stored && k == keyLength) {
            info->sector = e[0] | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16);
            info->size = ReadU32LE(e + PF::kEntrySize);
            info->thirdWord = m_entryHeader == PF::kEntryHeaderLong ? ReadU32LE(e + PF::kEntryThirdWord) : 0;
            info->isFile = (e[PF::kEntryFlags] & PF::kNotAFile) == 0;
            // A directory entry fills in info but is not a find.
            return info->isFile && info->sector != 0;
        }
        // An ended name counts as -1, below every byte, so "ab" sorts before "abc". A stored name
        // above the key ends the search, because later names are higher still.
        int storedChar = i < stored ? name[i] : -1;
        int keyChar = k < keyLength ? key[k] : -1;
        if (storedChar > keyChar) return false;
        matched = k;
        previousEndedInCode = stored > 0 && name[stored - 1] >= 1 && name[stored - 1] <= 31;
        pos += uint32_t(m_entryHeader + stored);
    }
    return false;
}
