/*
 * Checks how a vertex count is cut into strips of 52 or 26, how the built packet lies in memory,
 * and how an iterator finds one vertex's element in it. After a 32-byte header each strip holds
 * one block per stream, and a shorter last strip has smaller blocks. The tests therefore work out
 * addresses from the full and last block sizes, in quadwords of 16 bytes, and compare them with
 * what Build wrote and where the iterator stands.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "render/MeshData.h"
#include "render/PackedMesh.h"

namespace packed_mesh_test {

using platform::ReadU16LE;
using platform::ReadU32LE;

TEST(PackedMesh, LayoutByVertexCount) {
    struct Case {
        uint16_t vertices;
        bool big;  // 52 a strip, else 26
        uint16_t fullStrips, last;
        uint16_t lastQwords[3];
    };
    // A block is a 4-byte code plus its elements, rounded up to whole quadwords, hence the 19: 4
    // for the code and 15 to round up. 16 elements of 4 bytes give 83 / 16 = 5, and of 6 bytes 115
    // / 16 = 7. 52 vertices fill one strip exactly, so the last strip is empty and takes no
    // quadwords, not even for its codes.
    const Case cases[] = {
        {120, true, 2, 16, {(16 * 4 + 19) / 16, (16 * 4 + 19) / 16, (16 * 6 + 19) / 16}},
        {52, true, 1, 0, {0, 0, 0}},
        {30, false, 1, 4, {2, 2, 2}},
        {5, true, 0, 5, {2, 2, 3}},
    };
    for (const Case& c : cases) {
        PackedMesh52 big(c.vertices, false);
        PackedMesh26 small(c.vertices, false);
        PackedMesh& m = c.big ? static_cast<PackedMesh&>(big) : small;
        m.ComputeLayout();
        SCOPED_TRACE(c.vertices);
        EXPECT_EQ(m.fullStrips, c.fullStrips);
        EXPECT_EQ(m.lastStripCount, c.last);
        for (int s = 0; s < 3; ++s) EXPECT_EQ(m.lastBlockQwords[s], c.lastQwords[s]);
        // Starts at 2 for the 32-byte packet header.
        uint32_t total = 2;
        for (int s = 0; s < 3; ++s) total += m.fullStrips * m.fullBlockQwords[s] + m.lastBlockQwords[s];
        EXPECT_EQ(m.totalQwords, total);
        EXPECT_EQ(m.extraBytes, 0u);
    }
    PackedMesh52 m(52, true);
    m.ComputeLayout();
    EXPECT_EQ(m.fullBlockQwords[0], 14);
    EXPECT_EQ(m.fullBlockQwords[1], 14);
    EXPECT_EQ(m.fullBlockQwords[2], 20);
    EXPECT_EQ(m.fullStripQwords, 48u);
    EXPECT_EQ(m.extraBytes, 4u * 52);
}

TEST(PackedMesh, PacketHeaderAndBlockCodes) {
    PackedMesh52 m(120, false);
    m.Build(false, nullptr);
    const uint8_t* p = m.Target();
    EXPECT_STREQ(reinterpret_cast<const char*>(p), "null.pim");
    EXPECT_EQ(int16_t(ReadU16LE(p + 24)), -1);
    EXPECT_EQ(ReadU16LE(p + 26), 120);
    // The header's own 32 bytes are left out: 2 + 2 x 48 + 17 = 115 quadwords, so the field holds
    // 1840 - 32 = 1808.
    EXPECT_EQ(ReadU32LE(p + 28), m.totalQwords * 16 - 32);
    // Every block walks by the shared block arithmetic to the packet's end.
    uint32_t at = 32, blocks = 0;
    // Two full strips and a last one of 16, with three blocks each.
    const uint32_t expectNum[] = {52, 52, 52, 52, 52, 52, 16, 16, 16};
    while (at < m.totalQwords * 16) {
        const uint32_t code = ReadU32LE(p + at);
        EXPECT_EQ(code & 0xffffu, 0x8000u | blocks % 3);
        EXPECT_EQ(mesh::CodeCommand(code), PackedMesh::kStreamCommands[blocks % 3]);
        EXPECT_EQ(mesh::CodeNum(code), expectNum[blocks]);
        at += mesh::CodeStride(code);
        ++blocks;
    }
    EXPECT_EQ(blocks, 9u);
    EXPECT_EQ(at, m.totalQwords * 16);
}

TEST(PackedMesh, IteratorCrossesStripsIntoThePartialOne) {
    PackedMesh52 m(120, true);
    m.Build(false, nullptr);
    const uint8_t* strips = m.Target() + 32;
    for (int32_t kind : {PackedMesh::kTexCoords, PackedMesh::kColours, PackedMesh::kPositions}) {
        SCOPED_TRACE(kind);
        PackedMeshIterator it(kind, 0, &m);
        uint32_t blockBefore = 0;
        for (int s = 0; s < kind; ++s) blockBefore += m.fullBlockQwords[s] * 16u;
        EXPECT_EQ(it.Position(), strips + blockBefore + 4);
        for (int i = 0; i < 52; ++i) it.Next();
        EXPECT_EQ(it.Position(), strips + m.fullStripQwords * 16 + blockBefore + 4);
        // Stepping and seeking agree everywhere, the partial strip included.
        for (int i = 52; i < 119; ++i) it.Next();
        PackedMeshIterator sought(kind, 119, &m);
        EXPECT_EQ(it.Position(), sought.Position());
        // Its block code names it: the partial strip's block of this stream.
        uint32_t partial = 2 * m.fullStripQwords * 16;
        for (int s = 0; s < kind; ++s) partial += m.lastBlockQwords[s] * 16u;
        // Vertex 119 is 119 - 2 x 52 = 15 elements into the last strip, past the 4-byte block
        // code.
        EXPECT_EQ(it.Position(), strips + partial + 4 + 15 * PackedMesh::kElementBytes[kind]);
        uint8_t* last = it.Position();
        // The index stops at the vertex count and the position stays on the last element, so
        // surplus steps do not leave the block.
        it.Next();
        it.Next();
        EXPECT_EQ(it.Position(), last);
        EXPECT_EQ(it.Index(), 120u);
    }
    PackedMeshIterator extra(PackedMesh::kExtra, 3, &m);
    EXPECT_EQ(extra.Position(), m.extraArea + 12);
    extra.Next();
    EXPECT_EQ(extra.Position(), m.extraArea + 16);
}

TEST(PackedMesh, GeneratedRibbonsOfQuads) {
    PackedMesh52 m(60, false, 2, 30);
    m.Build(true, nullptr);
    PackedMeshIterator st(PackedMesh::kTexCoords, 0, &m), rgba(PackedMesh::kColours, 0, &m);
    for (uint32_t i = 0; i < 60; ++i, st.Next(), rgba.Next()) {
        // Two ribbons of 30 vertices: the pattern starts again at vertex 30, although the strips
        // break at 52.
        const uint32_t j = i % 30;
        SCOPED_TRACE(i);
        EXPECT_EQ(ReadU16LE(st.Position()), (j >> 1) * 4096u & 0xffffu);
        EXPECT_EQ(ReadU16LE(st.Position() + 2), (j & 1) * 4096u);
        const uint8_t* c = rgba.Position();
        EXPECT_EQ(c[0], 0x80);
        EXPECT_EQ(c[1], 0x80);
        // The third byte is one higher from the third vertex of each ribbon on.
        EXPECT_EQ(c[2], j < 2 ? 0x80 : 0x81);
        EXPECT_EQ(c[3], 0x80);
    }
    const uint8_t red[4] = {200, 10, 20, 99};
    m.Build(true, red);
    // Vertex 32 is the third of the second ribbon, so its third byte is 20 + 1 = 21.
    PackedMeshIterator c(PackedMesh::kColours, 32, &m);
    EXPECT_EQ(c.Position()[0], 200);
    EXPECT_EQ(c.Position()[2], 21);
    EXPECT_EQ(c.Position()[3], 99);
}

TEST(PackedMesh, RebuildFreesItsBufferAndFillsTheOwners) {
    const uint32_t before = CMemPoolGlobal::globalHeap.GetStats().liveBlocks;
    {
        PackedMesh26 m(40, false);
        m.Build(false, nullptr);
        m.Build(false, nullptr);
        m.ComputeLayout();
        // Computing the layout again drops the built buffer, whose size belonged to the old
        // layout.
        EXPECT_EQ(m.buffer, nullptr);
        auto* own = static_cast<uint8_t*>(MallocAligned(16, m.totalQwords * 16));
        // Filled with a non-zero byte so that the zero found at the end must come from Build. The
        // last block has 4 + 14 x 6 = 88 bytes of content in 96, so its final byte is padding.
        std::memset(own, 0xEE, m.totalQwords * 16);
        m.externalBuffer = own;
        m.Build(false, nullptr);
        EXPECT_EQ(m.Target(), own);
        EXPECT_EQ(ReadU16LE(own + 26), 40);
        EXPECT_EQ(own[m.totalQwords * 16 - 1], 0);  // zeroed to its end
        PackedMeshIterator it(PackedMesh::kPositions, 26, &m);
        EXPECT_GT(it.Position(), own + 32 + m.fullStripQwords * 16);
        Free(own);
    }
    const uint32_t after = CMemPoolGlobal::globalHeap.GetStats().liveBlocks;
    EXPECT_EQ(after, before);
}

}  // namespace packed_mesh_test
