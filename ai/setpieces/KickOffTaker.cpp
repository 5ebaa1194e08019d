// The kick-off taker's pass to his nearest team-mate, struck by the motion's
// strike frame.
#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallLaunch.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// The pass strike's selection key and strike detail.
constexpr int32_t kPassPlanType = 3;
constexpr int32_t kPassSelection = 2;
constexpr int32_t kGroundStrike = 1;

float GroundDistance(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

Vector3 BallPosition(const Game& game) {
    const BallVec b = game.GetBall().GetPhysics().GetPosition();
    return Vector3(b.x, b.y, b.z, 1.0f);
}

}  // namespace

PrKickOffTaker::PrKickOffTaker(Player* player) : PrSetPieceTaker(player, CLASS_PRKICKOFFTAKER) {}

PrKickOffTaker::~PrKickOffTaker() { DropPlan(); }

void PrKickOffTaker::DropPlan() {
    if (m_pPlan) m_pPlan->Release();
    m_pPlan = nullptr;
}

void PrKickOffTaker::Exit() {
    DropPlan();
    PrSetPieceTaker::Exit();
}

int32_t PrKickOffTaker::UpdateUserControlled() {
    PrSetPieceTaker::UpdateUserControlled();
    KickOffStep();
    return 1;
}

void PrKickOffTaker::Update() {
    PrSetPieceTaker::Update();
    KickOffStep();
}

void PrKickOffTaker::KickOffStep() {
    Game* game = Game::m_pInstance;
    if (!game || m_struck || game->GetStateId() != CLASS_GSKICKOFF) return;
    const auto* kickOff = static_cast<const GsSetPiece*>(game->GetCurrentState());
    if (!m_planned) {
        if (kickOff && kickOff->IsReady()) PlanPass();
        return;
    }
    if (GetAiTime() >= m_plannedContact + kStrikeGrace) {
        platform::Printf("AI: kick-off: no strike frame by %.2f s, the taker strikes at once\n",
                         double(m_plannedContact + kStrikeGrace));
        StrikePass(false);
    }
}

void PrKickOffTaker::PlanPass() {
    Game* game = Game::m_pInstance;
    Player* taker = GetPlayer();
    if (!game || !taker) return;
    RefreshTargets();
    m_pReceiver = GetTarget(0).player;
    m_planned = 1;
    const Vector3 ball = BallPosition(*game);
    const Vector3 from = taker->GetPosition();
    if (m_pReceiver) {
        m_target = m_pReceiver->GetPosition();
    } else {
        // Nobody to pass to: a short pass back towards the own half.
        const float back = taker->GetTeam() && taker->GetTeam()->GetPitchEnd() == 0 ? -1.0f : 1.0f;
        m_target = Vector3(ball.x + back * 10.0f, 0.0f, ball.z, 1.0f);
    }
    m_target.y = 0.0f;
    m_target.w = 1.0f;
    float contact = GroundDistance(from, ball) / kApproachSpeed + 0.5f;
    if (contact < kMinContactTime) contact = kMinContactTime;
    m_plannedContact = GetAiTime() + contact;

    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan(taker);
    plan->AddReference();
    plan->SetParam(MotionUnit::kParamPlanType, kPassPlanType);
    plan->SetParam(MotionUnit::kParamActionKind, kPassSelection);
    plan->SetParam(MotionUnit::kParamStrikeDetail, kGroundStrike);
    plan->SetVectorParam(MotionUnit::kParamTarget, Vector3(ball.x, 0.0f, ball.z, 1.0f));
    plan->SetVectorParam(MotionUnit::kParamBallSecond, m_target);
    plan->SetFloatParam(MotionUnit::kParamTime, contact);
    const bool accepted = plan->Plan() && plan->Submit();
    platform::Printf("AI: kick-off: player %d steps to the ball to pass to player %d at (%.1f, %.1f), contact at "
                     "%.2f s%s\n",
                     int(taker->GetPlayerId()), m_pReceiver ? int(m_pReceiver->GetPlayerId()) : -1,
                     double(m_target.x), double(m_target.z), double(m_plannedContact),
                     accepted ? "" : " (the motion unit refused the plan)");
    if (accepted)
        m_pPlan = plan;
    else
        plan->Release();
}

int32_t PrKickOffTaker::OnBallStrikeFrame(float first, float second) {
    (void)first, (void)second;
    if (!m_planned || m_struck) return 0;
    platform::Printf("AI: kick-off: strike frame at %.3f s (contact planned at %.3f s)\n", double(GetAiTime()),
                     double(m_plannedContact));
    StrikePass(true);
    return 1;
}

void PrKickOffTaker::StrikePass(bool byFrameEvent) {
    Game* game = Game::m_pInstance;
    Player* taker = GetPlayer();
    if (!game || !taker) return;
    m_struck = 1;
    m_struckByEvent = byFrameEvent ? 1 : 0;
    m_strikeTime = GetAiTime();
    Ball& ball = game->GetBall();
    m_ballAtStrike = BallPosition(*game);
    // The striking foot the motion reports, else the nearer one.
    const int32_t foot = m_pPlan ? m_pPlan->GetStrikeFoot() : 0;
    const Vector3 left = taker->GetJointPosition(kLeftFootJoint), right = taker->GetJointPosition(kRightFootJoint);
    if (foot == 10)
        m_footAtStrike = left;
    else if (foot == 11)
        m_footAtStrike = right;
    else
        m_footAtStrike = GroundDistance(left, m_ballAtStrike) <= GroundDistance(right, m_ballAtStrike) ? left : right;
    const float distance = GroundDistance(m_ballAtStrike, m_target);
    m_flightTime = distance / kPassSpeed;
    if (m_flightTime < 0.5f) m_flightTime = 0.5f;
    BallPhysics& physics = ball.GetPhysics();
    BallLaunch launch;
    launch.SetupGroundPass(physics, BallVec(m_target.x, 0.0f, m_target.z, 1.0f), m_flightTime, BallVec(), 0);
    platform::Printf("AI: kick-off: ground pass launched at %.3f s to (%.1f, %.1f), %.1f m in %.2f s\n",
                     double(m_strikeTime), double(m_target.x), double(m_target.z), double(distance),
                     double(m_flightTime));
    // A kick without an action: the set piece's pass has no action yet.
    ball.Kick(nullptr, launch);
    ball.SetLastPlayedBy(taker);
    ball.LeaveKicker(taker);
    ball.SetSetPieceTaken(1);
    DropPlan();
}

}  // namespace Ai
