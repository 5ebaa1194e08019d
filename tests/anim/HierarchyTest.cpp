/*
 * Builds small joint-hierarchy files in memory and checks how they are read, written, refused and
 * cached. The fixture lays out raw bytes, so reader and writer are each held to the format and not
 * just to one another. The parser reports a bad file by returning a fault string, while the reader
 * stops the program with that same string. The caches are global and keyed by base name, so the
 * cache test releases what it adds before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/ChunkLoaders.h"
#include "anim/layer/HierarchyFormat.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "platform/ByteOrder.h"
#include "tools/animtool/AnimWriter.h"

namespace {

// A ".hir" written byte by byte from the format's table: scale, an unread
// byte, the count, then 104-byte records (three 12-byte names, 16 floats,
// 4 unread bytes).
struct HirFixture {
    std::vector<uint8_t> bytes;
    // The buffer starts zeroed and the records rely on it: names are copied without a terminator,
    // and links left out read as empty. Three records take 4 + 104 * 3 = 316 bytes.
    explicit HirFixture(int n, uint16_t scale = 100) : bytes(4 + 104 * n, 0) {
        platform::WriteU16LE(&bytes[0], scale);
        bytes[3] = static_cast<uint8_t>(n);
    }
    // A name may have at most 11 characters, so that a zero byte remains in its 12-byte field, and
    // i must be below the count given to the constructor. Offsets are in file units, before the
    // scale.
    void Record(int i, const char* name, const char* child, const char* sibling, float tx, float ty, float tz) {
        uint8_t* r = &bytes[4 + 104 * i];
        std::memcpy(r, name, std::strlen(name));
        std::memcpy(r + 12, child, std::strlen(child));
        std::memcpy(r + 24, sibling, std::strlen(sibling));
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1};
        for (int k = 0; k < 16; ++k) platform::WriteF32LE(r + 36 + 4 * k, m[k]);
    }
};

// A (first child B), B (next sibling C), C.
HirFixture Abc() {
    HirFixture f(3);
    f.Record(0, "A", "B", "", 0, 1, 0);
    // C is reached only through B's sibling link, which makes it a child of B's parent A.
    f.Record(1, "B", "", "C", 2, 0, 0);
    f.Record(2, "C", "", "", 0, 0, 3);
    return f;
}

TEST(SkeletonHierarchyFile, HandMadeFileReadsAndTheWriterMakesTheSameBytes) {
    const HirFixture f = Abc();
    SkeletonHierarchy h;
    ReadSkeletonHierarchy(&h, "abc.hir", f.bytes.data(), f.bytes.size());
    // The reader puts a joint of its own at index 0, so record i becomes joint i + 1. 127 stands
    // for no parent.
    ASSERT_EQ(h.jointCount, 4);
    EXPECT_EQ(h.Parent(0), 127);
    EXPECT_EQ(h.Parent(1), 0);
    EXPECT_EQ(h.Parent(2), 1);
    EXPECT_EQ(h.Parent(3), 1);
    EXPECT_EQ(h.jointFlags[2] & 0x80, 0x80);
    // The scale multiplies row 3 only.
    EXPECT_EQ(h.matrices[1].m[3][1], 100.0f);
    EXPECT_EQ(h.matrices[1].m[1][1], 1.0f);
    // C's world offset is A's plus its own; the inverse bind undoes it.
    EXPECT_EQ(h.inverseBindMatrices[3].m[3][1], -100.0f);
    // C's own z is 3 * 100 = 300 and A adds 1 * 100 in y; the inverse negates both.
    EXPECT_EQ(h.inverseBindMatrices[3].m[3][2], -300.0f);
    EXPECT_EQ(h.bindTransforms[2].translation.x, 200.0f);
    h.Release();

    animtool::HirFile file;
    file.joints.resize(3);
    const char* names[3] = {"A", "B", "C"};
    // These are record indices, with -1 for none and without the reader's extra joint. The writer
    // has to turn them back into A's child link and B's sibling link for the bytes to match.
    const int parents[3] = {-1, 0, 0};
    const float offsets[3][3] = {{0, 1, 0}, {2, 0, 0}, {0, 0, 3}};
    for (int i = 0; i < 3; ++i) {
        file.joints[i].name = names[i];
        file.joints[i].parent = parents[i];
        // Only row 3 is set here. The rest of the matrix, the scale and the unread bytes come from
        // the writer's defaults and must equal the fixture's identity, 100 and zeros.
        for (int c = 0; c < 3; ++c) file.joints[i].matrix[3][c] = offsets[i][c];
    }
    std::vector<uint8_t> written;
    std::string error;
    ASSERT_TRUE(animtool::WriteHierarchy(file, &written, &error)) << error;
    EXPECT_EQ(written, f.bytes);
}

TEST(SkeletonHierarchyFile, BadFilesAreRefused) {
    struct Case {
        const char* what;
        HirFixture file;
        const char* fault;
    };
    HirFixture loop(3);  // B and C name each other as next sibling
    loop.Record(0, "A", "", "", 0, 0, 0);
    loop.Record(1, "B", "", "C", 0, 0, 0);
    loop.Record(2, "C", "", "B", 0, 0, 0);
    HirFixture childFirst(3);
    childFirst.Record(0, "R", "", "", 0, 0, 0);
    childFirst.Record(1, "X", "", "", 0, 0, 0);
    childFirst.Record(2, "P", "X", "", 0, 0, 0);
    HirFixture unterminated(1);
    std::memset(&unterminated.bytes[4], 'a', 12);
    // The records stay empty, so the fault comes from the count. 126 records and the added joint
    // use indices 0 to 126, which keeps 127 free to mean no parent.
    HirFixture tooMany(127);
    std::vector<Case> cases;
    cases.push_back({"sibling loop", loop, "a sibling chain that loops"});
    cases.push_back({"parent after child", childFirst, "a joint before its parent"});
    cases.push_back({"unterminated name", unterminated, "a joint name without its end"});
    cases.push_back({"127 records", tooMany, "more than 126 joints"});
    HirFixture shortFile = Abc();
    // The header still announces three records, or 316 bytes, but the data now ends inside the
    // second one.
    shortFile.bytes.resize(200);
    cases.push_back({"short", shortFile, "shorter than its joint records"});
    for (const Case& c : cases) {
        // The count is a single byte in the file, so 256 slots are enough for whatever it says.
        HierarchyFormat::Joint joints[256];
        int parents[256], n = 0;
        uint16_t scale = 0;
        const char* fault = HierarchyFormat::Parse(c.file.bytes.data(), c.file.bytes.size(), &scale, &n, joints, parents);
        ASSERT_NE(fault, nullptr) << c.what;
        EXPECT_STREQ(fault, c.fault) << c.what;
    }
    EXPECT_DEATH(ReadSkeletonHierarchy(new SkeletonHierarchy(), "loop.hir", loop.bytes.data(), loop.bytes.size()),
                 "loop.hir: bad skeleton hierarchy: a sibling chain that loops");
}

TEST(ResourceCaches, HierarchiesShareABaseNameAndFilesCountTheirUses) {
    const HirFixture f = Abc();
    SkeletonHierarchy* a = AddSkeletonHierarchy(f.bytes.data(), f.bytes.size(), "one/ABC.hir", false);
    SkeletonHierarchy* b = AddSkeletonHierarchy(f.bytes.data(), f.bytes.size(), "two/ABC.hir", false);
    EXPECT_EQ(a, b);
    // The first add leaves the count at 0 and the second raises it to 1. A name that is not cached
    // gives -1.
    EXPECT_EQ(HierarchyCacheUses("ABC.hir"), 1);
    ReleaseAllHierarchies();
    EXPECT_EQ(HierarchyCacheUses("ABC.hir"), -1);

    // The chunk loaders: a hierarchy read from the chunk's buffer (kept by
    // the chunk), a curve file cached without being owned.
    std::vector<uint8_t> chunk = f.bytes;
    LoadSkeletonHierarchyChunk(chunk.data(), "CHUNKED.hir", static_cast<int>(chunk.size()), nullptr);
    EXPECT_EQ(HierarchyCacheUses("CHUNKED.hir"), 0);
    EXPECT_EQ(GetSkeletonHierarchy("CHUNKED.hir")->jointCount, 4);
    ReleaseAllHierarchies();

    // The cache hands back this very pointer, so the array must live as long as its entry.
    static uint8_t curve[16];
    EXPECT_EQ(AddCachedFile(curve, "faces/curve.fcv"), curve);
    EXPECT_TRUE(IsFileCached("other/curve.fcv"));
    EXPECT_EQ(GetCachedFile("curve.fcv"), curve);  // uses 1
    ReleaseCachedFile("curve.fcv");
    EXPECT_FALSE(IsFileCached("curve.fcv"));
    // Added and never fetched: 0 uses; its release removes it as well.
    AddCachedFile(curve, "curve.fcv");
    EXPECT_EQ(FileCacheUses("curve.fcv"), 0);
    ReleaseCachedFile("curve.fcv");
    EXPECT_FALSE(IsFileCached("curve.fcv"));
    // The directory is not counted: 30 letters and digits plus the extension make 34 characters.
    EXPECT_DEATH(IsFileCached("x/abcdefghijklmnopqrstuvwxyz0123.fcv"), "base name longer than 29 characters");
}

}  // namespace
