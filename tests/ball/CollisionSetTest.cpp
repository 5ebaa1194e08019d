/*
 * Checks collision data in its three forms: the text description, the binary file and the set of
 * faces used at run time. Text is parsed into a description, the description is written to bytes
 * and read back, and a set is built from either. A small file laid out by hand fixes the byte
 * format, and the sample stadium is compared with what was packed on the disc. The death tests
 * feed in damaged or wrong input, which must end the process with code 1 and a message naming the
 * file.
 */
#include <gtest/gtest.h>

#include "tests/common/SampleDisc.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ball/CollisionSet.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"

namespace {

// One region with a triangular footprint and one face list holding one
// triangle, laid out by hand from the format's table.
const std::vector<uint8_t> kFixture = {
    // set: 1 region at byte 8
    0x01, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00,
    // region @8: 1 face list at byte 44; footprint of 3 vertices {x, -, z, -}
    0x01, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x9C, 0xFF, 0x00, 0x00, 0x38, 0xFF, 0x00, 0x00,  // (-100, -200)
    0x2C, 0x01, 0x00, 0x00, 0x38, 0xFF, 0x00, 0x00,  // (300, -200)
    0x2C, 0x01, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00,  // (300, 400)
    // face list @44: 1 face at byte 52
    0x01, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00,
    // face @52: 8 unread bytes, 3 vertices {x, y, z, -}
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // (0, 0, 0)
    0x64, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // (100, 0, 0)
    0x00, 0x00, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00,  // (0, 250, 0)
};

bool SameDesc(const CollisionSetDesc& a, const CollisionSetDesc& b) {
    // Sizes are compared at each level before anything is indexed, so descriptions of different
    // shape return false without reading past an end.
    if (a.regions.size() != b.regions.size()) return false;
    for (size_t r = 0; r < a.regions.size(); ++r) {
        const auto &ra = a.regions[r], &rb = b.regions[r];
        if (ra.footprint != rb.footprint || ra.faceLists.size() != rb.faceLists.size()) return false;
        for (size_t l = 0; l < ra.faceLists.size(); ++l) {
            if (ra.faceLists[l].size() != rb.faceLists[l].size()) return false;
            for (size_t f = 0; f < ra.faceLists[l].size(); ++f) {
                const auto &fa = ra.faceLists[l][f], &fb = rb.faceLists[l][f];
                if (fa.size() != fb.size()) return false;
                for (size_t v = 0; v < fa.size(); ++v)
                    if (fa[v].x != fb[v].x || fa[v].y != fb[v].y || fa[v].z != fb[v].z) return false;
            }
        }
    }
    return true;
}

TEST(CollisionSetTest, ByteFixtureReadsAndWritesBack) {
    CollisionSetDesc desc = ReadCollisionSet(kFixture.data(), kFixture.size(), "fixture");
    ASSERT_EQ(desc.regions.size(), 1u);
    // The footprint is a flat list of x and z pairs in centimetres; the bytes 9C FF read as a
    // signed 16-bit -100.
    EXPECT_EQ(desc.regions[0].footprint, (std::vector<int16_t>{-100, -200, 300, -200, 300, 400}));
    ASSERT_EQ(desc.regions[0].faceLists.size(), 1u);
    ASSERT_EQ(desc.regions[0].faceLists[0].size(), 1u);
    const auto& face = desc.regions[0].faceLists[0][0];
    ASSERT_EQ(face.size(), 3u);
    EXPECT_EQ(face[1].x, 100);
    EXPECT_EQ(face[2].y, 250);
    // The result must match byte for byte, including the unread fields, which are zero in the
    // fixture.
    EXPECT_EQ(WriteCollisionSet(desc), kFixture);

    CollisionSet set(desc);
    ASSERT_EQ(set.FaceCount(), 1u);
    const CollisionFace& f = set.Regions()[0].faces[0];
    // Coordinates turn from centimetres into metres here: 250 becomes 2.5.
    EXPECT_FLOAT_EQ(f.Points()[2].y, 2.5f);
    // The triangle lies in the plane z = 0, so its normal is along z. The sign depends on the
    // vertex order and is left open.
    EXPECT_FLOAT_EQ(std::fabs(f.Normal().z), 1.0f);
}

TEST(CollisionSetTest, TextDescriptionRoundTripsThroughTheFile) {
    const char* text =
        "# two regions\n"
        "region a\n"
        "footprint -1 -1  1 -1  1 1  -1 1\n"
        "facelist\n"
        "face 0 0 0  1 0 0  1 1 0  0 1 0   # a quad\n"
        "face 0 0 0.5  1 0 0.5  1 1 0.5\n"
        "facelist\n"
        "face -2.5 0 3  -2.5 3.2 3  -2.5 3.2 -3\n"
        "region b\n"
        "footprint 10 10  12 10  12 12\n";
    CollisionSetDesc desc = ParseCollisionText(text, "t.txt");
    ASSERT_EQ(desc.regions.size(), 2u);
    // This is the second corner of the first face in the second list: 3.2 m is stored as 320.
    EXPECT_EQ(desc.regions[0].faceLists[1][0][1].y, 320);
    // A region may have a footprint and no faces, and it has to survive the round trip too.
    EXPECT_EQ(desc.regions[1].faceLists.size(), 0u);
    std::vector<uint8_t> bytes = WriteCollisionSet(desc);
    EXPECT_TRUE(SameDesc(ReadCollisionSet(bytes.data(), bytes.size(), "t.bin"), desc));
}

TEST(CollisionSetTest, SampleStadiumDescriptionCompiles) {
    std::string path = test::SourceDir() + "/content/stadiums/millbrook/collisions.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    CollisionSetDesc desc = ParseCollisionText(text.str(), path.c_str());
    std::vector<uint8_t> bytes = WriteCollisionSet(desc);
    CollisionSet set = CollisionSet::FromBytes(bytes.data(), bytes.size(), "collisions.bin");
    EXPECT_GE(set.Regions().size(), 4u);
    // A squared length near 1 shows that each face has a proper unit normal, which a face with its
    // corners in one line could not give.
    for (const auto& region : set.Regions())
        for (const CollisionFace& face : region.faces) EXPECT_GT(LengthSq(face.Normal()), 0.99f);

    // What mkcoll put in the sample disc's pack reads back as the description.
    test::SampleDisc::Mount();
    int size = 0;
    uint8_t* packed = static_cast<uint8_t*>(LoadFile_func(nullptr, "stadiums/millbrook/collisions.bin", &size));
    // The bytes are copied before the loaded buffer is released, since the comparison comes
    // afterwards.
    std::vector<uint8_t> written(packed, packed + size);
    Free(packed);
    EXPECT_EQ(written, bytes);
    EXPECT_EQ(CollisionSet::Load("stadiums/millbrook/collisions.bin").FaceCount(), set.FaceCount());
}

TEST(CollisionSetDeathTest, TruncatedOrCorruptFileStopsNamingIt) {
    const char* message = "Collision file \"stadiums/test/collisions.bin\" is truncated or corrupt";
    // The cuts fall in the region count, the region offset, the footprint, the face-list offset,
    // just before the vertex count, and one byte short of the full 88.
    for (size_t cut : {2u, 6u, 30u, 50u, 60u, 87u}) {
        EXPECT_EXIT(ReadCollisionSet(kFixture.data(), cut, "stadiums/test/collisions.bin"),
                    testing::ExitedWithCode(1), message)
            << cut;
    }
    std::vector<uint8_t> badOffset = kFixture;
    // The region offset becomes 0xFFFFFFF0, far past the end, or -16 if read as signed; both must
    // be refused.
    badOffset[4] = 0xF0, badOffset[5] = badOffset[6] = badOffset[7] = 0xFF;
    EXPECT_EXIT(ReadCollisionSet(badOffset.data(), badOffset.size(), "stadiums/test/collisions.bin"),
                testing::ExitedWithCode(1), message);
    std::vector<uint8_t> hugeCount = kFixture;
    // This is the count's top byte, so 3 becomes 0x40000003. Times 8 bytes per vertex, that wraps
    // to 24 in 32 bits, exactly the size of three vertices, so the check must not rely on such a
    // product.
    hugeCount[63] = 0x40;  // the face's vertex count
    EXPECT_EXIT(ReadCollisionSet(hugeCount.data(), hugeCount.size(), "stadiums/test/collisions.bin"),
                testing::ExitedWithCode(1), message);
}

// Found by fuzzing: every region, face-list and face offset points at the
// same records, so 2 KB describe a hundred million vertices.
TEST(CollisionSetDeathTest, OffsetsDescribingMoreThanTheFileAreRefused) {
    std::vector<uint8_t> b;
    auto u32 = [&b](uint32_t v) {
        uint8_t t[4];
        platform::WriteU32LE(t, v);
        b.insert(b.end(), t, t + 4);
    };
    // With n = 100 the records start at bytes 404, 812 and 1216. The face takes 12 + 800 bytes,
    // which ends the file at 2028, the size the message names.
    const uint32_t n = 100, region = 4 + 4 * n, list = region + 4 + 4 * n + 4, face = list + 4 + 4 * n;
    u32(n);
    // Each offset is valid by itself, so bounds checks alone would pass; only the total grows, to
    // 100 * 100 * 100 * 100 vertices.
    for (uint32_t i = 0; i < n; ++i) u32(region);
    u32(n);
    for (uint32_t i = 0; i < n; ++i) u32(list);
    u32(0);  // no footprint
    u32(n);
    for (uint32_t i = 0; i < n; ++i) u32(face);
    u32(0), u32(0), u32(n);
    b.resize(b.size() + 8 * n, 0);
    EXPECT_EXIT(ReadCollisionSet(b.data(), b.size(), "stadiums/test/collisions.bin"), testing::ExitedWithCode(1),
                "Collision file \"stadiums/test/collisions.bin\" is corrupt: its offsets describe more than its "
                "2028 bytes");
}

TEST(CollisionSetDeathTest, BadDescriptionStopsNamingFileAndLine) {
    // Line numbers count from 1 and include blank lines, as the third row shows. A coordinate of
    // 400 m would be 40000 cm, above the 16-bit limit of 32767. The missing footprint is expected
    // without a line number.
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"facelist\n", "\"d.txt\" line 1: no region opened yet"},
        {"region\nface 0 0 0 1 0 0 0 1 0\n", "line 2: no face list opened yet"},
        {"region\n\nfootprint 1 2 3 4 5\n", "line 3: a footprint needs at least 3 points of x z"},
        {"region\nfacelist\nface 0 0 0 1 0 0\n", "line 3: a face needs at least 3 points of x y z"},
        {"region\nfootprint 0 0 1 0 400 1\n", "line 2: coordinate beyond 327.67 m"},
        {"region\nfootprint 0 0 1 0 x1 1\n", "line 2: expected a number in metres"},
        {"wall 1 2\n", "line 1: unknown statement"},
        {"region\nfacelist\n", "a region has no footprint"},
    };
    for (const Case& k : cases)
        EXPECT_EXIT(ParseCollisionText(k.text, "d.txt"), testing::ExitedWithCode(1), k.message) << k.text;
}

}  // namespace
