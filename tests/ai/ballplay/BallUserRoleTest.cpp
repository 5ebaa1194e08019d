// The ball-user role in a match of the sample disc: controller 0 drives a
// home player through the role's button handlers; the away side has no
// human and takes the tactics' decisions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ai/ballplay/BallUserRoles.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "core/Controller.h"
#include "platform/Pad.h"
#include "tests/common/MatchHarness.h"
#include "tests/core/PadFixture.h"

namespace {

using Ai::PrBallUser;

// Sets home player 9 next to the ball with the pad attached and builds a role on him that is not
// assigned. Tests call the role's button handlers themselves, with m_trigger standing for the
// button and Wait supplying the length of the hold.
class BallUserRoleTest : public testing::Test {
protected:
    void SetUp() override {
        ResetPadsForTest();
        // The controller sides are global, so they are saved here and put back in TearDown.
        // Leaving only controller 0 on the home side is what makes the home team's controller
        // count 1 below.
        for (int i = 0; i < 8; ++i) {
            m_sides[i] = gMatchData.GetControllerSide(i);
            gMatchData.SetControllerSide(i, i == 0 ? MatchData::kSideHome : MatchData::kSideNotPlaying);
        }
        std::string error;
        // PadScript is virtual and SetUp runs on the finished object, so a derived fixture's own
        // script is the one loaded.
        ASSERT_TRUE(platform::GetPadHost().LoadScriptText(PadScript(), "test.pads", &error)) << error;
        m_match = new test::MatchHarness;
        // The pad opens over a few frames.
        for (int frame = 0; frame < 120 && gController[0]->Mode() == kControllerModeNone; ++frame)
            m_match->RunPadsOnly(1);
        m_match->RunPadsOnly(2);
        m_match->StartMatchWithoutState();
        m_match->Run(2);
        Ai::Team& home = *Game().GetTeam(0);
        ASSERT_EQ(home.GetControllerCount(), 1);
        m_pad = home.GetController(0);
        m_player = home.GetPlayer(9);
        m_player->AttachController(m_pad);
        m_player->SetPosition(Vector3(10.0f, 0.0f, 0.0f, 1.0f));
        // The ball lies 0.5 from the player, 10.5 against 10, both on the pitch's long axis.
        Game().GetBall().PlaceAt(Vector3(10.5f, 0.0f, 0.0f, 1.0f));
        m_role = new PrBallUser(m_player, Ai::CLASS_PRBALLUSER);
        m_trigger = Ai::ButtonTrigger::Make("TEST");
        ASSERT_NE(m_trigger, nullptr);
    }
    void TearDown() override {
        // The role was built on a player who belongs to the match, so it goes before the match
        // does.
        delete m_trigger;
        delete m_role;
        delete m_match;
        for (int i = 0; i < 8; ++i) gMatchData.SetControllerSide(i, m_sides[i]);
        ReleasePadsAfterTest();
    }

    virtual const char* PadScript() const { return "0 plug 0 analogue\n"; }
    Ai::Game& Game() { return m_match->GameRef(); }
    // Frames pass; the pad's stick is set again afterwards (the pads read
    // centred).
    void Wait(int frames, float x = 0.0f, float z = 0.0f) {
        // A direction that must last through a hold has to be passed to each Wait in turn, since
        // the default arguments centre the stick. Zero frames are allowed and only set the stick.
        m_match->Run(frames);
        Stick(x, z);
    }
    void Stick(float x, float z) {
        m_pad->m_adjustedLeft[0] = x;
        m_pad->m_adjustedLeft[1] = z;
    }
    // One stage of a button press: a fresh press restarts the gesture.
    Ai::InputTrigger* Stage(int32_t stage) {
        if (stage == Ai::kStageOnStart) m_trigger->Reset();
        const float d[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // The stage carries the AI time of the call, so the frames run between two stages become
        // the length of the hold. Without a Wait between them, start and stop fall at the same
        // moment.
        m_trigger->SetStage(stage, d, Ai::GetAiTime());
        return m_trigger;
    }

    // These start as null because GoogleTest calls TearDown even when an ASSERT in SetUp has
    // failed, and deleting a null pointer does nothing. m_sides needs no such start: SetUp fills
    // it before its first ASSERT.
    test::MatchHarness* m_match = nullptr;
    Ai::Controller* m_pad = nullptr;
    Ai::Player* m_player = nullptr;
    PrBallUser* m_role = nullptr;
    Ai::ButtonTrigger* m_trigger = nullptr;
    int m_sides[8];
};

TEST_F(BallUserRoleTest, DesiredDirectionIsTheStickOrTheFacing) {
    const Vector3 facing = m_player->GetOrientation();
    const struct {
        float x, z;
        Vector3 expected;
    } cases[] = {
        {0.0f, 0.0f, facing},  // exactly centred: the facing, never a zero vector
        {0.5f, 0.0f, Vector3(1.0f, 0.0f, 0.0f, 0.0f)},
        {0.0f, -0.3f, Vector3(0.0f, 0.0f, -1.0f, 0.0f)},
        {1e-6f, 0.0f, Vector3(1.0f, 0.0f, 0.0f, 0.0f)},
    };
    // Only the stick's direction counts, not how far it is pushed: -0.3 comes back as a full -1,
    // and even 1e-6 is taken as a direction, so there is no dead zone at this level.
    for (const auto& c : cases) {
        Stick(c.x, c.z);
        const Vector3 d = m_role->GetDesiredDirection();
        EXPECT_NEAR(d.x, c.expected.x, 1e-5f) << c.x << "," << c.z;
        EXPECT_NEAR(d.z, c.expected.z, 1e-5f) << c.x << "," << c.z;
        EXPECT_GT(d.Length(), 0.99f);
    }
}

TEST_F(BallUserRoleTest, AnEqualPassIsNotRequestedTwice) {
    const Vector3 ahead(1.0f, 0.0f, 0.0f, 0.0f);
    // RequestPass answers 1 when the request is made and 0 when it is refused as equal.
    ASSERT_EQ(m_role->RequestPass(Ai::BallUseRequest(Ai::CLASS_PAGROUNDPASS, ahead, 0.8f)), 1);
    const struct {
        int32_t classId;
        Vector3 target;
        float power;
        int32_t made;
    } cases[] = {
        {Ai::CLASS_PAGROUNDPASS, ahead, 0.85f, 0},                                  // equal
        {Ai::CLASS_PAGROUNDPASS, ahead, 0.5f, 1},                                   // power 0.3 apart
        {Ai::CLASS_PAGROUNDPASS, Vector3(0.8f, 0.0f, 0.6f, 0.0f), 0.8f, 1},          // turned away
        {Ai::CLASS_PATHROUGHGROUNDPASS, ahead, 0.8f, 1},                            // another class
    };
    // Equality allows some slack in power: 0.85 against 0.8 is refused, 0.5 against 0.8 is made.
    // The turned target, (0.8, 0.6) against (1, 0), is about 37 degrees off.
    for (const auto& c : cases) {
        // Each new request goes against the first one, made again.
        m_role->ClearCurrentRequest();
        m_role->ClearPreviousRequest();
        ASSERT_EQ(m_role->RequestPass(Ai::BallUseRequest(Ai::CLASS_PAGROUNDPASS, ahead, 0.8f), true), 1);
        EXPECT_EQ(m_role->RequestPass(Ai::BallUseRequest(c.classId, c.target, c.power)), c.made) << c.power;
    }
    // The previous request counts too.
    m_role->ClearCurrentRequest();
    ASSERT_EQ(m_role->RequestPass(Ai::BallUseRequest(Ai::CLASS_PAGROUNDPASS, ahead, 0.8f), true), 1);
    // Retiring leaves the pass as the previous request, so the repeat is refused although it is no
    // longer the current one.
    m_role->RetireCurrentRequest();
    EXPECT_EQ(m_role->RequestPass(Ai::BallUseRequest(Ai::CLASS_PAGROUNDPASS, ahead, 0.8f)), 0);
}

TEST_F(BallUserRoleTest, AnOpponentsTouchBlocksAHumanGroundRequestForFourTenths) {
    Ai::Player* opponent = Game().GetTeam(1)->GetPlayer(5);
    Ai::Player* mate = Game().GetTeam(0)->GetPlayer(4);
    const struct {
        Ai::Player* toucher;
        int frames;
        bool allowed;
    } cases[] = {{opponent, 0, false}, {opponent, 20, false}, {opponent, 25, true}, {mate, 0, true}};
    // At 60 frames a second the two waits lie on either side of the limit: 20 frames are 0.33 s
    // and still blocked, 25 are 0.42 s and free. A team-mate's touch blocks nothing, even with no
    // wait.
    for (const auto& c : cases) {
        Game().GetBall().PlaceAt(Vector3(10.5f, 0.0f, 0.0f, 1.0f));
        // Making a player the holder also records him as the last toucher, which is what the block
        // depends on; the ASSERT below confirms it before any time passes.
        Game().GetBall().SetHolder(c.toucher, true);
        ASSERT_EQ(Game().GetLastToucher(), c.toucher);
        Wait(c.frames);
        EXPECT_EQ(m_role->MayRequestNow(true), c.allowed) << c.frames;
        // A raised ball is not held up.
        EXPECT_TRUE(m_role->MayRequestNow(false));
    }
}

TEST_F(BallUserRoleTest, HeldAirPassAndShotFireThemselvesAtFullPower) {
    const struct {
        bool shot;
        int32_t classId;
    } cases[] = {{false, Ai::CLASS_PAAIRPASS}, {true, Ai::CLASS_PASHOT}};
    for (const auto& c : cases) {
        // Both handlers take the same trigger stages, so one body covers the air pass and the
        // shot.
        auto press = [&](int32_t stage) {
            Ai::InputTrigger* t = Stage(stage);
            return c.shot ? m_role->OnShotInput(t) : m_role->OnAirPassInput(t);
        };
        m_role->ClearCurrentRequest();
        Stick(0.0f, 1.0f);
        press(Ai::kStageOnStart);
        // Full power takes one second of holding. These 30 frames give 0.5 s, so the first repeat
        // must not fire; the 31 that follow bring the hold to 61 / 60 s, just past full, and the
        // power is still exactly 1.
        Wait(30, 0.0f, 1.0f);
        press(Ai::kStageOnRepeat);
        EXPECT_EQ(m_role->GetCurrentRequest(), nullptr) << "not yet full";
        Wait(31, 0.0f, 1.0f);
        // The request is made during a repeat stage, with the button still down, so a held button
        // needs repeats to reach the handler.
        press(Ai::kStageOnRepeat);
        const Ai::ReceiverRequest* fired = m_role->GetCurrentRequest();
        ASSERT_NE(fired, nullptr) << c.classId;
        EXPECT_EQ(fired->m_classId, c.classId);
        EXPECT_FLOAT_EQ(fired->m_power, 1.0f);
        EXPECT_NEAR(fired->m_target.z, 1.0f, 1e-5f);
        EXPECT_EQ(m_role->GetHeldShotAutoFired(), 1);
        // The release only clears the flag.
        const float stamp = fired->m_timeStamp;
        // Time has to move on before the release: a request made anew would then carry a later
        // stamp, even if it were written into the same record.
        Wait(2);
        press(Ai::kStageOnStop);
        EXPECT_EQ(m_role->GetCurrentRequest(), fired);
        EXPECT_EQ(fired->m_timeStamp, stamp);
        EXPECT_EQ(m_role->GetHeldShotAutoFired(), 0);
    }
}

TEST_F(BallUserRoleTest, ShotInTheOwnThirdClearsElsewhereShootsAtTheHoldFraction) {
    // The goal line's x is signed, so 0.85 of it lies deep in the own third whichever end the home
    // side defends.
    const float ownEnd = Game().GetTeam(0)->GetOwnGoal()->GetGoalLineX();
    const struct {
        float x;
        int frames;
        int32_t classId;
        float power;
    } cases[] = {{ownEnd * 0.85f, 30, Ai::CLASS_PADEFENSIVECLEARANCE, 1.0f},
                 {10.0f, 30, Ai::CLASS_PASHOT, 0.5f},
                 {-10.0f, 15, Ai::CLASS_PASHOT, 0.25f}};
    // The hold sets a shot's power, 30 / 60 = 0.5 and 15 / 60 = 0.25, but not a clearance's: the
    // same 30 frames near the own goal give 1.0.
    for (const auto& c : cases) {
        m_role->ClearCurrentRequest();
        m_role->ClearPreviousRequest();
        m_player->SetPosition(Vector3(c.x, 0.0f, 0.0f, 1.0f));
        Game().GetBall().PlaceAt(Vector3(c.x + 0.5f, 0.0f, 0.0f, 1.0f));
        m_role->OnShotInput(Stage(Ai::kStageOnStart));
        EXPECT_EQ(m_role->IsShotButtonDown(), 1);
        Wait(c.frames);
        m_role->OnShotInput(Stage(Ai::kStageOnStop));
        EXPECT_EQ(m_role->IsShotButtonDown(), 0);
        const Ai::ReceiverRequest* r = m_role->GetCurrentRequest();
        ASSERT_NE(r, nullptr) << c.x;
        EXPECT_EQ(r->m_classId, c.classId) << c.x;
        // One frame is about 0.017 of the full hold, so the tolerance accepts a count that is one
        // frame off.
        EXPECT_NEAR(r->m_power, c.power, 0.02f) << c.x;
        // The two marks exclude each other: m_shotButton goes with the clearance the shot button
        // turned into, m_shot with a real shot.
        EXPECT_EQ(r->m_shotButton, c.classId == Ai::CLASS_PADEFENSIVECLEARANCE ? 1 : 0);
        EXPECT_EQ(r->m_shot, c.classId == Ai::CLASS_PASHOT ? 1 : 0);
    }
}

TEST_F(BallUserRoleTest, OneTwoPressHeldOverTwelveHundredthsRequestsNoReturn) {
    const struct {
        int frames;
        bool requested;
    } cases[] = {{3, true}, {12, false}};
    // At 60 frames a second, 3 frames are 0.05 s and within the limit of 0.12 s, while 12 are 0.2
    // s and over it.
    for (const auto& c : cases) {
        m_role->ClearCurrentRequest();
        m_role->ClearPreviousRequest();
        Wait(30, 1.0f, 0.0f);
        // A ground pass opens the one-two window.
        m_role->OnGroundPassInput(Stage(Ai::kStageOnStart));
        const Ai::ReceiverRequest* pass = m_role->GetCurrentRequest();
        ASSERT_NE(pass, nullptr);
        ASSERT_EQ(pass->m_classId, Ai::CLASS_PAGROUNDPASS);
        // The through-ball press only opens the one-two here; whether a return is asked for is
        // settled at the release, when the length of the press is known.
        m_role->OnThroughBallInput(Stage(Ai::kStageOnStart));
        EXPECT_EQ(m_role->GetOneTwoPress(), 1);
        Wait(c.frames, 1.0f, 0.0f);
        m_role->OnThroughBallInput(Stage(Ai::kStageOnStop));
        const Ai::ReceiverRequest* now = m_role->GetCurrentRequest();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->m_oneTwo == 1, c.requested) << c.frames;
        if (c.requested) {
            EXPECT_EQ(now->m_classId, Ai::CLASS_PAGROUNDPASS);
            // The one-two is itself a ground pass, at a power of 0.5.
            EXPECT_FLOAT_EQ(now->m_power, 0.5f);
        } else {
            // A press held too long leaves the first pass as the current request, the very same
            // record.
            EXPECT_EQ(now, pass);
        }
    }
}

// The away side has no human: a cross decided outside the crossing zone
// goes in the air towards the opponents' penalty spot.
TEST_F(BallUserRoleTest, TacticsCrossOutsideTheZoneIsAnAirPassToThePenaltySpot) {
    Ai::Player* player = Game().GetTeam(1)->GetPlayer(9);
    PrBallUser role(player, Ai::CLASS_PRBALLUSER);
    const Ai::Pitch& pitch = *Ai::Pitch::m_pInstance;
    // The area is taken at team 0's end, the goal the away side attacks.
    const float spotX = pitch.GetPenaltyArea(Game().GetTeam(0)->GetPitchEnd()).GetPenaltySpotX();
    const int32_t side = Game().GetTeam(1)->GetPitchEnd();
    const struct {
        Vector3 at;
        int32_t classId;
    } cases[] = {{Vector3(0.0f, 0.0f, 5.0f, 1.0f), Ai::CLASS_PAAIRPASS},
                 {Vector3(spotX * 0.85f, 0.0f, 28.0f, 1.0f), Ai::CLASS_PACROSS}};
    for (const auto& c : cases) {
        role.ClearCurrentRequest();
        role.ClearPreviousRequest();
        player->SetPosition(c.at);
        player->SetTargetPosition(c.at, 0.0f);
        // Confirms that the chosen spot really lies inside or outside the crossing zone, so a
        // change of pitch size fails here and not in the class check below.
        ASSERT_EQ(pitch.IsInCrossingZone(c.at, side), c.classId == Ai::CLASS_PACROSS);
        const Vector3 wing(0.0f, 0.0f, -1.0f, 0.0f);
        ASSERT_EQ(role.ApplyDecision(Ai::BallUseRequest(Ai::CLASS_PACROSS, wing, 0.7f)), 1);
        const Ai::ReceiverRequest* r = role.GetCurrentRequest();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->m_classId, c.classId);
        if (c.classId == Ai::CLASS_PAAIRPASS) {
            Vector3 d = Vector3(spotX, 0.0f, 0.0f, 1.0f) - c.at;
            // The target is a direction and carries w = 0, while the two points it is taken from
            // carry 1. From (0, 5) the expected line runs along (spotX, -5), scaled to length 1.
            d.w = 0.0f;
            d = d.Normalised();
            EXPECT_NEAR(r->m_target.x, d.x, 1e-5f);
            EXPECT_NEAR(r->m_target.z, d.z, 1e-5f);
        } else {
            // Inside the zone the decided direction goes through unchanged.
            EXPECT_NEAR(r->m_target.z, -1.0f, 1e-5f);
        }
    }
}

// Controller 0 holds SHOT (CIRCLE) for a quarter of a second through the
// pad script: the bound handler sees the press and the release and asks
// for a shot at a quarter of the power.
class BallUserPadTest : public BallUserRoleTest {
protected:
    const char* PadScript() const override { return "0 plug 0 analogue\n150 press 0 CIRCLE\n165 release 0 CIRCLE\n"; }
};

TEST_F(BallUserPadTest, ThePadsShotPressBecomesAShotRequest) {
    // A second role is made because TearDown deletes m_role. Assign makes this one the player's
    // current role, so the pad's presses reach its handlers without the test calling them.
    PrBallUser* role = new PrBallUser(m_player, Ai::CLASS_PRBALLUSER);
    role->Assign();
    ASSERT_EQ(m_player->GetCurrentRole(), role);
    // 200 frames run past the release at 165 in the script, so both the press and the release are
    // seen.
    m_match->Run(200);
    ASSERT_EQ(m_player->GetCurrentRole(), role);
    const Ai::ReceiverRequest* r = role->GetCurrentRequest();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_classId, Ai::CLASS_PASHOT);
    EXPECT_EQ(r->m_shot, 1);
    EXPECT_EQ(r->m_human, 1);
    // The tolerance is a little over two frames of hold, 2 / 60 = 0.033, since the press travels
    // through the pad here instead of being staged directly.
    EXPECT_NEAR(r->m_power, 0.25f, 0.04f);
    EXPECT_EQ(role->IsShotButtonDown(), 0);
}

TEST(BallUserRole, ChosenKindsMapToTheirActions) {
    // Several kinds may share one action, as 20, 21 and 22 do for the shot. A kind left out of
    // this table is expected to give 0, so a newly mapped kind needs an entry here.
    const std::map<int32_t, int32_t> table = {
        {4, Ai::CLASS_PAAIRPASS},    {15, Ai::CLASS_PAAIRPASS},    {5, Ai::CLASS_PAGROUNDPASS},
        {13, Ai::CLASS_PATHROUGHGROUNDPASS}, {14, Ai::CLASS_PAKNOCKDOWN}, {16, Ai::CLASS_PADEFENSIVECLEARANCE},
        {18, Ai::CLASS_PAKNOCKAHEAD}, {20, Ai::CLASS_PASHOT},      {21, Ai::CLASS_PASHOT},
        {22, Ai::CLASS_PASHOT},      {27, Ai::CLASS_PASPINFEINT},  {28, Ai::CLASS_PASTEPOVER},
        {29, Ai::CLASS_PASHIMMY},    {32, Ai::CLASS_PADELIBERATEDIVE}, {62, Ai::CLASS_PACROSS},
        {63, Ai::CLASS_PACROSS},     {64, Ai::CLASS_PACROSS},
    };
    // The range runs past both ends of the table, from -1 to 70, so the gaps and the kinds outside
    // it are checked for 0 as well.
    for (int32_t kind = -1; kind <= 70; ++kind) {
        const auto it = table.find(kind);
        EXPECT_EQ(PrBallUser::GetChosenActionClass(kind), it == table.end() ? 0 : it->second) << kind;
    }
}

}  // namespace
