#pragma once
// Chunk files: a table ("chunks/N.cft") of named entries with sizes and
// four-character type tags, and the entries' bytes one after another
// ("chunks/N.cnk"). Loading hands each entry to the loader registered for
// its tag as soon as its bytes have arrived.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ChunkFormat {
constexpr size_t kName = 0;        // NUL-terminated; a first byte of 0 ends the table
constexpr size_t kNameBytes = 96;
constexpr size_t kSize = 96;       // u32
constexpr size_t kTag = 100;       // four characters in file order
constexpr size_t kRecordBytes = 104;
}  // namespace ChunkFormat

// A tag as the little-endian word of its four characters (".hsm" is 0x6D73682E).
uint32_t FileTypeTag(const char* fourCharacters);

struct FileTypeHandler;
// Called with the entry's data, its record (which starts with its name), its
// size and the handler record.
using FileTypeLoader = void (*)(void* data, const char* entry, int size, const FileTypeHandler* handler);

struct FileTypeHandler {
    FileTypeLoader loader;
    uint32_t tag;
};

// Appends a handler; the first registered for a tag is the one called.
void RegisterFileTypeLoader(uint32_t tag, FileTypeLoader loader);
void RegisterFileTypeLoader(const char* tag, FileTypeLoader loader);
// The first handler for the tag, or null.
const FileTypeHandler* FindFileTypeHandler(uint32_t tag);
// Calls the first loader for the record's tag; an unknown tag is skipped.
void DispatchChunkEntry(const uint8_t* record, void* data);
// Empties the registry (for tear-down).
void ClearFileTypeLoaders();

// The checked view of a table file: every record whole, every name
// terminated, and the entries' sizes within the data file.
class ChunkTable {
public:
    struct Entry {
        const uint8_t* record;
        uint64_t offset;
        uint32_t size;
    };
    // Null, or the fault found.
    const char* Parse(const uint8_t* table, size_t tableSize, uint64_t dataSize);
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

class ChunkFile {
public:
    // Loads chunk `name` and answers its data buffer (main heap, 64-byte
    // aligned), which the caller owns. A missing, corrupt or unreadable
    // chunk stops the program.
    static void* Load(const char* name);
};
