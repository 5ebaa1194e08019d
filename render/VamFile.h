#pragma once
// Vertex-animated mesh files (".VAM"): the one description of their layout
// that the vertex-animated meshes (render/VertexAnimMesh.h) and tools/mkvam
// share. Little-endian:
//   bytes 0-3    frame count F
//   bytes 4-7    duration in seconds D
//   bytes 8-11   scale S (float; positions are divided by it when drawn)
//   bytes 12-15  not used
//   bytes 16-    F frame blocks of (file size - 16) / F bytes each
// A frame block is a run of records, each a 16-byte header (tag, compared
// without case with "tic"; body bytes u32; eight bytes not used) and its
// body; records of other tags are skipped by their size, and fewer than 16
// bytes left end the block. A "tic" body is one sub-mesh of the frame: a
// mesh header (render/MeshData.h) and its strips of VIF UNPACK blocks, a
// strip ending where a block of the first block's command begins.
#include <cstdint>
#include <string>
#include <vector>

namespace vam {

constexpr uint32_t kFileHeaderBytes = 16;
constexpr uint32_t kRecordHeaderBytes = 16;

struct Header {
    uint32_t frames = 0;
    uint32_t duration = 0;
    float scale = 1.0f;
};

// The header and the frame blocks' size; false with a reason when the file
// is shorter than its header, has no frames, or has no room for them.
bool ReadHeader(const uint8_t* file, uint32_t size, Header* header, uint32_t* frameBytes, std::string* error);

struct Record {
    const uint8_t* body;
    uint32_t bytes;
};
// The "tic" records of a frame block, in order; false with a reason when a
// record runs past the block.
bool TicRecords(const uint8_t* frame, uint32_t frameBytes, std::vector<Record>* records, std::string* error);

// A file of the given frames, each a list of "tic" bodies (whole
// quadwords); shorter frames are padded with a record of another tag so
// that every block has the size of the longest.
std::vector<uint8_t> Write(const Header& header, const std::vector<std::vector<std::vector<uint8_t>>>& frames);

}  // namespace vam
