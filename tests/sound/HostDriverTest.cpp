// The command layer against the host driver: scripted commands go out by
// remote call, play on the host mixer and come back as voice reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/PackWriter.h"
#include "platform/ByteOrder.h"
#include "platform/Disc.h"
#include "platform/Iop.h"
#include "platform/SoundBank.h"
#include "platform/SoundDriverHost.h"
#include "platform/SoundHost.h"
#include "sound/SoundDriver.h"

namespace {

constexpr int kPitch = 4000;          // 24,600 samples a second
constexpr int kPeriod = 24;           // samples a cycle: 1,025 Hz
constexpr int kToneSamples = 12300;   // half a second: 25 frames at 50 Hz
constexpr int kAmplitude = 100;
constexpr int kBankSlot = 3;

// A bank of one sine tone; its block's offset and size as a document names them.
struct ToneBank {
    std::vector<uint8_t> bytes;
    uint32_t offset = 0, size = 0;
};

ToneBank MakeToneBank(bool loop) {
    platform::SoundBank bank;
    platform::BankSample tone;
    tone.name = "tone";
    tone.loop = loop;
    for (int i = 0; i < kToneSamples; ++i)
        tone.data.push_back(static_cast<int8_t>(std::lround(kAmplitude * std::sin(2 * M_PI * i / kPeriod))));
    bank.samples.push_back(tone);
    ToneBank out;
    std::string error;
    EXPECT_TRUE(platform::WriteSoundBank(bank, &out.bytes, &error)) << error;
    out.offset = platform::ReadU32LE(&out.bytes[platform::kSoundBankHeaderBytes + 24]);
    out.size = platform::ReadU32LE(&out.bytes[platform::kSoundBankHeaderBytes + 28]);
    return out;
}

class HostDriver : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ResetHostSound();
        platform::ResetSoundDriver();
        ASSERT_EQ(driver.Bind(), 0);
        driver.Init();
        ASSERT_GE(driver.SendCommands(0), 0);
    }
    void TearDown() override {
        platform::ResetHostSound();
        platform::ResetSoundDriver();
    }
    // The tone bank in its slot, its block the slot's stream source.
    void LoadTone(bool loop = false) {
        const ToneBank bank = MakeToneBank(loop);
        ASSERT_TRUE(platform::SoundDriverLoadBankBytes(kBankSlot, bank.bytes.data(),
                                                       static_cast<uint32_t>(bank.bytes.size()), "tone.bnk"));
        driver.SetStreamVoiceCount(2);
        driver.SetStreamSource(kBankSlot, bank.offset, bank.size);
    }
    // Mixes `frames` frames and keeps them.
    std::vector<int16_t> Mix(int frames) {
        std::vector<int16_t> out;
        for (int f = 0; f < frames; ++f) {
            std::vector<int16_t> frame(2 * 960);
            platform::WithHostMixer([&](platform::SoundMixer& m) { m.MixFrame(frame.data()); });
            out.insert(out.end(), frame.begin(), frame.end());
        }
        return out;
    }

    IopSoundLink link;
    SoundDriver driver{&link};
};

double Rms(const std::vector<int16_t>& s, int frame, int side) {
    double sum = 0;
    for (int k = 0; k < 960; ++k) sum += double(s[2 * (960 * frame + k) + side]) * s[2 * (960 * frame + k) + side];
    return std::sqrt(sum / 960);
}

TEST_F(HostDriver, AStreamedToneSoundsAtItsPitchLevelAndLengthFromTheNextFrame) {
    LoadTone();
    EXPECT_EQ(driver.PlayStream(kBankSlot, 0, 0x3FFF, 0x1000, kPitch, 0, 0), 0);
    ASSERT_GE(driver.SendCommands(1), 0);
    // The reply reports the voice playing and linked to its channel.
    EXPECT_EQ(driver.GetVoice(0).state, 1);
    EXPECT_EQ(driver.GetVoice(0).linked, 0);
    const std::vector<int16_t> s = Mix(27);
    // From the first frame after the send; 0.5 s = 25 frames, then silence.
    EXPECT_GT(Rms(s, 0, 0), 15000);
    EXPECT_GT(Rms(s, 24, 0), 15000);
    EXPECT_EQ(Rms(s, 25, 0), 0);
    // Level: a peak of 100 x 256 at unity gain; the pan's ratio on the right.
    int peak = 0, crossings = 0;
    for (int k = 0; k < 960 * 10; ++k) peak = std::max(peak, int(s[2 * (960 * 5 + k)]));
    EXPECT_NEAR(peak, kAmplitude * 256, 256);
    EXPECT_NEAR(Rms(s, 10, 0) / Rms(s, 10, 1), 16383.0 / 4096.0, 0.01);
    // Frequency: 1,025 Hz over 0.2 s is 205 cycles, 410 sign changes.
    for (int k = 1; k < 960 * 10; ++k)
        crossings += (s[2 * (960 * 5 + k)] >= 0) != (s[2 * (960 * 5 + k - 1)] >= 0);
    EXPECT_NEAR(crossings, 410, 2);
    // The one-shot has ended: the next reply no longer reports it.
    ASSERT_GE(driver.SendCommands(1), 0);
    EXPECT_EQ(driver.GetVoice(0).state, 0);
}

TEST_F(HostDriver, AStopCompletesOnlyOnceTheReleaseTailHasRunOut) {
    LoadTone(true);
    driver.PlayStream(kBankSlot, 0, 0x3FFF, 0x3FFF, kPitch, 0, 8 << 8);  // release 8: four frames
    driver.SendCommands(1);
    Mix(30);  // a looping tone still sounds past its length
    driver.SendCommands(1);
    EXPECT_EQ(driver.GetVoice(0).state, 1);
    EXPECT_EQ(driver.StopStream(0), 0);
    driver.SendCommands(1);
    EXPECT_EQ(driver.GetVoice(0).state, 3);  // still reported: the tail sounds
    const std::vector<int16_t> tail = Mix(2);
    EXPECT_GT(Rms(tail, 0, 0), Rms(tail, 1, 0));
    driver.SendCommands(1);
    EXPECT_EQ(driver.GetVoice(0).state, 3);
    Mix(3);
    driver.SendCommands(1);
    EXPECT_EQ(driver.GetVoice(0).state, 0);
}

TEST_F(HostDriver, AnUploadedSampleDefinedInSoundMemoryPlaysAsAResidentVoice) {
    LoadTone();
    const struct {
        uint32_t address;
        bool defined;
    } cases[] = {
        {0x1000, true},
        {platform::kSoundMemoryBytes - 100, false},  // the block does not fit: refused, not read past the end
        {platform::kSoundMemoryBytes, false},
    };
    int slot = 10;
    for (const auto& c : cases) {
        driver.SetUploadAddress(c.address);
        driver.PlayStream(kBankSlot, 1 << 8, 0, 0, 0, 127, 0);
        driver.BeginUpload();
        driver.DefineSample(slot, c.address);
        driver.SendCommands(0);
        EXPECT_EQ(platform::SoundDriverHasSample(slot), c.defined) << c.address;
        ++slot;
    }
    driver.PlayResident(10, 20, 0x3FFF, 0x3FFF, kPitch, 0);
    driver.SendCommands(1);
    EXPECT_EQ(driver.GetVoice(20).state, 1);
    EXPECT_GT(Rms(Mix(1), 0, 0), 15000);
    // Freeing the sample cuts its voice at once.
    driver.FreeSample(10);
    driver.SendCommands(1);
    EXPECT_EQ(driver.GetVoice(20).state, 0);
}

// A resident pack's upload: a bank slot without a stream source goes whole
// to the upload address, so its samples sit at the address plus their block
// offsets; the upload's voice is reported busy in that call's reply and free
// in the next, which is how the stream policy learns the upload is over.
TEST_F(HostDriver, AWholeBankUploadsAndItsVoiceIsFreeAFrameLater) {
    const ToneBank bank = MakeToneBank(false);
    ASSERT_TRUE(platform::SoundDriverLoadBankBytes(kBankSlot, bank.bytes.data(), static_cast<uint32_t>(bank.bytes.size()),
                                                   "tone.bnk"));
    driver.SetStreamVoiceCount(2);
    driver.SetUploadAddress(0x2000);
    driver.PlayStream(kBankSlot, 1 + 256 * 1, 0, 0, 0, 127, 0);
    driver.BeginUpload();
    driver.SendCommands(0);
    EXPECT_EQ(driver.GetVoice(1).state, 1);
    driver.DefineSample(12, 0x2000 + bank.offset);
    driver.SendCommands(0);
    EXPECT_EQ(driver.GetVoice(1).state, 0);
    EXPECT_TRUE(platform::SoundDriverHasSample(12));
    // A stream that fits its voice's 55,040-byte buffer holds; the tone does.
    driver.SetStreamSource(kBankSlot, bank.offset, bank.size);
    driver.PlayStream(kBankSlot, 0, 0x3FFF, 0x3FFF, kPitch, 1, 0);
    driver.SendCommands(0);
    EXPECT_EQ(driver.GetVoice(0).hold, 1);
}

TEST_F(HostDriver, RepliesCarryANewSequenceTheBankSizeAndTheAccumulatorOnce) {
    const uint32_t before = platform::SoundDriverSequence();
    driver.SendCommands(1);
    EXPECT_EQ(platform::SoundDriverSequence(), before + 1);
    // A bank that is not in the I/O processor's pack loads as size 0.
    driver.LoadBank(7, 0, 0, "MISSING.BNK");
    driver.SendCommands(0);
    EXPECT_EQ(driver.GetBankStatus().lastBankSize, 0u);
    // The digest of the pairs: the same pairs, the same digest; once reset,
    // the accumulator starts again.
    auto digest = [&](bool reset) {
        if (reset) driver.ResetCode();
        driver.AddToCode(30, 2);
        driver.AddToCode(-4, 1);
        driver.RequestCode();
        driver.SendCommands(1);
        EXPECT_TRUE(driver.IsCodeReady());
        return driver.TakeCode();
    };
    const uint32_t first = digest(true);
    EXPECT_EQ(first, platform::SoundDriverDigest());
    EXPECT_FALSE(driver.IsCodeReady());
    driver.SendCommands(1);
    EXPECT_FALSE(driver.IsCodeReady());  // answered once
    EXPECT_NE(digest(false), first);
    EXPECT_EQ(digest(true), first);
}

TEST_F(HostDriver, ABusyDriverKeepsTheBufferForTheNextSend) {
    driver.SetStreamVoiceCount(4);
    platform::ForceSoundDriverBusy(10);
    EXPECT_EQ(driver.SendCommands(1), -1);
    EXPECT_EQ(platform::SoundDriverStreamVoices(), 0);
    EXPECT_GT(driver.SendCommands(1), 0);
    EXPECT_EQ(platform::SoundDriverStreamVoices(), 4);
}

// The same script twice gives the same file, byte for byte.
std::vector<uint8_t> ScriptToWav(const std::string& path) {
    platform::ResetHostSound();
    platform::ResetSoundDriver();
    IopSoundLink link;
    SoundDriver driver(&link);
    driver.Bind();
    const ToneBank bank = MakeToneBank(true);
    platform::SoundDriverLoadBankBytes(kBankSlot, bank.bytes.data(), uint32_t(bank.bytes.size()), "tone.bnk");
    std::string error;
    EXPECT_TRUE(platform::StartWavOutput(path, &error)) << error;
    driver.SetStreamVoiceCount(2);
    driver.SetStreamSource(kBankSlot, bank.offset, bank.size);
    for (int frame = 0; frame < 20; ++frame) {
        if (frame == 2) driver.PlayStream(kBankSlot, 0, 0x2000, 0x3000, kPitch, 0, 7 << 8);
        if (frame == 6) driver.SetVoicePitch(0, kPitch * 3 / 2);
        if (frame == 9) driver.StopStream(0);
        driver.SendCommands(1);
        platform::MixHostSoundFrame();
    }
    platform::FinishWavOutput();
    EXPECT_EQ(platform::WavOutputBytes(), 20u * 960 * 4);
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(HostDriverWav, AScriptedToneLandsAtItsTimeAndLevelAndTwoRunsGiveTheSameBytes) {
    const std::string a = ::testing::TempDir() + "sound-a.wav", b = ::testing::TempDir() + "sound-b.wav";
    const std::vector<uint8_t> first = ScriptToWav(a), second = ScriptToWav(b);
    ASSERT_EQ(first.size(), 44u + 20u * 960 * 4);
    EXPECT_EQ(first, second);
    // The tone in the file: silent until the frame it was sent in, then at
    // its levels (a peak of 100 x 256 scaled by 0x2000 and 0x3000 of 0x4000),
    // and silent again once the release after the stop has run out.
    auto peak = [&](int frame, int side) {
        int p = 0;
        for (int k = 0; k < 960; ++k)
            p = std::max(p, std::abs(int(int16_t(platform::ReadU16LE(&first[44 + 4 * (960 * frame + k) + 2 * side])))));
        return p;
    };
    EXPECT_EQ(peak(1, 0), 0);
    EXPECT_NEAR(peak(2, 0), kAmplitude * 256 / 2, 256);
    EXPECT_NEAR(peak(2, 1), kAmplitude * 256 * 3 / 4, 256);
    EXPECT_GT(peak(9, 0), 0);
    EXPECT_EQ(peak(12, 0), 0);
    unlink(a.c_str());
    unlink(b.c_str());
    platform::ResetHostSound();
    platform::ResetSoundDriver();
}

}  // namespace

namespace {

// Banks come by name from the I/O processor's own pack; what cannot be read
// loads as size 0, which the sample packs compare with the size they expect.
TEST_F(HostDriver, BanksLoadByNameFromTheProcessorsOwnPack) {
    const std::string disc = ::testing::TempDir() + "sound-disc";
    std::filesystem::remove_all(disc);
    std::filesystem::create_directories(disc + "/ZELHOME");
    const ToneBank bank = MakeToneBank(false);
    std::vector<PackSourceFile> files(2);
    files[0].name = "PACKFS.IRX";
    files[0].data = {1, 2, 3};
    files[1].name = "TONE.BNK";
    files[1].data = bank.bytes;
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(BuildIopPack(files, &image, &error)) << error;
    std::ofstream(disc + "/ZELHOME/pack_iop.pak", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    std::ofstream(disc + "/ZELHOME/bad_iop.pak", std::ios::binary) << "IOPK\xff\xff\xff\x0f";
    mkfifo((disc + "/ZELHOME/fifo_iop.pak").c_str(), 0600);
    const std::string previous = platform::GetDiscDirectory();
    platform::SetDiscDirectory(disc.c_str());
    const struct {
        const char* pack;
        const char* bank;
        uint32_t size;
    } cases[] = {
        {"cdrom0:\\ZELHOME\\pack_iop.pak;1", "tone.bnk", uint32_t(bank.bytes.size())},
        {"cdrom0:\\ZELHOME\\pack_iop.pak;1", "PACKFS.IRX", 0},  // not a bank
        {"cdrom0:\\ZELHOME\\pack_iop.pak;1", "OTHER.BNK", 0},
        {"cdrom0:\\ZELHOME\\bad_iop.pak;1", "TONE.BNK", 0},   // a directory past the end
        {"cdrom0:\\ZELHOME\\fifo_iop.pak;1", "TONE.BNK", 0},  // not a regular file: no hang
    };
    for (const auto& c : cases) {
        char block[96] = {};
        std::snprintf(block, sizeof block, "%s", c.pack);
        platform::IopCall(platform::kPackServerId, 3, block, sizeof block, nullptr, 0);
        driver.LoadBank(7, 0, 0, c.bank);
        driver.SendCommands(0);
        EXPECT_EQ(driver.GetBankStatus().lastBankSize, c.size) << c.pack << " " << c.bank;
        EXPECT_EQ(platform::SoundDriverBankSize(7), c.size) << c.pack << " " << c.bank;
    }
    platform::SetDiscDirectory(previous.c_str());
    std::filesystem::remove_all(disc);
}

}  // namespace
