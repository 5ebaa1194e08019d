#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ByteOrder.h"
#include "sound/SoundDriver.h"

namespace {

using platform::ReadU16LE;
using platform::WriteU16LE;
using platform::WriteU32LE;

// A scripted driver: keeps every buffer it is sent and answers the reply
// the test has set, or stays busy for a number of questions.
class ScriptedLink : public SoundDriverLink {
public:
    bool Bind() override { return bindWorks; }
    bool Busy() override {
        ++busyQuestions;
        return busyAnswers-- > 0;
    }
    bool Call(const uint8_t* send, uint8_t* receive, int) override {
        sent.emplace_back(send, send + SoundDriver::kBufferBytes);
        std::memcpy(receive, reply.data(), SoundDriver::kBufferBytes);
        return true;
    }
    std::vector<uint16_t> Words(size_t call) const {
        std::vector<uint16_t> w;
        const int count = ReadU16LE(sent[call].data());
        size_t at = 1;
        for (int c = 0; c < count; ++c) {
            const int n = ReadU16LE(sent[call].data() + 2 * (at + 1));
            for (int k = 0; k < n + 2; ++k) w.push_back(ReadU16LE(sent[call].data() + 2 * (at + k)));
            at += n + 2;
        }
        return w;
    }
    bool bindWorks = true;
    int busyAnswers = 0;
    int busyQuestions = 0;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<uint8_t> reply = std::vector<uint8_t>(SoundDriver::kBufferBytes, 0);
};

struct Report {
    int voice, owner, event, byte12, last;
};

// A reply with voice reports, a sequence word and a few status fields.
std::vector<uint8_t> Reply(const std::vector<Report>& reports, uint32_t sequence, uint32_t bankSize = 0,
                           uint32_t codeReady = 0, uint32_t code = 0) {
    std::vector<uint8_t> r(SoundDriver::kBufferBytes, 0);
    WriteU32LE(r.data(), static_cast<uint32_t>(reports.size()));
    for (size_t i = 0; i < reports.size(); ++i) {
        uint8_t* p = r.data() + 4 + 28 * i;
        WriteU16LE(p, static_cast<uint16_t>(reports[i].event | reports[i].voice << 4 | reports[i].owner << 10));
        p[12] = static_cast<uint8_t>(reports[i].byte12);
        WriteU32LE(p + 24, static_cast<uint32_t>(reports[i].last));
    }
    const size_t s = 4 + 28 * reports.size();
    WriteU32LE(r.data() + s, sequence);
    WriteU32LE(r.data() + s + 204, bankSize);
    WriteU32LE(r.data() + s + 248, codeReady);
    WriteU32LE(r.data() + s + 252, code);
    return r;
}

TEST(SoundDriver, CommandsAreWordsBehindTheirCountAndTheFrameCloses) {
    ScriptedLink link;
    SoundDriver d(&link);
    ASSERT_EQ(d.Bind(), 0);
    d.Init();
    d.LoadBank(3, 0, 0x12345678, "GAME.BNK");
    ASSERT_EQ(d.SendCommands(0), 2 + 2 + 4 + 5 + 4);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(ReadU16LE(link.sent[0].data()), 3);
    EXPECT_EQ(link.Words(0), (std::vector<uint16_t>{7, 0,                                     // init
                                                    31, 9, 3, 0, 0x1234, 0x5678,              // bank, long high first
                                                    'G' | 'A' << 8, 'M' | 'E' << 8, '.' | 'B' << 8, 'N' | 'K' << 8, 0,
                                                    9, 2, 0xFFFF, 0}));                       // end of frame
    EXPECT_EQ(d.GetWritePosition(), 0);
    EXPECT_EQ(d.GetCommandCount(), 0);
    link.bindWorks = false;
    EXPECT_EQ(d.Bind(), -1);
}

TEST(SoundDriver, AFullBufferIsSentFirstAndAFailedSendDropsTheCommand) {
    ScriptedLink link;
    SoundDriver d(&link);
    d.Bind();
    // 339 stops use 1,017 words; the frame's closing command still fits.
    for (int i = 0; i < 339; ++i) d.StopVoice(i % 48);
    EXPECT_EQ(d.GetWritePosition(), 1017);
    EXPECT_TRUE(link.sent.empty());
    // The next one would leave no room for it: the buffer goes first, without
    // the closing command, and the new command starts the empty buffer.
    d.StopVoice(47);
    ASSERT_EQ(link.sent.size(), 1u);
    EXPECT_EQ(ReadU16LE(link.sent[0].data()), 339);
    const std::vector<uint16_t> words = link.Words(0);
    EXPECT_EQ(words.size(), 1017u);
    EXPECT_EQ(words[words.size() - 3], 4) << "no closing command 9";
    EXPECT_EQ(d.GetWritePosition(), 3);
    EXPECT_EQ(d.GetCommandCount(), 1);
    // The closing command of a full frame lands inside the buffer.
    for (int i = 0; i < 338; ++i) d.StopVoice(i % 48);
    EXPECT_EQ(d.SendCommands(1), 1021);

    // A forced send that finds the driver busy ten times drops the command.
    for (int i = 0; i < 339; ++i) d.StopVoice(i % 48);
    link.busyAnswers = 1000;
    link.busyQuestions = 0;
    const size_t sent = link.sent.size();
    d.StopVoice(3);
    EXPECT_TRUE(d.IsDropping());
    EXPECT_EQ(link.busyQuestions, 10);
    EXPECT_EQ(d.GetWritePosition(), 1017);
    EXPECT_EQ(d.SendCommands(1), -1) << "busy: the buffer is kept for the next send";
    EXPECT_EQ(d.GetWritePosition(), 1017);
    link.busyAnswers = 0;
    EXPECT_EQ(d.SendCommands(1), 1021);
    EXPECT_EQ(link.sent.size(), sent + 1);
}

TEST(SoundDriver, VoicesOutOfRangeAreRefusedAndStreamVoicesChosen) {
    ScriptedLink link;
    SoundDriver d(&link);
    d.Bind();
    EXPECT_EQ(d.PlayResident(1, 48, 100, 100, 0x1000, 0), -5);
    EXPECT_EQ(d.SetVoiceLevels(48, 1, 1), -5);
    EXPECT_EQ(d.StopVoice(-1), -5);
    EXPECT_EQ(d.SetStreamVoiceCount(48), -5);
    EXPECT_EQ(d.StopStream(-3), -5);
    EXPECT_EQ(d.GetCommandCount(), 0) << "refused commands queue nothing";

    ASSERT_EQ(d.SetStreamVoiceCount(2), 0);
    EXPECT_EQ(d.PlayStream(5, 9 + 256 * 128, 0x1000, 0x1000, 0x1000, 0, 0), 0);
    EXPECT_EQ(d.PlayStream(5, 10 + 256 * 128, 0x1000, 0x1000, 0x1000, 0, 0), 1);
    EXPECT_EQ(d.PlayStream(5, 11 + 256 * 128, 0x1000, 0x1000, 0x1000, 0, 0), -5) << "every stream voice busy";
    EXPECT_EQ(d.PlayStream(5, 11 + 256 * 2, 0x1000, 0x1000, 0x1000, 0, 0), -5) << "at the count";
    EXPECT_EQ(d.PlayStream(5, 48 + 256 * 1, 0x1000, 0x1000, 0x1000, 0, 0), -5);
    EXPECT_EQ(d.GetVoice(0).state, 2);
    EXPECT_EQ(d.GetVoice(10).linked, 1);

    // A stop through a link stops the linked voice, voice 0 included.
    EXPECT_EQ(d.StopStream(64 + 9), 0);
    EXPECT_EQ(d.GetVoice(0).state, 3);
    EXPECT_EQ(d.GetVoice(9).linked, -1);
    EXPECT_EQ(d.StopStream(64 + 9), -2) << "the link was cleared";
}

TEST(SoundDriver, RepliesUpdateTheVoiceTable) {
    ScriptedLink link;
    SoundDriver d(&link);
    d.Bind();
    d.SetStreamVoiceCount(4);
    d.PlayStream(1, 20 + 256 * 2, 100, 100, 0x1000, 0, 0);
    link.reply = Reply({{2, 20, 0, 0, 77}, {3, 0, 1, 5, 9}}, 1, 4096, 1, 0xBEEF);
    d.SendCommands(1);
    EXPECT_EQ(d.GetVoice(2).state, 1);
    EXPECT_EQ(d.GetVoice(2).lastValue, 77u);
    // Byte 12 zero links the voice to its owner channel as it stood before
    // the report (none yet: entry 0).
    EXPECT_EQ(d.GetVoice(0).linked, 2);
    EXPECT_EQ(d.GetBankStatus().lastBankSize, 4096u);
    EXPECT_TRUE(d.IsCodeReady());
    EXPECT_EQ(d.GetCode(), 0xBEEFu);

    // Stop asked and still reported: 3 -> 4 -> 3, last value dropped.
    d.StopVoice(2);
    d.StopStream(2);
    link.reply = Reply({{2, 20, 0, 0, 77}}, 2);
    d.SendCommands(1);
    EXPECT_EQ(d.GetVoice(2).state, 3);
    EXPECT_EQ(d.GetVoice(2).lastValue, 0u);
    EXPECT_EQ(d.GetVoice(3).state, 0) << "no longer reported";
    EXPECT_EQ(d.GetVoice(20).linked, 2);
    EXPECT_EQ(d.GetVoice(0).linked, -1);
    // The same sequence word again changes nothing.
    link.reply = Reply({}, 2);
    d.SendCommands(1);
    EXPECT_EQ(d.GetVoice(2).state, 3);
    // Not reported any more: the stop is finished.
    link.reply = Reply({}, 3);
    d.SendCommands(1);
    EXPECT_EQ(d.GetVoice(2).state, 0);

    // Counts past the buffer refuse the reply; voice numbers 48-63 are skipped.
    std::vector<uint8_t> bad = Reply({}, 4);
    WriteU32LE(bad.data(), 1000);
    link.reply = bad;
    d.SendCommands(1);
    bad = Reply({{50, 63, 0, 0, 1}}, 5);
    link.reply = bad;
    d.SendCommands(1);
    for (int v = 0; v < SoundDriver::kVoices; ++v) EXPECT_NE(d.GetVoice(v).state, 1) << v;
    bad = Reply({}, 6);
    WriteU32LE(bad.data() + 4 + 256, 0xFFFFFFFF);
    link.reply = bad;
    d.SendCommands(1);
}

TEST(SoundDriver, BusLevelsScaleTheLevelsSent) {
    ScriptedLink link;
    SoundDriver d(&link);
    d.Bind();
    d.SetBusLevels(2, 2048, 4096);
    d.PlayResident(4, 7 | 2 << 16, 0x2000, 0x5000, 0x1000, 3 + 256 * 8);
    d.PlayResident(4, 8, 0x2000, 0x5000, 0x1000, 0);  // no bus: unchanged
    d.PlayResident(4, 9 | 2 << 16, 0x6000, 0x3FFF, 0x1000, 0);
    d.SendCommands(0);
    const std::vector<uint16_t> w = link.Words(0);
    EXPECT_EQ(w[4], 0x1000);  // 2048 x 0x2000 / 4096
    EXPECT_EQ(w[5], 0x5000);  // bus right at 4096 keeps it
    EXPECT_EQ(w[12], 0x2000);
    EXPECT_EQ(w[13], 0x5000);
    EXPECT_EQ(w[20], 0x7FFF - 2048 * (0x7FFF - 0x6000) / 4096);
    EXPECT_EQ(w[21], 0x3FFF);
    EXPECT_EQ(d.GetVoice(7).left, 0x2000) << "the requested level is kept";
}

}  // namespace
