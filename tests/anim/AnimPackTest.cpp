/*
 * Tests the animation pack format from both ends: a pack laid out by hand as bytes is checked,
 * read and compared with what the writer makes of the same contents. PackFixture and
 * FixtureContents describe one clip in two forms, so a change to either has to be made in both.
 * Several tests patch a fresh fixture at fixed offsets and expect a certain fault text or
 * unchanged results from the reader. Tests that allocate animations run under AnimPackTest, which
 * starts the animation layer; Check and the writer are tested without it.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/layer/AnimPack.h"
#include "anim/layer/AnimPackFormat.h"
#include "anim/layer/AnimationLayer.h"
#include "platform/ByteOrder.h"
#include "tools/animtool/AnimSource.h"
#include "tools/animtool/AnimWriter.h"

namespace {

// Used as opaque words: the tests compare them as bytes and never as angles.
constexpr uint32_t kKey0 = 0x12345678u, kKey1 = 0x0ABCDEF0u;

// Writes the 8-byte header that leaves and containers share, with the container flag in bit 0
// below the id. The flag decides what the other fields mean. A leaf holds count elements of size
// bytes, so 14 elements of 4 take 8 + 56 = 64 bytes. A container holds count children, and its
// size includes its own header. Leaves are padded to a multiple of 8, which the caller has to
// allow for when choosing the next offset.
void Chunk(std::vector<uint8_t>& b, size_t at, uint32_t id, bool container, uint16_t count, uint32_t size) {
    platform::WriteU16LE(&b[at], static_cast<uint16_t>(id << 1 | (container ? 1 : 0)));
    platform::WriteU16LE(&b[at + 2], count);
    platform::WriteU32LE(&b[at + 4], size);
}

// A pack written byte by byte from the format's tables: directory chunk 6
// (directory 7 with "clip", directory 11 with "SKEL"), skeleton chunk 9
// holding chunk 10 with one animation: header (frames 3, loops, 30 fps, one
// event 128 at frame 1 with payload AB CD) and channel data (joint 0's
// rotation; keys at frames 0 and 2; two trailing entries).
std::vector<uint8_t> PackFixture() {
    // The last leaf ends at 200 + 8 + 14 x 4 = 264. The zero fill supplies the padding, the ends
    // of the names and the channel data words not written below.
    std::vector<uint8_t> b(264, 0);
    Chunk(b, 0, 6, true, 2, 104);
    Chunk(b, 8, 7, false, 1, 36);
    // A directory entry is a 4-byte offset from the start of the pack and a 32-byte name. 120 is
    // where the animation chunk begins; 104 below is the skeleton chunk.
    platform::WriteS32LE(&b[16], 120);
    std::memcpy(&b[20], "clip", 4);
    Chunk(b, 56, 11, false, 1, 36);
    platform::WriteS32LE(&b[64], 104);
    std::memcpy(&b[68], "SKEL", 4);
    // This container and the two inside it all end at 264, so each size is 264 less its own
    // offset: 160, 152 and 144. Data added at the end has to be counted in all three.
    Chunk(b, 104, 9, true, 1, 160);
    Chunk(b, 112, 10, true, 1, 152);
    Chunk(b, 120, 1, true, 2, 144);
    Chunk(b, 128, 2, true, 4, 72);
    Chunk(b, 136, 101, false, 1, 4);
    platform::WriteU32LE(&b[144], 3);
    Chunk(b, 152, 102, false, 1, 4);
    platform::WriteU32LE(&b[160], 1);
    Chunk(b, 168, 103, false, 1, 4);
    platform::WriteF32LE(&b[176], 30.0f);
    // An event element is its 4-byte frame number and then the payload, here 4 + 2 = 6 bytes.
    Chunk(b, 184, 128, false, 1, 6);
    platform::WriteU32LE(&b[192], 1);
    b[196] = 0xAB;
    b[197] = 0xCD;
    Chunk(b, 200, 33, false, 14, 4);
    uint8_t* d = &b[208];
    platform::WriteU32LE(d, 1);  // rotation mask: joint 0
    // Entries are word offsets from d: 12 is byte 48, kKey0, and 13 is byte 52, kKey1. Frame 1 has
    // no key and repeats the offset of frame 0. The table ends at byte 46, so two bytes of padding
    // come before the first key.
    const uint16_t table[5] = {12, 12, 13, 13, 13};
    for (int i = 0; i < 5; ++i) platform::WriteU16LE(d + 36 + 2 * i, table[i]);
    platform::WriteU32LE(d + 48, kKey0);
    platform::WriteU32LE(d + 52, kKey1);
    return b;
}

// Each frame has a slot in keys; the one for frame 1 stays empty because hasKey is false there.
// The one bit in rotationMask matches the one word in each filled key.
animtool::PackSkeleton FixtureContents() {
    animtool::PackAnimation a;
    a.name = "clip";
    a.frames = 3;
    a.loop = true;
    a.framesPerSecond = 30.0f;
    a.rotationMask = 1;
    a.keys.resize(3);
    a.keys[0].rotations = {kKey0};
    a.keys[2].rotations = {kKey1};
    a.hasKey = {true, false, true};
    a.events = {{128, 1, {0xAB, 0xCD}}};
    return {"SKEL", {a}};
}

class AnimPackTest : public testing::Test {
protected:
    void SetUp() override { InitAnimationLayer(0.02f); }
    void TearDown() override { ShutdownAnimationLayer(); }
};

TEST_F(AnimPackTest, HandMadePackReadsAndTheWriterMakesTheSameBytes) {
    const std::vector<uint8_t> bytes = PackFixture();
    ASSERT_EQ(AnimPackFormat::Check(bytes.data(), bytes.size()), nullptr);
    std::vector<uint8_t> written;
    std::string error;
    ASSERT_TRUE(animtool::WritePack({FixtureContents()}, &written, &error)) << error;
    EXPECT_EQ(written, bytes);

    AnimPack pack;
    pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    IAL0_Animation* a = IAL0_Animation::Allocate();
    ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, a, "clip"));
    EXPECT_EQ(a->frameCount, 3u);
    EXPECT_EQ(a->loopFlag, 1u);
    EXPECT_EQ(a->framesPerSecond, 30.0f);
    EXPECT_EQ(a->channelCounts, 1u);
    // These addresses lie inside the caller's buffer, so bytes has to outlive the animation.
    EXPECT_EQ(a->chunk, bytes.data() + 120);
    EXPECT_EQ(a->header, bytes.data() + 128);
    EXPECT_EQ(a->channelData, bytes.data() + 208);
    // The duration counts steps between frames: 3 frames are 2 steps, or 66.7 ms at 30 fps.
    EXPECT_FLOAT_EQ(a->DurationMs(), 2000.0f / 30.0f);
    // Absent: a name before the first entry, and one after it.
    EXPECT_FALSE(AnimPack::LoadAnimationByName(pack, a, "aaa"));
    EXPECT_FALSE(AnimPack::LoadAnimationByName(pack, a, "zzz"));
    const uint8_t* dir = nullptr;
    ASSERT_TRUE(AnimPack::GetSkeletonDirectory(pack, &dir));
    const uint8_t* skel = nullptr;
    EXPECT_FALSE(AnimPack::GetEntryAddress(pack, &skel, dir, 1));
    ASSERT_TRUE(AnimPack::GetEntryAddress(pack, &skel, dir, 0));
    EXPECT_EQ(skel, bytes.data() + 104);
    IAL0_Animation::Free(a);
}

// The container mixes a padded leaf, an empty container and a plain leaf, with 8 unused bytes
// before its end at 80. Walking it right means stepping by the length of each child and stopping
// at the count.
TEST_F(AnimPackTest, ChunkWalking) {
    std::vector<uint8_t> b(128, 0);
    Chunk(b, 0, 5, true, 3, 80);
    Chunk(b, 8, 40, false, 3, 6);   // 8 + 18 = 26 bytes, 32 with its padding
    Chunk(b, 40, 41, true, 0, 16);  // a container without children
    Chunk(b, 56, 42, false, 1, 4);
    Chunk(b, 80, 7, false, 0, 4);
    const uint8_t* c = b.data();
    EXPECT_EQ(AnimChunk::Length(c + 8), 32u);
    EXPECT_EQ(AnimChunk::FindChild(c, 41), c + 40);
    EXPECT_EQ(AnimChunk::FindChild(c, 42), c + 56);
    EXPECT_EQ(AnimChunk::FindChild(c, 7), nullptr);  // outside the container
    AnimChunkIterator it;
    // The 8 spare bytes inside this empty container must not be taken for a child.
    EXPECT_EQ(AnimChunk::FirstChild(c + 40, &it), nullptr);
    EXPECT_EQ(AnimChunk::FirstChild(c + 8, &it), nullptr);  // a leaf
    ASSERT_EQ(AnimChunk::FirstChild(c, &it), c + 8);
    EXPECT_EQ(AnimChunk::NextChild(&it), c + 40);
    EXPECT_EQ(AnimChunk::NextChild(&it), c + 56);
    EXPECT_EQ(AnimChunk::NextChild(&it), nullptr);
    AnimPack pack;
    // 88 is the end of the leaf at 80, which has no elements and so is only its header.
    pack.SetBuffer(b.data(), 88);
    EXPECT_EQ(AnimChunk::FindTopLevel(pack, 7), c + 80);
}

TEST_F(AnimPackTest, HeaderWithoutALoopFlagKeepsTheOldOne) {
    std::vector<uint8_t> bytes = PackFixture();
    Chunk(bytes, 152, 140, false, 1, 4);  // 102 becomes event 140 at frame 1
    AnimPack pack;
    pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    IAL0_Animation* a = IAL0_Animation::AllocateArray(2);
    // A value the pack does not hold, so finding it afterwards shows that loading left the field
    // alone. A caller that needs a known flag has to set it before loading.
    a->loopFlag = 7;
    ASSERT_TRUE(AnimPack::LoadAnimationByName(pack, a, "clip"));
    EXPECT_EQ(a->loopFlag, 7u);
    IAL0_Animation::Free(a);
}

// The reader plays what the check checked: the first header, the first
// channel data, the first frame count, whatever copies follow them.
TEST_F(AnimPackTest, TheReaderTakesTheChunksTheCheckChecked) {
    // Frame counts 60000 then 3 (the loop flag's leaf made a second count)
    // over the 5-entry table: the first is the one that counts.
    std::vector<uint8_t> counts = PackFixture();
    // If the check went by the last count, 3 frames would fit the table and the 60000 would go
    // unnoticed.
    platform::WriteU32LE(&counts[144], 60000);
    Chunk(counts, 152, 101, false, 1, 4);
    platform::WriteU32LE(&counts[160], 3);
    EXPECT_STREQ(AnimPackFormat::Check(counts.data(), counts.size()), "channel data shorter than its frame table");

    // A sound clip followed by an empty second channel data or header, at the
    // pack's end: the skeleton (104), its list (112) and the animation (120)
    // grow by the 8 bytes and count one more child.
    for (const uint32_t second : {33u, 2u}) {
        std::vector<uint8_t> bytes = PackFixture();
        bytes.resize(272, 0);
        // An empty leaf has size 0, but an empty container has size 8 because the size includes
        // the header. Both take 8 bytes.
        Chunk(bytes, 264, second, second == 2, 0, second == 2 ? 8 : 0);
        platform::WriteU32LE(&bytes[108], 168);
        platform::WriteU32LE(&bytes[116], 160);
        platform::WriteU16LE(&bytes[122], 3);
        platform::WriteU32LE(&bytes[124], 152);
        ASSERT_EQ(AnimPackFormat::Check(bytes.data(), bytes.size()), nullptr) << second;
        AnimPack pack;
        pack.SetBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        IAL0_Animation* a = IAL0_Animation::Allocate();
        ASSERT_TRUE(IAL0_Animation::Read(a, bytes.data() + 120));
        EXPECT_EQ(a->header, bytes.data() + 128) << second;
        EXPECT_EQ(a->channelData, bytes.data() + 208) << second;
        EXPECT_EQ(a->frameCount, 3u) << second;
        EXPECT_EQ(a->channelCounts, 1u) << second;
        IAL0_Animation::Free(a);
    }
}

TEST(AnimPackCheck, EveryCountAndOffsetIsChecked) {
    // One corruption of the fixture: value is written at offset at, bytes (2 or 4) wide, and fault
    // is the text Check must return. A null fault marks the name case, which overwrites all 32
    // bytes of the name and ignores at and value.
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
        const char* fault;
    };
    // Some values sit just past a limit. A frame count of 9 needs 11 table entries, 36 + 22 = 58
    // bytes where the leaf holds 56. Key offset 14 is one past the last word, 13. Directory offset
    // 124 is inside the pack but in the middle of a chunk header.
    const Case cases[] = {
        {"frame count beyond the table", 144, 9, 4, "channel data shorter than its frame table"},
        {"key block beyond the data", 208 + 36 + 4, 14, 2, "a key block outside the channel data"},
        {"directory entry off a chunk", 16, 124, 4, "a directory entry that is not on a chunk"},
        {"directory entry outside", 16, 0x7FFFFFF0u, 4, "a directory entry that is not on a chunk"},
        {"container past its parent", 124, 1000, 4, "a container's size outside its parent"},
        {"container counting too many", 122, 3, 2, "a container counting more children than it holds"},
        {"event without its frame", 188, 3, 4, "an event shorter than its frame number"},
        {"leaf past the end", 202, 200, 2, "a leaf's elements past its parent's end"},
        {"channels beyond joint 31", 208 + 4, 1, 4, "channels beyond joint 31"},
        {"zero frame rate", 176, 0, 4, "an animation whose frame rate is not positive"},
        {"no frames", 144, 0, 4, "an animation without frames"},
        // A 2-frame clip at these rates lasts 4e-12 ms, or 2e6 s at the other end.
        {"frame rate too high", 176, std::bit_cast<uint32_t>(5.3e14f), 4,
         "an animation whose frame rate is outside 0.001 to 1000 frames a second"},
        {"frame rate too low", 176, std::bit_cast<uint32_t>(0.0009f), 4,
         "an animation whose frame rate is outside 0.001 to 1000 frames a second"},
        {"unterminated directory name", 20, 0x61616161u, 4, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = PackFixture();
        if (c.fault == nullptr) {
            std::memset(&b[20], 'a', 32);
            EXPECT_STREQ(AnimPackFormat::Check(b.data(), b.size()), "a directory name without its end") << c.what;
            continue;
        }
        if (c.bytes == 4) platform::WriteU32LE(&b[c.at], c.value);
        else platform::WriteU16LE(&b[c.at], static_cast<uint16_t>(c.value));
        EXPECT_STREQ(AnimPackFormat::Check(b.data(), b.size()), c.fault) << c.what;
    }
    std::vector<uint8_t> truncated = PackFixture();
    // Cuts into the channel data leaf, which runs from 200 to 264. Which fault is reported is left
    // open.
    truncated.resize(250);
    EXPECT_NE(AnimPackFormat::Check(truncated.data(), truncated.size()), nullptr);
    std::vector<uint8_t> bad = PackFixture();
    platform::WriteU32LE(&bad[144], 9);
    AnimPack pack;
    // SetBuffer runs the same check, but stops the program and puts the given name before the
    // fault.
    EXPECT_DEATH(pack.SetBuffer(bad.data(), static_cast<uint32_t>(bad.size()), "bad.taf"),
                 "bad.taf: bad animation pack: channel data shorter than its frame table");
}

TEST(AnimPackWriter, RefusesWhatTheReadersCannotTake) {
    std::string error;
    std::vector<uint8_t> out;
    // The calls share error, so its text has to be examined before the next refusal.
    auto refused = [&](animtool::PackSkeleton s) { return !animtool::WritePack({s}, &out, &error); };
    animtool::PackSkeleton s = FixtureContents();
    // Events are stored among the header's leaves, where 102 is the loop flag, so an event with
    // that id could not be told from it.
    s.animations[0].events.push_back({102, 0, {0, 0}});
    EXPECT_TRUE(refused(s));
    EXPECT_NE(error.find("event id 102 is a header value's id"), std::string::npos) << error;
    s = FixtureContents();
    // Events with the same id share a leaf, and a leaf has one element size. The fixture's event
    // 128 has 2 payload bytes and this one has 1.
    s.animations[0].events.push_back({128, 2, {0}});
    EXPECT_TRUE(refused(s));
    EXPECT_NE(error.find("payloads of different sizes"), std::string::npos) << error;
    // Key blocks of 32 rotations (32 words) over 1100 frames pass 2^14 words.
    s = FixtureContents();
    animtool::PackAnimation& a = s.animations[0];
    a.frames = 1101;
    // One bit for each of the 32 words in a key below. 2^14 words hold 512 such blocks, and 1101
    // of them need 35232 words.
    a.rotationMask = 0xFFFFFFFFu;
    a.keys.assign(1101, animtool::PackKey{std::vector<uint32_t>(32, 0), {}, {}});
    a.hasKey.assign(1101, true);
    a.events.clear();
    EXPECT_TRUE(refused(s));
    EXPECT_NE(error.find("2^14 words"), std::string::npos) << error;
    animtool::HirFile file;
    file.joints.resize(1);
    // Twelve characters, one more than a joint name may have.
    file.joints[0].name = "twelve_chars";
    EXPECT_FALSE(animtool::WriteHierarchy(file, &out, &error));
    EXPECT_NE(error.find("1 to 11 characters"), std::string::npos);
}

TEST(AnimPackWriter, RotationsPackWithinTheStatedAngle) {
    // A spread of rotations, each through both decodes.
    for (int i = 0; i < 200; ++i) {
        const float t = static_cast<float>(i);
        float q[4] = {std::sin(t * 1.3f), std::cos(t * 0.7f), std::sin(t * 2.9f + 1.0f), std::cos(t * 0.31f)};
        if (i % 7 == 0) q[0] = q[1] = q[2] = 0.0f;  // the identity
        if (i % 11 == 0) q[3] = 0.0f;                // a half turn
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (float& v : q) v /= len;
        double errorDegrees = 0;
        animtool::EncodeRotation(q, false, &errorDegrees);
        EXPECT_LT(errorDegrees, 0.3) << i;
        animtool::EncodeRotation(q, true, &errorDegrees);
        EXPECT_LT(errorDegrees, 0.3) << i;
    }
}

}  // namespace
