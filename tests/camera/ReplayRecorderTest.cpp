/*
 * Checks how the replay recorder lays registered objects out in one record of 32-bit words,
 * records them frame by frame and plays them back blended. Objects take an entry on construction
 * and give it up on destruction; AllocateBuffers then fixes the layout that RecordAll and
 * PlaybackAll work on. The recorder is static state shared by the tests, so the fixture resets it
 * before and after each one.
 */
#include <gtest/gtest.h>

#include <bit>
#include <memory>

#include "anim/layer/AnimationLayer.h"
#include "camera/replay/ReplayRecorder.h"
#include "camera/replay/TeamAttackingnessRecord.h"
#include "tests/camera/ReplayProbe.h"

namespace replay_recorder_test {

using replay_probe::Probe;

class ReplayRecorderTest : public ::testing::Test {
protected:
    void SetUp() override { replay_probe::ResetRecorder(); }
    void TearDown() override { replay_probe::ResetRecorder(); }
};

TEST_F(ReplayRecorderTest, FreedEntriesAreReusedAndKeepTheirSliceOnceTheRecordIsFixed) {
    auto a = std::make_unique<Probe>(8);
    auto b = std::make_unique<Probe>(16);
    auto c = std::make_unique<Probe>(8);
    b.reset();
    // Before the record is fixed a freed entry is taken by any size.
    auto d = std::make_unique<Probe>(32);
    EXPECT_EQ(ReplayRecorder::GetEntryCount(), 3);
    EXPECT_EQ(ReplayRecorder::SliceOffset(d.get()), 2);
    // Entry order sets the offsets, not construction order: a has 2 words at 0, d sits in b's old
    // entry with 8 words at 2, so c starts at 10.
    EXPECT_EQ(ReplayRecorder::SliceOffset(c.get()), 10);
    ReplayRecorder::AllocateBuffers();
    EXPECT_EQ(ReplayRecorder::GetRecordWords(), 2u + 8u + 2u + 1u);

    // A substitution mid-match: d leaves, a larger object finds no slice,
    // one no larger takes d's, and c's slice stays where it was.
    c->words = {7, 8};
    ReplayRecorder::RecordAll();
    d.reset();
    auto larger = std::make_unique<Probe>(36);
    auto substitute = std::make_unique<Probe>(24);
    // 36 bytes are 9 words, one more than d's slice of 8, while the 6 words of 24 bytes fit.
    EXPECT_EQ(ReplayRecorder::SliceOffset(larger.get()), -1);
    EXPECT_EQ(ReplayRecorder::SliceOffset(substitute.get()), 2);
    EXPECT_EQ(ReplayRecorder::SliceOffset(c.get()), 10);
    substitute->words = {1, 2, 3, 4, 5, 6};
    c->words = {9, 10};
    ReplayRecorder::RecordAll();
    // An object without a slice is not asked to record at all, unlike one that merely has no words
    // to store.
    EXPECT_EQ(larger->records, 0);
    bool cut = true;
    ReplayRecorder::PlaybackAll(cut, 0.5f, 0.02f);
    // The two latest RecordAll calls supply the pair: 7, 8 from before the substitution and 9, 10
    // from after it.
    EXPECT_EQ(c->shownPrevious, (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(c->shownNext, (std::vector<uint32_t>{9, 10}));
    // The substitute's unwritten slice word of the fixed slice reads 0.
    EXPECT_EQ(ReplayRecorder::GetCurrent()[2 + 6], 0u);
}

TEST_F(ReplayRecorderTest, ObjectsWithoutWordsAreStillAskedToRecordAndPlayBack) {
    Probe none(0), three(3), one(4);
    ReplayRecorder::AllocateBuffers();
    // Sizes count in whole words, rounded down: 0 and 3 bytes give none, 4 give one, and the cut
    // word makes two.
    EXPECT_EQ(ReplayRecorder::GetRecordWords(), 2u);
    ReplayRecorder::RecordAll();
    bool cut = false;
    ReplayRecorder::PlaybackAll(cut, 0.25f, 0.0f);
    for (const Probe* p : {&none, &three, &one}) {
        EXPECT_EQ(p->records, 1);
        EXPECT_EQ(p->playbacks, 1);
    }
}

TEST_F(ReplayRecorderTest, TheCutWordMarksOneFrameAndPlaysAtWeightOne) {
    Probe p(8);
    ReplayRecorder::AllocateBuffers();
    // The cut word is the last of the record, behind all slices.
    const uint32_t flag = ReplayRecorder::GetRecordWords() - 1;
    struct Case {
        bool pending;
        uint32_t word;
        float weight;
    };
    for (const Case& c : {Case{true, 1, 1.0f}, Case{false, 0, 0.3f}}) {
        if (c.pending) ReplayRecorder::SetCutPending();
        ReplayRecorder::RecordAll();
        // The second pass sets nothing pending and expects 0, so one RecordAll must use the
        // request up.
        EXPECT_EQ(ReplayRecorder::GetCurrent()[flag], c.word);
        // Starts as the opposite of the expected answer, so PlaybackAll has to write it in both
        // cases.
        bool cut = !c.pending;
        ReplayRecorder::PlaybackAll(cut, 0.3f, -0.04f);
        EXPECT_EQ(cut, c.pending);
        EXPECT_FLOAT_EQ(p.weight, c.weight);
        EXPECT_EQ(g_bAnimEventsEnabled, 0);
        // The -0.04 seconds passed in become -40 milliseconds.
        EXPECT_FLOAT_EQ(g_fAnimFrameTimeMs, -40.0f);
    }
    g_fAnimBaseFrameTimeMs = 20.0f;
    ReplayRecorder::EndPlaybackAll();
    // Ending playback takes the frame time from the base value, 20, in place of the -40 that
    // playback left.
    EXPECT_EQ(p.ends, 1);
    EXPECT_EQ(g_bAnimEventsEnabled, 1);
    EXPECT_FLOAT_EQ(g_fAnimFrameTimeMs, 20.0f);
}

TEST_F(ReplayRecorderTest, BuffersAreAllocatedOnceAndFreedOnce) {
    Probe p(20);
    ReplayRecorder::FreeBuffers();
    EXPECT_FALSE(ReplayRecorder::HasBuffers());
    ReplayRecorder::AllocateBuffers();
    uint32_t* first = ReplayRecorder::GetCurrent();
    ReplayRecorder::AllocateBuffers();
    EXPECT_EQ(ReplayRecorder::GetCurrent(), first);
    // 20 bytes are 5 words, 6 with the cut word; those 24 bytes take an allocation of 32.
    EXPECT_EQ(ReplayRecorder::GetAllocationBytes(), 32u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 64, 0u);
    ReplayRecorder::FreeBuffers();
    EXPECT_FALSE(ReplayRecorder::HasBuffers());
    // A registry cleared while records exist starts a new layout: the next
    // match's objects get their slices.
    ReplayRecorder::AllocateBuffers();
    ReplayRecorder::Clear();
    Probe next(12);
    ReplayRecorder::AllocateBuffers();
    // p is still alive but lost its entry in Clear, so only next counts: 3 words and the cut word.
    EXPECT_EQ(ReplayRecorder::GetRecordWords(), 4u);
    EXPECT_EQ(ReplayRecorder::SliceOffset(&next), 0);
}

TEST_F(ReplayRecorderTest, TooManyObjectsStopWithAMessage) {
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < ReplayRecorder::kMaxEntries; ++i) probes.push_back(std::make_unique<Probe>(0));
    EXPECT_DEATH(Probe extra(0), "more than 531 recorded objects");
    // The statement runs in a child process, so its Clear, needed because the table is full,
    // leaves the entries here alone. 4095 words and the cut word make 4096, which already stops.
    EXPECT_DEATH(
        {
            ReplayRecorder::Clear();
            Probe big(4095 * 4);
            ReplayRecorder::AllocateBuffers();
        },
        "4096 words a frame");
}

TEST_F(ReplayRecorderTest, TeamAttackingnessIsRecordedInHundredthsAndBlended) {
    float live[2] = {0.25f, 0.75f};
    TeamAttackingnessRecord record([&](int team) { return live[team]; });
    ReplayRecorder::AllocateBuffers();
    EXPECT_EQ(ReplayRecorder::GetRecordWords(), 5u);
    ReplayRecorder::RecordAll();
    live[0] = 0.75f;
    live[1] = 0.25f;
    ReplayRecorder::RecordAll();
    EXPECT_EQ(ReplayRecorder::GetCurrent()[0], std::bit_cast<uint32_t>(75.0f));
    bool cut = false;
    ReplayRecorder::PlaybackAll(cut, 0.5f, 0.0f);
    // Home goes from 25 to 75 and away from 75 to 25; halfway both are 50, read back as 0.5.
    EXPECT_FLOAT_EQ(record.GetHome(), 0.5f);
    EXPECT_FLOAT_EQ(record.GetAway(), 0.5f);
}

}  // namespace replay_recorder_test
