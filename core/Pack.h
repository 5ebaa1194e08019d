#pragma once
// The in-memory index of a pack: numbered-file groups and the
// prefix-compressed name index. Attach checks every count and offset of the
// image against its size once, so look-ups never leave it.
#include <cstddef>
#include <cstdint>
#include <vector>

// Room for a normalised path with its terminator; longer paths are refused.
constexpr size_t kPackPathBytes = 256;

// Lower case, '/' to '\', doubled '\' merged, a leading device ("host0:",
// "cdrom0:", "host:", "cdrom:") and leading '\' removed, trailing '\'
// removed, then either root prefix (null or empty for none) removed when the
// path starts with it. False, with the empty text, when the result does not
// fit `outSize` bytes.
bool PackNormalisePath(const char* path, char* out, size_t outSize, const char* rootPrefix1 = nullptr,
                       const char* rootPrefix2 = nullptr);

struct PackFileInfo {
    uint32_t sector = 0;  // 0: missing
    uint32_t size = 0;
    uint32_t thirdWord = 0;
    bool isFile = false;
};

class PackIndex {
public:
    // Checks the image (header, groups, entry arrays, index) and keeps a
    // pointer to it; answers null, or the fault found. The image must outlive
    // the index.
    const char* Attach(const uint8_t* image, size_t size);
    void Detach();
    bool IsAttached() const { return m_image != nullptr; }

    char Kind() const { return m_kind; }
    bool LongEntries() const { return m_entryHeader == 15; }
    const char* RootPrefix(int which) const { return which == 0 ? m_prefix[0] : m_prefix[1]; }
    // Bytes of header, groups, arrays and index: what a mount reads.
    static const char* IndexImageSize(const uint8_t* header, size_t headerSize, uint64_t* size);

    // Normalises the path with this pack's root prefixes, then finds it.
    bool Lookup(const char* path, PackFileInfo* info) const;
    // Finds an already normalised path.
    bool Find(const char* normalised, PackFileInfo* info) const;
    // How far into the pack the furthest file reaches, in bytes: a pack
    // shorter than this has been cut off.
    uint64_t FilesEnd() const;

private:
    struct Group {
        char extension[4];
        char directory[100];
        uint32_t first;
        uint32_t last;
        const uint8_t* entries;
    };

    bool FindNumbered(const char* path, size_t length, PackFileInfo* info, bool* answered) const;
    bool FindInIndex(const uint8_t* key, size_t keyLength, PackFileInfo* info) const;

    const uint8_t* m_image = nullptr;
    const uint8_t* m_index = nullptr;
    uint32_t m_indexSize = 0;
    uint32_t m_buckets[28] = {};
    char m_extensions[31][4] = {};
    char m_prefix[2][64] = {};
    std::vector<Group> m_groups;
    size_t m_entryHeader = 11;
    size_t m_groupEntryBytes = 8;
    char m_kind = 0;
};
