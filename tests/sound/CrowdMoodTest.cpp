// The crowd's mood: its envelopes and channels, the reset, and what the match
// events make the supporters do (reactions, animation requests, triggers).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "camera/CutsceneManager.h"
#include "ai/teamplay/TackleEvent.h"
#include "core/Clock.h"
#include "core/EventManager.h"
#include "manage/match/MatchAdmin.h"
#include "render/View.h"
#include "scene/crowd/CrowdManager.h"
#include "scene/crowd/CrowdAi.h"
#include "scene/crowd/CrowdEnvelope.h"
#include "sound/modules/GameSfxModule.h"
#include "tests/common/CompiledDocument.h"

namespace crowd_mood_test {

using test::Document;

// The lambda runs during static initialisation, so the ids are asked for in this fixed order
// before the test bodies run. The value true only gives the constant something to hold.
const bool kEventIds = [] {
    EventManager& e = EventManager::ms_instance;
    e.IdOf<ShotEvent>();
    e.IdOf<KeeperActionEvent>();
    e.IdOf<TackleEvent>();
    e.IdOf<PlayerStrikeEvent>();
    e.IdOf<CutsceneEvent>();
    e.IdOf<SubstitutionEvent>();
    e.IdOf<SpecialMoveEvent>();
    e.IdOf<WhistleEvent>();
    e.IdOf<MatchPhaseEvent>();
    e.IdOf<RefereeIncidentEvent>();
    e.IdOf<BallKickedEvent>();
    e.IdOf<BallContactEvent>();
    return true;
}();

// The tuning of the sample disc's kind; trigger t raises the happiness of the
// side it is raised for by t + 1 for 100 frames, so the happy channel's value
// tells which triggers fired.
std::string Variables() {
    // The rows below lean on these numbers: six passes bring the cheer, a shot wide by 0.5 falls
    // inside the near-miss factor of 1 and one wide by 6 lies beyond the factor of 3, and four bad
    // passes exceed the threshold of 3. Change a value here and the matching row has to change
    // with it.
    return "<V><NUM_CONSECUTIVE_PASSES_TO_CHEER><Value>6</Value></NUM_CONSECUTIVE_PASSES_TO_CHEER>"
           "<NUM_CONSECUTIVE_PASSES_TO_OLE><Value>10</Value></NUM_CONSECUTIVE_PASSES_TO_OLE>"
           "<NUM_CONSECUTIVE_DEFENSIVE_PASSES_TO_SLOW_CLAP><Value>6</Value>"
           "</NUM_CONSECUTIVE_DEFENSIVE_PASSES_TO_SLOW_CLAP>"
           "<GOALS_UP_BIG_GOAL_CHEER_THRESHOLD><Value>2</Value></GOALS_UP_BIG_GOAL_CHEER_THRESHOLD>"
           "<GOALS_DOWN_BIG_GOAL_CHEER_THRESHOLD><Value>2</Value></GOALS_DOWN_BIG_GOAL_CHEER_THRESHOLD>"
           "<SHOT_NEAR_MISS_FACTOR><Value>1</Value></SHOT_NEAR_MISS_FACTOR>"
           "<SHOT_QUITE_NEAR_MISS_FACTOR><Value>3</Value></SHOT_QUITE_NEAR_MISS_FACTOR>"
           "<BOOED_PLAYER_TIME><Value>1</Value></BOOED_PLAYER_TIME>"
           "<PASS_FAIL_ANNOY_THRESHOLD><Value>3</Value></PASS_FAIL_ANNOY_THRESHOLD>"
           "<GOOD_PASSAGE_OF_PLAY_THRESHOLD><Value>100</Value></GOOD_PASSAGE_OF_PLAY_THRESHOLD>"
           "<DIST_FROM_PLAYER_TO_CLAP_SHIMMY><Value>2.5</Value></DIST_FROM_PLAYER_TO_CLAP_SHIMMY></V>";
}

std::string Walla() {
    std::string text = "<WallaModule><Walla><Envelopes Excite=\"2\" Happy=\"2\" Angry=\"3\"/><Triggers>";
    // Names come from the mood's own table, so each trigger has an entry however many there are.
    // Only a hold is given, no attack, which lets a trigger be read at its full level in the very
    // frame it fires.
    for (int t = 0; t < CrowdAi::kTriggers; ++t)
        text += std::string("<Trigger Name=\"") + CrowdAi::kTriggerNames[t] + "\" HomeHappy=\"" + std::to_string(t + 1) +
                "\" HomeHold=\"1\"/>";
    return text + "</Triggers></Walla></WallaModule>";
}

using Reactions = std::vector<std::pair<int, int>>;
// Record gets no context argument, so what it hears has to go into a global. Each new Crowd
// empties it.
Reactions gReactions;
void Record(int side, int reaction) { gReactions.emplace_back(side, reaction); }

// A mood of the test tuning owned by a crowd that records its requests.
struct Crowd {
    // Member order matters: the documents must exist before the mood is built from their roots,
    // and the mood before the crowd that takes it. Destruction runs the other way, so the
    // documents outlast the crowd.
    Document variables{Variables(), "CrowdAiVariables.xml"};
    Document walla{Walla(), "WallaModule.xml"};
    CrowdAi* mood = new CrowdAi(variables.Root(), walla.Root());
    CrowdManager crowd{mood};
    Crowd() {
        mood->SetReactionPlayer(&Record);
        gReactions.clear();
        // Triggers raised by a test start at this frame, and Triggered reads the channel at the
        // same one. The two numbers must stay equal.
        Clock::m_Instance.SetFrameCount(1000);
    }
    // (side, request kind) of every request made, in kind order.
    std::vector<std::pair<int, int>> Requests() const {
        std::vector<std::pair<int, int>> made;
        // A kind asked for twice gives two equal pairs, as the booking row expects of the away
        // side's sudden anger. Expected lists must be sorted by side and then kind, whatever order
        // the handlers made the requests in.
        for (int side = 0; side < 2; ++side)
            for (int kind = 0; kind < CrowdRequest::kKinds; ++kind)
                for (int n = crowd.GetRequestCount(side, kind); n > 0; --n) made.emplace_back(side, kind);
        return made;
    }
    int Triggered(int side) { return mood->HappyChannel(side).Value(1000); }
};

TEST(CrowdMood, EnvelopesRiseHoldFallAndChannelsCombineAtMostFour) {
    // Attack, hold and release of 100 frames each, level 40.
    CrowdEnvelope e;
    // The arguments are level, attack, hold, release and first frame. Halfway up the attack, at
    // 1050, the value is 40 x 50 / 100 = 20. At 1299 one hundredth of the release is left, 0.4,
    // which reads as 0.
    e.Start(40, 100, 100, 100, 1000);
    const struct {
        uint32_t frame;
        int value;
    } shape[] = {{1000, 0}, {1050, 20}, {1100, 40}, {1199, 40}, {1250, 20}, {1299, 0}, {1300, 0}};
    for (const auto& s : shape) EXPECT_EQ(e.Value(s.frame), s.value) << s.frame;
    // IsActive takes no frame, so this check has to follow the reading at 1300, where the three
    // phases of 100 frames are over.
    EXPECT_FALSE(e.IsActive());
    e.Start(25, 0, 10, 0, 1000);  // no attack: straight to the level
    EXPECT_EQ(e.Value(1000), 25);
    // A hold of 10 covers frames 1000 to 1009; with no release the value drops to 0 at 1010.
    EXPECT_EQ(e.Value(1010), 0);

    // The average of 5 and 20 is 12.5 and comes out as 12, since channel values are whole numbers.
    const struct {
        int mode, maximum;
        std::vector<int> levels;
        int value;
    } channels[] = {
        {CrowdMoodChannel::kExtremes, 40, {5, 20}, 25},
        {CrowdMoodChannel::kExtremes, 20, {5, 20}, 20},    // clamped to the maximum
        {CrowdMoodChannel::kExtremes, 40, {5, 9, 20}, 25},  // the middle one left out
        {CrowdMoodChannel::kAverage, 40, {5, 20}, 12},
        {CrowdMoodChannel::kSum, 40, {4, 4, 4, 4, 4}, 16},  // the fifth is dropped
        {CrowdMoodChannel::kSum, 10, {-30}, -10},           // clamped to the minimum
    };
    for (const auto& c : channels) {
        CrowdMoodChannel channel(c.mode, c.maximum, -c.maximum);
        // With no envelope started the channel reads 0, in the averaging mode too.
        EXPECT_EQ(channel.Value(1000), 0);
        // Start returns false once four envelopes are running, and the refused level adds nothing:
        // five fours make 16, not 20.
        for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(channel.Start(c.levels[i], 0, 100, 0, 1000), i < 4);
        EXPECT_EQ(channel.Value(1000), c.value) << c.mode << " " << c.levels.size();
    }
}

TEST(CrowdMood, AResetGivesExcitementTenAndHappinessTwentyFiveAndABooedPlayerStaysHisWholeTime) {
    Crowd c;
    c.mood->ApplyTriggerBothSides(CrowdAi::kGoalOverTwoBehind);
    c.mood->Update();
    // Proves that happiness has left 25, so that finding 25 after the reset means something.
    EXPECT_GT(c.mood->GetHappiness(0), 25.0f);
    c.mood->ResetAi();
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(c.mood->GetExcitement(side), 10.0f);
        EXPECT_EQ(c.mood->GetHappiness(side), 25.0f);
        // The clock still stands at 1000, so a trigger that survived the reset would show up here.
        EXPECT_EQ(c.Triggered(side), 0);
    }
    // A deliberate foul: the fouled side boos the tackler for one second.
    c.mood->OnTackle(TackleEvent{17, 1, 4, 0, -1, -1, 5});
    EXPECT_EQ(c.mood->GetBooedPlayer(0), 17);
    // The booing time is counted in calls of Update, as the test never moves the clock. At 50
    // frames a second, player 17 is still booed after 50 calls and let go by the 51st.
    for (int frame = 0; frame < View::FramesPerSecond(); ++frame) c.mood->Update();
    EXPECT_EQ(c.mood->GetBooedPlayer(0), 17);
    c.mood->Update();
    EXPECT_EQ(c.mood->GetBooedPlayer(0), -1);
}

// Each event as the crowd answers it: the reactions asked of the sound, the
// animation requests of each side and the triggers that raised each side's
// happiness (trigger t counts t + 1).
TEST(CrowdMood, HandlersAskForReactionsRequestsAndTriggers) {
    using K = CrowdRequest;
    using Requests = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        // The score as it stands before the events: a goal to 2-0 starts from 1-0, while the
        // full-time row gives the final score.
        int homeGoals, awayGoals;
        std::function<void(CrowdAi&)> events;
        // Compared in the order the handlers asked, unlike the requests, which are sorted.
        Reactions reactions;
        Requests requests;
        int triggered[2];
    } rows[] = {
        {"a home goal to 2-0: the big cheer", 1, 0, [](CrowdAi& m) { m.OnShot(ShotEvent{9, 0, 9, 1, 0}); },
         {{0, 2}}, {{0, K::kCelebration}, {1, K::kSuddenAnger}}, {CrowdAi::kGoalTwoAhead + 1, 0}},
        {"a home goal to 4-0: the goal cheer", 3, 0, [](CrowdAi& m) { m.OnShot(ShotEvent{9, 0, 9, 1, 0}); },
         {{0, 3}}, {{0, K::kCelebration}}, {CrowdAi::kGoalOverTwoAhead + 1, 0}},
        {"an own goal by the home side", 0, 0, [](CrowdAi& m) { m.OnShot(ShotEvent{9, 0, 1, 1, 0}); },
         {{0, 7}, {1, 3}}, {{0, K::kSuddenAnger}, {1, K::kCelebration}}, {0, CrowdAi::kGoalOneAhead + 1}},
        {"a home foul", 0, 0, [](CrowdAi& m) { m.OnRefereeIncident(RefereeIncidentEvent{9, 0, 4, 2, 0, 4}); },
         {{0, 6}, {0, 11}}, {{0, K::kSuddenAnger}}, {0, CrowdAi::kDeliberateFoul + 1 + CrowdAi::kFoul + 1}},
        {"a penalty given against the home side", 0, 0,
         [](CrowdAi& m) { m.OnRefereeIncident(RefereeIncidentEvent{9, 0, 4, 2, 1, 4}); }, {{1, 4}, {1, 15}},
         {{0, K::kSuddenAnger}, {1, K::kCelebration}}, {0, 0}},
        {"a penalty scored: its incident adds nothing to the shot's cheer", 0, 0,
         [](CrowdAi& m) { m.OnRefereeIncident(RefereeIncidentEvent{9, 1, 7, 10, 1, 0}); }, {}, {}, {0, 0}},
        {"an away booking and its cut-scene", 0, 0,
         [](CrowdAi& m) {
             // Both events reach the same mood, so the row lists their joint effect. Reactions 6
             // and 11 and the two foul triggers mirror the home foul above with the sides
             // exchanged.
             m.OnRefereeIncident(RefereeIncidentEvent{9, 1, 5, 3, 0, 4});
             m.OnCutscene(CutsceneEvent{-1, -1, 3});
         },
         {{1, 6}, {1, 11}, {1, 23}, {0, 12}},
         {{0, K::kLightClapping}, {1, K::kSuddenAnger}, {1, K::kSuddenAnger}},
         {CrowdAi::kDeliberateFoul + 1 + CrowdAi::kFoul + 1, CrowdAi::kYellowCard + 1}},
        {"six home passes at a level score: a cheer at the sixth", 0, 0,
         [](CrowdAi& m) {
             // Six strikes just reach the threshold, and the row wants one cheer in all, not one
             // for each pass.
             for (int i = 0; i < 6; ++i) m.OnPlayerStrike(PlayerStrikeEvent{3, 0, 0, 1, 10, 4, 0});
         },
         {{0, 1}}, {{0, K::kLightClapping}}, {0, 0}},
        {"four bad away passes annoy the away crowd", 0, 0,
         [](CrowdAi& m) {
             // The third field is 1 here and 0 in the row of good passes. The trigger must count
             // once, not once for each bad pass.
             for (int i = 0; i < 4; ++i) m.OnPlayerStrike(PlayerStrikeEvent{3, 1, 1, 1, 10, 4, 0});
         },
         {}, {}, {0, CrowdAi::kBadPasses + 1}},
        {"an away near miss", 0, 0,
         [](CrowdAi& m) {
             ShotEvent shot{9, 1, 3, 1, 0};
             // Inside the near-miss factor, so the away side gets a near-miss request. A shot far
             // wide raises the same trigger but asks for sudden anger instead.
             shot.wideBy = 0.5f;
             m.OnShot(shot);
         },
         {{1, 9}, {2, 13}}, {{1, K::kNearMiss}}, {0, CrowdAi::kMissedEasyGoal + 1}},
        {"a home shot far wide", 0, 0,
         [](CrowdAi& m) {
             ShotEvent shot{9, 0, 3, 1, 0};
             shot.wideBy = 6.0f;
             m.OnShot(shot);
         },
         {{0, 7}}, {{0, K::kSuddenAnger}}, {CrowdAi::kMissedEasyGoal + 1, 0}},
        {"full time at 2-0", 2, 0, [](CrowdAi& m) { m.OnWhistle(WhistleEvent{2}); }, {{0, 2}, {1, 19}},
         {{0, K::kCelebration}, {1, K::kLightClapping}},
         {CrowdAi::kGoalTwoAhead + 1, CrowdAi::kGoalTwoBehind + 1}},
        {"half time level", 0, 0, [](CrowdAi& m) { m.OnWhistle(WhistleEvent{1}); }, {{0, 13}, {1, 13}},
         {{0, K::kCelebration}, {1, K::kCelebration}}, {0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The score must be in place before the events run, because the handlers choose their goal
        // and whistle reactions by it.
        gMatchAdmin.m_homeGoals = static_cast<uint8_t>(r.homeGoals);
        gMatchAdmin.m_awayGoals = static_cast<uint8_t>(r.awayGoals);
        // A new crowd for each row: no trigger, request or reaction carries over from the row
        // before.
        Crowd c;
        r.events(*c.mood);
        EXPECT_EQ(gReactions, r.reactions);
        EXPECT_EQ(c.Requests(), r.requests);
        EXPECT_EQ(c.Triggered(0), r.triggered[0]);
        EXPECT_EQ(c.Triggered(1), r.triggered[1]);
    }
    // The score is global, so it goes back to 0-0 for later tests. The checks above are EXPECTs,
    // which let a failing row still reach this line.
    gMatchAdmin.m_homeGoals = gMatchAdmin.m_awayGoals = 0;
}

TEST(CrowdMood, StartConnectsTheHandlersAndEndLetsGo) {
    EventManager::ms_instance.Open();
    Crowd c;
    c.mood->Start();
    // Were the handlers connected twice, the kick-off trigger would count double and the
    // substitution would be recorded twice, failing the checks below.
    c.mood->Start();  // once only
    EventManager::ms_instance.Emit(MatchPhaseEvent{2});
    // Read straight after the emit, with no Update between: the handler has already run when Emit
    // returns.
    EXPECT_EQ(c.Triggered(0), CrowdAi::kKickOff + 1);
    EventManager::ms_instance.Emit(SubstitutionEvent{1});
    EXPECT_EQ(gReactions, (Reactions{{1, 13}}));
    c.mood->End();
    // End also empties the channel. The frame is still 1000, so the kick-off trigger would
    // otherwise still be read.
    EXPECT_EQ(c.Triggered(0), 0);
    EventManager::ms_instance.Emit(MatchPhaseEvent{2});
    EventManager::ms_instance.Emit(SubstitutionEvent{1});
    EXPECT_EQ(c.Triggered(0), 0);
    // The one reaction from before End is still there, and the second substitution added none.
    EXPECT_EQ(gReactions.size(), 1u);
}

}  // namespace crowd_mood_test
