#pragma once
// Mesh data blocks and PRIM files: the one description of their layout that
// the mesh renderers, the rigid meshes, the tests and tools/mkprim share.
//
// A mesh data block (the payload of a PRIM file's "tic" block):
//   bytes 0-23  texture name, NUL-terminated
//   bytes 24-25 texture id (signed), set by the renderer
//   bytes 28-31 packet bytes
//   bytes 32-   batches of VIF UNPACK codes, each followed by its elements
// An UNPACK code: bits 0-9 the VU address, bit 14 USN, bit 15 FLG (relative
// to the double buffer), byte 2 NUM, byte 3 the command. The next code starts
// (NUM x element size + 19) & ~15 bytes after this one. Every batch has the
// same streams in the same order with one NUM.
//
// The streams our mesh programs read, in slot order: positions (V3-16, file
// units), then colours (V4-8) for prelit meshes or normals (V3-8, 127 = 1.0)
// for lit ones, then texture coordinates (V2-16, kTexCoordOne = 1.0).
//
// A PRIM file: 16-byte aligned blocks, each a 16-byte header (tag "tic" or
// "rgb", NUL-terminated; payload bytes u32 LE; eight bytes not read) and its
// payload; zero bytes where a tag would begin are skipped one at a time.
#include <cstdint>
#include <string>
#include <vector>

namespace mesh {

constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kTextureNameBytes = 24;
constexpr uint32_t kMaxStreams = 15;
constexpr uint8_t kPositions = 0x69;  // V3-16
constexpr uint8_t kColours = 0x6e;    // V4-8
constexpr uint8_t kNormals = 0x6a;    // V3-8
constexpr uint8_t kTexCoords = 0x65;  // V2-16
constexpr float kTexCoordOne = 1024.0f;
constexpr float kNormalOne = 127.0f;
constexpr uint32_t kUsn = 1u << 14, kFlg = 1u << 15;
// Quadwords of one VU double buffer: one-pass and two-pass renderers.
constexpr uint32_t kOnePassBuffer = 241;
constexpr uint32_t kTwoPassBuffer = 193;

// Bytes of one element of an UNPACK command; 0 for a command that is no
// unpack our meshes can hold.
uint32_t ElementBytes(uint8_t command);
inline uint8_t CodeNum(uint32_t code) { return static_cast<uint8_t>(code >> 16); }
inline uint8_t CodeCommand(uint32_t code) { return static_cast<uint8_t>(code >> 24); }
// The UNPACK block arithmetic every walk of VIF strips shares: a block is
// its code and NUM elements, padded to whole quadwords.
inline uint32_t BlockBytes(uint32_t num, uint8_t command) { return (num * ElementBytes(command) + 19) & ~15u; }
inline uint32_t BlockQwords(uint32_t num, uint8_t command) { return BlockBytes(num, command) / 16; }
// Bytes from a code to the next.
inline uint32_t CodeStride(uint32_t code) { return BlockBytes(CodeNum(code), CodeCommand(code)); }

// Strips of VIF blocks as the grass and the vertex-animated meshes hold
// them: a zero word before a block is skipped (V4-16 blocks carry one), and
// a block ends at the quadword boundary after its data.
inline const uint8_t* BlockCode(const uint8_t* p) {
    return (p[0] | p[1] | p[2] | p[3]) == 0 ? p + 4 : p;
}
inline const uint8_t* BlockEnd(const uint8_t* code) {
    const uint32_t c = uint32_t(code[0]) | uint32_t(code[1]) << 8 | uint32_t(code[2]) << 16 | uint32_t(code[3]) << 24;
    const uintptr_t end = reinterpret_cast<uintptr_t>(code) + 4 + CodeNum(c) * ElementBytes(CodeCommand(c));
    return reinterpret_cast<const uint8_t*>((end + 15) & ~uintptr_t(15));
}

// The packet area of a block and its size (bytes 28-31).
inline uint8_t* Packets(char* block) { return reinterpret_cast<uint8_t*>(block) + kHeaderBytes; }
uint32_t PacketBytes(const char* block);

// A batch's bounding box over its first V3-16 stream (both zero without one).
struct Box {
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};
Box BatchBox(const uint8_t* batch, int streams);
// {centre x, y, z, radius}: radius = |max - min| / 2 + 2; one of 10000 or
// more has bit 0 of its word set.
void BatchSphere(const uint8_t* batch, int streams, float out[4]);
// The first batch's streams: its codes up to the next of the first one's
// command. The block must have passed Validate.
int FirstBatchStreams(const char* block, uint8_t* commands = nullptr);
// Bytes of a batch of `streams` codes.
uint32_t BatchBytes(const uint8_t* batch, int streams);

// Checks that a block is one our renderers can walk: its packet bytes within
// the payload, every code a known unpack whose data lies inside the area,
// 1 to 15 streams per batch, every batch the first's commands with one
// non-zero NUM, positions first, and each batch within a double buffer of
// `bufferQuadwords` (a header, NUM x max(streams, 3) vertex quadwords and the
// sphere). False with a reason otherwise.
bool Validate(const char* block, uint32_t payloadBytes, uint32_t bufferQuadwords, std::string* error);

// PRIM blocks.
struct Block {
    char tag[4];
    const char* payload;
    uint32_t bytes;
};
// Walks the blocks from `offset`: the next block whose header and payload lie
// within `size`; false at the end. A header or payload past the end sets
// *error (a truncated file).
bool NextBlock(const char* file, uint32_t size, uint32_t* offset, Block* block, std::string* error);
// The n-th block (from 0) with the tag, or null; its payload size in *bytes.
const char* FindDataBlock(const char* file, const char* tag, uint32_t size, int n, uint32_t* bytes);

// Writing: a block's batches from per-vertex streams, and a PRIM file.
struct Stream {
    uint8_t command = 0;
    std::vector<uint8_t> elements;  // NUM elements
};
class MeshBlockWriter {
public:
    explicit MeshBlockWriter(const std::string& textureName);
    // A batch of `vertices` vertices; stream s goes to file address s with
    // FLG set (the renderer adds one: address 0 is the batch header's).
    void AddBatch(const std::vector<Stream>& streams, uint32_t vertices);
    const std::vector<uint8_t>& Bytes();

private:
    std::vector<uint8_t> m_bytes;
};
void AppendPrimBlock(std::vector<uint8_t>& file, const char* tag, const std::vector<uint8_t>& payload);

}  // namespace mesh
