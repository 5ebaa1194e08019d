/*
 * Builds the table and data images in memory, entry by entry in list order. Each entry is checked
 * before it is written, but a failure leaves the earlier ones in both outputs, so use them only
 * when the result is true.
 */
#include "core/ChunkFileWriter.h"

#include <cstring>

#include "core/ChunkFile.h"
#include "platform/ByteOrder.h"

namespace CF = ChunkFormat;

bool BuildChunkFile(const std::vector<ChunkSourceEntry>& entries, std::vector<uint8_t>* table,
                    std::vector<uint8_t>* data, std::string* error) {
    // The extra record ends the table, and the zero fill also supplies the name terminators and
    // the tag padding.
    table->assign((entries.size() + 1) * CF::kRecordBytes, 0);
    data->clear();
    for (size_t i = 0; i < entries.size(); ++i) {
        const ChunkSourceEntry& e = entries[i];
        // An empty name would read back as the end of the table, and a NUL inside would cut the
        // name short.
        if (e.name.empty() || e.name.size() >= CF::kNameBytes || e.name.find('\0') != std::string::npos) {
            *error = "entry name empty or longer than 95 characters: " + e.name;
            return false;
        }
        if (e.tag.empty() || e.tag.size() > 4) {
            *error = "tag must have one to four characters: " + e.tag;
            return false;
        }
        // The total has to fit 32 bits; subtracting keeps the test itself from wrapping.
        if (e.data.size() > UINT32_MAX - data->size()) {
            *error = "data file larger than 4 GiB";
            return false;
        }
        uint8_t* r = table->data() + i * CF::kRecordBytes;
        std::memcpy(r + CF::kName, e.name.data(), e.name.size());
        platform::WriteU32LE(r + CF::kSize, uint32_t(e.data.size()));
        std::memcpy(r + CF::kTag, e.tag.data(), e.tag.size());
        data->insert(data->end(), e.data.begin(), e.data.end());
    }
    return true;
}
