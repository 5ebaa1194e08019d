/*
 * Plays a harness match with officials and checks where the referee and the two linesmen stand,
 * when they move again and how they signal. The fixture switches officials on, starts the match
 * and enters normal play, and the tests then force a game state, a ball position or a clock value.
 * Some let the match run so that the group reacts, others call a role or an action directly, and
 * the results are read from the members. Member 0 is the referee, 1 and 2 are the linesmen. The
 * match settings, the clock and the random generator are shared through globals, so the switch for
 * officials is saved and put back around each match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "scene/OfficialEntity.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

// A harness match with officials, started and in normal play.
class OfficialsTest : public testing::Test {
protected:
    // With lastSwitch at 0 a match gets no officials, so it has to be set before StartMatch. The
    // two frames after entering normal play let the group take up that state before a test looks
    // at it.
    void SetUp() override {
        m_savedLastSwitch = gMatchData.lastSwitch;
        gMatchData.lastSwitch = 1;
        m_match = std::make_unique<MatchHarness>(1.0f / 60.0f);
        m_match->StartMatch();
        Enter(Ai::CLASS_GSNORMALPLAY);
        m_match->Run(2);
    }
    void TearDown() override {
        // The match goes first, while the setting it was started with still holds; only then is
        // the saved value put back for other tests.
        m_match.reset();
        gMatchData.lastSwitch = m_savedLastSwitch;
    }
    Ai::Game& Game() { return m_match->GameRef(); }
    Ai::OfficialGroup& Officials() { return *Game().GetOfficials(); }
    Ai::Extra& Member(int32_t i) { return *Officials().GetMember(i); }
    // Creates a game state by class id and makes it current. A set piece must know the team it is
    // awarded to before it is activated, so the incident is set first; for other states the
    // awarded index has no effect.
    void Enter(int32_t id, int32_t awarded = 0) {
        auto* state = static_cast<Ai::GameState*>(Ai::CreateById(id, &Game()));
        if (state->IsA(Ai::CLASS_GSSETPIECE)) static_cast<Ai::GsSetPiece*>(state)->SetIncident(Game().GetTeam(awarded));
        state->Activate();
    }
    void PlaceBall(float x, float y, float z) { Game().GetBall().PlaceAt(Vector3(x, y, z, 1.0f)); }

    std::unique_ptr<MatchHarness> m_match;
    int32_t m_savedLastSwitch = 1;
};

TEST(OfficialsMatch, WithoutOfficialsThereIsNoGroupAndNoSignal) {
    const int32_t saved = gMatchData.lastSwitch;
    gMatchData.lastSwitch = 0;
    {
        MatchHarness match;
        match.StartMatch();
        EXPECT_EQ(match.GameRef().GetOfficials(), nullptr);
        // Both calls must cope with there being no group, and the frames that follow must run
        // without one as well.
        Ai::referee::RefereeSignal(17, -1, Vector3(0.0f, 0.0f, 0.0f, 1.0f), 1);
        Ai::referee::LinesmanSignal(1, Vector3(10.0f, 0.0f, 0.0f, 1.0f), 1);
        match.Run(4);
        EXPECT_EQ(Ai::Interface::m_pInstance->GetRefereeEntity(), nullptr);
        EXPECT_EQ(Ai::Interface::m_pInstance->GetCharacterEntity(2, 0), nullptr);
    }
    // Restored only after the inner scope has destroyed the match.
    gMatchData.lastSwitch = saved;
}

TEST_F(OfficialsTest, TheGroupHoldsAPlacedRefereeAndTwoLinesmenFollowingTheGame) {
    EXPECT_TRUE(Member(0).IsA(Ai::CLASS_REFEREEE));
    EXPECT_TRUE(Member(1).IsA(Ai::CLASS_LINESMAN) && Member(2).IsA(Ai::CLASS_LINESMAN));
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_NE(Member(i).GetRole(), nullptr) << i;
        // Situation 0 belongs to normal play, the state the fixture has entered.
        EXPECT_EQ(Member(i).GetRole()->GetSituation(), 0) << i;
        EXPECT_EQ(Ai::Interface::m_pInstance->GetCharacterEntity(2, i), Member(i).GetEntity());
    }
    EXPECT_EQ(Ai::Interface::m_pInstance->GetRefereeEntity(), Member(0).GetEntity());
    // Indices past the end answer null: a fourth official, a group after the officials, and a
    // twelfth character in group 0.
    EXPECT_EQ(Ai::Interface::m_pInstance->GetCharacterEntity(2, 3), nullptr);
    EXPECT_EQ(Ai::Interface::m_pInstance->GetCharacterEntity(3, 0), nullptr);
    EXPECT_EQ(Ai::Interface::m_pInstance->GetCharacterEntity(0, 11), nullptr);
}

TEST_F(OfficialsTest, SituationCodesByState) {
    // Some states share a code, such as 3 for the start of a period and the kick-off. Dead ball
    // and goal scored have none and answer -1.
    const struct {
        int32_t state, code;
    } cases[] = {{Ai::CLASS_GSNORMALPLAY, 0},   {Ai::CLASS_GSSTARTOFPERIOD, 3}, {Ai::CLASS_GSKICKOFF, 3},
                 {Ai::CLASS_GSENDOFPERIOD, 1},  {Ai::CLASS_GSENDOFMATCH, 1},    {Ai::CLASS_GSSUBSTITUTION, 2},
                 {Ai::CLASS_GSPENALTY, 6},      {Ai::CLASS_GSGOALKICK, 4},      {Ai::CLASS_GSFREEKICK, 9},
                 {Ai::CLASS_GSCORNER, 5},       {Ai::CLASS_GSTHROWIN, 8},       {Ai::CLASS_GSPENALTYSHOOTOUT, 7},
                 {Ai::CLASS_GSDEADBALL, -1},    {Ai::CLASS_GSGOALSCORED, -1}};
    for (const auto& c : cases) EXPECT_EQ(Ai::OfficialGroup::SituationFor(c.state), c.code) << c.state;
}

// A throw-in places each official once; he then stands until the state
// changes.
TEST_F(OfficialsTest, AThrowInPlacesEachOfficialOnce) {
    PlaceBall(12.0f, 0.0f, 36.0f);
    Enter(Ai::CLASS_GSTHROWIN);
    m_match->Run(2);
    ASSERT_TRUE(Officials().AreAllPlaced());
    Vector3 placed[3];
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Member(i).GetRole()->GetSituation(), 8);
        placed[i] = Member(i).GetPosition();
    }
    // The throw-in moved the ball to its restart point.
    const Vector3 ball = Ai::Interface::m_pInstance->GetBallPosition();
    // The referee stands level with the ball along the pitch and halfway out to it across: a ball
    // at z = 34 puts him at z = 17. The expected values use the ball position read back, not the
    // one set above.
    EXPECT_NEAR(placed[0].x, ball.x, 1e-4f);
    EXPECT_NEAR(placed[0].z, ball.z * 0.5f, 1e-4f);
    // Moving him does not make him go back: he is placed only once.
    Member(0).SetPosition(Vector3(1.0f, 0.0f, 1.0f, 1.0f));
    // Twenty frames give him time to walk back, and the exact comparison below fails if he moves
    // at all.
    m_match->Run(20);
    EXPECT_EQ(Member(0).GetPosition().x, 1.0f);
    for (int32_t i = 1; i < 3; ++i) EXPECT_EQ(Member(i).GetPosition().x, placed[i].x) << i;
}

TEST_F(OfficialsTest, RefereeFreeKickAndCornerPositions) {
    auto& role = static_cast<Ai::ErReferee&>(*Member(0).GetRole());
    Enter(Ai::CLASS_GSFREEKICK, 0);
    const int32_t side = Ai::Interface::m_pInstance->GetSetPieceTeamSide();
    // The referee stands 20 along x from the ball, in the positive direction for side 0 and the
    // negative for side 1.
    const float step = side == 0 ? 20.0f : -20.0f;
    // Expected x is the ball's x plus the step, held within 25 of the centre: with a step of 20, a
    // ball at 30 would give 50 and yields 25. Expected z is 15 on the other side from the ball,
    // and a ball at z = 0 gives +15.
    const struct {
        float bx, bz, x, z;
    } cases[] = {{0.0f, 10.0f, step, -15.0f},
                 {-5.0f, -10.0f, -5.0f + step, 15.0f},
                 {step * 1.5f, 0.0f, step > 0.0f ? 25.0f : -25.0f, 15.0f}};
    for (const auto& c : cases) {
        PlaceBall(c.bx, 0.0f, c.bz);
        const Vector3 p = role.GetFreeKickPosition();
        EXPECT_FLOAT_EQ(p.x, c.x) << c.bx;
        EXPECT_FLOAT_EQ(p.z, c.z) << c.bz;
    }
    PlaceBall(-40.0f, 0.0f, 30.0f);
    // The same limit of 25 applies at a corner, where the ball lies at x = -40.
    EXPECT_FLOAT_EQ(role.GetCornerPosition().x, -25.0f);
    const float l = Ai::Pitch::m_pInstance->GetLength();
    // For a goal kick he stands 0.4 of the pitch length upfield from the ball: with a length of
    // 100, a ball at -40 would put him at 0.
    EXPECT_NEAR(role.GetGoalKickPosition().x, -40.0f + 0.4f * l, 1e-4f);
}

TEST_F(OfficialsTest, LinesmenStayInTheirHalves) {
    auto& first = static_cast<Ai::ErLinesman&>(*Member(1).GetRole());
    auto& second = static_cast<Ai::ErLinesman&>(*Member(2).GetRole());
    const float halfWidth = Ai::Pitch::m_pInstance->GetWidth() * 0.5f;
    // The values lie on both sides of the halfway line, with three of them closer to it than the
    // 0.5 that each linesman must keep.
    for (float x : {-30.0f, -0.2f, 0.0f, 0.3f, 30.0f}) {
        for (int32_t side = 0; side < 2; ++side) {
            Ai::Team& team = *Game().GetTeam(side);
            for (int32_t i = 0; i < team.GetPlayerCount(); ++i)
                team.GetPlayer(i)->SetPosition(Vector3(x + float(i) * 0.01f, 0.0f, 0.0f, 1.0f));
            // The players were moved directly, so the team's stored figures have to be marked
            // stale or the linesmen could be placed from the old positions.
            team.GetAttackingness().MarkStale();
        }
        const Vector3 a = first.GetTouchlinePosition();
        const Vector3 b = second.GetTouchlinePosition();
        EXPECT_GE(a.x, 0.5f) << x;
        EXPECT_LE(b.x, -0.5f) << x;
        // Each linesman stands 1.5 outside his own touchline, the first on the positive z side and
        // the second on the negative.
        EXPECT_FLOAT_EQ(a.z, halfWidth + 1.5f);
        EXPECT_FLOAT_EQ(b.z, -(halfWidth + 1.5f));
    }
}

TEST_F(OfficialsTest, ALinesmanRetargetsAtMostEveryQuarterSecondOfMatchClock) {
    auto& role = static_cast<Ai::ErLinesman&>(*Member(1).GetRole());
    Ai::Extra& linesman = Member(1);
    const float clock = Ai::Clock::m_pInstance->GetMatchClock();
    const Vector3 away(40.0f, 0.0f, 0.0f, 1.0f);
    // The x of 40 serves as a marker: as long as it is still there, the linesman has not chosen a
    // new target.
    linesman.SetTargetPosition(away, 0.0f);
    // The role's time is that of its last retarget. With 0.2 s gone the update must leave the
    // target alone; with 0.3 s, past the 0.25 limit, it picks a new one and sets the time to the
    // present clock.
    role.SetTime(clock - 0.2f);
    role.UpdateOpenPlay();
    EXPECT_EQ(linesman.GetTargetPosition().x, 40.0f);
    role.SetTime(clock - 0.3f);
    role.UpdateOpenPlay();
    EXPECT_NE(linesman.GetTargetPosition().x, 40.0f);
    EXPECT_FLOAT_EQ(role.GetTime(), clock);
}

TEST_F(OfficialsTest, ASecondLinesmanSignalWhileOneRunsIsIgnored) {
    const Vector3 position(20.0f, 0.0f, 5.0f, 1.0f);
    // At x = 20 this signal goes to the first linesman, whose half has positive x.
    Officials().LinesmanSignal(1, position, 1);
    Ai::ExtraAction* running = Member(1).GetAction();
    ASSERT_NE(running, nullptr);
    EXPECT_TRUE(running->IsA(Ai::CLASS_EALINESMANSIGNAL));
    const int32_t signals = Officials().GetSignalCount();
    // The same position leads to the same, busy linesman. The unchanged pointer shows that his
    // action was not replaced, and the unchanged count that the request was not taken up.
    Officials().LinesmanSignal(0, position, 0);
    EXPECT_EQ(Member(1).GetAction(), running);
    EXPECT_EQ(Officials().GetSignalCount(), signals);
    // A throw-in picks by the touchline: negative z is the second linesman.
    Officials().LinesmanSignal(3, Vector3(20.0f, 0.0f, -30.0f, 1.0f), 1);
    EXPECT_NE(Member(2).GetAction(), nullptr);
    // The signal's motion ends and so does the signal.
    m_match->Run(40);
    EXPECT_EQ(Member(1).GetAction(), nullptr);
    EXPECT_EQ(Member(2).GetAction(), nullptr);
}

// The referee's signals: mirror flag and pointing for corners, goal kicks
// and stoppages; a chained second signal follows the first; the watch prop
// is worn for the length of each.
TEST_F(OfficialsTest, RefereeSignalsPointMirrorAndChain) {
    Ai::Extra& referee = Member(0);
    referee.SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    // The ball lies ahead of him along +z, the facing on which the mirror flags in the table
    // depend.
    PlaceBall(0.0f, 0.0f, 10.0f);
    auto* entity = static_cast<OfficialEntity*>(referee.GetEntity());
    const float l2 = Ai::Pitch::m_pInstance->GetLength() * 0.5f;
    const float w2 = Ai::Pitch::m_pInstance->GetWidth() * 0.5f;
    // Kind 13 points to the corner on the incident's side in both x and z. Kind 12 points to an
    // end of the goal area's front line, here the positive one because the incident has z = 3.
    // Kinds 17 and 4 point straight along x.
    const struct {
        int32_t kind;
        Vector3 incident;
        Vector3 towards;  // the point pointed at, or a direction when w is 0
        bool mirror;
    } cases[] = {
        {13, Vector3(40.0f, 0.0f, 30.0f, 1.0f), Vector3(l2, 0.0f, w2, 1.0f), false},
        {13, Vector3(-40.0f, 0.0f, -30.0f, 1.0f), Vector3(-l2, 0.0f, -w2, 1.0f), true},
        {12, Vector3(-45.0f, 0.0f, 3.0f, 1.0f),
         Vector3(Ai::Pitch::m_pInstance->GetGoalArea(0).GetFrontLineX(), 0.0f,
                 std::fabs(Ai::Pitch::m_pInstance->GetGoalArea(0).GetHalfWidth()), 1.0f),
         false},
        {17, Vector3(10.0f, 0.0f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f, 0.0f), true},
        // Pointing along -x while facing +z turns a quarter turn the
        // mirrored way.
        {4, Vector3(10.0f, 0.0f, 0.0f, 1.0f), Vector3(-1.0f, 0.0f, 0.0f, 0.0f), true},
        {4, Vector3(10.0f, 0.0f, 0.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), false},
    };
    for (const auto& c : cases) {
        // The direction argument is worked out from the expected result: 1 only for a row that
        // points along +x, otherwise 0. The rows that name a point pass 0.
        auto* signal = new Ai::EaRefereeSignal(&referee, c.kind, c.towards.w == 0.0f && c.towards.x > 0.0f ? 1 : 0, c.incident);
        signal->Start();
        Vector3 expected = c.towards;
        // A target point becomes a flat unit vector from the referee, the form in which
        // GetPointing answers. Rows with w = 0 are unit directions already.
        if (c.towards.w != 0.0f) {
            expected = c.towards - referee.GetPosition();
            expected.y = 0.0f;
            expected = expected.Normalised();
        }
        const Vector3 pointing = signal->GetPointing();
        EXPECT_NEAR(pointing.x, expected.x, 1e-4f) << c.kind;
        EXPECT_NEAR(pointing.z, expected.z, 1e-4f) << c.kind;
        EXPECT_EQ(signal->IsMirrored(), c.mirror) << c.kind << " at " << c.incident.x;
        EXPECT_TRUE(entity->IsWatchAttached());
        EXPECT_EQ(entity->IsWatchMirrored(), c.mirror);
        // Ends the signal by hand so that the next row starts with no action running; the watch
        // must come off with it.
        referee.FinishAction();
        EXPECT_FALSE(entity->IsWatchAttached());
    }
    // Kind 17 is to be followed by kind 3, both with direction 1. After 32 frames, about half a
    // second, the first has given way to the second, and after 32 more nothing is left.
    Officials().RefereeSignal(17, 3, Vector3(10.0f, 0.0f, 0.0f, 1.0f), 1);
    ASSERT_NE(referee.GetAction(), nullptr);
    EXPECT_EQ(static_cast<Ai::EaOfficialAction*>(referee.GetAction())->GetKind(), 17);
    EXPECT_EQ(static_cast<Ai::EaOfficialAction*>(referee.GetAction())->GetDirection(), 1);
    m_match->Run(32);
    ASSERT_NE(referee.GetAction(), nullptr);
    EXPECT_EQ(static_cast<Ai::EaOfficialAction*>(referee.GetAction())->GetKind(), 3);
    m_match->Run(32);
    EXPECT_EQ(referee.GetAction(), nullptr);
    EXPECT_FALSE(entity->IsWatchAttached());
}

// The referee's watch glance: only near the period's regular end, drawn from
// the AI's seeded generator, so the same seed gives the same glances.
TEST_F(OfficialsTest, TheWatchGlanceComesOnlyNearThePeriodsEnd) {
    // Counts glances by how often the watch is attached. Only the role is updated, so the match
    // clock stands still for all 2000 rounds, and each action is finished at once so that the next
    // round can start another.
    auto glances = [this](uint32_t seed) {
        Ai::Random::FloatGenerator().Seed(seed);
        int32_t count = 0;
        auto* entity = static_cast<OfficialEntity*>(Member(0).GetEntity());
        const int32_t before = entity->GetWatchAttachCount();
        for (int32_t i = 0; i < 2000; ++i) {
            Member(0).GetRole()->Update();
            if (Member(0).GetAction()) Member(0).FinishAction();
        }
        count = entity->GetWatchAttachCount() - before;
        return count;
    };
    // Far from the period's end: never.
    EXPECT_EQ(glances(3), 0);
    Ai::Clock& clock = *Ai::Clock::m_pInstance;
    // Two seconds before the regular end is near enough for glances. How many come depends on the
    // seed, so the first run need only exceed zero and the second, seeded alike, must match it
    // exactly.
    clock.SetMatchClockForTest(clock.GetPeriodEnd() - 2.0f);
    const int32_t first = glances(5);
    EXPECT_GT(first, 0);
    EXPECT_EQ(glances(5), first);
}

}  // namespace
