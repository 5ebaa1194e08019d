// Cheats: key names, reading the document, and the detector fed with
// presses over time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "manage/rewards/CheatHandler.h"
#include "manage/rewards/RewardNames.h"
#include "tests/common/SampleDisc.h"
#include "tests/manage/ManageFixture.h"

namespace {

// One bit for each button, so buttons held together are combined with |: kUp | kL1 is 0x1004.
constexpr uint16_t kL1 = 0x0004, kR1 = 0x0008, kUp = 0x1000, kDown = 0x4000, kTriangle = 0x0010, kCross = 0x0040;

// Builds one CHEAT element with the keys in the order given. The names go in unchecked, so a test
// can also write a reward or a key that does not exist.
std::string CheatXml(const char* reward, const std::vector<const char*>& keys) {
    std::string text = std::string("<CHEAT><NAME>") + reward + "</NAME><SEQUENCE>";
    for (const char* key : keys) text += std::string("<KEY>") + key + "</KEY>";
    return text + "</SEQUENCE></CHEAT>";
}

// Wraps the body in the root element and loads it. The document is gone when this returns, so the
// handler must keep nothing that points into it.
void Load(CheatHandler& cheats, const std::string& body) {
    test::Document document("<CHEATS>" + body + "</CHEATS>", "Cheats.xml");
    cheats.LoadCheatsFromDocument(document.Root(), "Cheats.xml");
}

// Names must match exactly, including case: "Start" is a button and "start" is not. Whatever is
// not a name, the empty string too, gives -1.
TEST(CheatHandlerTest, KeyNamesAreThePadsButtonBits) {
    const struct {
        const char* name;
        int32_t mask;
    } cases[] = {{"Lup", 0x1000}, {"Lright", 0x2000}, {"Rleft", 0x0080}, {"L2", 0x0001}, {"R3", 0x0400},
                 {"Start", 0x0800}, {"Select", 0x0100}, {"start", -1}, {"UP", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(CheatHandler::ButtonFromName(c.name), c.mask) << c.name;
}

// Elements it does not know, such as OTHER, are passed over. Unknown keys and rewards are kept as
// -1 and the cheat still counts.
TEST(CheatHandlerTest, ReadsTheDelayAndTheCheatsInOrder) {
    CheatHandler cheats;
    Load(cheats, "<MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>5</MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES><OTHER>1</OTHER>" +
                     CheatXml("WeirdWipes", {"L1", "Sideways"}) + CheatXml("Nothing", {"R1"}) +
                     "<MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>30</MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>");
    EXPECT_EQ(cheats.GetMaximumDelay(), 30u);  // the last one wins
    ASSERT_EQ(cheats.GetNumberOfCheats(), 2);
    EXPECT_EQ(cheats.GetCheat(0).rewardId, RewardNames::WeirdWipes);
    // The unknown key keeps its place in the sequence. If it were dropped, pressing L1 alone would
    // complete the cheat.
    EXPECT_EQ(cheats.GetCheat(0).sequence, (std::vector<int32_t>{kL1, -1}));
    EXPECT_EQ(cheats.GetCheat(1).rewardId, -1);
}

// Each row: a press sequence {time, buttons} over two cheats sharing their
// first two keys (L1 L1 R1 TRIANGLE, then L1 L1 R1 CROSS CROSS) and one whose
// first two keys are the same (UP UP DOWN), with a delay of 10; what each
// press answers.
struct Press {
    uint32_t time;
    // 0 stands for a frame on which nothing is pressed.
    uint16_t buttons;
    // The reward id of the cheat this press completes, or -1 when it completes none.
    int expected;
};
struct Row {
    const char* what;
    std::vector<Press> presses;
};

// The delay is measured from the last press and may not exceed 10. Presses at 4 and 10 are 6 apart
// and go on; presses at 2 and 13 are 11 apart and start afresh, even with an empty frame at 12.
// After UP UP UP the matcher does not fall back to the last two, so DOWN completes nothing.
TEST(CheatHandlerTest, DetectsCompletedSequences) {
    const int tokens = RewardNames::UnlimitedZELTokens, wipes = RewardNames::WeirdWipes,
              everything = RewardNames::EverythingAvailable;
    const Row rows[] = {
        {"a plain entry", {{1, kL1, -1}, {2, kL1, -1}, {3, kR1, -1}, {4, kTriangle, tokens}}},
        {"the longer of two sharing a prefix",
         {{1, kL1, -1}, {2, kL1, -1}, {3, kR1, -1}, {4, kCross, -1}, {5, kCross, wipes}}},
        {"a report resets every cheat",
         {{1, kL1, -1}, {2, kL1, -1}, {3, kR1, -1}, {4, kTriangle, tokens}, {5, kCross, -1}}},
        {"the repeated first key, then a mismatch, does not restart",
         {{1, kUp, -1}, {2, kUp, -1}, {3, kUp, -1}, {4, kDown, -1}}},
        {"after a mismatch the sequence starts afresh", {{1, kUp, -1}, {2, kDown, -1}, {3, kUp, -1}, {4, kUp, -1}, {5, kDown, everything}}},
        {"frames without presses keep the progress", {{1, kUp, -1}, {2, 0, -1}, {3, 0, -1}, {4, kUp, -1}, {9, 0, -1}, {10, kDown, everything}}},
        {"a press after the delay starts afresh", {{1, kUp, -1}, {2, kUp, -1}, {13, kDown, -1}}},
        {"a press after the delay can begin a sequence", {{1, kL1, -1}, {20, kUp, -1}, {21, kUp, -1}, {22, kDown, everything}}},
        {"the delay runs on frames without presses", {{1, kUp, -1}, {2, kUp, -1}, {12, 0, -1}, {13, kDown, -1}}},
        {"two buttons together are one key", {{1, kUp | kL1, -1}, {2, kUp, -1}, {3, kUp, -1}, {4, kDown, everything}}},
    };
    for (const Row& row : rows) {
        // The handler remembers progress between presses, so each row gets its own.
        CheatHandler cheats;
        // "Rup" and "Rdown" are the names of the kTriangle and kCross bits used in the rows.
        Load(cheats, "<MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>10</MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>" +
                         CheatXml("UnlimitedZELTokens", {"L1", "L1", "R1", "Rup"}) +
                         CheatXml("WeirdWipes", {"L1", "L1", "R1", "Rdown", "Rdown"}) +
                         CheatXml("EverythingAvailable", {"Lup", "Lup", "Ldown"}));
        for (const Press& press : row.presses)
            EXPECT_EQ(cheats.DetectCheatEntry(press.time, press.buttons), press.expected)
                << row.what << ", time " << press.time;
    }
}

TEST(CheatHandlerTest, AnUnknownKeyCanNeverBePressed) {
    CheatHandler cheats;
    Load(cheats, "<MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>10</MAXIMUM_DELAY_BETWEEN_BUTTON_PRESSES>" +
                     CheatXml("Credits", {"L1", "Shake"}));
    // L1 and all sixteen bits alternate, always within the delay, so the second key is reached
    // again and again. Stored as -1 in 32 bits it differs from 0xFFFF; cut down to 16 bits it
    // would match.
    for (uint32_t t = 1; t < 40; ++t)
        EXPECT_EQ(cheats.DetectCheatEntry(t, static_cast<uint16_t>(t % 2 ? kL1 : 0xFFFF)), -1) << t;
}

// The load runs in a child process, which has to end with this message. Cheats are counted from 1
// there, while GetCheat counts from 0.
TEST(CheatHandlerDeathTest, ACheatWithoutKeysStopsNamingTheFile) {
    CheatHandler cheats;
    EXPECT_DEATH(Load(cheats, "<CHEAT><NAME>Credits</NAME></CHEAT>"), "Cheats.xml: cheat 1 has no keys");
}

TEST(CheatHandlerTest, TheSampleDiscsCheats) {
    // The disc has to be mounted first, as LoadCheats finds the document by its file name.
    test::SampleDisc::Mount();
    CheatHandler cheats;
    cheats.LoadCheats(CheatHandler::kCheatsFile);
    ASSERT_EQ(cheats.GetNumberOfCheats(), 3);
    EXPECT_EQ(cheats.GetCheat(2).rewardId, RewardNames::EverythingAvailable);
    EXPECT_GT(cheats.GetMaximumDelay(), 0u);
}

}  // namespace
