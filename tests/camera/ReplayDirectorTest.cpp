/*
 * Checks the director that picks cameras and speeds during a replay, and the event log its
 * conditions look into. World, Pitch and Control register themselves as the global tape, ball and
 * camera services, so a test sets what the director and log read and sees what they report. The
 * fixture's Load hands idiom XML to the director, and Update then plays one frame: the entry list
 * of a newly entered idiom, then its common list, moving on to another idiom if told to. The log
 * tests add entries or emit match events, then move the world's frame to query them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "ai/teamplay/TackleEvent.h"
#include "camera/CameraControl.h"
#include "camera/camera/CameraWorld.h"
#include "camera/replay/ReplayDirector.h"
#include "camera/replay/ReplayEventLog.h"
#include "camera/replay/ReplayWorld.h"
#include "core/EventManager.h"
#include "core/MathUtil.h"
#include "tests/common/CompiledDocument.h"

namespace replay_director_test {

// The tape frame, the set-piece answer and the log lines, as a test sets them.
class World : public ReplayWorld {
public:
    // Registered for as long as it lives, so a test holds one World at a time and creates it
    // before the log or director that asks it for the frame.
    World() { ReplayWorld::Set(this); }
    ~World() override { ReplayWorld::Set(nullptr); }
    uint32_t CurrentFrame() const override { return frame; }
    bool IsSetPiece() const override { return setPiece; }
    // In metres, while the log's points are in centimetres: this x of 1 is stored as 100.
    Vector3 AiBallPosition() const override { return Vector3(1.0f, 0.5f, -2.0f, 1.0f); }
    // The place is made from the arguments, so an entry shows which player was asked for: id 4
    // stands at x = 4 m, logged as 400 cm.
    bool PlayerPosition(int32_t side, int32_t playerId, Vector3* metres) const override {
        *metres = Vector3(float(playerId), 0.0f, float(side), 1.0f);
        return true;
    }
    void Log(const char* line) override { lines.push_back(line); }
    uint32_t frame = 0;
    bool setPiece = false;
    std::vector<std::string> lines;
};

// The ball where a test puts it.
class Pitch : public CameraWorld {
public:
    Pitch() { CameraWorld::Set(this); }
    ~Pitch() override { CameraWorld::Set(nullptr); }
    Vector3 BallPosition() const override { return ball; }
    // Turns the seconds of a condition into frames, so a time of 1 is a window of 50.
    int32_t FramesPerSecond() const override { return 50; }
    Vector3 ball{0.0f, 11.0f, 0.0f, 1.0f};
};

// Records the cameras selected.
class Control : public CameraControl {
public:
    Control() { CameraControl::Set(this); }
    ~Control() override { CameraControl::Set(nullptr); }
    void SelectCamera(int32_t id) override { selected.push_back(id); }
    void ApplyShot(const CameraShotKey&) override {}
    void ResetCameras(bool) override { ++resets; }
    // With no camera to be found, the tests judge the director by the ids it selects and by its
    // own state.
    GameCamera* FindCamera(int32_t) const override { return nullptr; }
    GameCamera* GetCurrentCamera() const override { return nullptr; }
    std::vector<int32_t> selected;
    int32_t resets = 0;
};

std::string Doc(const std::string& idioms) { return "<REPLAYS>" + idioms + "</REPLAYS>"; }

// Members are built in this order and destroyed in reverse, so the three services are registered
// before the log and director exist and stay so until both are gone.
struct Fixture : ::testing::Test {
    World world;
    Pitch pitch;
    Control control;
    ReplayEventLog log;
    ReplayDirector director;
    // The document lives just for this call while the director goes on playing its idioms, so the
    // director has to keep its own copy of what it needs. A later Load replaces the earlier
    // idioms.
    bool Load(const std::string& text, std::string* error = nullptr) {
        test::Document doc(Doc(text), "autoreplay.xml");
        std::string e;
        const bool ok = director.Load(*doc.Root(), "autoreplay.xml", &e);
        if (error) *error = e;
        return ok;
    }
    // Add stamps the entry with the world's current frame, so the frame is set first. It stays
    // there afterwards: a test that wants the event ahead has to move world.frame back itself.
    void AddEntry(int32_t kind, uint32_t frame) {
        world.frame = frame;
        ReplayEventLog::Entry entry;
        entry.kind = kind;
        log.Add(entry);
    }
};

using ReplayDirectorTest = Fixture;

TEST_F(ReplayDirectorTest, MalformedDocumentsAreRefusedNamingTheFileAndElement) {
    // In order: an idiom without ONENTRY, an unknown action, an unknown condition, a NOT with
    // nothing to negate, and two attribute values that are refused.
    const struct {
        const char* text;
        const char* element;
    } kCases[] = {
        {"<IDIOM name=\"0\"><STATE name=\"1\"/></IDIOM>", "IDIOM"},
        {"<IDIOM name=\"0\"><ONENTRY><ACTION><JUMP/></ACTION></ONENTRY></IDIOM>", "JUMP"},
        {"<IDIOM name=\"0\"><ONENTRY><ACTION><WHEN><CONDITION><SOMETIME/></CONDITION><ACTION><STAY/></ACTION>"
         "</WHEN></ACTION></ONENTRY></IDIOM>",
         "SOMETIME"},
        {"<IDIOM name=\"0\"><ONENTRY><ACTION><WHEN><CONDITION><NOT/></CONDITION><ACTION><STAY/></ACTION>"
         "</WHEN></ACTION></ONENTRY></IDIOM>",
         "NOT"},
        {"<IDIOM name=\"0\"><ONENTRY><ACTION><CHOOSESTATE type=\"4\"/></ACTION></ONENTRY></IDIOM>", "CHOOSESTATE"},
        {"<IDIOM name=\"0\"><ONENTRY><ACTION><CHANGETARGET target=\"5\"/></ACTION></ONENTRY></IDIOM>",
         "CHANGETARGET"},
    };
    for (const auto& c : kCases) {
        std::string error;
        EXPECT_FALSE(Load(c.text, &error)) << c.text;
        EXPECT_NE(error.find("autoreplay.xml"), std::string::npos) << error;
        EXPECT_NE(error.find(c.element), std::string::npos) << error;
        // A refused document leaves no idioms behind, so nothing half read can be played.
        EXPECT_EQ(director.GetIdiomCount(), 0);
    }
    // A good document loads and enters idiom 0.
    ASSERT_TRUE(Load("<IDIOM name=\"0\"><STATE name=\"1\"/><ONENTRY><ACTION><CHANGESTATE name=\"1\"/></ACTION>"
                     "</ONENTRY></IDIOM>"));
    EXPECT_EQ(director.GetIdiomNumber(), 0);
    EXPECT_EQ(ReplayDirector::Get(), &director);
}

TEST_F(ReplayDirectorTest, AnIdiomEnteredAgainKeepsItsStateAndRunsItsEntryList) {
    // REPLAYLOOP equal 1 holds in the first loop only.
    ASSERT_TRUE(Load(R"(<IDIOM name="0"><STATE name="1"/><STATE name="2"/><ONENTRY>
        <ACTION><CHANGESPEED>0.5</CHANGESPEED></ACTION>
        <ACTION><WHEN><CONDITION><REPLAYLOOP operator="0" loop="1"/></CONDITION>
          <ACTION><CHANGESTATE name="1"/></ACTION></WHEN></ACTION></ONENTRY></IDIOM>)"));
    director.SetReplayKind(ReplayDirector::kGoal);
    // Start counts loops from 0 and the document from 1, so this is loop 1 and the WHEN sets state
    // 1.
    director.Start(0);
    director.Update();
    EXPECT_EQ(director.GetStateCamera(), 1);
    EXPECT_FLOAT_EQ(director.GetSpeed(), 0.5f);
    EXPECT_EQ(control.selected, std::vector<int32_t>({1}));
    // State and speed are moved off what the entry list set. On the second start the speed goes
    // back to 0.5, which shows that the list ran, while REPLAYLOOP fails in loop 2 and leaves
    // state 2 alone.
    director.ChangeState(2);
    director.SetSpeed(1.0f);
    director.Start(1);
    director.Update();
    EXPECT_EQ(director.GetStateCamera(), 2);
    EXPECT_FLOAT_EQ(director.GetSpeed(), 0.5f);
    // The count starts over on entry, so one Update makes it 1.
    EXPECT_EQ(director.GetFramesInIdiom(), 1);
}

TEST_F(ReplayDirectorTest, ACommonListChangingTheIdiomContinuesInTheNewOneThatFrame) {
    ASSERT_TRUE(Load(R"(<IDIOM name="0"><ONENTRY/><COMMON><ACTION><CHANGEIDIOM name="5"/></ACTION></COMMON></IDIOM>
        <IDIOM name="5"><STATE name="7"/><ONENTRY><ACTION><CHANGESTATE name="7"/></ACTION>
        <ACTION><CHANGESPEED>2</CHANGESPEED></ACTION></ONENTRY></IDIOM>)"));
    // Idiom 0 has no state, so stopping after its common list would leave this frame without a
    // camera. The same Update goes on into idiom 5 and runs its entry list.
    director.Update();
    EXPECT_EQ(director.GetIdiomNumber(), 5);
    EXPECT_EQ(director.GetStateCamera(), 7);
    EXPECT_FLOAT_EQ(director.GetSpeed(), 2.0f);
    EXPECT_EQ(director.GetUnsettledFrames(), 0);
    // Unknown idioms and cameras change nothing.
    EXPECT_FALSE(director.ChangeIdiom(99));
    director.ChangeState(99);
    EXPECT_EQ(director.GetIdiomNumber(), 5);
    EXPECT_EQ(director.GetStateCamera(), 7);
}

TEST_F(ReplayDirectorTest, BallLimitsDescribeBothHalves) {
    // The limit is compared with the ball's distance from the centre, the absolute x. With
    // operator 1, -4000 holds because 4000 > 3600; with operator 4, -2000 fails because 2000 is
    // not below 1000.
    const struct {
        int op;
        float limit, x;
        bool holds;
    } kCases[] = {
        {1, 3600.0f, 4000.0f, true},  {1, 3600.0f, -4000.0f, true}, {1, 3600.0f, 1000.0f, false},
        {1, 3600.0f, -1000.0f, false}, {4, 1000.0f, 500.0f, true},  {4, 1000.0f, -500.0f, true},
        {4, 1000.0f, -2000.0f, false}, {0, 100.0f, -100.0f, true},  {7, 100.0f, 100.0f, false},
    };
    for (const auto& c : kCases) {
        // The WHENs of one ACTION are alternatives, and the first that holds ends the choice. If
        // DEFAULT ran as well, it would put state 1 back in the cases that hold.
        ASSERT_TRUE(Load("<IDIOM name=\"0\"><STATE name=\"1\"/><STATE name=\"2\"/><ONENTRY/><COMMON><ACTION>"
                         "<WHEN><CONDITION><BALLX operator=\"" +
                         std::to_string(c.op) + "\" x=\"" + std::to_string(c.limit) +
                         "\"/></CONDITION><ACTION><CHANGESTATE name=\"2\"/></ACTION></WHEN>"
                         "<WHEN><CONDITION><DEFAULT/></CONDITION><ACTION><CHANGESTATE name=\"1\"/></ACTION></WHEN>"
                         "</ACTION></COMMON></IDIOM>"));
        pitch.ball.x = c.x;
        director.Update();
        EXPECT_EQ(director.GetStateCamera(), c.holds ? 2 : 1) << c.op << " " << c.limit << " " << c.x;
    }
}

TEST_F(ReplayDirectorTest, AOneShotEventTestFiresOncePerEntryAndNeverLoops) {
    AddEntry(ReplayEventLog::kShot, 100);
    // Moved back after AddEntry, which puts the shot 10 frames ahead, inside the window of 50.
    world.frame = 90;
    ASSERT_TRUE(Load(R"(<IDIOM name="0"><STATE name="1"/><ONENTRY><ACTION><CHANGESTATE name="1"/></ACTION></ONENTRY>
        <COMMON><ACTION><WHEN><CONDITION><EVENTSOONCHECKONCE event="9" time="1"/></CONDITION>
        <ACTION><CHANGESPEED>0.3</CHANGESPEED></ACTION></WHEN></ACTION></COMMON></IDIOM>
        <IDIOM name="3"><ONENTRY/></IDIOM>)"));
    director.Update();
    EXPECT_FLOAT_EQ(director.GetSpeed(), 0.3f);
    // At frames 91 to 93 the shot is still ahead, so the speed staying at 1 comes from the test
    // being spent and not from the window closing.
    for (int i = 0; i < 3; ++i) {
        director.SetSpeed(1.0f);
        ++world.frame;
        director.Update();
        EXPECT_FLOAT_EQ(director.GetSpeed(), 1.0f);
    }
    // Entering the idiom again arms the test anew, with the shot now 7 frames ahead.
    director.ChangeIdiom(0);
    director.Update();
    EXPECT_FLOAT_EQ(director.GetSpeed(), 0.3f);
    // An idiom that never settles on a state ends the frame after 16 idiom
    // updates, logged once.
    director.ChangeIdiom(3);
    director.Update();
    director.Update();
    EXPECT_EQ(director.GetUnsettledFrames(), 2);
    // An ASSERT, because lines[0] below would be out of range if nothing had been logged.
    ASSERT_EQ(world.lines.size(), 1u);
    EXPECT_NE(world.lines[0].find("idiom 3"), std::string::npos);
}

TEST_F(ReplayDirectorTest, SpeedGradients) {
    ASSERT_TRUE(Load(R"(<IDIOM name="0"><STATE name="1"/><ONENTRY><ACTION><CHANGESTATE name="1"/></ACTION>
        <ACTION><CHANGESPEEDGRAD>0.2 2</CHANGESPEEDGRAD></ACTION></ONENTRY></IDIOM>)"));
    director.SetSpeed(1.0f);
    // The first Update runs the entry list, which sets the gradient without stepping it. After
    // that a frame adds (0.2 - 1.0) / 2 = -0.4, giving 0.6 and then 0.2, where the speed stays.
    const float kSteps[] = {1.0f, 0.6f, 0.2f, 0.2f};
    for (float expected : kSteps) {
        director.Update();
        EXPECT_FLOAT_EQ(director.GetSpeed(), expected);
    }
    // Over 0 frames the target comes on the next step.
    director.SetSpeedGradient(1.5f, 0.0f);
    director.Update();
    EXPECT_FLOAT_EQ(director.GetSpeed(), 1.5f);
}

TEST_F(ReplayDirectorTest, EveryConditionOfATreeIsEvaluated) {
    // The first leaf is false, so the AND is false whatever the chance
    // draws, yet the chance still draws; the OR holds by its first leaf.
    ASSERT_TRUE(Load(R"(<IDIOM name="0"><STATE name="1"/><STATE name="2"/><ONENTRY><ACTION><CHANGESTATE name="1"/></ACTION></ONENTRY>
        <COMMON><ACTION><WHEN><CONDITION><NOT><DEFAULT/></NOT><AND><CHANCE>100</CHANCE></AND></CONDITION>
        <ACTION><CHANGESTATE name="2"/></ACTION></WHEN></ACTION></COMMON></IDIOM>)"));
    MathUtil::SeedIntFastRand(1234u);
    // Read after seeding, so a change has to come from a draw inside Update. Stopping at the first
    // false leaf would save that draw and shift the random numbers that follow.
    const uint32_t seed = MathUtil::gLastSeed;
    director.Update();
    EXPECT_EQ(director.GetStateCamera(), 1);
    EXPECT_NE(MathUtil::gLastSeed, seed);
}

TEST(ReplayEventLogTest, EventsAheadAndNowByTheirFrame) {
    World world;
    ReplayEventLog log;
    world.frame = 200;
    ReplayEventLog::Entry entry;
    entry.kind = ReplayEventLog::kShot;
    log.Add(entry);
    ASSERT_EQ(log.GetCount(), 1);
    EXPECT_EQ(log.GetEntry(0).frame, 200u);
    const uint32_t window = 50;  // one second
    // An event is soon from 1 to 50 frames ahead. At 150 the shot is 200 - 150 = 50 ahead and is
    // found; at 149 it is 51 ahead and is not. Its own frame belongs to EventNow, so the two do
    // not answer together.
    const struct {
        uint32_t now;
        bool soon, exactly;
    } kCases[] = {{149, false, false}, {150, true, false}, {199, true, false}, {200, false, true}, {201, false, false}};
    for (const auto& c : kCases) {
        world.frame = c.now;
        EXPECT_EQ(log.NextEvent(ReplayEventLog::kShot, window) != nullptr, c.soon) << c.now;
        EXPECT_EQ(log.EventNow(ReplayEventLog::kShot), c.exactly) << c.now;
        EXPECT_EQ(log.NextEvent(ReplayEventLog::kPass, window), nullptr);
    }
    // Pruned once it is more than 1200 frames behind.
    world.frame = 1400;
    // 1400 - 200 is exactly 1200, so the entry stays; one frame more drops it.
    log.Prune();
    EXPECT_EQ(log.GetCount(), 1);
    world.frame = 1401;
    log.Prune();
    EXPECT_EQ(log.GetCount(), 0);
}

TEST(ReplayEventLogTest, TheMatchEventsItKeeps) {
    World world;
    ReplayEventLog log;
    log.ConnectEvents();
    EventManager& events = EventManager::ms_instance;
    world.frame = 7;
    BallKickedEvent kick;
    kick.playerId = 4;
    kick.team = 1;
    kick.start = Vector3(1.5f, 0.25f, -2.0f, 1.0f);
    kick.target = Vector3(10.0f, 0.0f, 3.0f, 1.0f);
    // The kick's kind decides whether an entry is made and of which kind. Kick 14 leaves none in
    // open play, but makes one of kind 6 during a set piece.
    const struct {
        int32_t kickKind;
        bool setPiece;
        int32_t kind;  // 0: none
    } kKicks[] = {{11, false, 3}, {25, false, 3}, {5, false, 2}, {14, false, 0}, {14, true, 6}};
    for (const auto& k : kKicks) {
        const int32_t before = log.GetCount();
        kick.kickKind = k.kickKind;
        world.setPiece = k.setPiece;
        events.Emit(kick);
        ASSERT_EQ(log.GetCount(), before + (k.kind ? 1 : 0)) << k.kickKind;
        if (k.kind) {
            EXPECT_EQ(log.GetEntry(before).kind, k.kind) << k.kickKind;
        }
    }
    const ReplayEventLog::Entry& shotKick = log.GetEntry(0);
    // This kind of entry keeps where the ball was struck, in centimetres: the start's 1.5 m
    // becomes 150.
    EXPECT_EQ(shotKick.point[0], 150);
    EXPECT_EQ(shotKick.point[2], -200);
    EXPECT_EQ(shotKick.frame, 7u);
    EXPECT_FLOAT_EQ(shotKick.position.x, 400.0f);  // the player's place, centimetres
    EXPECT_EQ(log.GetEntry(2).point[0], 1000);     // a pass: where it went
    world.setPiece = false;
    log.DisconnectEvents();
    const int32_t count = log.GetCount();
    events.Emit(kick);
    EXPECT_EQ(log.GetCount(), count);
    log.ConnectEvents();
    ShotEvent shot{};
    shot.playerId = 9;
    shot.outcome = 4;  // saved
    events.Emit(shot);
    shot.outcome = 1;  // own goal
    events.Emit(shot);
    RefereeIncidentEvent booking{3, 0, 4, 3, 0, 8};
    events.Emit(booking);
    booking.outcome = 6;  // a corner
    events.Emit(booking);
    PlayerStrikeEvent strike{1, 0, 0, 3, 10, 2, 1};
    events.Emit(strike);
    strike.strikeKind = 1;
    events.Emit(strike);
    events.Emit(TackleEvent{5, 1, 2, 2, -1, -1, 0});
    events.Emit(GameStateChangedEvent{12, 23});
    // Eight events were emitted since the count was taken on reconnecting, and five are kept: one
    // of the two shots, one of the two incidents, one of the two strikes, the tackle and the state
    // change.
    ASSERT_EQ(log.GetCount(), count + 5);
    const ReplayEventLog::Entry& goal = log.GetEntry(count);
    EXPECT_EQ(goal.kind, ReplayEventLog::kShot);
    EXPECT_EQ(goal.flag, 1);
    EXPECT_EQ(goal.point[0], 100);  // the AI's ball
    const ReplayEventLog::Entry& card = log.GetEntry(count + 1);
    EXPECT_EQ(card.kind, ReplayEventLog::kIncident);
    // The booking carries no 1 of its own; this is worked out as the side opposite 0.
    EXPECT_EQ(card.otherSide, 1);
    EXPECT_EQ(card.secondPlayer, 8);
    EXPECT_EQ(log.GetEntry(count + 2).kind, ReplayEventLog::kStrike);
    EXPECT_EQ(log.GetEntry(count + 2).player, 2);
    EXPECT_EQ(log.GetEntry(count + 3).kind, ReplayEventLog::kTackle);
    // For a state change, side holds the state entered, 23, and not the one left.
    EXPECT_EQ(log.GetEntry(count + 4).side, 23);
    // The entries were stamped at frame 7, so going back to 0 puts the state change ahead, where
    // NextGameStateIs looks for it.
    world.frame = 0;
    EXPECT_TRUE(log.NextGameStateIs(23));
    EXPECT_FALSE(log.NextGameStateIs(12));
}

}  // namespace replay_director_test
