/*
 * Builds pack images in memory from lists of named files. BuildPack works in stages that need each
 * other's results: normal names, numbered groups, extension codes, the sorted index, then the
 * sizes that fix where data begins, the sectors, and last the bytes themselves. Its rules for
 * numbers, extensions, shared prefixes and skips are the counterpart of PackIndex's look-up, so a
 * change on one side needs the same change on the other. BuildIopPack writes a simpler container,
 * a table of records followed by the files' bytes.
 */
#include "core/PackWriter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "core/Pack.h"
#include "core/PackFormat.h"
#include "platform/ByteOrder.h"

namespace PF = PackFormat;
using platform::WriteU16LE;
using platform::WriteU32LE;

namespace {

// One member of a candidate group: its number gives the place in the group's array, and file is
// its position in the caller's list.
struct Numbered {
    uint32_t number;
    size_t file;
};

struct IndexEntry {
    std::string key;  // encoded full name
    int file = -1;    // -1: a directory
};

// Accepts digits followed by '.', as FindNumbered does. Canonical means that the number written in
// plain decimal gives the same digits back: "0.tga" and "17.tga" do, "007.tga" does not, and
// "4294967296.tga" is refused because it needs more than 32 bits.
bool ParseNumberedName(const std::string& name, uint64_t* number, std::string* extension, bool* canonical) {
    size_t i = 0;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
    if (i == 0 || i >= name.size() || name[i] != '.') return false;
    *extension = name.substr(i + 1);
    *canonical = (i == 1 || name[0] != '0') && i <= 10;
    uint64_t n = 0;
    // Eleven digits cannot overflow 64 bits, and a longer run has already been marked not
    // canonical.
    for (size_t k = 0; k < i && k < 11; ++k) n = n * 10 + uint64_t(name[k] - '0');
    *number = n;
    if (n > UINT32_MAX) *canonical = false;
    return true;
}

// A path without '\' gets an empty directory, which can form a group like any other.
void SplitName(const std::string& path, std::string* directory, std::string* name) {
    size_t slash = path.rfind('\\');
    *directory = slash == std::string::npos ? std::string() : path.substr(0, slash);
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension of a path's last name: 1 to 3 characters after its last '.'.
bool ShortExtension(const std::string& path, std::string* extension) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('\\');
    // A '.' inside a directory name does not count: "v1.2\readme" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    size_t n = path.size() - dot - 1;
    // The same limits as in PackIndex::Find; both sides must encode a name alike or the look-up
    // misses it.
    if (n < 1 || n > 3) return false;
    *extension = path.substr(dot + 1);
    return true;
}

}  // namespace

// All checks that can fail come before the image is touched, so a false return leaves *image as it
// was.
bool BuildPack(const std::vector<PackSourceFile>& files, const PackWriterOptions& options,
               std::vector<uint8_t>* image, std::string* error) {
    // The field has 64 bytes, and the last must stay zero for Attach to accept it.
    if (options.rootPrefix1.size() >= PF::kRootPrefixBytes || options.rootPrefix2.size() >= PF::kRootPrefixBytes) {
        *error = "root prefix longer than 63 characters";
        return false;
    }
    // Normal names.
    std::vector<std::string> names(files.size());
    std::set<std::string> seen;
    for (size_t i = 0; i < files.size(); ++i) {
        char normal[kPackPathBytes];
        // No root prefix is passed, so names are stored whole. Lookup does remove the prefixes
        // from a requested path, so a file listed here with its prefix would not be found that
        // way.
        if (!PackNormalisePath(files[i].name.c_str(), normal, sizeof normal) || normal[0] == '\0') {
            *error = "name cannot be stored: " + files[i].name;
            return false;
        }
        names[i] = normal;
        // Compared after normalising, so "A/b" and "a\b" count as the same name.
        if (!seen.insert(names[i]).second) {
            *error = "two files with the name " + names[i];
            return false;
        }
    }

    // Numbered-file groups: a directory's files named <number>.<ext>, all
    // in the plain decimal form.
    std::map<std::pair<std::string, std::string>, std::vector<Numbered>> candidates;
    // Directory and extension pairs that must not become a group. One odd name rules out the whole
    // pair: a group's answer is final, so beside a group "007.tga" would be answered as number 7
    // and never reach the name index.
    std::set<std::pair<std::string, std::string>> spoiled;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string directory, name, extension;
        SplitName(names[i], &directory, &name);
        uint64_t number;
        bool canonical;
        if (!ParseNumberedName(name, &number, &extension, &canonical)) continue;
        auto key = std::make_pair(directory, extension);
        // A group record has room for a 3-character extension and a 99-character directory, each
        // with its terminator.
        if (!canonical || extension.size() > 3 || extension.find('.') != std::string::npos ||
            directory.size() >= PF::kGroupDirectoryBytes)
            spoiled.insert(key);
        else
            candidates[key].push_back({uint32_t(number), i});
    }
    std::vector<bool> grouped(names.size(), false);
    struct GroupOut {
        std::string directory, extension;
        uint32_t first, last;
        std::vector<Numbered> members;
    };
    std::vector<GroupOut> groups;
    for (auto& [key, members] : candidates) {
        if (spoiled.count(key) != 0) continue;
        uint32_t first = UINT32_MAX, last = 0;
        for (const Numbered& n : members) first = std::min(first, n.number), last = std::max(last, n.number);
        // The array has a slot for every number from first to last. With 3 members the span may be
        // at most 4 * 3 + 64 = 76, so 1, 2 and 77 still form a group, while 1, 2 and 78 go to the
        // name index.
        if (uint64_t(last) - first > 4 * members.size() + 64) continue;  // too sparse to be worth an array
        for (const Numbered& n : members) grouped[n.file] = true;
        groups.push_back({key.first, key.second, first, last, members});
    }

    // The 31 commonest short extensions among the indexed names get codes.
    std::map<std::string, size_t> counts;
    // Grouped files are left out, since their extension is kept once in the group record.
    for (size_t i = 0; i < names.size(); ++i) {
        std::string extension;
        if (!grouped[i] && ShortExtension(names[i], &extension)) ++counts[extension];
    }
    std::vector<std::pair<size_t, std::string>> ranked;
    for (auto& [extension, count] : counts) ranked.push_back({count, extension});
    // Equal counts fall back to alphabetical order, so the same files give the same codes.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    if (ranked.size() > size_t(PF::kExtensionCount)) ranked.resize(PF::kExtensionCount);
    std::map<std::string, int> codes;
    // Codes start at 1 and follow the order of the header's extension table, from which the reader
    // derives them as position plus one.
    for (size_t i = 0; i < ranked.size(); ++i) codes[ranked[i].second] = int(i) + 1;

    // Index entries: files, and every directory above them.
    std::map<std::string, int> keys;  // encoded name -> file or -1
    for (size_t i = 0; i < names.size(); ++i) {
        // Adds "a" and "a\b" for "a\b\c.tga". This runs before the test for grouped files, so
        // their directories are listed too; emplace leaves an existing key alone.
        for (size_t slash = names[i].find('\\'); slash != std::string::npos; slash = names[i].find('\\', slash + 1))
            keys.emplace(names[i].substr(0, slash), -1);
        if (grouped[i]) continue;
        std::string key = names[i];
        std::string extension;
        if (ShortExtension(key, &extension) && codes.count(extension) != 0) {
            // Drops the '.' with the extension and puts the code in their place, so "ball.tga"
            // shrinks from eight bytes to five.
            key.resize(key.size() - extension.size() - 1);
            key += char(codes[extension]);
        }
        keys[key] = int(i);  // a file wins over a directory of the same key
    }
    std::vector<IndexEntry> entries;
    for (auto& [key, file] : keys) entries.push_back({key, file});  // std::map order is byte order

    const size_t header = options.longEntries ? PF::kEntryHeaderLong : PF::kEntryHeaderShort;
    const size_t groupEntryBytes = options.longEntries ? 12 : 8;
    // One element more than there are entries: the last is the size of the index and serves as the
    // offset of its end.
    std::vector<size_t> offsets(entries.size() + 1, 0);
    std::vector<size_t> shared(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0) {
            const std::string& a = entries[i - 1].key;
            const std::string& b = entries[i].key;
            size_t n = 0;
            while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
            // Seven bits hold the count, so it stops at 127 and the rest of the name is stored.
            // After "data\back", "data\ball" shares 7 characters and stores only "ll".
            shared[i] = std::min<size_t>(n, PF::kPrefixMask);
        }
        if (entries[i].key.size() - shared[i] > 255) {
            *error = "name too long for the index: " + entries[i].key;
            return false;
        }
        offsets[i + 1] = offsets[i] + header + entries[i].key.size() - shared[i];
    }
    size_t indexSize = offsets[entries.size()];

    size_t arraysSize = 0;
    for (const GroupOut& g : groups) arraysSize += (size_t(g.last) - g.first + 1) * groupEntryBytes;
    size_t indexStart = PF::kHeaderBytes + groups.size() * PF::kGroupBytes + arraysSize;
    // Rounds up to a whole sector, so 5000 bytes of header and index put the data at 6144. The
    // header alone keeps this above zero, so no file gets sector 0, which means missing.
    size_t dataStart = (indexStart + indexSize + PF::kSectorBytes - 1) / PF::kSectorBytes * PF::kSectorBytes;

    // File sectors in name order.
    std::vector<uint32_t> sectors(files.size(), 0);
    size_t at = dataStart;
    std::vector<size_t> order(files.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    // Files with the same bytes share their sectors: the disc carries one
    // world under several data-set codes, and pictures that are the same
    // under several names.
    std::map<std::pair<size_t, uint64_t>, std::vector<size_t>> placed;
    for (size_t i : order) {
        std::vector<size_t>* twins = nullptr;
        // Empty files take no part in sharing.
        if (!files[i].data.empty()) {
            uint64_t hash = 14695981039346656037ull;
            for (uint8_t byte : files[i].data) hash = (hash ^ byte) * 1099511628211ull;
            // Size and hash only narrow the search; the full comparison below decides, so a hash
            // collision cannot merge different files.
            twins = &placed[{files[i].data.size(), hash}];
            bool shared = false;
            for (size_t twin : *twins)
                if (files[twin].data == files[i].data) {
                    sectors[i] = sectors[twin];
                    shared = true;
                    break;
                }
            if (shared) continue;
            // Only a file that receives its own sectors is listed, so later twins copy a settled
            // number.
            twins->push_back(i);
        }
        // The division is exact, as the position advances by whole sectors.
        size_t sector = at / PF::kSectorBytes;
        if (sector > PF::kMaxSector || files[i].data.size() > UINT32_MAX) {
            *error = "pack outgrows 24-bit sectors";
            return false;
        }
        sectors[i] = uint32_t(sector);
        at += (files[i].data.size() + PF::kSectorBytes - 1) / PF::kSectorBytes * PF::kSectorBytes;
        if (files[i].data.empty()) at += PF::kSectorBytes;  // keeps its own sector
    }

    std::vector<uint8_t>& out = *image;
    // The zero fill is relied on below: it terminates the prefixes, extensions and directories,
    // pads the sectors and marks gaps in the group arrays as missing.
    out.assign(at, 0);
    std::memcpy(out.data(), "ZPAK", 4);
    WriteU16LE(&out[4], 1);
    out[PF::kKind] = uint8_t(options.kind);
    out[PF::kEntryForm] = options.longEntries ? 'C' : 'S';
    WriteU32LE(&out[8], uint32_t(files.size()));
    WriteU32LE(&out[12], uint32_t(at / PF::kSectorBytes));
    WriteU32LE(&out[PF::kIndexSize], uint32_t(indexSize));
    std::memcpy(&out[PF::kRootPrefix1], options.rootPrefix1.data(), options.rootPrefix1.size());
    std::memcpy(&out[PF::kRootPrefix2], options.rootPrefix2.data(), options.rootPrefix2.size());
    for (size_t i = 0; i < ranked.size(); ++i) std::memcpy(&out[PF::kExtensions + 4 * i], ranked[i].second.data(), ranked[i].second.size());
    WriteU32LE(&out[PF::kGroupCount], uint32_t(groups.size()));
    WriteU32LE(&out[PF::kGroupArraysSize], uint32_t(arraysSize));

    size_t arrayOffset = 0;
    uint8_t* arrays = &out[PF::kHeaderBytes + groups.size() * PF::kGroupBytes];
    for (size_t g = 0; g < groups.size(); ++g) {
        uint8_t* r = &out[PF::kHeaderBytes + g * PF::kGroupBytes];
        std::memcpy(r + PF::kGroupExtension, groups[g].extension.data(), groups[g].extension.size());
        std::memcpy(r + PF::kGroupDirectory, groups[g].directory.data(), groups[g].directory.size());
        WriteU32LE(r + PF::kGroupFirst, groups[g].first);
        WriteU32LE(r + PF::kGroupLast, groups[g].last);
        WriteU32LE(r + PF::kGroupArrayOffset, uint32_t(arrayOffset));
        // Only numbers that exist are written; the other slots keep sector 0, which FindNumbered
        // reports as not found.
        for (const Numbered& n : groups[g].members) {
            uint8_t* e = arrays + arrayOffset + size_t(n.number - groups[g].first) * groupEntryBytes;
            WriteU32LE(e, sectors[n.file]);
            WriteU32LE(e + 4, uint32_t(files[n.file].data.size()));
        }
        arrayOffset += (size_t(groups[g].last) - groups[g].first + 1) * groupEntryBytes;
    }

    uint8_t* index = &out[indexStart];
    for (size_t i = 0; i < entries.size(); ++i) {
        uint8_t* e = index + offsets[i];
        const std::string& key = entries[i].key;
        int file = entries[i].file;
        uint32_t sector = file >= 0 ? sectors[size_t(file)] : 0;
        e[0] = uint8_t(sector);
        e[1] = uint8_t(sector >> 8);
        e[2] = uint8_t(sector >> 16);
        // The shared count is at most 127, so bit 7 is free for the directory mark.
        e[PF::kEntryFlags] = uint8_t(shared[i] | (file < 0 ? PF::kNotAFile : 0));
        e[PF::kEntryLength] = uint8_t(key.size() - shared[i]);
        // The next entry that does not extend this name; beyond the 16-bit
        // reach, the farthest entry within it (everything between extends
        // this name, so a search passes over it anyway).
        size_t j = i + 1;
        while (j < entries.size() && entries[j].key.compare(0, key.size(), key) == 0) ++j;
        // Stays 0 when all later entries extend this name or none follows; the search takes that
        // as the end.
        size_t skip = 0;
        if (j < entries.size()) {
            size_t target = j;
            while (offsets[target] - offsets[i] > 0xFFFF) --target;
            skip = offsets[target] - offsets[i];
        }
        WriteU16LE(e + PF::kEntrySkip, uint16_t(skip));
        WriteU32LE(e + PF::kEntrySize, file >= 0 ? uint32_t(files[size_t(file)].data.size()) : 0);
        std::memcpy(e + header, key.data() + shared[i], key.size() - shared[i]);
    }

    // Buckets by first character; an empty one points at the next entry.
    for (int b = 0; b < PF::kBucketCount; ++b) {
        // Counts the entries in lower buckets, which works because the keys are sorted by first
        // byte. With no entry left, the offset is the index size, which Attach accepts.
        size_t i = 0;
        while (i < entries.size() && PF::BucketOf(uint8_t(entries[i].key[0])) < b) ++i;
        WriteU32LE(&out[PF::kBuckets + 4 * size_t(b)], uint32_t(offsets[i]));
    }

    // Files that share sectors write the same bytes to the same place.
    for (size_t i = 0; i < files.size(); ++i)
        if (!files[i].data.empty())
            std::memcpy(&out[size_t(sectors[i]) * PF::kSectorBytes], files[i].data.data(), files[i].data.size());
    return true;
}

// Lays out 8 bytes of header, one 40-byte record per file, then the data end to end without
// padding. With two files, the first data starts at 8 + 2 * 40 = 88. Names are stored as given,
// without normalising. The buffer is filled along the way, so a false return leaves a partial
// image in it.
bool BuildIopPack(const std::vector<PackSourceFile>& files, std::vector<uint8_t>* image, std::string* error) {
    constexpr size_t kRecord = 40;
    size_t at = 8 + files.size() * kRecord;
    std::vector<uint8_t>& out = *image;
    out.assign(at, 0);
    std::memcpy(out.data(), "IOPK", 4);
    WriteU32LE(&out[4], uint32_t(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
        // The name field has 32 bytes, and the last stays zero as terminator.
        if (files[i].name.size() >= 32) {
            *error = "module name longer than 31 characters: " + files[i].name;
            return false;
        }
        // Fetched anew for each file, because the insert below may move the buffer and leave an
        // older pointer dangling.
        uint8_t* r = &out[8 + i * kRecord];
        std::memcpy(r, files[i].name.data(), files[i].name.size());
        // The current size is the offset at which this file's data is about to be appended, so it
        // must be recorded before the insert.
        WriteU32LE(r + 32, uint32_t(out.size()));
        WriteU32LE(r + 36, uint32_t(files[i].data.size()));
        out.insert(out.end(), files[i].data.begin(), files[i].data.end());
    }
    return true;
}
