// The full-screen movie player over program streams made by mkpss's maker:
// every picture decoded once and shown once in order, the display and the
// sound held back until five pictures are ready, the skip callback's
// threshold, the open attempts, and the streams that cannot play.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "gfx/MoviePlayer.h"
#include "platform/ByteOrder.h"
#include "platform/Disc.h"
#include "platform/DmaSink.h"
#include "platform/Dma.h"
#include "platform/Gs.h"
#include "platform/IpuCodec.h"
#include "platform/SoundBlockTransfer.h"
#include "platform/SoundHost.h"
#include "tests/core/DiscFixture.h"
#include "tools/mkpss/MkPss.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 32;

// Smooth waves survive lossy coding well, and the flat blue level, 40 + 20 * f, sets neighbouring
// pictures apart. Red and green stay within 38 to 218; blue wraps from picture 11 on, where 260
// becomes 4.
std::vector<uint8_t> Picture(int f) {
    std::vector<uint8_t> p(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* q = &p[(size_t(y) * kW + x) * 4];
            q[0] = uint8_t(128 + 90 * std::sin((x + 5 * f) * 0.1));
            q[1] = uint8_t(128 + 90 * std::sin((y + 3 * f) * 0.2));
            q[2] = uint8_t(40 + 20 * f);
            q[3] = 0x80;
        }
    return p;
}

struct Stream {
    std::vector<std::vector<uint8_t>> pictures;
    std::vector<uint8_t> bytes;
};

Stream MakeStream(int pictures, bool tone) {
    Stream s;
    ProgramStreamMovie m;
    m.width = kW;
    m.height = kH;
    m.rate = 25;
    for (int f = 0; f < pictures; ++f) s.pictures.push_back(Picture(f));
    // The movie takes raw pointers into s.pictures, so this waits until that vector has stopped
    // growing, and the pictures must live until the stream is made.
    for (const auto& p : s.pictures) m.pictures.push_back(p.data());
    // 48,000 / 25 is 1,920 sample frames a picture, so nine pictures get 17,280 and the sound is
    // as long as the video.
    if (tone) m.pcm = TonePcm(440, uint32_t(pictures) * 48000 / 25);
    s.bytes = MakeProgramStream(m);
    return s;
}

// The left channel of a WAV file from its first sounding sample to its last.
std::vector<int16_t> HeardLeft(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> left;
    // Samples start after a 44-byte header; a frame is four bytes with the left sample first, and
    // a cut-off last frame is dropped.
    for (size_t i = 44; i + 4 <= bytes.size(); i += 4) left.push_back(platform::ReadS16LE(&bytes[i]));
    // Trimming stops where the two ends meet, so a silent file gives an empty result; zeros
    // between sounding samples are kept.
    size_t first = 0, last = left.size();
    while (first < last && left[first] == 0) ++first;
    while (last > first && left[last - 1] == 0) --last;
    return std::vector<int16_t>(left.begin() + ptrdiff_t(first), left.begin() + ptrdiff_t(last));
}

class MoviePlayerTest : public testing::Test {
protected:
    void SetUp() override {
        platform::SetDiscDirectory(m_disc.Root().c_str());
        platform::SetDmaSink(&platform::GsSink());
        // The display memory is read back after a movie, so it is cleared to keep an earlier
        // test's pixels from passing for this one's.
        platform::Gs().Memory().Clear();
    }
    void TearDown() override { platform::SetDmaSink(nullptr); }

    DiscFixture m_disc;
};

TEST_F(MoviePlayerTest, EveryPictureIsShownOnceInOrderAfterFiveAreReady) {
    // The ready counts are the pictures waiting when the display and the sound began; -1 stands
    // for a movie whose sound never started.
    const struct {
        int pictures;
        bool tone;
        int readyAtDisplay;
        int readyAtSound;
    } cases[] = {
        {9, true, 5, 5},
        {9, false, 5, -1},
        // Fewer pictures than the queue holds start once all are ready.
        {3, true, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pictures << " pictures" << (c.tone ? ", a tone" : ""));
        const Stream s = MakeStream(c.pictures, c.tone);
        m_disc.Write("movies/m.pss", s.bytes);
        const std::string wav = testing::TempDir() + "movie-sound.wav";
        std::string error;
        ASSERT_TRUE(platform::StartWavOutput(wav, &error)) << error;
        EXPECT_EQ(PlayFullScreenMovie("cdrom0:/movies/m.pss", nullptr), 1);
        platform::FinishWavOutput();
        const MoviePlaybackReport& r = LastMoviePlayback();
        std::vector<int> all;
        std::vector<int64_t> stamps;
        for (int k = 0; k < c.pictures; ++k) {
            all.push_back(k);
            // Time stamps run at 90 kHz, so a picture at 25 a second lasts 3,600 ticks.
            stamps.push_back(int64_t(k) * 3600);
        }
        EXPECT_EQ(r.decoded, all);
        EXPECT_EQ(r.shown, all);
        EXPECT_EQ(r.pts, stamps);
        EXPECT_EQ(r.width, kW);
        EXPECT_EQ(r.height, kH);
        EXPECT_EQ(r.missed, 0);
        EXPECT_EQ(r.readyAtDisplayStart, c.readyAtDisplay);
        EXPECT_EQ(r.readyAtAudioStart, c.readyAtSound);
        // All the sound went to the driver and was heard whole, in order and
        // once, at full volume; it has stopped and the volumes are back.
        const std::vector<uint8_t> tone = c.tone ? TonePcm(440, uint32_t(c.pictures) * 48000 / 25) : std::vector<uint8_t>();
        EXPECT_EQ(r.audioBytesSent, tone.size());
        EXPECT_FALSE(platform::SoundBlockTransferRunning());
        EXPECT_EQ(platform::SoundVoiceVolume(), 0x3FFF);
        const std::vector<int16_t> heard = HeardLeft(wav);
        std::vector<int16_t> expected;
        // 0x3FFF / 2^14 is just under one, so a sample of 10,000 is heard as 9,999 and a 1 becomes
        // 0. The zero ends are trimmed after this scaling because HeardLeft trims what was heard.
        for (size_t i = 0; i < tone.size(); i += 4)
            expected.push_back(int16_t((int32_t(platform::ReadS16LE(&tone[i])) * 0x3FFF) >> 14));
        while (!expected.empty() && expected.back() == 0) expected.pop_back();
        while (!expected.empty() && expected.front() == 0) expected.erase(expected.begin());
        EXPECT_EQ(heard, expected);

        // The last picture's second field is drawn into the second field
        // buffer (768 wide, at 768 x 256 x 4 bytes), centred in 720 x 512.
        const platform::GsMemory& mem = platform::Gs().Memory();
        // Half of the 480 spare frame lines lie above the picture, and a field holds every other
        // line: (512 - 32) / 4 = 120. Across, (720 - 64) / 2 = 328.
        const int left = (720 - kW) / 2, top = (512 - kH) / 4;
        const std::vector<uint8_t>& last = s.pictures.back();
        std::vector<uint8_t> field(size_t(kW) * (kH / 2) * 4), source(field.size());
        for (int y = 0; y < kH / 2; ++y)
            for (int x = 0; x < kW; ++x) {
                // The base address counts 256-byte blocks, 3,072 here, and the buffer width counts
                // units of 64 pixels, 12 here.
                const uint32_t v = mem.ReadPixel(platform::kPsmCt32, 768 * 256 * 4 / 256, 768 / 64, uint32_t(left + x),
                                                 uint32_t(top + y));
                for (int k = 0; k < 4; ++k) {
                    field[(size_t(y) * kW + x) * 4 + k] = uint8_t(v >> (8 * k));
                    source[(size_t(y) * kW + x) * 4 + k] = last[(size_t(2 * y + 1) * kW + x) * 4 + k];
                }
            }
        // The coding is lossy, so closeness is asked for, not equality.
        EXPECT_GE(platform::ipu::RgbPsnr(field.data(), source.data(), kW, kH / 2), 35.0);
    }
}

// The callback receives only the ring, so its counts live here. gSkipAsked must be zeroed before a
// run, as the second value is taken only while it is 0.
int gSkipAsked = 0;
size_t gDecodedWhenFirstAsked = 0;

int SkipAtOnce(const MovieReadRing* ring) {
    EXPECT_EQ(ring->size, 327680u);
    if (gSkipAsked++ == 0) gDecodedWhenFirstAsked = LastMoviePlayback().decoded.size();
    return 1;
}

TEST_F(MoviePlayerTest, SkipIsAskedOnlyAfterSixPicturesAndEndsWithTheQueueShown) {
    m_disc.Write("movies/long.pss", MakeStream(20, true).bytes);
    gSkipAsked = 0;
    EXPECT_EQ(PlayFullScreenMovie("host0:movies/long.pss", SkipAtOnce), 1);
    const MoviePlaybackReport& r = LastMoviePlayback();
    EXPECT_EQ(gSkipAsked, 1);
    // The first question comes with pictures 0 to 6 decoded; the skip ends decoding there, but the
    // pictures already queued are still shown.
    EXPECT_EQ(gDecodedWhenFirstAsked, 7u);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.decoded, std::vector<int>({0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r.shown, r.decoded);
    EXPECT_FALSE(platform::SoundBlockTransferRunning());
}

TEST_F(MoviePlayerTest, AFileThatCannotBeOpenedIsTriedElevenTimes) {
    EXPECT_EQ(PlayFullScreenMovie("cdrom0:/movies/none.pss", SkipAtOnce), 0);
    const MoviePlaybackReport& r = LastMoviePlayback();
    EXPECT_EQ(r.opened, 0);
    EXPECT_EQ(r.openAttempts, 11);
    EXPECT_TRUE(r.decoded.empty());
}

TEST_F(MoviePlayerTest, StreamsThatCannotPlayStopNamingTheFile) {
    const Stream s = MakeStream(6, true);
    std::vector<uint8_t> cut = s.bytes;
    cut.resize(cut.size() - 100);
    std::vector<uint8_t> wide = s.bytes;
    // The sequence header follows the pack header and the first packet's
    // header with its time stamp: width 64 -> 68.
    const size_t seq = 14 + 9 + 5;
    ASSERT_EQ(wide[seq + 3], 0xB3);
    // The width is twelve bits from byte 4: 0x040 has its low four bits at the top of byte 5, and
    // setting 0x40 there gives 0x044, or 68.
    wide[seq + 5] = uint8_t(wide[seq + 5] | 0x40);
    std::vector<uint8_t> damaged = s.bytes;
    // Starts past the width, height and frame rate fields, so the size still reads 64 x 32 and the
    // failure falls on picture 0.
    for (size_t i = seq + 9; i < seq + 40; ++i) damaged[i] = 0xFF;
    std::vector<uint8_t> rate = s.bytes;
    // The audio header's rate (48,000) in the first audio packet.
    size_t audio = 0;
    for (size_t i = 0; i + 4 < rate.size(); ++i)
        if (rate[i] == 'A' && rate[i + 1] == 'P' && rate[i + 2] == 'C' && rate[i + 3] == 'M') audio = i;
    ASSERT_NE(audio, 0u);
    // 48,000 is 0xBB80 and 32,000 is 0x7D00, stored low byte first, so changing two bytes is
    // enough.
    rate[audio + 8] = 0x00;  // 32,000
    rate[audio + 9] = 0x7D;
    const struct {
        const char* file;
        const std::vector<uint8_t>* bytes;
        const char* message;
    } cases[] = {
        {"movies/cut.pss", &cut, "movie cdrom0:movies/cut.pss: the file ends inside a packet"},
        {"movies/wide.pss", &wide, "movie cdrom0:movies/wide.pss: its pictures are 68 x 32"},
        {"movies/bad.pss", &damaged, "movie cdrom0:movies/bad.pss: picture 0 cannot be decoded"},
        {"movies/rate.pss", &rate, "movie cdrom0:movies/rate.pss: the audio is 32000 Hz"},
    };
    for (const auto& c : cases) {
        m_disc.Write(c.file, *c.bytes);
        const std::string name = std::string("cdrom0:") + c.file;
        // The player ends the process on these streams, so each call runs in a child process,
        // which must exit with code 1 and print the message.
        EXPECT_EXIT(PlayFullScreenMovie(name.c_str(), nullptr), testing::ExitedWithCode(1), c.message) << c.file;
    }
}

}  // namespace
