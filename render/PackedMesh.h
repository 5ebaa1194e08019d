#pragma once
// Packed meshes: geometry the game makes itself (the skid marks, the crowd's
// rows) kept in the form the strip programs read, so that a chain can send
// it as it stands. The packet is a mesh header (render/MeshData.h) and then
// strips of VerticesPerStrip vertices (the last one partial), each strip
// three UNPACK blocks: texture coordinates (V2-16, 4.12 fixed point, to
// address 0 of the double buffer), colours (V4-8, address 1) and positions
// (V3-16, address 2).
//
// PackedMeshIterator walks one stream element by element across the strip
// boundaries, so an owner writes positions, colours or texture coordinates
// as if they were one array.
#include <cstdint>

class PackedMesh {
public:
    enum Stream : int32_t { kTexCoords = 0, kColours = 1, kPositions = 2, kExtra = 3 };
    static constexpr uint8_t kStreamCommands[3] = {0x65, 0x6e, 0x69};
    static constexpr uint32_t kElementBytes[3] = {4, 4, 6};
    static constexpr uint16_t kExtraAreaBit = 0x8000;

    // `vertices` (at most 0x7fff); with `extraArea` each vertex also gets
    // four bytes of the owner's behind the packet. Texture coordinates and
    // colours are generated for `ribbons` runs of `ribbonLength` vertices.
    PackedMesh(uint16_t vertices, bool extraArea, uint16_t ribbons = 0, uint16_t ribbonLength = 0);
    virtual ~PackedMesh();
    PackedMesh(const PackedMesh&) = delete;
    PackedMesh& operator=(const PackedMesh&) = delete;

    virtual uint32_t VerticesPerStrip() const = 0;
    // Lays the packet out (into externalBuffer when the owner gave one) and,
    // with `generate`, writes the ribbons' texture coordinates and colours:
    // `colour` (four bytes) or 0x80 in every byte when null.
    virtual void Build(bool generate, const uint8_t* colour);
    // The layout fields from elementCount and VerticesPerStrip. A buffer
    // built before is freed; the owner's external buffer is kept.
    void ComputeLayout();

    uint32_t Vertices() const { return elementCount & 0x7fffu; }
    // The packet being filled: the owner's buffer when set, else our own.
    uint8_t* Target() const { return externalBuffer != nullptr ? externalBuffer : buffer; }
    uint32_t PacketBytes() const { return totalQwords * 16; }

    uint32_t extraBytes = 0;
    uint8_t* buffer = nullptr;
    uint8_t* extraArea = nullptr;
    // Set by the owner before Build; at least PacketBytes long, 16-byte
    // aligned, in the arena when a chain is to send it.
    uint8_t* externalBuffer = nullptr;
    uint16_t fullBlockQwords[3] = {};
    uint16_t lastBlockQwords[3] = {};
    uint16_t ribbons = 0, ribbonLength = 0;
    uint16_t elementCount = 0;
    uint32_t totalQwords = 0;
    uint16_t fullStrips = 0;
    uint16_t lastStripCount = 0;
    uint32_t fullStripQwords = 0;

private:
    void FreeBuffer();
};

// 52 vertices a strip: the skid marks and one crowd mesh.
class PackedMesh52 : public PackedMesh {
public:
    using PackedMesh::PackedMesh;
    uint32_t VerticesPerStrip() const override { return 52; }
};

// 26 vertices a strip: the second crowd mesh.
class PackedMesh26 : public PackedMesh {
public:
    using PackedMesh::PackedMesh;
    uint32_t VerticesPerStrip() const override { return 26; }
};

class PackedMeshIterator {
public:
    PackedMeshIterator(int32_t kind, uint32_t index, const PackedMesh* mesh);
    void Seek(uint32_t index);
    // The next element; past the last vertex the position stays on it.
    void Next();

    uint8_t* Position() const { return m_position; }
    uint32_t Index() const { return m_index; }

private:
    uint32_t m_index = 0;
    int32_t m_kind;
    uint8_t* m_position = nullptr;
    const PackedMesh* m_mesh;
};
