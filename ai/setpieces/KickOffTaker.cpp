// The kick-off taker: his place beside the ball, his start and the kick-off
// pass, struck by the motion's strike frame.
#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Player.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/KickOff.h"
#include "ai/teamplay/FormationReseater.h"
#include "ai/teamplay/TeamFormation.h"
#include "screens/ScreenWipe.h"
#include "ai/setpieces/SetPieceTakers.h"
#include "ai/setpieces/RestartGeometry.h"
#include "anim/motion/ServerSidePlan.h"
#include "ball/BallLaunch.h"
#include "platform/Print.h"

namespace Ai {

namespace {

// The pass strike's selection key and strike detail.
constexpr int32_t kPassPlanType = 3;
constexpr int32_t kPassSelection = 2;
constexpr int32_t kGroundStrike = 1;

}  // namespace

PrKickOffTaker::PrKickOffTaker(Player* player) : PrSetPieceTaker(player, CLASS_PRKICKOFFTAKER) {}

PrKickOffTaker::~PrKickOffTaker() { DropPlan(); }

void PrKickOffTaker::DropPlan() {
    if (m_pPlan) m_pPlan->Release();
    m_pPlan = nullptr;
}

Vector3 PrKickOffTaker::GetTargetPosition() const {
    const Player* player = GetPlayer();
    return TrKickOff::TakerPosition(player ? player->GetTeam() : nullptr);
}

void PrKickOffTaker::Enter() {
    PrSetPieceTaker::Enter();
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    if (!player || !game) return;
    // Beside the ball on the halfway line, facing it; his formation place
    // holds where he stands for half a second, the formation is not
    // re-seated for three.
    const Vector3 at = GetTargetPosition();
    const Vector3 ball = Restart::BallPosition();
    player->PlaceWithMotion(at, Restart::GroundDirection(at, ball), kStartMotion);
    if (FormationPosition* position = player->GetFormationPos()) {
        position->SetTarget(at);
        position->SetNextUpdateTime(GetAiTime() + 0.5f);
    }
    if (TeamFormation* formation = player->GetTeam() ? player->GetTeam()->GetFormation() : nullptr)
        if (FormationReseater* reseater = formation->GetReseater()) reseater->SetNextSwapTime(GetAiTime() + 3.0f);
    const TeamRole* role = player->GetTeamRole();
    if (role && role->IsA(CLASS_TRKICKOFF)) m_pReceiver = static_cast<const TrKickOff*>(role)->GetKickOffReceiver();
}

void PrKickOffTaker::Exit() {
    DropPlan();
    PrSetPieceTaker::Exit();
}

int32_t PrKickOffTaker::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRKICKOFF) ? 1 : 0;
}

void PrKickOffTaker::RegisterInputHandlers(InputSet& set) {
    PlayerRole::RegisterInputHandlers(set);
    set.Bind("KICKOFF", this, &PrKickOffTaker::OnKickOffInput);
    static const char* const kIgnored[] = {"SWITCHMODE",  "CYCLEICONS", "SELECTICON1", "SELECTICON2",
                                           "SELECTICON3", "SELECTICON4", "GROUNDPASS", "AIRPASS",
                                           "THROUGHBALL", "SHOT"};
    for (const char* event : kIgnored) set.Bind(event, this, &PrKickOffTaker::IgnoreInput);
}

int32_t PrKickOffTaker::OnKickOffInput(InputTrigger* trigger) {
    (void)trigger;
    if (!m_kickOffStarted) return 0;
    TakeKickOff();
    return 1;
}

bool PrKickOffTaker::IsWaitOver() const {
    const Player* player = GetPlayer();
    const float wait = player && player->GetController() ? kHumanDefaultAfter : kComputerWaitOver;
    return GetElapsedTime(GetAiTime()) > wait;
}

void PrKickOffTaker::StartKickOff() {
    if (m_kickOffStarted) return;
    m_kickOffStarted = 1;
    SetPhase(0);
    TakeKick(0);
}

int32_t PrKickOffTaker::UpdateUserControlled() {
    StrikeStep();
    const TrSetPiece* role = GetSetPieceRole();
    if (role && role->GetPhase() == 2) return 1;
    UpdateDirection();
    if (!ScreenWipe::Instance().IsOver()) return 1;
    StartKickOff();
    if (IsWaitOver()) TakeKickOff();
    return 1;
}

void PrKickOffTaker::Update() {
    StrikeStep();
    const TrSetPiece* role = GetSetPieceRole();
    if (role && role->GetPhase() == 2) return;
    UpdateDirection();
    if (!m_kickOffStarted && GetElapsedTime(GetAiTime()) >= kComputerStart && ScreenWipe::Instance().IsOver())
        StartKickOff();
    if (m_kickOffStarted) TakeKickOff();
}

void PrKickOffTaker::TakeKickOff() {
    TrSetPiece* role = GetSetPieceRole();
    if (!role || role->GetPhase() != 0 || m_planned) return;
    SetPhase(1);
    PlanPass();
}

// The planned strike, or the strike at the planned contact when no strike
// frame comes.
void PrKickOffTaker::StrikeStep() {
    if (!m_planned || m_struck) return;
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
    m_planned = 1;
    const Vector3 ball = Restart::BallPosition();
    const Vector3 from = taker->GetPosition();
    m_target = TrKickOff::PassTarget(taker->GetTeam());
    m_target.w = 1.0f;
    float contact = Restart::GroundDistance(from, ball) / kApproachSpeed + 0.5f;
    if (contact < kMinContactTime) contact = kMinContactTime;
    m_plannedContact = GetAiTime() + contact;

    MotionUnit::CServerSidePlan* plan = MotionUnit::CreateServerSidePlan(taker);
    plan->AddReference();
    plan->SetParam(MotionUnit::kParamPlanType, kPassPlanType);
    plan->SetParam(MotionUnit::kParamActionKind, kPassSelection);
    plan->SetParam(MotionUnit::kParamStrikeDetail, kGroundStrike);
    plan->SetVectorParam(MotionUnit::kParamTarget, Vector3(ball.x, 0.0f, ball.z, 1.0f));
    plan->SetVectorParam(MotionUnit::kParamBallSecond, Vector3(m_target.x, 0.0f, m_target.z, 1.0f));
    plan->SetFloatParam(MotionUnit::kParamTime, contact);
    const bool accepted = plan->Plan() && plan->Submit();
    platform::Printf("AI: kick-off: player %d (team %d) passes to receiver %d at (%.1f, %.1f), contact at %.2f s%s\n",
                     int(taker->GetPlayerId()), taker->GetTeam() ? int(taker->GetTeam()->GetIndex()) : -1,
                     m_pReceiver ? int(m_pReceiver->GetPlayerId()) : -1, double(m_target.x), double(m_target.z),
                     double(m_plannedContact), accepted ? "" : " (the motion unit refused the plan)");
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
    m_ballAtStrike = Restart::BallPosition();
    // The striking foot the motion reports, else the nearer one.
    const int32_t foot = m_pPlan ? m_pPlan->GetStrikeFoot() : 0;
    const Vector3 left = taker->GetJointPosition(kLeftFootJoint), right = taker->GetJointPosition(kRightFootJoint);
    if (foot == 10)
        m_footAtStrike = left;
    else if (foot == 11)
        m_footAtStrike = right;
    else
        m_footAtStrike = Restart::GroundDistance(left, m_ballAtStrike) <= Restart::GroundDistance(right, m_ballAtStrike) ? left : right;
    const float distance = Restart::GroundDistance(m_ballAtStrike, m_target);
    // The receiver runs onto the pass.
    if (m_pReceiver) m_pReceiver->SetTargetPosition(Vector3(m_target.x, 0.0f, m_target.z, 1.0f), 0.66f);
    m_flightTime = distance / kPassSpeed;
    if (m_flightTime < 0.5f) m_flightTime = 0.5f;
    BallPhysics& physics = ball.GetPhysics();
    BallLaunch launch;
    launch.SetupGroundPass(physics, BallVec(m_target.x, 0.0f, m_target.z, 1.0f), m_flightTime, BallVec(), 0);
    SetPhase(2);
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

namespace {

Object* MakeKickOffTaker(void* owner) { return new PrKickOffTaker(static_cast<Player*>(owner)); }
ClassRecord gKickOffTakerRecord(CLASS_PRKICKOFFTAKER, &MakeKickOffTaker);

}  // namespace

}  // namespace Ai
