/*
 * Checks the replay tape from its coding up: ReplayCoding packs words into bytes, ReplayFrameStore
 * keeps blocks in a ring that gives up its oldest frames, and ReplayTape records, rewinds and
 * replays the recorder's frames. The tape tests record through LiveFrame, move the tape and
 * compare the recorder's current and previous buffers with what was recorded. Recording and
 * playback share those two buffers. Positions count kFrame to a frame: the target is the exact
 * point shown, and the playback position is that of the newer record held.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "camera/replay/ReplayCoding.h"
#include "camera/replay/ReplayFrameStore.h"
#include "camera/replay/ReplayTape.h"
#include "tests/camera/ReplayProbe.h"

namespace replay_tape_test {

using replay_probe::Probe;
using Record = std::vector<uint32_t>;

class ReplayTapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        replay_probe::ResetRecorder();
        gReplayLivePosition = 0;
    }
    void TearDown() override { replay_probe::ResetRecorder(); }

    // Records the live frame and moves the clock on, as a frame of play.
    static void LiveFrame(ReplayTape& tape) {
        // The record belongs to the position before the step, so the first frame lies at 0 and
        // frame n at n * kFrame.
        tape.RecordFrame();
        gReplayLivePosition += ReplayTape::kFrame;
    }
    static Record Current() {
        const uint32_t* r = ReplayRecorder::GetCurrent();
        // A copy, because the next recorded or replayed frame changes the buffer.
        return Record(r, r + ReplayRecorder::GetRecordWords());
    }
    static Record Previous() {
        const uint32_t* r = ReplayRecorder::GetPrevious();
        return Record(r, r + ReplayRecorder::GetRecordWords());
    }
};

TEST(ReplayCodingTest, VectorsEncodeAsWrittenByHandAndDecodeBack) {
    struct Case {
        const char* name;
        std::vector<uint32_t> values;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint32_t> zeros(130, 0u);
    // The byte-limit values are -128 (0xFFFFFF80) and 127, the ends of a signed byte, and 128, the
    // first value beyond it.
    const Case cases[] = {
        {"one value", {5}, {0x03, 0x00, 0x40, 0x05, 0x00}},
        {"byte limits", {0xFFFFFF80u, 127, 128}, {0x09, 0x00, 0x41, 0x80, 0x7F, 0x80, 0x80, 0x00, 0x00, 0x00, 0x00}},
        {"runs of 64", zeros, {0x03, 0x00, 0x3F, 0x3F, 0x02}},
        {"narrow inside a byte group", {1, 0, 1}, {0x05, 0x00, 0x42, 0x01, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        // Encode is given no output size, so the buffer must hold the worst case; the returned
        // length then trims it.
        std::vector<uint8_t> out(ReplayCoding::MaxEncodedBytes(c.values.size()));
        const size_t length = ReplayCoding::Encode(c.values.data(), c.values.size(), out.data());
        out.resize(length);
        EXPECT_EQ(out, c.bytes) << c.name;
        // Filled with a value no case contains, so that a word Decode leaves untouched cannot pass
        // for a decoded zero.
        std::vector<uint32_t> back(c.values.size(), 0xDEADu);
        EXPECT_EQ(ReplayCoding::Decode(out.data(), out.size(), back.data(), back.size()),
                  static_cast<int32_t>(c.values.size()))
            << c.name;
        EXPECT_EQ(back, c.values) << c.name;
    }
    // A stream cut short or naming more values than there is room for.
    const uint8_t shortStream[] = {0x05, 0x00, 0x81, 0x01};
    uint32_t room[4];
    EXPECT_EQ(ReplayCoding::Decode(shortStream, sizeof shortStream, room, 4), -1);
    const uint8_t tooMany[] = {0x01, 0x00, 0x3F};
    EXPECT_EQ(ReplayCoding::Decode(tooMany, sizeof tooMany, room, 4), -1);
}

TEST(ReplayFrameStoreTest, ABlockEndingAtTheRingsEndPutsTheNextHeaderAtItsStart) {
    ReplayFrameStore store;
    store.Reset(nullptr);
    // Header, length word and 16376 bytes: 32 frames fill the ring exactly.
    std::vector<uint8_t> block(16376);
    for (int frame = 0; frame < 32; ++frame) {
        // Reset leaves the first frame open, so only the later ones are begun here.
        if (frame > 0) store.BeginFrame();
        // Each block is filled with its frame number, which tells later which frame a read came
        // from.
        std::memset(block.data(), frame, block.size());
        ASSERT_TRUE(store.WriteBlock(block.data(), static_cast<uint32_t>(block.size())));
        EXPECT_EQ(store.FinishFrame(), 0u);
    }
    // 32 frames of 16384 bytes end at 524288, the ring's size, and the position wraps to 0.
    EXPECT_EQ(store.GetDataPosition(), 0u);
    store.BeginFrame();
    EXPECT_EQ(store.GetCurrentHeader(), 0u);
    // The new header took the oldest frame's place.
    block.assign(10, 0xAB);
    ASSERT_TRUE(store.WriteBlock(block.data(), 10));
    // One old frame was lost to this one, though it holds only 10 bytes; the oldest is now the
    // second, at 16384.
    EXPECT_EQ(store.FinishFrame(), 1u);
    EXPECT_EQ(store.GetOldestHeader(), 16384u);
    // Back one frame: the last block of the lap reads whole.
    store.PreviousFrame();
    EXPECT_EQ(store.GetCurrentHeader(), 31u * 16384u);
    std::vector<uint8_t> read(ReplayFrameStore::kMaxBlockBytes);
    uint32_t bytes = 0;
    ASSERT_EQ(store.ReadBlock(read.data(), bytes), 1);
    EXPECT_EQ(bytes, 16376u);
    EXPECT_EQ(read[0], 31);
    EXPECT_EQ(read[16375], 31);
    store.NextFrame();
    ASSERT_EQ(store.ReadBlock(read.data(), bytes), 1);
    EXPECT_EQ(bytes, 10u);
    EXPECT_EQ(read[9], 0xAB);
    // A block one byte over the limit is refused by the return value.
    EXPECT_FALSE(store.WriteBlock(read.data(), ReplayFrameStore::kMaxBlockBytes + 1));
}

TEST_F(ReplayTapeTest, EvolvingRecordsRewoundToTheOldestAndForwardAgainAreBitForBit) {
    std::vector<std::unique_ptr<Probe>> objects;
    for (uint32_t bytes : {288u, 160u, 160u, 0u, 16u, 144u, 1200u}) objects.push_back(std::make_unique<Probe>(bytes));
    ReplayTape tape;
    ReplayRecorder::AllocateBuffers();
    // The fixed seed gives the same records on every run.
    std::mt19937 random(114);
    std::vector<Record> history;
    constexpr int kFrames = 3000;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (auto& o : objects)
            for (uint32_t& w : o->words) {
                // Half the words stay as they are, 35 in 100 move by -127 to 127, and the rest
                // take any value, so small and wide changes mix within a frame.
                const uint32_t r = random() % 100;
                if (r < 50) continue;
                if (r < 85) w += static_cast<uint32_t>(static_cast<int32_t>(random() % 255) - 127);
                else w = static_cast<uint32_t>(random());
            }
        LiveFrame(tape);
        history.push_back(Current());
    }
    // The ring is too small for all of it: the oldest went.
    EXPECT_EQ(tape.GetTotal(), static_cast<uint32_t>(kFrames));
    ASSERT_LT(tape.GetAvailable(), static_cast<uint32_t>(kFrames));
    ASSERT_GT(tape.GetAvailable(), 100u);
    const uint32_t live = tape.GetLiveEnd() / ReplayTape::kFrame;
    // Both ends count: with 1000 frames available and the live end at frame 2999, the oldest would
    // be 2000.
    const uint32_t oldest = live - (tape.GetAvailable() - 1);

    // Far beyond the oldest: held there, and asking again changes nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        tape.Advance(-static_cast<int32_t>(kFrames * ReplayTape::kFrame));
        EXPECT_EQ(tape.GetTarget(), oldest * ReplayTape::kFrame);
        // Playback needs a pair of records, so with the target on the oldest frame the newer
        // record is the one after it.
        EXPECT_EQ(tape.GetPlayback(), (oldest + 1) * ReplayTape::kFrame);
    }
    EXPECT_EQ(Current(), history[oldest + 1]);
    EXPECT_EQ(Previous(), history[oldest]);
    // Forward a frame at a time: the buffers hold the records around the
    // playback position.
    int mismatches = 0, steps = 0;
    while (tape.GetPlayback() < tape.GetLiveEnd() && steps++ < kFrames) {
        tape.Advance(ReplayTape::kFrame);
        const uint32_t frame = tape.GetPlayback() / ReplayTape::kFrame;
        mismatches += Current() != history[frame] || Previous() != history[frame - 1];
    }
    EXPECT_EQ(mismatches, 0);
    // The first step only takes the target from the oldest frame to the next, which is already
    // loaded; the playback position moves from the second step on.
    EXPECT_EQ(steps, static_cast<int>(tape.GetAvailable()) - 1);
    EXPECT_EQ(tape.GetPlayback(), tape.GetLiveEnd());
    // And recording goes on from the live end.
    LiveFrame(tape);
    // The last live record has to be back in the buffers here, or the new frame would follow the
    // wrong one.
    EXPECT_EQ(Previous(), history.back());
}

TEST_F(ReplayTapeTest, OneAndTwoFramesOnlyMoveTheWeight) {
    Probe p(8);
    ReplayTape tape;
    ReplayRecorder::AllocateBuffers();
    p.words = {1, 2};
    LiveFrame(tape);
    // With a single frame there is no older record to blend from, so the rewind is held at the
    // live end.
    EXPECT_EQ(tape.Advance(-ReplayTape::kFrame), 0);
    EXPECT_EQ(tape.GetTarget(), tape.GetLiveEnd());
    p.words = {3, 4};
    LiveFrame(tape);
    const uint32_t end = tape.GetLiveEnd();
    struct Step {
        int32_t step;
        uint32_t target;
    };
    // 100 and then 50000 back make 50100, more than a frame, so the target is held one frame
    // behind the end; 70000 forward is held at the end itself.
    for (const Step& s : {Step{-100, end - 100}, Step{-50000, end - ReplayTape::kFrame}, Step{70000, end}}) {
        EXPECT_EQ(tape.Advance(s.step), 0);
        EXPECT_EQ(tape.GetTarget(), s.target);
        EXPECT_EQ(tape.GetPlayback(), end);
    }
    // The words of the newest frame, then its cut word: no record was moved.
    EXPECT_EQ(Current(), (Record{3, 4, 0}));
}

TEST_F(ReplayTapeTest, SpeedZeroPlaysTheSameRecordsAgainAtTheSameWeight) {
    Probe p(4);
    ReplayTape tape;
    ReplayRecorder::AllocateBuffers();
    for (uint32_t v = 1; v <= 10; ++v) {
        p.words = {v * 10};
        LiveFrame(tape);
    }
    bool cut = true;
    tape.PlayAtSpeed(cut, -2.5f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(tape.PlayAtSpeed(cut, 0.0f), 0);
        EXPECT_FALSE(cut);
        // The ten frames lie at 0 to 9, and 2.5 back from 9 is 6.5: halfway between frame 6,
        // holding 70, and frame 7, holding 80.
        EXPECT_EQ(p.shownPrevious, (Record{70}));
        EXPECT_EQ(p.shownNext, (Record{80}));
        EXPECT_FLOAT_EQ(p.weight, 0.5f);
        EXPECT_FLOAT_EQ(p.seconds, 0.0f);
    }
    tape.JumpToEnd();
    // Jumping to the end also ends playback for the objects, once, and brings the newest live
    // record back.
    EXPECT_EQ(p.ends, 1);
    EXPECT_EQ(Current(), (Record{100, 0}));
}

TEST_F(ReplayTapeTest, ARewindFasterThanTheFramesSinceACutIsHeldNotFatal) {
    Probe p(4);
    ReplayTape tape;
    ReplayRecorder::AllocateBuffers();
    for (uint32_t v = 1; v <= 20; ++v) {
        p.words = {v};
        LiveFrame(tape);
    }
    tape.MarkCut();
    p.words = {21};
    LiveFrame(tape);
    tape.PlayManual(-30.0f);
    // One frame recorded since the cut: one frame back at most.
    EXPECT_EQ(Current(), (Record{20, 0}));
    EXPECT_EQ(Previous(), (Record{19, 0}));
    // The same request again gains just one more frame, as the limit holds for each call.
    tape.PlayManual(-30.0f);
    EXPECT_EQ(Current(), (Record{19, 0}));
}

TEST_F(ReplayTapeTest, AFrameTooChangedToStoreStartsTheTapeAgainAsACut) {
    // 4094 words and the cut word make 4095, one below the count at which the recorder stops; the
    // cut word is at index 4094.
    Probe big(4094 * 4);
    ReplayTape tape;
    ReplayRecorder::AllocateBuffers();
    for (uint32_t frame = 0; frame < 4; ++frame) {
        // Frame 2 moves every word by more than a byte holds.
        for (uint32_t& w : big.words) w += frame == 2 ? 1000u : 1u;
        LiveFrame(tape);
    }
    EXPECT_EQ(tape.GetRefusedFrames(), 1);
    // Frames 0 and 1 are gone: the refused frame 2 became the first of the new tape, and frame 3
    // follows it.
    EXPECT_EQ(tape.GetAvailable(), 2u);
    tape.Advance(-10 * static_cast<int32_t>(ReplayTape::kFrame));
    // Rewound as far as it goes, the older record is frame 2, marked as a cut; its words are 1 + 1
    // + 1000 = 1002.
    EXPECT_EQ(Previous()[4094], 1u);
    EXPECT_EQ(Previous()[0], 1002u);
}

}  // namespace replay_tape_test
