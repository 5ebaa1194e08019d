/*
 * Walks the fixed-size records and sums their sizes into offsets, which the table does not store.
 * Entries point into the caller's table, so it must outlive them.
 */
#include <cstring>

#include "core/ChunkFile.h"
#include "platform/ByteOrder.h"

namespace CF = ChunkFormat;

const char* ChunkTable::Parse(const uint8_t* table, size_t tableSize, uint64_t dataSize) {
    m_entries.clear();
    uint64_t offset = 0;
    for (size_t pos = 0; pos < tableSize; pos += CF::kRecordBytes) {
        const uint8_t* record = table + pos;
        // Tested before the record's length, so a single 0 byte is enough to end the table;
        // running out of bytes at a record boundary ends it too.
        if (record[CF::kName] == 0) return nullptr;
        if (tableSize - pos < CF::kRecordBytes) return "table cut off inside a record";
        if (std::memchr(record, 0, CF::kNameBytes) == nullptr) return "entry name not terminated";
        uint32_t size = platform::ReadU32LE(record + CF::kSize);
        // offset is at most dataSize here, so the subtraction cannot wrap.
        if (size > dataSize - offset) return "entries run past the end of the data file";
        m_entries.push_back({record, offset, size});
        offset += size;
    }
    return nullptr;
}
