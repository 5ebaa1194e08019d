#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "anim/layer/AnimatedSkeleton.h"
#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameCard.h"
#include "scene/character/AiAnimEntity.h"
#include "scene/character/AiAnimEntityRecorder.h"
#include "tests/anim/SkeletonFixture.h"

namespace ai_anim_entity_test {

// A character standing where the test puts him.
class Character : public AiAnimEntity::Subject {
public:
    Vector3 GetPosition() const override { return position; }
    Vector3 GetOrientation() const override { return facing; }
    bool IsSentOff() const override { return sentOff; }
    Vector3 position{1.5f, 0.0f, -2.25f, 1.0f};
    Vector3 facing{0.0f, 0.0f, 1.0f, 0.0f};
    bool sentOff = false;
};

// The three states: unbound (cut-scene driven) and a player sent off when
// bound stand still; a bound player follows his character, at x 100 in the
// scene. The AI's end of a character leaves the entity on the deferred list
// until it is deleted or the match ends.
TEST(AiAnimEntityTest, StatesBindingAndTheDeferredList) {
    Character player, sentOff;
    sentOff.sentOff = true;
    AiAnimEntity official(nullptr), off(nullptr), bound(nullptr);
    EXPECT_EQ(official.GetAiState(), AiAnimEntity::kCutsceneDriven);
    off.SetSubject(&sentOff);
    bound.SetSubject(&player);
    EXPECT_EQ(off.GetAiState(), AiAnimEntity::kOffPitch);
    EXPECT_EQ(bound.GetAiState(), AiAnimEntity::kAiDriven);
    AiAnimEntity::UpdateAll();
    EXPECT_EQ(official.GetPosition().x, 0.0f);
    EXPECT_EQ(off.GetPosition().x, 0.0f);
    EXPECT_EQ(bound.GetPosition().x, 1.5f);
    int32_t count = 0;
    EXPECT_EQ(AiAnimEntity::CountAtCharacters(count), 1);
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(bound.IsPlayingMirroredAnim());
    EXPECT_FALSE(AiAnimEntity::HasUniqueHead(0));

    {
        AiAnimEntity gone(nullptr);
        gone.SetSubject(&player);
        gone.Shutdown();
        bound.Shutdown();
        bound.Shutdown();  // once on the list
        EXPECT_EQ(AiAnimEntity::GetDeferredCount(), 2);
        EXPECT_EQ(bound.GetSubject(), nullptr);
    }
    EXPECT_EQ(AiAnimEntity::GetDeferredCount(), 1);  // the deleted one left it
    player.position.x = 7.0f;
    AiAnimEntity::UpdateAll();
    EXPECT_EQ(bound.GetPosition().x, 1.5f);  // unbound: it stays
    AiAnimEntity::Destroy();
    EXPECT_EQ(AiAnimEntity::GetDeferredCount(), 0);
    EXPECT_FALSE(bound.IsOnDeferredList());
}

// The skeleton's card tree is its subject's motion track's: when the entity
// passes to another subject or to none (a player substituted, his track and
// its cards freed), it must not keep the tree, nor the pruned copy it owns,
// for the replay recorder to walk. Bound again to the same subject it keeps
// both.
TEST(AiAnimEntityTest, ANewSubjectDropsTheOldSubjectsCards) {
    test::SetUpSkeletonLayer();
    {
        test::HandHierarchy body({0, 0}, {{0, 0, 0}, {0, 1000, 0}});
        Character first, second;
        AiAnimEntity entity(&body.h);
        IAL0_AnimatedSkeleton* skeleton = entity.GetSkeleton();
        ASSERT_NE(skeleton, nullptr);
        for (const Character* next : {static_cast<const Character*>(&second), static_cast<const Character*>(nullptr)}) {
            entity.SetSubject(&first);
            auto* trackTree = new IAL0_BlendCard(0.5f);
            skeleton->SetCard(trackTree);
            skeleton->PushCardOverride(new IAL0_BlendCard(0.25f));  // the skeleton's own pruned copy
            entity.SetSubject(&first);
            EXPECT_NE(skeleton->card, nullptr);
            EXPECT_EQ(skeleton->overrideActive, 1);
            entity.SetSubject(next);
            EXPECT_EQ(skeleton->card, nullptr) << (next ? "another subject" : "no subject");
            EXPECT_EQ(skeleton->overrideActive, 0);
            trackTree->Destroy();  // the track's, as the motion unit frees it
        }
    }
    ShutdownAnimationLayer();
}

using Pose = AiAnimEntityRecorder::Pose;

// The record's bytes: raw x, root height 9 bits, z and heading 16 bits, the
// rotation and card flags; every quantised value clamped first.
TEST(AiAnimEntityRecorderTest, RecordBytesAndClamps) {
    Pose pose;
    pose.x = 123.5f;
    pose.rootHeight = 10000.0f;
    pose.z = -5500.0f;
    pose.heading = 0.0f;
    uint8_t record[AiAnimEntityRecorder::kRecordBytes] = {};
    ASSERT_EQ(AiAnimEntityRecorder::Write(pose, nullptr, record), 12u);
    uint8_t x[4];
    std::memcpy(x, &pose.x, 4);
    // 10000 x 511 / 20000 = 255; 0 + pi of 2 pi x 65535 = 32767.
    const uint8_t expected[12] = {x[0], x[1], x[2], x[3], 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x7F, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(record, record + 12), std::vector<uint8_t>(expected, expected + 12));

    const float cases[][4] = {
        // root height in, out; z in, out
        {25000.0f, 20000.0f, 6000.0f, 5500.0f},
        {-100.0f, 0.0f, -9000.0f, -5500.0f},
        {NAN, 0.0f, NAN, -5500.0f},
    };
    for (const auto& c : cases) {
        pose.rootHeight = c[0];
        pose.z = c[2];
        AiAnimEntityRecorder::Write(pose, nullptr, record);
        Pose read;
        IAL0_FrameCard* card = nullptr;
        AiAnimEntityRecorder::Read(record, read, &card);
        EXPECT_EQ(read.rootHeight, c[1]) << c[0];
        EXPECT_EQ(read.z, c[3]) << c[2];
        EXPECT_EQ(card, nullptr);
    }
}

// Packed rotations come back within 1/256 a component; a component of 1.0
// (which overflows ten bits) is clamped and the rebuilt w never takes the
// root of a negative.
TEST(AiAnimEntityRecorderTest, PackedRotations) {
    const float s = std::sqrt(0.5f);
    const float cases[][4] = {
        {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, -1.0f}, {s, 0.0f, 0.0f, s}, {0.0f, -s, 0.0f, s},
        {0.5f, -0.5f, 0.5f, -0.5f}, {0.1f, 0.2f, -0.3f, 0.9273618f}, {-0.7f, 0.1f, 0.1f, 0.6999999f},
    };
    for (const auto& q : cases) {
        float back[4];
        AiAnimEntityRecorder::UnpackRotation(AiAnimEntityRecorder::PackRotation(q), back);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(back[i], q[i], 1.0f / 256) << i;
    }
    // The last a little over unit length, as rounding leaves one.
    const float edges[][4] = {
        {1.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.6f, 0.6f, 0.54f, 0.0f}};
    for (const auto& q : edges) {
        float back[4];
        AiAnimEntityRecorder::UnpackRotation(AiAnimEntityRecorder::PackRotation(q), back);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], q[i], 1.0f / 256) << i;
        EXPECT_FALSE(std::isnan(back[3]));
        EXPECT_LT(std::fabs(back[3]), 0.1f);
    }
}

// Headings the short way round; rotations by the shorter arc.
TEST(AiAnimEntityRecorderTest, Interpolation) {
    EXPECT_NEAR(std::fabs(AiAnimEntityRecorder::LerpHeading(3.1f, -3.1f, 0.5f)), 3.14159265f, 1e-5f);
    EXPECT_NEAR(std::fabs(AiAnimEntityRecorder::LerpHeading(-3.1f, 3.1f, 0.5f)), 3.14159265f, 1e-5f);
    EXPECT_NEAR(AiAnimEntityRecorder::LerpHeading(-0.5f, 0.5f, 0.25f), -0.25f, 1e-6f);
    const float s = std::sqrt(0.5f);
    const float identity[4] = {0, 0, 0, 1}, quarter[4] = {0, -s, 0, -s}, nearIdentity[4] = {0, 0, 0, -1};
    float out[4];
    AiAnimEntityRecorder::Slerp(identity, quarter, 0.5f, out);  // -quarter is the short way: 45 degrees
    EXPECT_NEAR(out[1], std::sin(3.14159265f / 8), 1e-5f);
    EXPECT_NEAR(out[3], std::cos(3.14159265f / 8), 1e-5f);
    AiAnimEntityRecorder::Slerp(identity, nearIdentity, 0.3f, out);
    EXPECT_NEAR(out[3], 1.0f, 1e-6f);
}

// A card tree that reads short (a record whose blends run past its end) is
// taken as none.
TEST(AiAnimEntityRecorderTest, ATreeThatReadsShortIsNone) {
    InitAnimationLayer(0.02f);
    const AL0_AnimationTable table{};
    AiAnimEntityRecorder::SetAnimationTable(&table);
    uint8_t record[AiAnimEntityRecorder::kRecordBytes] = {};
    Pose pose;
    const size_t head = AiAnimEntityRecorder::Write(pose, nullptr, record);
    record[head - 1] = 1;
    // Blend after blend (kind 1, angle, weight 0.5, inputs present).
    for (size_t at = head; at + 6 <= sizeof record; at += 6) {
        const uint8_t blend[6] = {1, 0xFF, 0x7F, 0xFF, 0x7F, 1};
        std::memcpy(record + at, blend, 6);
    }
    Pose read;
    IAL0_FrameCard* card = reinterpret_cast<IAL0_FrameCard*>(&read);
    AiAnimEntityRecorder::Read(record, read, &card);
    EXPECT_EQ(card, nullptr);
    AiAnimEntityRecorder::SetAnimationTable(nullptr);
    ShutdownAnimationLayer();
}

// A minute of a character's walk round a circle recorded a frame at a time
// and played back halfway between each pair: the entity stands within the
// quantisation of the middle of the two places and headings.
TEST(AiAnimEntityRecorderTest, AMinuteRecordedPlaysBackWithinTheQuantisation) {
    Character walker;
    AiAnimEntity entity(nullptr);
    entity.SetSubject(&walker);
    std::vector<std::vector<uint32_t>> records;
    std::vector<Vector3> places;
    const int frames = 60 * 50;
    for (int f = 0; f < frames; ++f) {
        const float a = float(f) * 0.01f;
        walker.position = Vector3(30.0f * std::cos(a), 0.0f, 30.0f * std::sin(a), 1.0f);
        entity.Update();
        places.push_back(entity.GetPosition());
        records.emplace_back(AiAnimEntityRecorder::kRecordBytes / 4, 0u);
        entity.GetRecorder().RecordState(records.back().data());
    }
    const float zStep = 11000.0f / 65535 / 100;  // metres
    for (int f = 1; f < frames; f += 97) {
        entity.GetRecorder().PlaybackState(records[f - 1].data(), records[f].data(), 0.5f, 0.02f);
        const Vector3 mid = (places[size_t(f - 1)] + places[size_t(f)]) * 0.5f;
        EXPECT_NEAR(entity.GetPosition().x, mid.x, 1e-4f) << f;
        EXPECT_NEAR(entity.GetPosition().z, mid.z, zStep) << f;
        EXPECT_EQ(entity.GetPosition().y, 0.0f);
    }
    entity.GetRecorder().EndPlayback();
}

}  // namespace ai_anim_entity_test
