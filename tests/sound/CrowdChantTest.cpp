// The crowd's reactions and chants on the sample disc: the reaction streams
// per side, the category tables, the chant groups' odds and the goals'
// triggers and specials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/MatchEvents.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "platform/SoundDriverHost.h"
#include "platform/Trace.h"
#include "render/View.h"
#include "scene/crowd/CrowdManager.h"
#include "sound/SoundEvent.h"
#include "sound/SoundInterface.h"
#include "sound/SoundModule.h"
#include "sound/StreamPolicies.h"
#include "sound/commentary/AttackWatch.h"
#include "sound/modules/ChantModule.h"
#include "sound/modules/CrowdReactionModule.h"
#include "sound/modules/MiniPakManager.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"

namespace crowd_chant_test {

using test::Document;
using Reactions = CrowdReactionModule;

const bool kEventIds = [] {
    EventManager& e = EventManager::ms_instance;
    e.IdOf<Sound::Event>();
    e.IdOf<Sound::MenuEvent>();
    e.IdOf<Sound::LostStreamChannel>();
    e.IdOf<MatchPhaseEvent>();
    e.IdOf<BallKickedEvent>();
    e.IdOf<ShotEvent>();
    e.IdOf<PlayerStrikeEvent>();
    e.IdOf<RefereeIncidentEvent>();
    e.IdOf<AttackKindEvent>();
    return true;
}();

void SetName(StaticTeamData& team, const char* name) {
    for (int i = 0; i < StaticTeamData::kNameChars; ++i) {
        team.fullName[i] = static_cast<uint16_t>(static_cast<unsigned char>(*name));
        if (*name != '\0') ++name;
    }
}

// Start-up on the sample disc and a match between the demo's clubs (chant
// team ids 300 and 412) with its banks loaded.
class CrowdChant : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        test::SampleDisc::Mount();
        View::SetFramePacing(false);
        EventManager::ms_instance.Open();
        SoundModuleList::Instance().ResetForTests();
        StreamPolicies::ResetForTests();
        Sound::Interface::ResetForTests();
        platform::ResetSoundDriver();
        Sound::InitModules();
        SetName(gMatchData.HomeTeam(), "Mirkmark");
        SetName(gMatchData.AwayTeam(), "Tharnmark");
        EventManager::ms_instance.Emit(Sound::Event{15});
        Sound::Interface::LoadMatchBanks();
        Sound::Interface::StartMatchSound();
    }
    static void TearDownTestSuite() { Sound::Interface::EndMatchSound(); }
    void SetUp() override {
        // Output off: every stream released; and the channels whose loss a
        // test only announced given back.
        EventManager::ms_instance.Emit(Sound::Event{11});
        for (int i = 0; i < StreamPolicies::kChannels; ++i) StreamPolicies::Instance()->ReleaseChannel(i);
        Reactions::Instance()->SetMatch(Reactions::kNoReward, Reactions::kNormal);
        Reactions::Instance()->Configure();
    }
    static void Lose(int channel, const char* holder) {
        EventManager::ms_instance.Emit(Sound::LostStreamChannel{channel, holder});
    }
};

TEST_F(CrowdChant, AReactionWaitsForItsSidesStreamAndSideTwoSharesSideZeros) {
    Reactions& r = *Reactions::Instance();
    ASSERT_EQ(r.GetKind(1), Reactions::kStreamed);
    // Silent while the game shows its automatic replay.
    r.PlayInState(0, 1, Ai::CLASS_GSAUTOREPLAY);
    EXPECT_EQ(r.GetStreamChannel(0), -1);
    r.PlayInState(0, 1, Ai::CLASS_GSNORMALPLAY);
    const int home = r.GetStreamChannel(0);
    ASSERT_GE(home, 0);
    // A second home reaction and a reaction of both ends are dropped while
    // the first plays; the away side has its own stream.
    r.Play(0, 5);
    r.Play(2, 5);
    EXPECT_EQ(r.GetStreamChannel(0), home);
    r.Play(1, 5);
    const int away = r.GetStreamChannel(1);
    EXPECT_GE(away, 0);
    EXPECT_NE(away, home);
    // Another module's loss, and a trigger past 25, change nothing.
    Lose(home, "CHANT_MODULE");
    r.Play(3, 1);
    r.Play(0, 26);
    EXPECT_EQ(r.GetStreamChannel(0), home);
    Lose(home, Reactions::kModuleName);
    EXPECT_EQ(r.GetStreamChannel(0), -1);
    EXPECT_EQ(r.GetStreamChannel(1), away);
    r.Play(2, 1);
    EXPECT_GE(r.GetStreamChannel(0), 0);
}

TEST_F(CrowdChant, TriggersFindTheirCategoryByRewardAndCrowdTable) {
    const struct {
        int trigger, reward, table;
        const char* name;
    } cases[] = {
        {0, Reactions::kNoReward, Reactions::kNormal, "OLE"},
        {0, Reactions::kNoReward, Reactions::kJungle, nullptr},
        {25, Reactions::kNoReward, Reactions::kSchool, nullptr},
        {3, Reactions::kNoReward, Reactions::kMunicipal, "MUN_GOALSCORED"},
        {4, Reactions::kNoReward, Reactions::kStadium19, "WIN_GoalScored"},
        {5, Reactions::kNoReward, Reactions::kStadium19, "MUN_OOH"},
        {2, Reactions::kCircus, Reactions::kSchool, "CIR_GoalScored"},
        {5, Reactions::kCircus, Reactions::kNormal, "OOH"},
        {16, Reactions::kFarm, Reactions::kJungle, "FRM_LIGHTWHISTLES"},
        {0, Reactions::kFarm, Reactions::kNormal, "OLE"},
        {2, Reactions::kToilet, Reactions::kNormal, "TOI_GoalScored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trigger);
        const char* name = Reactions::CategoryName(c.trigger, c.reward, c.table);
        EXPECT_EQ(std::string(name ? name : "-"), std::string(c.name ? c.name : "-"));
    }
    // Kind, stadium id (its byte), municipal flag.
    EXPECT_EQ(Reactions::ChooseTable(2, 19, true), Reactions::kJungle);
    EXPECT_EQ(Reactions::ChooseTable(4, 256 + 19, false), Reactions::kStadium19);
    EXPECT_EQ(Reactions::ChooseTable(4, 3, true), Reactions::kMunicipal);
    EXPECT_EQ(Reactions::ChooseTable(1, 3, false), Reactions::kMunicipal);
    EXPECT_EQ(Reactions::ChooseTable(0, 3, false), Reactions::kSchool);
    EXPECT_EQ(Reactions::ChooseTable(5, 3, false), Reactions::kNormal);
    // The jungle's trigger 0 stays silent.
    Reactions::Instance()->SetMatch(Reactions::kNoReward, Reactions::kJungle);
    Reactions::Instance()->Configure();
    EXPECT_EQ(Reactions::Instance()->GetKind(0), Reactions::kEmpty);
    EXPECT_EQ(Reactions::Instance()->GetKind(1), Reactions::kStreamed);
}

TEST_F(CrowdChant, FarmReactionsAreResidentOnTheSidesVoicesInTurn) {
    Reactions& r = *Reactions::Instance();
    // The farm's sounds are in its own bank set.
    MiniPakManager::Instance()->SelectBankSet(MiniPakManager::kFarm);
    r.SetMatch(Reactions::kFarm, Reactions::kNormal);
    r.Configure();
    ASSERT_EQ(r.GetKind(2), Reactions::kResident);
    EXPECT_EQ(r.GetKind(0), Reactions::kStreamed);
    platform::SetTraceTopics(1u << platform::kTraceSound);
    ::testing::internal::CaptureStdout();
    for (int side : {0, 0, 0, 1, 2}) r.Play(side, 2);
    const std::string out = ::testing::internal::GetCapturedStdout();
    platform::SetTraceTopics(0);
    std::vector<int> voices;
    for (size_t at = out.find(" on voice "); at != std::string::npos; at = out.find(" on voice ", at + 1))
        voices.push_back(std::stoi(out.substr(at + 10)));
    EXPECT_EQ(voices, (std::vector<int>{18, 19, 17, 20, 18}));
    MiniPakManager::Instance()->SelectBankSet(MiniPakManager::kNormal);
}

TEST_F(CrowdChant, ACircusGoalRoarPausesTheChantsUntilItsChannelIsLost) {
    Reactions& r = *Reactions::Instance();
    r.SetMatch(Reactions::kCircus, Reactions::kNormal);
    r.Configure();
    r.Play(1, 3);
    const int channel = r.GetStreamChannel(1);
    ASSERT_GE(channel, 0);
    EXPECT_TRUE(ChantModule::IsPausedForCrowdReaction());
    Lose(channel, Reactions::kModuleName);
    EXPECT_FALSE(ChantModule::IsPausedForCrowdReaction());
    EXPECT_EQ(r.GetStreamChannel(1), -1);
}

TEST_F(CrowdChant, PansAreScaledFromTheMadeOnesAtEveryMatch) {
    Reactions& r = *Reactions::Instance();
    const float level = Sound::FaderSet::Instance().GetLevel(Sound::FaderSet::Instance().Find("CROWD"));
    r.Configure();
    r.Configure();
    EXPECT_FLOAT_EQ(r.GetPan(0).left, 0.7f * level);
    EXPECT_FLOAT_EQ(r.GetPan(1).right, 0.7f * level);
    // A reaction's rate: 32 MB at 50 frames a second passes 2^32 on the way.
    EXPECT_FLOAT_EQ(CrowdReactionSample::RateOf(11568, 50, 11568), 150.0f);
    EXPECT_FLOAT_EQ(CrowdReactionSample::RateOf(32u << 20, 50, 11568), 435093.0f);
    EXPECT_FLOAT_EQ(CrowdReactionSample::RateOf(100, 50, 0), 0.0f);
}

TEST(ChantGroups, PlaysCoolDownsAndTheFallingChance) {
    ChantGroup group;
    group.sampleCount = 3;
    group.Reset();
    std::vector<int> chances, samples;
    for (int i = 0; i < 7; ++i) {
        chances.push_back(group.probability);
        samples.push_back(group.NextSample());
    }
    EXPECT_EQ(chances, (std::vector<int>{80, 80, 75, 65, 50, 30, 15}));
    EXPECT_EQ(group.probability, 15);
    EXPECT_EQ(samples, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
    // Cool-down 3: three refusals counting it down, then yes.
    group.coolDown = 3;
    std::vector<bool> answers;
    for (int i = 0; i < 4; ++i) answers.push_back(group.CanPlay());
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, true}));
    // MaxPlay 0 lets a group play once; 255 never limits.
    ChantGroup once;
    once.maxPlays = 0;
    EXPECT_TRUE(once.CanPlay());
    once.NextSample();
    once.coolDown = 0;
    EXPECT_FALSE(once.CanPlay());
    ChantGroup always;
    for (int i = 0; i < 300; ++i) always.NextSample();
    always.coolDown = 0;
    EXPECT_TRUE(always.CanPlay());
}

// Triggers whose Team values tell which one a goal applied.
const char* const kChants =
    "<ChantModule><Triggers>"
    "<Trigger Name=\"GoalWin4\" Team=\"1\"/><Trigger Name=\"GoalWin3\" Team=\"2\"/>"
    "<Trigger Name=\"GoalWin2\" Team=\"3\"/><Trigger Name=\"GoalWin1\" Team=\"4\"/>"
    "<Trigger Name=\"GoalDraw\" Team=\"5\"/><Trigger Name=\"GoalLoose1\" Team=\"6\"/>"
    "<Trigger Name=\"GoalLoose2\" Team=\"7\"/><Trigger Name=\"GoalLoose3\" Team=\"8\"/>"
    "<Trigger Name=\"GoalLoose4\" Team=\"9\"/><Trigger Name=\"ChantPlayed\" Team=\"-5\" Delay=\"1500\"/>"
    "</Triggers><Chants>"
    "<ChantGroup Name=\"Generic\" Generic=\"1\"><Samples><Sample MiniPak=\"7\" Size=\"100\"/>"
    "<Sample MiniPak=\"7\" Size=\"100\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"Empty\" Generic=\"1\"><Samples/></ChantGroup>"
    "<ChantGroup Name=\"Home\" Probability=\"40\"><Teams><Team ID=\"300\"/></Teams>"
    "<Samples><Sample MiniPak=\"7\" Size=\"100\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"Nobody\"><Teams><Team ID=\"1\"/></Teams><Samples><Sample MiniPak=\"7\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"4NIL\" Generic=\"1\"><Samples><Sample MiniPak=\"7\" Size=\"100\"/></Samples></ChantGroup>"
    "<ChantGroup Name=\"NotSing\"><Teams><Team ID=\"300\"/></Teams><Samples><Sample MiniPak=\"7\"/></Samples>"
    "</ChantGroup>"
    "<ChantGroup Name=\"NotSing\"><Teams><Team ID=\"412\"/></Teams><Samples><Sample MiniPak=\"7\"/></Samples>"
    "</ChantGroup>"
    "</Chants></ChantModule>";

TEST_F(CrowdChant, GroupsServeTheirTeamsAndAGroupWithoutSamplesIsSkipped) {
    ChantModule& c = *ChantModule::Instance();
    EXPECT_EQ(c.GetChantTeamId(0), 300);
    EXPECT_EQ(c.GetChantTeamId(1), 412);
    const Document doc(kChants, "chants.xml");
    c.ReadChants(doc.Root(), "chants.xml");
    // Generic, Home, 4NIL and the two NotSing: "Empty" and "Nobody" are out.
    ASSERT_EQ(c.GetGroupCount(), 5);
    EXPECT_EQ(c.GetGeneralCount(0), 2);
    EXPECT_EQ(c.GetGeneralCount(1), 1);
    EXPECT_EQ(c.GetGroup(1).firstSample, 2);
    EXPECT_EQ(c.GetGroup(1).baseProbability, 40);
    EXPECT_TRUE(c.HasSpecial(ChantModule::kFourNil, 0) && c.HasSpecial(ChantModule::kFourNil, 1));
    // Each team's own NotSing: the away one does not take the home one's away.
    EXPECT_TRUE(c.HasSpecial(ChantModule::kNotSing, 0));
    EXPECT_TRUE(c.HasSpecial(ChantModule::kNotSing, 1));
    EXPECT_EQ(c.GetSpecialGroup(ChantModule::kNotSing, 0), 3);
    EXPECT_EQ(c.GetSpecialGroup(ChantModule::kNotSing, 1), 4);
    const std::string longName(32, 'x');
    const Document tooLong("<C><Chants><ChantGroup Name=\"" + longName + "\" Generic=\"1\"/></Chants></C>", "long.xml");
    EXPECT_DEATH(c.ReadChants(tooLong.Root(), "long.xml"), "long.xml: the chant group name \"x+\" is longer than 31");
    const Document noRate("<C><Chants><ChantGroup Name=\"G\" Generic=\"1\"><Samples><Sample MiniPak=\"7\" Pitch=\"0\"/>"
                          "</Samples></ChantGroup></Chants></C>",
                          "rate.xml");
    EXPECT_DEATH(c.ReadChants(noRate.Root(), "rate.xml"), "rate.xml: the chant sample .* has pitch 0");
}

TEST_F(CrowdChant, AGoalAppliesItsTriggerAndSpecialOnceTheScoreIsCounted) {
    ChantModule& c = *ChantModule::Instance();
    const Document doc(kChants, "chants.xml");
    c.ReadChants(doc.Root(), "chants.xml");
    // Shooter's side, outcome, the score after the goal, the side whose mood
    // moves, the trigger's Team, the special made pending.
    const struct {
        int side, outcome, home, away, scorer, team, special;
    } cases[] = {
        {0, 9, 4, 0, 0, 1, ChantModule::kFourNil},
        {0, 9, 5, 0, 0, 1, -1},
        {1, 9, 0, 2, 1, 3, ChantModule::kTwoNil},  // home two down
        {0, 9, 1, 2, 0, 6, -1},
        {0, 9, 2, 2, 0, 5, -1},
        {0, 9, 3, 2, 0, 4, ChantModule::kNotSing},  // the comeback
        {1, 1, 4, 2, 0, 3, -1},                     // an away own goal counts for home
        {0, 9, 1, 6, 0, 9, -1},                     // home still five behind
        {0, 4, 0, 0, 0, 0, -1},                     // a save: no goal
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.home * 10 + k.away);
        c.SetMood(0, 0);
        c.SetMood(1, 0);
        c.OnShot(ShotEvent{0, k.side, k.outcome, 1, 0});
        gMatchAdmin.m_homeGoals = static_cast<uint8_t>(k.home);
        gMatchAdmin.m_awayGoals = static_cast<uint8_t>(k.away);
        c.Update();
        EXPECT_EQ(c.GetMood(k.scorer), k.team);
        EXPECT_EQ(c.GetPendingSpecial(), k.special);
    }
    EXPECT_TRUE(c.IsGoalLocked());
    // The next kick-off kick lifts the lock; after a period start its
    // kicker's side is at the top.
    c.OnPeriodStart(MatchPhaseEvent{2});
    BallKickedEvent kick;
    kick.kickKind = 9;
    kick.team = 1;
    c.OnBallKicked(kick);
    EXPECT_FALSE(c.IsGoalLocked());
    EXPECT_EQ(c.GetMood(1), ChantModule::kTopMood);
    gMatchAdmin.m_homeGoals = gMatchAdmin.m_awayGoals = 0;
}

// The crowd hears the attack kinds the match sends: a spell of pressure
// ended by a shot lifts its side's mood by the "Pressure" trigger (and
// lowers the other's); the other kinds and sides move nothing.
TEST_F(CrowdChant, PressureLiftsItsSidesMood) {
    ChantModule& c = *ChantModule::Instance();
    const Document doc(
        "<ChantModule><Triggers><Trigger Name=\"Pressure\" Team=\"3\" Opposition=\"-2\"/></Triggers>"
        "<Chants/></ChantModule>",
        "chants.xml");
    c.ReadChants(doc.Root(), "chants.xml");
    const struct {
        int kind, side, home, away;  // the moods after, from 10 each
    } cases[] = {
        {3, 0, 13, 8},
        {3, 1, 8, 13},
        {1, 0, 10, 10},
        {2, 1, 10, 10},
        {4, 0, 10, 10},
        {3, 2, 10, 10},
        {3, -1, 10, 10},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.kind * 10 + k.side);
        c.SetMood(0, 10);
        c.SetMood(1, 10);
        EventManager::ms_instance.Emit(AttackKindEvent{k.kind, 5, k.side});
        EXPECT_EQ(c.GetMood(0), k.home);
        EXPECT_EQ(c.GetMood(1), k.away);
    }
}

TEST_F(CrowdChant, AChantEndsOnItsOwnChannelsLossAndAppliesChantPlayedToItsSide) {
    ChantModule& c = *ChantModule::Instance();
    const Document doc(kChants, "chants.xml");
    c.ReadChants(doc.Root(), "chants.xml");
    c.OnPeriodStart(MatchPhaseEvent{0});
    CrowdManager crowd;
    c.PlaySpecial(0, ChantModule::kFourNil);
    const int channel = c.GetChannel();
    ASSERT_GE(channel, 0);
    EXPECT_EQ(crowd.GetRequestCount(0, CrowdRequest::kChant), 1);
    EXPECT_EQ(crowd.GetRequestCount(1, CrowdRequest::kChant), 0);
    c.SetMood(0, 10);
    // Another module's channel, or another channel under our name: nothing.
    Lose(channel, "WALLA_MODULE");
    Lose(channel + 1, ChantModule::kModuleName);
    EXPECT_EQ(c.GetChannel(), channel);
    Lose(channel, ChantModule::kModuleName);
    EXPECT_EQ(c.GetChannel(), -1);
    EXPECT_EQ(c.GetMood(0), 5);
    // The timer took the chant's delay of 1500, cut to 1200 at the next update.
    EXPECT_EQ(c.GetTimer(), 1500);
    c.Update();
    EXPECT_EQ(c.GetTimer(), 1199);
    // Both ends' chant applies nothing when it ends.
    c.SetTimer(0);
    c.PlaySpecial(2, ChantModule::kFourNil);
    ASSERT_GE(c.GetChannel(), 0);
    EXPECT_EQ(crowd.GetRequestCount(0, CrowdRequest::kChant) + crowd.GetRequestCount(1, CrowdRequest::kChant), 1);
    Lose(c.GetChannel(), ChantModule::kModuleName);
    EXPECT_EQ(c.GetMood(0), 5);
    EXPECT_EQ(c.GetTimer(), 0);
}

TEST_F(CrowdChant, AnAnthemPlaysOnlyForATeamThatHasOne) {
    ChantModule& c = *ChantModule::Instance();
    SetName(gMatchData.HomeTeam(), "Sumiyara");
    EventManager::ms_instance.Emit(Sound::Event{15});
    SetName(gMatchData.HomeTeam(), "Mirkmark");
    EXPECT_EQ(c.GetChantTeamId(0), 555);
    EXPECT_TRUE(c.TeamHasAnthem(0));
    EXPECT_FALSE(c.TeamHasAnthem(1));
    c.PlayAnthem(1);
    EXPECT_EQ(c.GetChannel(), -1);
    c.PlayAnthem(0);
    EXPECT_GE(c.GetChannel(), 0);
    EXPECT_EQ(c.GetLastSpecial(), ChantModule::kFirstAnthem);
    c.StopAnthem();
    EventManager::ms_instance.Emit(Sound::Event{11});
    EventManager::ms_instance.Emit(Sound::Event{15});
}

}  // namespace crowd_chant_test
