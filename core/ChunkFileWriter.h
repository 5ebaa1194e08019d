#pragma once
// Writes chunk-file pairs (core/ChunkFile.h) for the mkchunk tool and tests.
#include <cstdint>
#include <string>
#include <vector>

struct ChunkSourceEntry {
    std::string name;  // up to 95 characters
    std::string tag;   // up to four characters, NUL-padded
    std::vector<uint8_t> data;
};

// The table (ended by a zero record) and the data file; false with the
// reason for a name or tag that does not fit.
bool BuildChunkFile(const std::vector<ChunkSourceEntry>& entries, std::vector<uint8_t>* table,
                    std::vector<uint8_t>* data, std::string* error);
