// The match's on-screen display without a match: which panels its events
// make under the option and menu gates, the statistics it works out, the
// statistics screen's scorer lines and its end, and the count of panels on
// screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "data/StaticTeamData.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "menu/text/TextTable.h"
#include "screens/AnnouncePanels.h"
#include "screens/GameStatsPanel.h"
#include "screens/OnScreenDisplay.h"
#include "screens/OsdResources.h"
#include "screens/ScoreBar.h"

namespace match_display_test {

bool gMenuOpen = false;
bool gFrontEndRequested = false;

// A text table whose entries 424 and 425 read "OG" and "PEN".
std::vector<uint16_t> Texts() {
    std::vector<uint16_t> text;
    for (int id = 0; id < kTextCount; ++id) {
        const char* s = id == 424 ? "OG" : id == 425 ? "PEN" : "";
        for (const char* c = s; *c; ++c) text.push_back(uint16_t(*c));
        text.push_back(0);
    }
    text.push_back(kTextEndMarker);
    return text;
}

void NamePlayer(int side, int slot, int16_t id, const char* surname) {
    StaticPlayerData& player = gMatchData.Team(side).players[slot];
    player = StaticPlayerData();
    player.playerId = id;
    std::snprintf(player.surnameAscii, sizeof player.surnameAscii, "%s", surname);
    for (int i = 0; surname[i]; ++i) player.surname[i] = uint16_t(surname[i]);
    player.shirtNumber = uint8_t(slot + 1);
}

uint32_t Goal(int16_t scorer, int minute, bool ownGoal = false, bool penalty = false) {
    return uint32_t(uint16_t(scorer)) | (uint32_t(uint8_t(minute)) << 16) | (ownGoal ? 1u << 24 : 0u) |
           (penalty ? 1u << 28 : 0u);
}

class MatchDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        text = Texts();
        TextTable::LoadBytes(text.data(), text.size() * 2, "test.dat");
        gMatchAdmin = MatchAdmin();
        for (int side = 0; side < 2; ++side)
            for (StaticPlayerData& player : gMatchData.Team(side).players) player = StaticPlayerData();
        savedAnnouncements = gUserProfile.announcements;
        gUserProfile.announcements = 1;
        gMenuOpen = false;
        gFrontEndRequested = false;
        GetOsdProgramLink().menuOpen = [] { return gMenuOpen; };
        GetOsdProgramLink().requestFrontEnd = [] { gFrontEndRequested = true; };
        OSD::CreateInstance();
        OSD::m_instance->Setup();
        OsdPanelCount(true, true);
    }
    void TearDown() override {
        if (OSD::m_instance != nullptr) OSD::m_instance->Exit();
        OsdPanelCount(true, true);
        gUserProfile.announcements = savedAnnouncements;
        GetOsdProgramLink() = OsdProgramLink();
        gMatchAdmin = MatchAdmin();
        TextTable::Clear();
    }
    // The display's frames.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) OSD::Update();
    }
    // The panels' documents on screen this frame.
    static std::vector<std::string> Shown() {
        std::vector<std::string> names;
        for (MenuGraphic* g : OSD::mGraphics.GetMembers())
            if (const char* name = static_cast<InfoPanel*>(g)->GetDocumentName()) names.push_back(name);
        return names;
    }
    static void Emit(const RefereeIncidentEvent& event) { EventManager::ms_instance.Emit(event); }
    static void Phase(int32_t kind) { EventManager::ms_instance.Emit(MatchPhaseEvent{kind}); }

    std::vector<uint16_t> text;
    int32_t savedAnnouncements = 1;
};

TEST_F(MatchDisplay, AHomeGoalQueuesGoalHomeForThreeSecondsWithTheNewScore) {
    const int fps = GetOsdProgramLink().framesPerSecond;
    gMatchAdmin.AddHomeGoal(7, 12, false, false);
    Emit(RefereeIncidentEvent{7, 0, 7, 10, 0, 0});
    Frames(1);
    ASSERT_EQ(Shown(), std::vector<std::string>{"GoalHome"});
    const auto* panel = static_cast<ScorePanel*>(OSD::mGraphics.GetMembers().front());
    EXPECT_EQ(panel->GetMode(), ScorePanel::kGoal);
    EXPECT_EQ(panel->Stat().m_homeValue.m_text.ToAscii(), "1");
    EXPECT_EQ(panel->Stat().m_awayValue.m_text.ToAscii(), "0");
    // Up for its three seconds, then gone.
    Frames(3 * fps - 2);
    EXPECT_EQ(Shown().size(), 1u);
    Frames(2);
    EXPECT_TRUE(Shown().empty());
    // An away goal reads its own look.
    Emit(RefereeIncidentEvent{9, 1, 7, 10, 0, 0});
    Frames(1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"GoalAway"});
}

TEST_F(MatchDisplay, WithTheInformationPanelsOffOnlyGoalsBookingsAndTheStatisticsScreenShow) {
    gUserProfile.announcements = 0;
    NamePlayer(0, 0, 7, "STONE");
    Phase(0);                                     // kick-off
    Emit(RefereeIncidentEvent{7, 0, 4, 2, 0, 0}); // a tackle foul's free kick
    EventManager::ms_instance.Emit(ShotEvent{7, 0, 9, 1, 0});
    Frames(1);
    EXPECT_TRUE(Shown().empty());
    Emit(RefereeIncidentEvent{7, 0, 7, 10, 0, 0});
    Frames(1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"GoalHome"});
    // The booking waits for the cut-scene's cue, then queues after the goal.
    Emit(RefereeIncidentEvent{7, 0, 4, 3, 0, 0});
    ASSERT_NE(OSD::m_instance->GetPendingBooking(), nullptr);
    EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kCommentaryCard});
    EXPECT_EQ(OSD::m_instance->GetPendingBooking(), nullptr);
    EXPECT_STREQ(OSD::m_instance->GetLastPanelName(), "BookingPanel");
    Phase(10);
    EXPECT_NE(OSD::m_pStatsPanel, nullptr);
}

TEST_F(MatchDisplay, AMenuOpenedBeforeTheCueDropsTheBooking) {
    NamePlayer(1, 3, 21, "MARSH");
    Emit(RefereeIncidentEvent{21, 1, 5, 4, 0, 0});
    ASSERT_NE(OSD::m_instance->GetPendingBooking(), nullptr);
    EXPECT_EQ(OSD::m_instance->GetFlags() & 1u, 1u);
    gMenuOpen = true;
    EventManager::ms_instance.Emit(CutsceneEvent{-1, -1, CutsceneEvent::kSetPiecePrepared});
    EXPECT_EQ(OSD::m_instance->GetPendingBooking(), nullptr);
    EXPECT_EQ(OSD::m_instance->GetFlags() & 1u, 0u);
    EXPECT_EQ(OSD::m_instance->GetPanelsShown(), 0);
    // A player the squad lacks makes no booking panel at all.
    gMenuOpen = false;
    Emit(RefereeIncidentEvent{99, 1, 5, 3, 0, 0});
    EXPECT_EQ(OSD::m_instance->GetPendingBooking(), nullptr);
}

TEST_F(MatchDisplay, StatisticsPanelsWaitForEnoughToShow) {
    // Fewer than four fouls, two shots, or ten minutes on the clock: never,
    // whatever the draw.
    PlayerMatchStats* home = gMatchAdmin.AddPlayerMatchStats(7, 0);
    ASSERT_NE(home, nullptr);
    home->SetStat(PlayerMatchStats::kFouls, 3);
    home->SetStat(PlayerMatchStats::kShotsOnTarget, 1);
    for (uint32_t seed = 0; seed < 50; ++seed) {
        MathUtil::gLastSeed = seed * 7919u;
        EXPECT_FALSE(OSD::m_instance->Fouls());
        EXPECT_FALSE(OSD::m_instance->Shots());
        EXPECT_FALSE(OSD::m_instance->PossessionPercentage());  // no clock: minute 0
    }
    // With four fouls some draws want the panel, and it shows once only.
    home->SetStat(PlayerMatchStats::kFouls, 4);
    int wanted = 0;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        MathUtil::gLastSeed = seed * 7919u;
        wanted += OSD::m_instance->Fouls() ? 1 : 0;
    }
    EXPECT_EQ(wanted, 1);
    EXPECT_EQ(OSD::m_instance->GetFlags() & 0x8u, 0x8u);
    // The fouls panel starts three seconds after the panels before it.
    const int fps = GetOsdProgramLink().framesPerSecond;
    Frames(3 * fps - 1);
    EXPECT_TRUE(Shown().empty());
    Frames(1);
    EXPECT_EQ(Shown(), std::vector<std::string>{"SimpleStatPanel"});
}

TEST_F(MatchDisplay, RandomChanceStepsTheSharedGenerator) {
    MathUtil::gLastSeed = 0;
    // 0 x 1664525 + 1013904223 = 1013904223; x 100 / 2^32 = 23.6: passes 24.
    EXPECT_TRUE(OSD::RandomChance(24));
    EXPECT_EQ(MathUtil::gLastSeed, 1013904223u);
    MathUtil::gLastSeed = 0;
    EXPECT_FALSE(OSD::RandomChance(23));
    EXPECT_FALSE(OSD::RandomChance(0));
}

TEST_F(MatchDisplay, TheStatisticsScreenClosesWhenPlayStartsAgainWithoutLeavingTheMatch) {
    const int fps = GetOsdProgramLink().framesPerSecond;
    Phase(10);
    GameStatsPanel* screen = OSD::m_pStatsPanel;
    ASSERT_NE(screen, nullptr);
    Frames(16 * fps);
    // Held past its time, and the match goes on: no request for the front
    // end between periods.
    EXPECT_EQ(Shown(), std::vector<std::string>{"GameStatsPanel"});
    EXPECT_FALSE(gFrontEndRequested);
    Phase(2);  // the second half starts
    EXPECT_EQ(OSD::m_pStatsPanel, nullptr);
    EXPECT_TRUE(screen->IsClosing());
    Frames(2 * fps);
    EXPECT_EQ(Shown(), std::vector<std::string>{"ScorePanel"});
    EXPECT_FALSE(gFrontEndRequested);
}

TEST_F(MatchDisplay, PanelsCountWhileTheyAreUp) {
    const int fps = GetOsdProgramLink().framesPerSecond;
    EXPECT_EQ(OsdPanelCount(false, false), 1);
    EXPECT_EQ(OsdPanelCount(false, false), 2);
    EXPECT_EQ(OsdPanelCount(true, false), 1);
    EXPECT_EQ(OsdPanelCount(true, false), 0);
    EXPECT_EQ(OsdPanelCount(true, false), -1);  // stays at 0
    EXPECT_EQ(OsdPanelCount(false, false), 1);
    EXPECT_EQ(OsdPanelCount(true, true), 1);
    // A queued panel raises the count as it is set up and lowers it at its
    // end; the kick-off's panel, then the goal's.
    Phase(0);
    Emit(RefereeIncidentEvent{7, 0, 7, 10, 0, 0});
    EXPECT_EQ(OsdPanelCount(false, false) - 1, 2);
    OsdPanelCount(true, false);
    Frames(3 * fps + 1);
    EXPECT_EQ(OsdPanelCount(false, false) - 1, 1);
    OsdPanelCount(true, false);
    Frames(3 * fps);
    EXPECT_EQ(OsdPanelCount(false, false) - 1, 0);
}

TEST_F(MatchDisplay, ScorerLinesGroupEachScorersGoalsUnderTwentyFourCharacters) {
    NamePlayer(0, 0, 7, "STONE");
    NamePlayer(0, 1, 8, "WORTHINGTON");
    NamePlayer(1, 0, 30, "BLAKE");
    // Home: Stone 12, 55 and 88, Worthington's penalties in 40 and 75,
    // Blake's own goal in 70 (an away player, counted for home).
    const uint32_t goals[] = {Goal(7, 12), Goal(8, 40, false, true), Goal(7, 55), Goal(30, 70, true),
                              Goal(8, 75, false, true), Goal(7, 88)};
    for (size_t i = 0; i < std::size(goals); ++i) gMatchAdmin.m_homeGoalRecords[i] = goals[i];
    gMatchAdmin.m_homeGoals = uint8_t(std::size(goals));
    const auto scorers = GameStatsPanel::GroupGoalsByScorer(goals, int32_t(std::size(goals)), 0);
    ASSERT_EQ(scorers.size(), 3u);
    EXPECT_EQ(scorers[0].key, 7);
    EXPECT_EQ(scorers[0].goals.size(), 3u);
    EXPECT_EQ(scorers[2].key, 30);
    ASSERT_NE(scorers[2].player, nullptr);  // found in the away squad
    GameStatsPanel panel(10, true);
    panel.CalcGoalScorers(0);
    panel.CalcGoalScorers(1);
    std::vector<std::string> lines;
    for (int i = 0; i < panel.Scorers(0).LineCount(); ++i) lines.push_back(panel.Scorers(0).Line(i).m_ownText.ToAscii());
    // A piece that would bring the line to 24 characters starts a new one.
    const std::vector<std::string> expected = {"STONE 12, 55, 88", "WORTHINGTON 40 (PEN),", " 75 (PEN)",
                                               "BLAKE 70 (OG)", " ", " "};
    EXPECT_EQ(lines, expected);
    for (const std::string& line : lines) EXPECT_LT(line.size(), 24u);
    // No goals: the two blank lines only, still.
    EXPECT_EQ(panel.Scorers(1).LineCount(), 2);
    EXPECT_FALSE(panel.Scorers(1).IsScrolling());
}

TEST_F(MatchDisplay, StatisticValues) {
    struct Case {
        uint32_t home, away, middle;
        int32_t possessionHome, possessionAway, territoryHome, territoryAway, middleShare;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 100},
        {1, 1, 1, 50, 50, 33, 33, 34},
        {3, 1, 0, 75, 25, 75, 25, 0},
        {2, 1, 0, 66, 34, 66, 33, 1},
    };
    for (const Case& c : cases) {
        int32_t home = -1, away = -1;
        GameStat::Possession(c.home, c.away, home, away);
        EXPECT_EQ(home, c.possessionHome);
        EXPECT_EQ(away, c.possessionAway);
        GameStat::Territory(c.home, c.away, c.middle, home, away);
        EXPECT_EQ(home, c.territoryHome);
        EXPECT_EQ(away, c.territoryAway);
        EXPECT_EQ(GameStatsPanel::MiddleTerritory(c.home, c.away, c.middle), c.middleShare);
    }
    // Scores: the second leg shows the aggregate in brackets.
    gMatchAdmin.m_homeGoals = 2;
    char home[24], away[24];
    GameStat::ScoreTexts(home, away, sizeof home);
    EXPECT_STREQ(home, "2");
    EXPECT_STREQ(away, "0");
}

}  // namespace match_display_test
