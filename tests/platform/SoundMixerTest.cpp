/*
 * Feeds synthetic tones and steady levels to a SoundMixer and measures the interleaved 16-bit
 * frames it returns. The helpers build sample data, wrap it as a MixerSound, pull one frame and
 * reduce it to a peak or an RMS value, so pitch, pan, envelopes and looping are judged from the
 * output. Later tests compare mixers driven by one script and check the block transfer, which has
 * its own level and position. A voice's time moves on by one frame with each MixFrame call, even
 * when the output pointer is null.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/SoundMixer.h"

namespace {

using platform::MixerSound;
using platform::SoundMixer;

constexpr int kFrame = 960;      // 50 Hz
constexpr uint32_t kPitch = 4096;  // 25,190.4 source samples a second
constexpr double kSourceRate = kPitch * 6.15;
constexpr int kPeriod = 32;  // source samples per cycle of the test tone

// Makes a tone with a period of 32 samples, so sample 8 holds the positive peak. The amplitude
// must not exceed 127, or the cast to a signed byte would wrap.
std::vector<int8_t> Sine(int samples, int amplitude) {
    std::vector<int8_t> d(samples);
    for (int i = 0; i < samples; ++i)
        d[i] = static_cast<int8_t>(std::lround(amplitude * std::sin(2 * M_PI * i / kPeriod)));
    return d;
}

// The result points into the vector and does not own the data, so the tests keep the vector in a
// named variable for as long as the mixer plays it.
MixerSound Sound(const std::vector<int8_t>& d, bool loop = false, uint32_t loopStart = 0) {
    MixerSound s;
    s.data = d.data();
    s.count = static_cast<uint32_t>(d.size());
    s.loop = loop;
    s.loopStart = loopStart;
    return s;
}

// One frame is SamplesPerFrame pairs, left then right, hence twice that many values.
std::vector<int16_t> Frame(SoundMixer& m) {
    std::vector<int16_t> f(2 * m.SamplesPerFrame());
    m.MixFrame(f.data());
    return f;
}

// Channel 0 is left and 1 is right. Stepping by two stays in one channel, and the divisor is the
// number of pairs, not of values.
double Rms(const std::vector<int16_t>& f, int channel) {
    double sum = 0;
    for (size_t k = channel; k < f.size(); k += 2) sum += double(f[k]) * f[k];
    return std::sqrt(sum / (f.size() / 2));
}

int PeakOf(const std::vector<int16_t>& f) {
    int peak = 0;
    // Widened to int before abs, since 32768, the magnitude of -32768, does not fit in 16 bits.
    for (int16_t v : f) peak = std::max(peak, std::abs(int(v)));
    return peak;
}

TEST(SoundMixer, AOneShotToneHasItsPitchsFrequencyAndLength) {
    // One second of source at this pitch: 50 frames, the tone at 787.2 Hz.
    const std::vector<int8_t> tone = Sine(static_cast<int>(kSourceRate), 100);
    SoundMixer m(50);
    ASSERT_TRUE(m.Start(0, Sound(tone), kPitch, 0x3FFF, 0x3FFF, 0, 0));
    int sounding = 0;
    long crossings = 0;
    int16_t last = 0;
    for (int frame = 0; frame < 60; ++frame) {
        const std::vector<int16_t> f = Frame(m);
        if (PeakOf(f) > 0) ++sounding;
        if (frame == 0) {
            EXPECT_GT(PeakOf(f), 20000) << "sounds from the first frame after the start";
        }
        for (size_t k = 0; k < f.size(); k += 2) {
            // Exact zeros have no sign and are skipped. A crossing is counted when the sign
            // differs from that of the last nonzero left sample, so a zero between two half waves
            // counts once, and silence after the end adds nothing.
            if (f[k] == 0) continue;
            if ((f[k] > 0) != (last > 0) && last != 0) ++crossings;
            last = f[k];
        }
    }
    EXPECT_NEAR(sounding, 50, 1);
    EXPECT_FALSE(m.Sounding(0));
    // Two crossings per cycle give 2 * 25190.4 / 32 = 1574.4, and the tolerance of half a percent
    // allows about 8 either way.
    const double expected = 2 * kSourceRate / kPeriod;  // crossings in the one second it sounded
    EXPECT_NEAR(double(crossings), expected, expected * 0.005);

    // Twice the pitch: twice the frequency for half the time.
    SoundMixer fast(50);
    ASSERT_TRUE(fast.Start(3, Sound(tone), 2 * kPitch, 0x3FFF, 0x3FFF, 0, 0));
    int fastFrames = 0;
    for (int frame = 0; frame < 40; ++frame) fastFrames += PeakOf(Frame(fast)) > 0;
    EXPECT_NEAR(fastFrames, 25, 1);
}

TEST(SoundMixer, PansGiveTheirChannelRatio) {
    const std::vector<int8_t> tone = Sine(kPeriod * 8, 100);
    struct Case {
        int left, right;
    };
    // The first pair of levels is 11468 and 4914, a ratio of about 2.33. The last is quieter on
    // the left, about 0.25, so a swap of channels would show.
    for (const Case& c : {Case{0x3FFF * 7 / 10, 0x3FFF * 3 / 10}, Case{0x2000, 0x2000}, Case{0x1000, 0x3FFF}}) {
        SoundMixer m(50);
        ASSERT_TRUE(m.Start(5, Sound(tone, true), kPitch, c.left, c.right, 0, 0));
        Frame(m);
        const std::vector<int16_t> f = Frame(m);
        EXPECT_NEAR(Rms(f, 0) / Rms(f, 1), double(c.left) / c.right, 0.01 * c.left / c.right)
            << c.left << "/" << c.right;
    }
    // Out-of-range levels are held to 0..0x3FFF: nothing leaks into a muted side.
    SoundMixer m(50);
    ASSERT_TRUE(m.Start(0, Sound(tone, true), kPitch, 0x7FFF, -5, 0, 0));
    const std::vector<int16_t> f = Frame(m);
    EXPECT_EQ(Rms(f, 1), 0.0);
    EXPECT_LE(PeakOf(f), 100 * 256);
}

TEST(SoundMixer, AttackRisesAndReleaseFallsOverTheirTimes) {
    // A sample of 100 at full level comes out as 100 * 256 = 25600, the plateau the checks below
    // refer to.
    const std::vector<int8_t> level(64, 100);  // a steady level shows the envelope itself
    // Attack 20: 20*20/2 = 200 ms, ten frames.
    SoundMixer m(50);
    ASSERT_TRUE(m.Start(7, Sound(level, true), kPitch, 0x3FFF, 0x3FFF, 20, 8));
    int previous = -1;
    for (int frame = 0; frame < 10; ++frame) {
        const std::vector<int16_t> f = Frame(m);
        EXPECT_GT(f[0], previous) << frame;
        // The value two from the end is the frame's last left sample. Both channels have equal
        // levels here, so left and right values can be compared freely.
        EXPECT_LT(f[0], f[f.size() - 2]) << "rises within frame " << frame;
        previous = f.back();
        if (frame == 4) {
            EXPECT_NEAR(f.back(), 25600 / 2, 200);  // half way at 100 ms
        }
    }
    EXPECT_NEAR(previous, 25600, 10);
    EXPECT_EQ(Frame(m)[0], previous) << "held after the attack";

    // Release 8: 2^(8-6) = 4 frames, sounding (the tail) until it ends.
    m.Stop(7);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_TRUE(m.Sounding(7)) << frame;
        const std::vector<int16_t> f = Frame(m);
        // The first sample of each release frame falls in equal steps: 25600, 19200, 12800, 6400.
        EXPECT_NEAR(f[0], 25600 * (4 - frame) / 4, 30) << frame;
    }
    EXPECT_FALSE(m.Sounding(7));
    EXPECT_EQ(PeakOf(Frame(m)), 0);

    // Release lengths in frames (fractions for r below 6), capped at 2^12.
    struct Case {
        int release;
        int frames;  // frames the tail still sounds in after the stop
    };
    // A release of 0 is a fraction of a frame but still occupies one. 9 gives 2^(9-6) = 8 frames;
    // 18 reaches the cap exactly, and 200 must be held to it.
    for (const Case& c : {Case{0, 1}, Case{6, 1}, Case{9, 8}, Case{18, 4096}, Case{200, 4096}}) {
        SoundMixer r(50);
        ASSERT_TRUE(r.Start(0, Sound(level, true), kPitch, 0x3FFF, 0x3FFF, 0, c.release));
        Frame(r);
        r.Stop(0);
        int frames = 0;
        // The limit lies above the longest release, so a tail that never ends fails the comparison
        // instead of hanging the test.
        while (r.Sounding(0) && frames < 5000) {
            r.MixFrame(nullptr);
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << "release " << c.release;
    }
}

TEST(SoundMixer, LoopsReturnToTheirLoopStart) {
    // Half a second of silence, then one cycle that loops: after the first
    // pass the tone never falls back into the silent lead-in.
    std::vector<int8_t> data(static_cast<size_t>(kSourceRate / 2), 0);
    const std::vector<int8_t> cycle = Sine(kPeriod, 100);
    const uint32_t loopStart = static_cast<uint32_t>(data.size());
    data.insert(data.end(), cycle.begin(), cycle.end());
    SoundMixer m(50);
    ASSERT_TRUE(m.Start(47, Sound(data, true, loopStart), kPitch, 0x3FFF, 0x3FFF, 0, 0));
    // The lead-in is 12595 samples, a hair under 25 frames, so the first 24 frames lie wholly
    // within it.
    for (int frame = 0; frame < 24; ++frame) EXPECT_EQ(PeakOf(Frame(m)), 0) << frame;
    Frame(m);  // the frame the tone begins in
    const double steady = Rms(Frame(m), 0);
    // A sine's RMS is its peak over the square root of two, here about 18102.
    EXPECT_NEAR(steady, 100 * 256 / std::sqrt(2.0), 300);
    for (int frame = 0; frame < 500; ++frame) {
        const std::vector<int16_t> f = Frame(m);
        ASSERT_NEAR(Rms(f, 0), steady, steady * 0.01) << frame;
    }
    EXPECT_TRUE(m.Sounding(47));
}

TEST(SoundMixer, SumsSaturateInsteadOfWrapping) {
    const std::vector<int8_t> high(16, 127), low(16, -128);
    SoundMixer m(50);
    // 24 full high voices on the right alone, 24 full low ones on the left.
    for (int v = 0; v < platform::kMixerVoices; ++v)
        ASSERT_TRUE(m.Start(v, Sound(v < 24 ? high : low, true), kPitch, v < 24 ? 0 : 0x3FFF, v < 24 ? 0x3FFF : 0,
                            0, 0));
    // Each side sums 24 voices of about 32500, some 780000 in size, far outside 16 bits. The low
    // voices set the left limit and the high ones the right.
    const std::vector<int16_t> f = Frame(m);
    EXPECT_EQ(f[0], -32768);
    EXPECT_EQ(f[1], 32767);
    EXPECT_FALSE(m.Start(48, Sound(high), kPitch, 0, 0, 0, 0));
    EXPECT_FALSE(m.Start(-1, Sound(high), kPitch, 0, 0, 0, 0));
}

// A scripted evening of voices: starts, level and pitch changes, stops.
void Script(SoundMixer& m, int frame, const std::vector<int8_t>& a, const std::vector<int8_t>& b) {
    // Start, change and stop hit overlapping voices on purpose of the modulo arithmetic: at frame
    // 143 the loop started on voice 4 gets new levels in the same call. The order of these lines
    // therefore affects the result.
    if (frame % 7 == 0) m.Start(frame % 48, Sound(a), 3000 + frame * 13, 0x3000, 0x1000 + frame * 10, frame % 30, 7);
    if (frame % 11 == 0) m.Start((frame + 5) % 48, Sound(b, true, 10), 5000, 0x3FFF, 0x2000, 5, 9);
    if (frame % 13 == 0) m.SetLevels((frame + 5) % 48, 0x800, 0x3FFF);
    if (frame % 17 == 0) m.SetPitch((frame + 5) % 48, 9000);
    if (frame % 5 == 0) m.Stop((frame + 1) % 48);
}

TEST(SoundMixer, TwoRunsAreByteIdenticalAndKeepingNothingAdvancesTheSame) {
    const std::vector<int8_t> a = Sine(5000, 90), b = Sine(300, 60);
    SoundMixer first(50), second(50), silent(50);
    std::vector<int16_t> one, two;
    for (int frame = 0; frame < 300; ++frame) {
        Script(first, frame, a, b);
        Script(second, frame, a, b);
        Script(silent, frame, a, b);
        const std::vector<int16_t> f1 = Frame(first), f2 = Frame(second);
        one.insert(one.end(), f1.begin(), f1.end());
        two.insert(two.end(), f2.begin(), f2.end());
        silent.MixFrame(nullptr);
        // The first mixer has already mixed this frame, so both stand at the same point. Checking
        // each frame names the first one where they part.
        ASSERT_EQ(silent.StateDigest(), first.StateDigest()) << frame;
    }
    EXPECT_EQ(one, two);
    // Two silent runs would also be identical, so this proves that something was heard.
    EXPECT_GT(PeakOf(one), 10000);
    for (int v = 0; v < platform::kMixerVoices; ++v) EXPECT_EQ(silent.Sounding(v), first.Sounding(v)) << v;
}

TEST(SoundMixer, SixtyHertzFramesHold800Pairs) {
    EXPECT_EQ(SoundMixer(60).SamplesPerFrame(), 800);
    EXPECT_EQ(SoundMixer(50).SamplesPerFrame(), 960);
}

}  // namespace

namespace {

TEST(SoundMixer, TheBlockTransferLoopsItsPairsAtTheBlockLevel) {
    // Five pairs: left 1000 x k, right -1000 x k.
    std::vector<uint8_t> block(5 * 4);
    for (int k = 0; k < 5; ++k) {
        const int16_t l = int16_t(1000 * k), r = int16_t(-1000 * k);
        // Pairs are stored low byte first. The cast to unsigned before the shift keeps the sign
        // bits out: -1000 is 0xFC18 and is stored as 0x18, 0xFC.
        block[4 * k] = uint8_t(l), block[4 * k + 1] = uint8_t(uint16_t(l) >> 8);
        block[4 * k + 2] = uint8_t(r), block[4 * k + 3] = uint8_t(uint16_t(r) >> 8);
    }
    const struct {
        int level;
        int16_t left, right;  // pair 3 (3000, -3000) at the level, rounded down
    } cases[] = {{0x3FFF, 2999, -3000}, {0x2000, 1500, -1500}, {0x7FFF, 2999, -3000}, {0, 0, 0}};
    for (const auto& c : cases) {
        SoundMixer m;
        m.SetBlockLevel(c.level);
        m.StartBlock(block.data(), 5);
        const std::vector<int16_t> f = Frame(m);
        // 960 samples: the five pairs over and over.
        EXPECT_EQ(f[2 * 3], c.left) << c.level;
        EXPECT_EQ(f[2 * 3 + 1], c.right) << c.level;
        // Pair 503 is again pair 3 of the block, since 503 = 100 * 5 + 3.
        EXPECT_EQ(f[2 * (3 + 5 * 100)], c.left) << c.level;
        EXPECT_EQ(f[2 * (3 + 5 * 100) + 1], c.right) << c.level;
        // 960 is 192 whole passes of five, so the position is back at 0.
        EXPECT_EQ(m.BlockPosition(), 960u % 5u);
        m.StopBlock();
        // Value 6 is the left half of pair 3, which would sound again if the block were still
        // playing from position 0.
        EXPECT_EQ(Frame(m)[6], 0);
    }
}

}  // namespace
