/*
 * Holds one small bank in two forms, as raw bytes and as a SoundBank, and checks that the writer
 * turns the second into the first and the reader does the reverse. A larger generated bank then
 * goes through both. The refusal tests start from the same fixture and change one thing at a time,
 * so the offsets in their tables depend on the byte layout built here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SoundBank.h"

namespace {

using platform::BankSample;
using platform::SoundBank;

// Two samples written byte by byte from the format's table: a one-shot
// "kick" of three samples and "crowd", two samples looping from 1.
std::vector<uint8_t> FixtureBytes() {
    std::vector<uint8_t> b = {
        'S', 'B', 'N', 'K', 1, 0, 2, 0, 130, 0, 0, 0, 0, 0, 0, 0,  // magic, version 1, 2 samples, 130 bytes
    };
    // Appends one 32-byte directory entry: a name padded with zeros to 24 bytes, then offset and
    // size as four-byte little-endian numbers. Just the low byte of each is filled in, so both
    // must stay below 256.
    auto entry = [&](const char* name, uint8_t offset, uint8_t size) {
        std::string n(name);
        n.resize(24, '\0');
        b.insert(b.end(), n.begin(), n.end());
        b.insert(b.end(), {offset, 0, 0, 0, size, 0, 0, 0});
    };
    // The 16-byte header and two 32-byte entries end at 16 + 2 * 32 = 80, where the first block
    // begins. Its 16-byte block header and three samples make 19 bytes.
    entry("kick", 80, 19);
    entry("crowd", 112, 18);
    // Block at 80: codec 0, one-shot, 3 samples, loop start 0; data 1, -2, 127.
    b.insert(b.end(), {0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xFE, 0x7F});
    // The first block ends at 80 + 19 = 99, so 13 zero bytes follow it. The second takes 112 + 18
    // = 130 bytes, the size given in the file header.
    b.resize(112, 0);  // blocks start on 16-byte boundaries
    // Block at 112: codec 0, loops, 2 samples, loop start 1; data -128, 5.
    b.insert(b.end(), {0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x05});
    return b;
}

SoundBank FixtureBank() {
    SoundBank bank;
    BankSample kick;
    kick.name = "kick";
    kick.data = {1, -2, 127};
    BankSample crowd;
    crowd.name = "crowd";
    crowd.loop = true;
    crowd.loopStart = 1;
    crowd.data = {-128, 5};
    bank.samples = {kick, crowd};
    return bank;
}

// The size check is fatal because the loop indexes both banks by the first one's count. It returns
// from this helper alone; the calling test goes on.
void ExpectSameBank(const SoundBank& a, const SoundBank& b) {
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (size_t i = 0; i < a.samples.size(); ++i) {
        EXPECT_EQ(a.samples[i].name, b.samples[i].name);
        EXPECT_EQ(a.samples[i].codec, b.samples[i].codec);
        EXPECT_EQ(a.samples[i].loop, b.samples[i].loop);
        EXPECT_EQ(a.samples[i].loopStart, b.samples[i].loopStart);
        EXPECT_EQ(a.samples[i].data, b.samples[i].data);
    }
}

TEST(SoundBank, WriterAndReaderMatchTheHandMadeFixture) {
    std::vector<uint8_t> written;
    std::string error;
    ASSERT_TRUE(platform::WriteSoundBank(FixtureBank(), &written, &error)) << error;
    EXPECT_EQ(written, FixtureBytes());

    const std::vector<uint8_t> bytes = FixtureBytes();
    SoundBank read;
    ASSERT_TRUE(platform::ReadSoundBank(bytes.data(), bytes.size(), "fx.bnk", &read, &error)) << error;
    ExpectSameBank(read, FixtureBank());

    // A document's Offset and Size name one block on its own.
    BankSample crowd;
    // The block is found by offset and size without the directory, so no name is compared here.
    ASSERT_TRUE(platform::ReadSampleBlock(bytes.data(), bytes.size(), 112, 18, "fx.bnk", &crowd, &error)) << error;
    EXPECT_EQ(crowd.data, (std::vector<int8_t>{-128, 5}));
    EXPECT_TRUE(crowd.loop);
}

TEST(SoundBank, RoundTripOfALargerBank) {
    SoundBank bank;
    for (int i = 0; i < 5; ++i) {
        BankSample s;
        s.name = "s" + std::to_string(i);
        s.loop = i % 2 == 1;
        // Lengths run from 37 to 185 samples, so blocks end at varied distances from a 16-byte
        // boundary. The cast wraps values over the whole signed byte range: k = 19 with i = 0
        // gives 133, stored as -123.
        for (int k = 0; k < 37 * (i + 1); ++k) s.data.push_back(static_cast<int8_t>(k * 7 - i));
        s.loopStart = s.loop ? static_cast<uint32_t>(i) : 0;
        bank.samples.push_back(s);
    }
    bank.samples.push_back(BankSample());  // an empty, unnamed one-shot
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(platform::WriteSoundBank(bank, &bytes, &error)) << error;
    SoundBank read;
    ASSERT_TRUE(platform::ReadSoundBank(bytes.data(), bytes.size(), "big.bnk", &read, &error)) << error;
    ExpectSameBank(read, bank);
}

TEST(SoundBank, RefusesDamagedFilesNamingThem) {
    struct Case {
        const char* what;
        size_t at;     // byte changed, or the new length when truncating
        int value;     // -1: truncate to `at`
        const char* message;
    };
    // Each row breaks one rule of the fixture. Nine directory entries would need 16 + 9 * 32 = 304
    // of its 130 bytes; a size of 19 at 112 would end at 131; four samples need 16 + 4 = 20 bytes
    // in a block of 19.
    const Case cases[] = {
        {"magic", 0, 'X', "not a sound bank"},
        {"version", 4, 2, "version 2 is not 1"},
        {"size field", 8, 131, "size field 131 is not the file's 130 bytes"},
        {"truncated", 120, -1, "size field 130 is not the file's 120 bytes"},
        {"directory past the end", 6, 9, "directory of 9 samples is truncated"},
        {"block offset past the end", 16 + 24, 200, "block at 200 (size 19) lies outside the file"},
        {"block size past the end", 48 + 28, 19, "block at 112 (size 19) lies outside the file"},
        {"count over its block", 80 + 4, 4, "4 samples do not fit its size"},
        {"loop start at the count", 112 + 8, 2, "loop start 2 is not below the count"},
        {"codec", 80, 3, "unknown codec 3"},
        {"loop flag", 80 + 1, 7, "loop flag 7"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = FixtureBytes();
        if (c.value < 0)
            bytes.resize(c.at);
        else
            bytes[c.at] = static_cast<uint8_t>(c.value);
        SoundBank read;
        std::string error;
        EXPECT_FALSE(platform::ReadSoundBank(bytes.data(), bytes.size(), "bad.bnk", &read, &error)) << c.what;
        EXPECT_NE(error.find("sound bank bad.bnk: "), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // A check without a copy refuses the same way.
        std::string checked;
        // With a null bank the reader checks without storing samples, and its error text must be
        // the same as that of the full read.
        EXPECT_FALSE(platform::ReadSoundBank(bytes.data(), bytes.size(), "bad.bnk", nullptr, &checked)) << c.what;
        EXPECT_EQ(checked, error) << c.what;
    }
    const std::vector<uint8_t> good = FixtureBytes();
    std::string error;
    EXPECT_TRUE(platform::ReadSoundBank(good.data(), good.size(), "fx.bnk", nullptr, &error)) << error;
}

TEST(SoundBank, WriterRefusesWhatTheReaderWouldRefuse) {
    SoundBank longName = FixtureBank();
    // Twenty-four characters fill the name field completely and leave no room for a closing zero.
    longName.samples[0].name = std::string(24, 'n');
    SoundBank badLoop = FixtureBank();
    // The sample has two values, at 0 and 1, so a loop start of 2 equals the count and is just out
    // of range.
    badLoop.samples[1].loopStart = 2;
    for (const SoundBank& bank : {longName, badLoop}) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(platform::WriteSoundBank(bank, &bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
