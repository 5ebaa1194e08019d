/*
 * Checks WAV output at two levels: the header bytes and file handling of the writer on its own,
 * then the host mixer feeding a file through vertical blanks. The sound test runs the same
 * scripted voices three times, twice into files and once without, and compares mixer digests and
 * file bytes. That state is global to the process, so a run resets it first and finishes the
 * output last, before a file is read back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/SoundHost.h"
#include "platform/VBlank.h"
#include "platform/WavFile.h"

namespace {

// Binary mode and the raw stream-buffer iterators keep bytes such as 0x0A and 0x20 as they are;
// formatted extraction would skip whitespace. A path that cannot be opened gives an empty vector,
// which the size checks then report.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WavFile, HeaderMatchesTheFormatByteByByte) {
    // 3,840 data bytes: one 50 Hz frame.
    const uint8_t expected[44] = {
        'R', 'I', 'F', 'F', 0x24, 0x0F, 0, 0,  // 36 + 3840
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0,                           // format chunk size
        1, 0, 2, 0,                            // PCM, two channels
        0x80, 0xBB, 0, 0,                      // 48,000 a second
        0x00, 0xEE, 0x02, 0,                   // 192,000 bytes a second
        4, 0, 16, 0,                           // 4 bytes a frame, 16 bits
        'd', 'a', 't', 'a', 0x00, 0x0F, 0, 0,  // 3840
    };
    uint8_t header[44];
    platform::WavHeader(3840, header);
    EXPECT_EQ(std::vector<uint8_t>(header, header + 44), std::vector<uint8_t>(expected, expected + 44));
}

TEST(WavFile, WriterCompletesTheHeaderAndRefusesNonFiles) {
    const std::string path = ::testing::TempDir() + "wavfile_test.wav";
    platform::WavWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(path, &error)) << error;
    const int16_t pairs[] = {1, -1, 32767, -32768, 0x1234, 0};
    // The count is in stereo pairs, not samples: 3 pairs of two 16-bit values make the 12 data
    // bytes expected below.
    w.Append(pairs, 3);
    // The file is read back after Close, when the header must already hold the final data size.
    w.Close();
    const std::vector<uint8_t> bytes = ReadAll(path);
    ASSERT_EQ(bytes.size(), 44u + 12u);
    uint8_t header[44];
    platform::WavHeader(12, header);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), std::vector<uint8_t>(header, header + 44));
    // Samples are stored low byte first: -32768 is 0x8000 and becomes 00 80, and 0x1234 becomes 34
    // 12.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.end()),
              (std::vector<uint8_t>{1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12, 0, 0}));

    const std::string fifo = ::testing::TempDir() + "wavfile_test.fifo";
    ::unlink(fifo.c_str());
    // mkfifo fails if the name exists, hence the unlink before it. The FIFO has no reader, so an
    // ordinary blocking open for writing would hang the test instead of returning an error.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {fifo, "the WAV file " + fifo + " is not a regular file"},
        {::testing::TempDir(), "the WAV file " + ::testing::TempDir() + " is not a regular file"},
        {"/nonexistent-dir/x.wav", "cannot open the WAV file /nonexistent-dir/x.wav: No such file or directory"},
    };
    for (const Case& c : cases) {
        platform::WavWriter b;
        EXPECT_FALSE(b.Open(c.path, &error)) << c.path;
        EXPECT_EQ(error, c.message);
    }
    ::unlink(fifo.c_str());
}

// Voices started at fixed blanks on the host mixer, for two runs to compare.
uint64_t RunHostSound(const std::string& wav) {
    // Static, because the sound refers to these samples by pointer and its voices loop, so the
    // data has to outlive this call. Values run from -100 to 99: index 1 gives 37 - 100 = -63,
    // index 6 gives 222 % 200 - 100 = -78.
    static const std::vector<int8_t> tone = [] {
        std::vector<int8_t> d(4000);
        for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<int8_t>((i * 37) % 200 - 100);
        return d;
    }();
    platform::ResetHostSound();
    std::string error;
    if (!wav.empty()) {
        EXPECT_TRUE(platform::StartWavOutput(wav, &error)) << error;
    }
    platform::MixerSound s;
    s.data = tone.data();
    s.count = static_cast<uint32_t>(tone.size());
    s.loop = true;
    s.loopStart = 100;
    // Starts fall on frames 0, 6, … 36, seven in total, with the third argument rising from 2000
    // to 5600.
    for (int frame = 0; frame < 40; ++frame) {
        if (frame % 6 == 0)
            platform::WithHostMixer([&](platform::SoundMixer& m) {
                m.Start(frame % 48, s, 2000 + 100 * frame, 0x3FFF, 0x2000, 10, 8);
                m.Stop((frame + 3) % 48);
            });
        // Mixing is driven by the blank, so 40 waits give the 40 frames counted by the caller.
        platform::WaitVBlank();
    }
    uint64_t digest = 0;
    platform::WithHostMixer([&](platform::SoundMixer& m) { digest = m.StateDigest(); });
    platform::FinishWavOutput();
    return digest;
}

TEST(SoundHost, EveryBlankMixesAFrameAndTheWavKeepsItExactly) {
    const std::string a = ::testing::TempDir() + "soundhost_a.wav";
    const std::string b = ::testing::TempDir() + "soundhost_b.wav";
    const uint64_t withA = RunHostSound(a);
    EXPECT_EQ(platform::HostSoundFrames(), 40u);
    // 48,000 frames a second at 50 Hz is 960 a blank, at 4 bytes each: 153,600 bytes. Both
    // counters are read before the next run resets them.
    EXPECT_EQ(platform::WavOutputBytes(), 40u * 960 * 4);
    const uint64_t withB = RunHostSound(b);
    const uint64_t without = RunHostSound("");
    EXPECT_EQ(withA, withB);
    EXPECT_EQ(withA, without) << "voices advance the same without a file";
    const std::vector<uint8_t> one = ReadAll(a), two = ReadAll(b);
    EXPECT_EQ(one.size(), 44u + 40 * 960 * 4);
    EXPECT_EQ(one, two);
    // Two silent files would also compare equal, so more than a quarter of the file's size must be
    // non-zero data bytes.
    size_t loud = 0;
    for (size_t k = 44; k < one.size(); ++k) loud += one[k] != 0;
    EXPECT_GT(loud, one.size() / 4);
    platform::ResetHostSound();
}

}  // namespace
