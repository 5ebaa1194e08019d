/*
 * Builds skinned-mesh files from short text descriptions and checks both the bytes written and the
 * messages given for bad text. Each test parses one small skeleton, hands it with lines of box
 * text to the hard or soft builder, and reads fields of the result at hand-computed offsets. The
 * first test also passes its file through the engine's own mesh loader, so that builder and loader
 * must agree on the layout. The offsets rest on one box giving 24 vertices, four for each of six
 * faces.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "render/HardSkinned.h"
#include "render/SkinnedMeshFiles.h"
#include "render/SoftSkinned.h"
#include "tools/mkhsm/SkinMeshText.h"

namespace skin_mesh_tool_test {

using platform::ReadS16LE;
using platform::ReadU16LE;

// Joint offsets are in cm from the parent, so the heights add up: pelvis 96, neck 96 + 50 = 146,
// head 156. The expected soft positions below depend on these sums.
const char kSkeleton[] =
    "skeleton T\n"
    "joint pelvis - 0 96 0   # 1\n"
    "joint neck pelvis 0 50 0 # 2\n"
    "joint head neck 0 10 0  # 3\n";

// Parses afresh at each call. It uses EXPECT_TRUE because gtest's ASSERT macros can't be used in a
// function that returns a value.
skintext::Skeleton Skeleton() {
    skintext::Skeleton s;
    std::string error;
    EXPECT_TRUE(skintext::ParseSkeleton(kSkeleton, "t.skel.txt", &s, &error)) << error;
    return s;
}

TEST(SkinMeshToolTest, ABoxBodyLoadsThroughTheEngineOnItsJoints) {
    std::vector<uint8_t> file;
    std::string error;
    // The two SKIN boxes are not adjacent, yet they must end up in one part, with BOOT as the
    // other. Each box makes a batch of its own: 2 x 24 = 48 vertices.
    ASSERT_TRUE(skintext::BuildHsm2("box SKIN neck -1 0 -1 1 2 1\nbox BOOT pelvis 0 0 0 1 1 1\n"
                                    "box SKIN head 0 0 0 3 3 3 # a second batch\n",
                                    "body.hsm.txt", Skeleton(), &file, &error))
        << error;
    // The loader gets an aligned copy, as a vector's storage promises no 64-byte alignment.
    auto* image = static_cast<uint8_t*>(MallocAligned(64, uint32_t(file.size())));
    std::memcpy(image, file.data(), file.size());
    HardSkinnedMesh* mesh = HardSkinnedManager::ConstructMesh(image, "Body", int(file.size()), true);
    ASSERT_EQ(mesh->parts.size(), 2u);
    EXPECT_EQ(mesh->parts[0]->name, "Body|SKIN");
    EXPECT_EQ(mesh->parts[0]->batches, 2u);
    EXPECT_EQ(mesh->parts[0]->vertices, 48u);
    // The first batch's first normal: the front face, on palette joint 1
    // (the neck); its fifth vertex ends a join, not drawn; corners in
    // 1/10000 m.
    const uint8_t* normals = mesh->parts[0]->packets + 16 + 24 * 4 / 16 * 16;
    // A normal takes 8 bytes after the 4-byte code word: x, y, z, then the palette address. So +4
    // is z, -4096 standing for -1.0, and +6 is the address, four per joint: 1 x 4 = 4.
    EXPECT_EQ(ReadS16LE(normals + 4 + 4), -4096);
    EXPECT_EQ(ReadS16LE(normals + 4 + 6), 4);
    // The low bit of a normal's z marks a vertex that draws no triangle. Vertex 4 opens the second
    // face, so a triangle there would span two faces; by vertex 6 the face has three corners of
    // its own.
    EXPECT_EQ(ReadS16LE(normals + 4 + 8 * 4 + 4) & 1, 1);
    EXPECT_EQ(ReadS16LE(normals + 4 + 8 * 6 + 4) & 1, 0);
    // Steps over the normals, rounded up to 16 bytes: 4 + 24 x 8 = 196 becomes 208. Positions take
    // 6 bytes each and are relative to the joint, so -1 cm reads -100 and vertex 3's y of 2 cm
    // reads 200.
    const uint8_t* positions = normals + (4 + 24 * 8 + 15) / 16 * 16;
    EXPECT_EQ(ReadS16LE(positions + 4), -100);
    EXPECT_EQ(ReadS16LE(positions + 4 + 6 * 3 + 2), 200);
    HardSkinnedManager::RemoveResources(mesh->loadType);
}

// A box's uv part: each face's corners take (s0, t0) to (s1, t1) in place of
// the whole texture, so one kit picture dresses shirt and shorts apart.
TEST(SkinMeshToolTest, ABoxsUvPartMapsEachFace) {
    struct Case {
        const char* uv;
        int16_t st[4][2];  // a face's four corners, in 1/4096
    };
    // With "0.25 0.5 0.75 0", s runs from 0.25 x 4096 = 1024 to 3072 and t from 2048 down to 0, so
    // a part may also be flipped. Without uv the full 0 to 4096 applies.
    const Case cases[] = {
        {"", {{0, 0}, {4096, 0}, {0, 4096}, {4096, 4096}}},
        {" uv 0.25 0.5 0.75 0", {{1024, 2048}, {3072, 2048}, {1024, 0}, {3072, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(skintext::BuildHsm2(std::string("box SKIN neck -1 0 -1 1 2 1") + c.uv + "\n", "b.txt", Skeleton(),
                                        &file, &error))
            << error;
        // The one part's packet: its texture-coordinate record first, the
        // code word then (s, t) a vertex; every face alike.
        const uint8_t* st = file.data() + 16 + 32 + 4;
        // Two 16-bit values a vertex make 4 bytes, hence 16 bytes a face.
        for (int face = 0; face < 6; ++face)
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(ReadS16LE(st + 16 * face + 4 * k), c.st[k][0]) << c.uv << " " << face << " " << k;
                EXPECT_EQ(ReadS16LE(st + 16 * face + 4 * k + 2), c.st[k][1]) << c.uv << " " << face << " " << k;
            }
    }
}

TEST(SkinMeshToolTest, ASoftBoxBlendsFromItsLowJointToItsHighOne) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(skintext::BuildSsm("box FACE neck head -1 0 -1 1 4 1\n", "head.ssm.txt", Skeleton(), &file, &error))
        << error;
    // The file opens with its vertex count, 6 faces x 4 corners.
    ASSERT_EQ(platform::ReadU32LE(file.data()), 24u);
    // Vertex 0 (y 0 over the neck's 146 cm): all neck; vertex 2 (y 4): all
    // head; bind-space positions in 1/10000 m.
    const uint8_t* pair0 = file.data() + 64 + 16;
    EXPECT_EQ(pair0[0], 4);   // the neck's palette address
    EXPECT_EQ(pair0[1], 8);   // the head's
    EXPECT_EQ(ReadS16LE(pair0 + 4 + 2), 14600);
    EXPECT_EQ(ReadU16LE(pair0 + 16), 4096u);
    // Two vertices share a 48-byte record, so vertex 2 is the first one of the second record. Its
    // second weight, the head's, holds the whole 4096.
    const uint8_t* pair1 = pair0 + 48;
    EXPECT_EQ(ReadS16LE(pair1 + 4 + 2), 15000);
    EXPECT_EQ(ReadU16LE(pair1 + 16 + 2), 4096u);
}

TEST(SkinMeshToolTest, BadDescriptionsAreReportedByLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"box SKIN elbow 0 0 0 1 1 1\n", "b.txt:1: no joint elbow in the palette"},
        {"\nsphere SKIN head 1\n", "b.txt:2: unknown item \"sphere\""},
        {"box SKIN head 0 0\n", "b.txt:1: a box needs a texture, a joint and two corners"},
        {"box SKIN head 0 0 0 400 1 1\n", "b.txt:1: a corner lies beyond 327 cm of its joint"},
        {"box A_VERY_LONG_TEXTURE_NAME_X head 0 0 0 1 1 1\n",
         "b.txt:1: texture name A_VERY_LONG_TEXTURE_NAME_X is longer than 23 characters"},
        {"# nothing\n", "b.txt:1: no boxes"},
        {"box SKIN head 0 0 0 1 1 1 uv 0 0 1\n", "b.txt:1: a box ends with its corners or \"uv s0 t0 s1 t1\""},
        {"box SKIN head 0 0 0 1 1 1 st 0 0 1 1\n", "b.txt:1: a box ends with its corners or \"uv s0 t0 s1 t1\""},
        {"box SKIN head 0 0 0 1 1 1 uv 0 0 1 1 2\n", "b.txt:1: a box ends with its corners or \"uv s0 t0 s1 t1\""},
        {"box SKIN head 0 0 0 1 1 1 uv 0 0 1.5 1\n", "b.txt:1: a box's uv lies outside 0-1"},
    };
    for (const auto& [text, message] : cases) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(skintext::BuildHsm2(text, "b.txt", Skeleton(), &file, &error)) << text;
        EXPECT_EQ(error, message);
    }
    // A parent must be named on an earlier line than its child; here it is never named.
    skintext::Skeleton s;
    std::string error;
    EXPECT_FALSE(skintext::ParseSkeleton("joint arm hand 0 0 0\n", "s.txt", &s, &error));
    EXPECT_EQ(error, "s.txt:1: joint arm's parent hand comes later or not at all");
}

}  // namespace skin_mesh_tool_test
