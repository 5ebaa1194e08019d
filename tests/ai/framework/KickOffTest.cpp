#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/ballplay/PaPass.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KickOff.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/AnimationSelection.h"
#include "anim/motion/MotionDatabase.h"
#include "anim/motion/MotionGroups.h"
#include "anim/motion/MotionTrack.h"
#include "anim/motion/ServerSidePlan.h"
#include "data/MatchData.h"
#include "camera/CutsceneManager.h"
#include "core/EventManager.h"
#include "tests/anim/SkeletonFixture.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::MatchHarness;

// The skeleton's left hand and feet.
constexpr int32_t kLeftHand = 10;
constexpr int32_t kLeftFoot = 22;
constexpr int32_t kRightFoot = 26;

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// What one kick-off showed: the pass as it struck (its class, the contact it
// planned, the striking foot and the ball), the state after the strike,
// where the ball was when the pass should have arrived and who played it
// next.
struct KickOffSeen {
    bool struck = false;
    bool setPiecePass = false;
    const Ai::Player* passer = nullptr;
    float plannedContact = -1.0f, strikeTime = -1.0f, flightTime = 0.0f;
    Vector3 target, setUpTarget, ballAtStrike, footAtStrike;
    int32_t stateAfterStrike = -1;
    // The AI ball's release just after the strike.
    int32_t releaseKind = -1;
    float releaseTime = -1.0f;
    const Ai::Character* lastPlayedBy = nullptr;
    float ballToTarget = -1.0f;
    const Ai::Player* receiver = nullptr;
    const Ai::Player* pairReceiver = nullptr;
    float receiverAtPlan = -1.0f;
    const Ai::Team* team = nullptr;
    // The first player after the passer to play the ball.
    const Ai::Character* nextToPlay = nullptr;
};

// The first pass struck while it listens: read off the pass as the ball
// leaves the foot (the kicked event comes inside the strike).
struct StrikeWatch {
    explicit StrikeWatch(Ai::Game& game) : m_game(game) { EventManager::ms_instance.Connect(this, &StrikeWatch::OnKicked); }
    ~StrikeWatch() { EventManager::ms_instance.Disconnect(this, &StrikeWatch::OnKicked); }
    void OnKicked(const BallKickedEvent& e) {
        if (seen.struck) return;
        Ai::Team* team = m_game.GetTeam(e.team);
        Ai::Player* passer = team ? team->FindPlayerById(e.playerId, 0) : nullptr;
        Ai::PlayerAction* action = passer ? passer->GetCurrentAction() : nullptr;
        if (!action || !action->IsA(Ai::CLASS_PAPASS)) return;
        const auto* pass = static_cast<const Ai::PaPass*>(action);
        seen.struck = true;
        seen.setPiecePass = pass->IsA(Ai::CLASS_PASETPIECEGROUNDPASS);
        seen.passer = passer;
        seen.team = team;
        seen.plannedContact = pass->GetContactTime();
        seen.strikeTime = Ai::GetAiTime();
        seen.flightTime = pass->m_fFlightTime;
        seen.target = e.target;
        seen.ballAtStrike = e.start;
        seen.receiver = pass->GetReceiver();
        // The striking foot the motion reports, else the nearer one.
        const int32_t foot = pass->GetPlan() ? pass->GetPlan()->GetStrikeFoot() : 0;
        const Vector3 left = passer->GetJointPosition(kLeftFoot), right = passer->GetJointPosition(kRightFoot);
        if (foot == 10)
            seen.footAtStrike = left;
        else if (foot == 11)
            seen.footAtStrike = right;
        else
            seen.footAtStrike = GroundDistance(left, e.start) <= GroundDistance(right, e.start) ? left : right;
    }
    KickOffSeen seen;

private:
    Ai::Game& m_game;
};

// A match of the sample disc on its animations (each test starts it).
class AnimatedMatch : public testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        test::SetUpSkeletonLayer();
        LoadMotionDatabase();
        m_match = std::make_unique<MatchHarness>();
        m_frame = Ai::GameServices::Program().GetSecondsPerFrame();
    }
    void TearDown() override {
        m_match.reset();
        UnloadMotionDatabase();
        ShutdownAnimationLayer();
        ReleaseAllHierarchies();
    }

    Ai::PrKickOffTaker* FindTaker() {
        for (int side = 0; side < 2; ++side) {
            Ai::Team& team = *m_match->GameRef().GetTeam(side);
            for (int i = 0; i < team.GetPlayerCount(); ++i)
                if (Ai::PlayerRole* role = team.GetPlayer(i)->GetCurrentRole();
                    role && role->IsA(Ai::CLASS_PRKICKOFFTAKER))
                    return static_cast<Ai::PrKickOffTaker*>(role);
        }
        return nullptr;
    }

    // From the start of the match to the first kick-off's strike (or, for
    // the second half, on to a kick-off by the other side after the change
    // of ends), then on until the pass is due and somebody else plays it.
    KickOffSeen RunFirstKickOff() {
        m_match->StartMatch();
        // The program plays the opening cut-scene as the match appears.
        CutsceneManager::Instance().Play();
        return Follow(WatchKickOff());
    }
    // After the first: the start of the second period, where the ends
    // change and the other side kicks off.
    KickOffSeen RunSecondHalfKickOff() {
        Ai::Game& game = m_match->GameRef();
        m_match->Run(60);
        for (int side = 0; side < 2; ++side) game.GetTeam(side)->TogglePitchEnd();
        auto* kickOff = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSKICKOFF, &game));
        kickOff->SetTakingTeam(game.GetTeam(game.GetStartingSide() == 1 ? 0 : 1));
        kickOff->Activate();
        return Follow(WatchKickOff());
    }

    // The taker's role goes with the kick-off, so what it keeps is copied
    // every frame it is there.
    KickOffSeen WatchKickOff() {
        StrikeWatch watch(m_match->GameRef());
        bool found = false;
        const Ai::Player* receiver = nullptr;
        const Ai::Player* pairReceiver = nullptr;
        float receiverAtPlan = -1.0f;
        Vector3 setUpTarget;
        for (int f = 0; f < 60 * 30 && !watch.seen.struck; ++f) {
            m_match->Run(1);
            const Ai::PrKickOffTaker* taker = FindTaker();
            if (!taker) {
                if (found) break;  // the kick-off went without a strike
                continue;
            }
            found = true;
            if (taker->IsPassStarted() && receiverAtPlan < 0.0f && taker->GetPassReceiver()) {
                receiver = taker->GetPassReceiver();
                receiverAtPlan = GroundDistance(receiver->GetPosition(), taker->GetPlayer()->GetPosition());
                setUpTarget = taker->GetPassTarget();
                const Ai::TeamRole* role = taker->GetPlayer()->GetTeamRole();
                if (role && role->IsA(Ai::CLASS_TRKICKOFF))
                    pairReceiver = static_cast<const Ai::TrKickOff*>(role)->GetKickOffReceiver();
            }
        }
        KickOffSeen seen = watch.seen;
        seen.pairReceiver = pairReceiver;
        seen.receiverAtPlan = receiverAtPlan;
        seen.setUpTarget = setUpTarget;
        return seen;
    }

    KickOffSeen Follow(KickOffSeen seen) {
        Ai::Game& game = m_match->GameRef();
        if (!seen.struck) return seen;
        // The kick-off is taken at the strike: normal play next frame.
        m_match->Run(1);
        seen.stateAfterStrike = game.GetStateId();
        const Ai::Ball& ball = game.GetBall();
        seen.releaseKind = ball.GetReleaseKind();
        seen.releaseTime = ball.GetReleaseTime();
        seen.lastPlayedBy = ball.GetLastPlayedBy();
        // Where the ball is once its flight time is over. Players now move
        // to meet the pass, and a body that meets it on its way ends the
        // pass's own flight: then what counts is that the ball was on the
        // line to its target and not past it.
        const float arrival = seen.strikeTime + seen.flightTime;
        bool touched = false;
        while (!touched && Ai::GetAiTime() + 0.5f * m_frame < arrival) {
            m_match->Run(1);
            touched = game.GetBall().GetReleaseTime() != seen.releaseTime;
        }
        const BallVec b = game.GetBall().GetPhysics().GetPosition();
        const Vector3 at(b.x, 0.0f, b.z, 1.0f);
        seen.ballToTarget = GroundDistance(at, seen.target);
        if (touched) {
            const float ax = seen.ballAtStrike.x, az = seen.ballAtStrike.z;
            const float dx = seen.target.x - ax, dz = seen.target.z - az;
            const float length = std::sqrt(dx * dx + dz * dz);
            if (length > 1e-3f) {
                const float along = ((at.x - ax) * dx + (at.z - az) * dz) / length;
                const float across = std::fabs((at.x - ax) * dz - (at.z - az) * dx) / length;
                seen.ballToTarget = along <= length ? across : seen.ballToTarget;
            }
        }
        for (int f = 0; f < 60 * 3 && !seen.nextToPlay; ++f) {
            const Ai::Character* last = game.GetBall().GetLastPlayedBy();
            if (last && last != seen.passer) seen.nextToPlay = last;
            else m_match->Run(1);
        }
        return seen;
    }

    std::unique_ptr<MatchHarness> m_match;
    float m_frame = 0.0f;
};

// The kick-off's taker plays a set-piece ground pass into the space in front
// of his kick-off receiver, who stands beside him: the pass strikes the ball,
// the kick-off is taken there and normal play follows, the ball arrives
// within 2 m of the pass's target (or is met on its line to it before then)
// and the next to play it is a team-mate. In both halves.
TEST_F(AnimatedMatch, TheTakerPassesToHisKickOffReceiver) {
    for (bool secondHalf : {false, true}) {
        const KickOffSeen seen = secondHalf ? RunSecondHalfKickOff() : RunFirstKickOff();
        ASSERT_TRUE(seen.struck) << "no kick-off was struck, second half " << secondHalf;
        EXPECT_TRUE(seen.setPiecePass) << secondHalf;
        ASSERT_NE(seen.receiver, nullptr);
        EXPECT_EQ(seen.receiver, seen.pairReceiver);
        EXPECT_LT(seen.receiverAtPlan, 3.0f);
        // 1.6 m into the other half, 2 m towards the receiver's side.
        const float s = seen.team->GetPitchEnd() == 1 ? 1.0f : -1.0f;
        EXPECT_NEAR(seen.setUpTarget.x, -1.6f * s, 1e-4f);
        EXPECT_NEAR(seen.setUpTarget.z, -2.0f * s, 1e-4f);
        EXPECT_LT(GroundDistance(seen.target, seen.setUpTarget), 0.05f) << "the pass kept its point";
        EXPECT_EQ(seen.stateAfterStrike, Ai::CLASS_GSNORMALPLAY);
        EXPECT_EQ(seen.releaseKind, Ai::Ball::kReleaseKicked);
        EXPECT_NEAR(seen.releaseTime, seen.strikeTime, 1e-4f);
        EXPECT_EQ(seen.lastPlayedBy, seen.passer);
        EXPECT_LT(seen.ballToTarget, 2.0f);
        ASSERT_NE(seen.nextToPlay, nullptr) << secondHalf;
        EXPECT_EQ(seen.nextToPlay->GetTeamIndex(), seen.passer->GetTeamIndex()) << secondHalf;
    }
}

// A kick-off entered straight from play (as the harness's second half is)
// ends every player's running action, as the dead ball before a restart
// does: the first half's dribbler kept his touch and his role through it,
// stood 2 m from the centre spot and took the other side's kick-off pass.
TEST_F(AnimatedMatch, AKickOffFromPlayEndsTheDribblersTouch) {
    const KickOffSeen first = RunFirstKickOff();
    ASSERT_TRUE(first.struck);
    Ai::Game& game = m_match->GameRef();
    // Play on until somebody of the side that had the kick-off is on an
    // action (a touch, a pass, a control).
    Ai::Player* busy = nullptr;
    const int side = first.passer->GetTeamIndex();
    for (int f = 0; f < 60 * 20 && !busy; ++f) {
        m_match->Run(1);
        for (int i = 0; i < game.GetTeam(side)->GetPlayerCount() && !busy; ++i)
            if (game.GetTeam(side)->GetPlayer(i)->GetCurrentAction()) busy = game.GetTeam(side)->GetPlayer(i);
    }
    ASSERT_NE(busy, nullptr) << "nobody of the side on an action";
    // The other side kicks off: he defends it.
    auto* kickOff = static_cast<Ai::GsSetPiece*>(Ai::CreateById(Ai::CLASS_GSKICKOFF, &game));
    kickOff->SetTakingTeam(game.GetTeam(side == 0 ? 1 : 0));
    kickOff->Activate();
    m_match->Run(3);
    EXPECT_EQ(busy->GetCurrentAction(), nullptr);
    EXPECT_GT(GroundDistance(busy->GetPosition(), Vector3(0.0f, 0.0f, 0.0f, 1.0f)), 9.0f);
}

// The strike comes from the pass motion's own strike frame, within one frame
// of the contact the plan asked for (a pass whose motion brings no frame is
// struck two frames late), with the striking foot at the ball, and the pass
// arrives (the kicker's own body does not stop it): at the first kick-off
// and at the second half's, after the change of ends.
TEST_F(AnimatedMatch, TheStrikeFrameComesAtThePlannedContactFromTheFoot) {
    for (bool secondHalf : {false, true}) {
        const KickOffSeen seen = secondHalf ? RunSecondHalfKickOff() : RunFirstKickOff();
        ASSERT_TRUE(seen.struck) << "no kick-off was struck, second half " << secondHalf;
        EXPECT_NEAR(seen.strikeTime, seen.plannedContact, m_frame + 1e-4f) << secondHalf;
        EXPECT_LT(GroundDistance(seen.footAtStrike, seen.ballAtStrike), 0.35f) << secondHalf;
        EXPECT_LT(seen.ballToTarget, 2.0f) << secondHalf;
    }
}

// A keeper's catch frame gives him the ball, which the AI ball then holds
// where his motion's ball clip puts it (the catch clips put it between his
// hands: the animation tests check that) instead of letting it fall; his
// release frame lets it go (the throw's own launch sends it on).
TEST_F(AnimatedMatch, AKeepersCatchIsHeldUntilHisRelease) {
    m_match->StartMatchWithoutState();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &m_match->GameRef()))->Activate();
    Ai::Ball& ball = m_match->GameRef().GetBall();
    Ai::Player& keeper = *m_match->GameRef().GetTeam(0)->GetKeeper();
    // Alone in his area: a held ball still meets other bodies.
    keeper.PlaceWithMotion(Vector3(-48.0f, 0.0f, 5.0f, 1.0f), Vector3(1.0f, 0.0f, 0.0f, 0.0f), 0);
    m_match->Run(2);
    ball.PlaceAt(keeper.GetJointPosition(kLeftHand));
    const float height = ball.GetPhysics().GetPosition().y;
    ASSERT_GT(height, 0.5f);
    keeper.OnAnimationEvent(0, 0, 0.0f, 0.0f);
    ASSERT_EQ(ball.GetHolder(), &keeper);
    m_match->Run(20);
    EXPECT_EQ(ball.GetHolder(), &keeper);
    EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kHeld);
    EXPECT_GT(ball.GetPhysics().GetPosition().y, height - 0.3f) << "a loose ball would have fallen";
    keeper.OnAnimationEvent(2, 0, 0.0f, 0.0f);
    EXPECT_EQ(ball.GetHolder(), nullptr);
    EXPECT_EQ(ball.GetPossessionState(), Ai::Ball::kLoose);
}

// A linesman's signal on the disc's animations plays one of his flag's
// motions (his position goes as the plan's target; a placement would have
// left him standing).
TEST_F(AnimatedMatch, ALinesmansSignalPlaysHisFlag) {
    const int32_t savedSwitch = gMatchData.lastSwitch;
    m_match.reset();
    gMatchData.lastSwitch = 1;  // a match with officials
    m_match = std::make_unique<MatchHarness>();
    m_match->StartMatchWithoutState();
    static_cast<Ai::GameState*>(Ai::CreateById(Ai::CLASS_GSNORMALPLAY, &m_match->GameRef()))->Activate();
    m_match->Run(2);
    Ai::OfficialGroup* officials = m_match->GameRef().GetOfficials();
    ASSERT_NE(officials, nullptr);
    officials->LinesmanSignal(1, Vector3(20.0f, 0.0f, 5.0f, 1.0f), 1);
    auto* signal = static_cast<Ai::EaOfficialAction*>(officials->GetMember(1)->GetAction());
    ASSERT_NE(signal, nullptr);
    ASSERT_NE(signal->GetPlan(), nullptr) << "the motion unit refused the signal";
    // A turn onto his flag's side may come first (the sample's turn is long).
    const int32_t group = MotionUnit::FindMotionGroup("ACTION_LINESMAN_SIGNAL");
    bool flag = false;
    for (int32_t f = 0; f < 400 && !flag && officials->GetMember(1)->GetAction() == signal; ++f) {
        m_match->Run(1);
        const MotionUnit::CServerSidePlan* plan = signal->GetPlan();
        const MotionUnit::CSelectAnim* running = plan && plan->track ? plan->track->GetSelection() : nullptr;
        for (int32_t i = 0; running && i < gMotionDatabase->GetEntryCount(group); ++i)
            flag = flag || running->entry == gMotionDatabase->GetEntry(group, i);
    }
    EXPECT_TRUE(flag);
    m_match.reset();
    gMatchData.lastSwitch = savedSwitch;
}

}  // namespace
