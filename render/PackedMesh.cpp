/*
 * Lays out, fills and walks a strip packet of three parallel streams. ComputeLayout turns the
 * vertex count and the subclass's VerticesPerStrip into block sizes in quadwords; Build allocates,
 * writes the header and UNPACK codes from those sizes and can fill in ribbon texture coordinates
 * and colours. PackedMeshIterator finds an element from the same size fields, so it is usable only
 * after Build, and a later ComputeLayout or Build leaves its pointer stale.
 */
#include "render/PackedMesh.h"

#include <cstring>

#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "render/MeshData.h"

using platform::WriteS16LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

// Only the counts are stored here: VerticesPerStrip is pure virtual and can't be called during
// construction, so the layout waits for Build. The extra-area flag shares elementCount with the
// count, hence the 15-bit mask.
PackedMesh::PackedMesh(uint16_t vertices, bool extra, uint16_t ribbonCount, uint16_t length)
    : ribbons(ribbonCount),
      ribbonLength(length),
      elementCount(static_cast<uint16_t>((vertices & 0x7fffu) | (extra ? kExtraAreaBit : 0u))) {}

PackedMesh::~PackedMesh() { FreeBuffer(); }

// extraArea points into the same allocation as buffer, so it is cleared with it and never freed by
// itself.
void PackedMesh::FreeBuffer() {
    if (buffer != nullptr) Free(buffer);
    buffer = nullptr;
    extraArea = nullptr;
}

void PackedMesh::ComputeLayout() {
    FreeBuffer();
    extraBytes = 0;
    const uint32_t n = Vertices();
    const uint32_t p = VerticesPerStrip();
    // With 52 a strip, 120 vertices give 2 full strips and a last one of 16; 104 give 2 and no
    // partial strip.
    fullStrips = static_cast<uint16_t>(p != 0 ? n / p : 0xffffu);
    lastStripCount = static_cast<uint16_t>(p != 0 ? n % p : n);
    totalQwords = 0;
    fullStripQwords = 0;
    for (int s = 2; s >= 0; --s) {
        const uint8_t command = kStreamCommands[s];
        fullBlockQwords[s] = static_cast<uint16_t>(mesh::BlockQwords(p, command));
        lastBlockQwords[s] = static_cast<uint16_t>(lastStripCount != 0 ? mesh::BlockQwords(lastStripCount, command) : 0);
        totalQwords += uint32_t(fullStrips) * fullBlockQwords[s] + lastBlockQwords[s];
        fullStripQwords += fullBlockQwords[s];
    }
    totalQwords += 2;
    if ((elementCount & kExtraAreaBit) != 0) extraBytes = 4 * n;
}

void PackedMesh::Build(bool generate, const uint8_t* colour) {
    ComputeLayout();
    const uint32_t bytes = totalQwords * 16;
    buffer = static_cast<uint8_t*>(MallocAligned(16, bytes + extraBytes));
    // The extra area lies in our own allocation even when the packet itself goes to
    // externalBuffer, which is why the target is cleared separately below.
    std::memset(buffer, 0, bytes + extraBytes);
    if (extraBytes != 0) extraArea = buffer + bytes;

    uint8_t* target = Target();
    std::memset(target, 0, bytes);
    std::strcpy(reinterpret_cast<char*>(target), "null.pim");
    WriteS16LE(target + 24, -1);
    WriteU16LE(target + 26, static_cast<uint16_t>(Vertices()));
    WriteU32LE(target + 28, bytes - mesh::kHeaderBytes);

    uint8_t* at = target + mesh::kHeaderBytes;
    auto strip = [&](uint32_t vertices, const uint16_t* qwords) {
        for (uint32_t s = 0; s < 3; ++s) {
            // For the colours of 52 vertices this is 0x6e340001 with kFlg added. Bytes a block
            // leaves unused stay zero, which the VIF reads as NOP.
            WriteU32LE(at, uint32_t(kStreamCommands[s]) << 24 | (vertices & 0xffu) << 16 | mesh::kFlg | s);
            at += qwords[s] * 16u;
        }
    };
    for (uint32_t i = 0; i < fullStrips; ++i) strip(VerticesPerStrip(), fullBlockQwords);
    if (lastStripCount != 0) strip(lastStripCount, lastBlockQwords);

    if (!generate) return;
    static const uint8_t kGrey[4] = {0x80, 0x80, 0x80, 0x80};
    const uint8_t* c = colour != nullptr ? colour : kGrey;
    PackedMeshIterator st(kTexCoords, 0, this), rgba(kColours, 0, this);
    for (uint32_t r = 0; r < ribbons; ++r)
        for (uint32_t j = 0; j < ribbonLength; ++j) {
            // 4096 is 1.0, so vertex 5 of a ribbon gets (2.0, 1.0). Sixteen bits hold the product,
            // so vertex 32 starts at 0 again.
            WriteU16LE(st.Position(), static_cast<uint16_t>((j >> 1) * 4096u));
            WriteU16LE(st.Position() + 2, static_cast<uint16_t>((j & 1u) * 4096u));
            std::memcpy(rgba.Position(), c, 4);
            // The strip program draws a triangle only at vertices whose blue
            // bit 0 is set: never at a ribbon's first two.
            rgba.Position()[2] = static_cast<uint8_t>(j < 2 ? c[2] & ~1u : c[2] | 1u);
            st.Next();
            rgba.Next();
        }
}

PackedMeshIterator::PackedMeshIterator(int32_t kind, uint32_t index, const PackedMesh* mesh)
    : m_kind(kind), m_mesh(mesh) {
    Seek(index);
}

void PackedMeshIterator::Seek(uint32_t index) {
    m_index = index;
    if (m_kind == PackedMesh::kExtra) {
        m_position = m_mesh->extraArea != nullptr ? m_mesh->extraArea + 4 * index : nullptr;
        return;
    }
    const uint32_t p = m_mesh->VerticesPerStrip();
    const uint32_t strip = p != 0 ? index / p : 0;
    const uint32_t e = p != 0 ? index % p : index;
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_mesh->Target()) + mesh::kHeaderBytes;
    // Build doesn't round up, so both agree only when the header ends on a 16-byte boundary. Every
    // strip before this one is full, so one stride serves even for the partial strip.
    uint8_t* base = reinterpret_cast<uint8_t*>((start + 15) & ~uintptr_t(15)) +
                    size_t(strip) * m_mesh->fullStripQwords * 16u;
    const uint16_t* blocks = strip < m_mesh->fullStrips ? m_mesh->fullBlockQwords : m_mesh->lastBlockQwords;
    uint32_t skip = 0;
    for (int32_t s = 0; s < m_kind; ++s) skip += blocks[s] * 16u;
    // The 4 steps over the UNPACK code. With 52 a strip, position 60 is element 8 of strip 1, 48
    // bytes into its data.
    m_position = base + skip + 4 + e * PackedMesh::kElementBytes[m_kind];
}

void PackedMeshIterator::Next() {
    // Index() equal to Vertices() marks the end, and further calls change nothing.
    if (m_index + 1 >= m_mesh->Vertices()) {
        m_index = m_mesh->Vertices();
        return;
    }
    ++m_index;
    if (m_kind == PackedMesh::kExtra) {
        m_position += 4;
        return;
    }
    const uint32_t p = m_mesh->VerticesPerStrip();
    if (p != 0 && m_index % p != 0) {
        m_position += PackedMesh::kElementBytes[m_kind];
        return;
    }
    // The first element of the same stream in the next strip, full or partial.
    Seek(m_index);
}
