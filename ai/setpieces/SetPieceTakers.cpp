#include "ai/setpieces/SetPieceTakers.h"

#include <cmath>

#include "ai/framework/AiGame.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/Team.h"
#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaPass.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/teamplay/TeamFormation.h"
#include "platform/Print.h"
#include "screens/ScreenWipe.h"

namespace Ai {

namespace {

float GroundDistanceSquared(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

constexpr int32_t kStandMotion = 17;

Vector3 BallPoint(const Game& game) {
    const BallVec b = game.GetBall().GetPhysics().GetPosition();
    return Vector3(b.x, b.y, b.z, 1.0f);
}

// Towards the goal the team attacks (positive x for a team defending end 0).
Vector3 AttackDirection(const Team* team) {
    return Vector3(team && team->GetPitchEnd() == 1 ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
}

TrSetPiece* SetPieceRoleOf(Team* team) {
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(front) : nullptr;
}

// The free points on the zone icons until the zone tables are read: near
// post, penalty spot, far post and the edge of the area, on the attacked
// goal, the near post being on the ball's side.
constexpr int32_t kFreePoints = 4;
constexpr float kFreePointDepth[kFreePoints] = {6.0f, 11.0f, 6.0f, 18.0f};
constexpr float kFreePointSide[kFreePoints] = {6.0f, 0.0f, -6.0f, 0.0f};

}  // namespace

PrSetPieceTaker::PrSetPieceTaker(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

TrSetPiece* PrSetPieceTaker::GetSetPieceRole() const {
    const Player* player = GetPlayer();
    TeamRole* role = player ? player->GetTeamRole() : nullptr;
    return role && role->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(role) : nullptr;
}

void PrSetPieceTaker::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    if (player && game && !IsA(CLASS_PRKICKOFFTAKER)) {
        // Behind the ball, facing the goal his team attacks.
        const Vector3 ball = BallPoint(*game);
        const Vector3 forward = AttackDirection(player->GetTeam());
        const Vector3 at(ball.x - forward.x * kStandBack, 0.0f, ball.z - forward.z * kStandBack, 1.0f);
        player->PlaceWithMotion(at, forward, kStandMotion);
    }
    m_armed = 0;
    UpdateDirection();
    // The role holds one reference to the ball-use context while it lasts
    // (a pass it starts holds its own).
    if (player) player->AcquireBallUserContext();
    RefreshTargets();
}

void PrSetPieceTaker::Exit() {
    PlayerRole::Exit();
    if (Player* player = GetPlayer()) player->ReleaseBallUserContext();
}

void PrSetPieceTaker::SetPhase(int32_t phase) {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    TrSetPiece* roles[2] = {GetSetPieceRole(), SetPieceRoleOf(team ? team->GetOpponent() : nullptr)};
    for (TrSetPiece* role : roles) {
        if (!role) continue;
        role->SetPhase(phase);
        if (phase == 2) role->OnKickStarted();
    }
}

void PrSetPieceTaker::UpdateDirection() {
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || !state->IsA(CLASS_GSSETPIECE)) return;
    const TrSetPiece* role = GetSetPieceRole();
    if (role) static_cast<GsSetPiece*>(state)->SetDirection(role->GetSetPieceDirection());
}

float PrSetPieceTaker::GetKickSkill(int32_t choice) const {
    if (choice == 1) return 0.4f + 0.2f * GetBaseAbility(GetPlayer(), kPassingAccuracy, 0.5f);
    if (choice == 3) return 0.4f + 0.2f * GetBaseAbility(GetPlayer(), kShootingAccuracy, 0.5f);
    return 0.0f;
}

void PrSetPieceTaker::StartOnce(int32_t computer) {
    if (m_started) return;
    const TrSetPiece* role = GetSetPieceRole();
    if (!role || role->GetPhase() > 0) return;
    if (!ScreenWipe::Instance().IsOver()) return;
    SetPhase(0);
    m_started = 1;
    TakeKick(computer);
}

int32_t PrSetPieceTaker::UpdateUserControlled() {
    RefreshTargets();
    const TrSetPiece* role = GetSetPieceRole();
    if (role && role->GetPhase() == 2) return 1;
    UpdateDirection();
    const float age = GetElapsedTime(GetAiTime());
    if (!m_started) {
        if (age > GetMinimumWait() && ScreenWipe::Instance().IsOver()) {
            SetPhase(0);
            m_started = 1;
        }
        return 1;
    }
    // Until the target selectors land a human taker has nothing to choose
    // from: once his time is up his default choice is the computer's kick
    // (a choice without a selector would leave the set piece waiting).
    const Player* player = GetPlayer();
    const float limit = player && player->GetController() ? kHumanDefaultAfter : kNoControllerDefaultAfter;
    if (!m_kicked && age > limit) {
        m_chosenChoice = m_defaultChoice;
        m_kicked = 1;
        TakeKick(0);
    }
    return 1;
}

void PrSetPieceTaker::Update() {
    RefreshTargets();
    const TrSetPiece* role = GetSetPieceRole();
    if (role && role->GetPhase() == 2) return;
    UpdateDirection();
    if (GetElapsedTime(GetAiTime()) > kComputerWait && !m_kicked) {
        StartOnce(1);
        m_kicked = m_started;
    }
}

bool PrSetPieceTaker::StartPass(PlayerAction* action) {
    StartRunUp();
    action->Start();
    return true;
}

bool PrSetPieceTaker::ComputerKick() {
    Player* taker = GetPlayer();
    Game* game = Game::m_pInstance;
    Team* team = taker ? taker->GetTeam() : nullptr;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!taker || !game || !team) return false;
    const Vector3 ball = BallPoint(*game);
    const Vector3 forward = AttackDirection(team);
    const float goalX = forward.x * (pitch ? 0.5f * pitch->GetLength() : 52.5f);
    const Vector3 goal(goalX, 0.0f, 0.0f, 1.0f);
    const float toGoal = std::sqrt(GroundDistanceSquared(ball, goal));
    const char* kind = "ground pass along his facing";
    // 1. Far from goal: a long air pass to the best-placed team-mate.
    if (toGoal > kLongPassFrom) {
        const Vector3 d((goal.x - ball.x) / toGoal, 0.0f, (goal.z - ball.z) / toGoal, 0.0f);
        Player* best = nullptr;
        float bestScore = 0.0f;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* mate = team->GetPlayer(i);
            if (!mate || mate == taker || mate->IsHurt()) continue;
            const float score = LongPassScore(ball, d, mate->GetPosition());
            if (score > bestScore) best = mate, bestScore = score;
        }
        if (best) {
            auto* pass = new PaSetPieceAirPass(taker);
            if (pass->PassTo(best)) {
                platform::Printf("AI: set piece: player %d kicks a long air pass to player %d\n",
                                 int(taker->GetPlayerId()), int(best->GetPlayerId()));
                return StartPass(pass);
            }
            delete pass;
        }
    }
    // 2. The tactics, asked even while the side's chosen action acts.
    BallUseRequest request;
    auto* tactics = static_cast<BallUserTactics*>(taker->GetBallUserContext());
    if (tactics && tactics->IsCpu()) {
        tactics->Evaluate();
        static_cast<CpuBallUserTactics*>(tactics)->Decide();
        static_cast<CpuBallUserTactics*>(tactics)->ChooseAction(request, false);
    }
    PaPass* pass = nullptr;
    switch (request.m_classId) {
        case CLASS_PACROSS: {
            auto* cross = new PaSetPieceCross(taker);
            if (cross->SetUpToPoint(Vector3(BallUseRequest::kUnset, BallUseRequest::kUnset, BallUseRequest::kUnset,
                                            1.0f),
                                    request.m_power > 0.0f ? request.m_power : 1.0f)) {
                pass = cross;
                kind = "cross";
            } else {
                delete cross;
            }
            break;
        }
        case CLASS_PAAIRPASS:
            pass = new PaSetPieceAirPass(taker);
            kind = "air pass";
            break;
        case CLASS_PAGROUNDPASS:
        case CLASS_PATHROUGHGROUNDPASS:
            pass = new PaSetPieceGroundPass(taker);
            kind = "ground pass";
            break;
        default: break;
    }
    if (pass && !pass->IsA(CLASS_PASETPIECECROSS)) {
        const int32_t accepted = request.m_pTargetPlayer ? pass->PassTo(request.m_pTargetPlayer)
                                                         : pass->SetUpToPoint(request.m_target, request.m_power);
        if (!accepted) {
            delete pass;
            pass = nullptr;
        }
    }
    if (!pass) {
        // No decision: a set-piece ground pass along his facing.
        kind = "ground pass along his facing";
        pass = new PaSetPieceGroundPass(taker);
        if (!pass->SetUpTowards(taker->GetOrientation(), 1.0f)) {
            delete pass;
            return false;
        }
    }
    Player* receiver = pass->GetReceiver();
    platform::Printf("AI: set piece: player %d kicks a %s to player %d\n", int(taker->GetPlayerId()), kind,
                     receiver ? int(receiver->GetPlayerId()) : -1);
    return StartPass(pass);
}

float LongPassScore(const Vector3& ball, const Vector3& toGoal, const Vector3& mate) {
    const float dx = mate.x - ball.x, dz = mate.z - ball.z;
    const float r = std::sqrt(dx * dx + dz * dz);
    if (r < 1e-4f) return 0.0f;
    const float c = (dx * toGoal.x + dz * toGoal.z) / r;
    if (r >= 30.0f && r <= 60.0f) return c;
    if (r >= 10.0f && r < 30.0f) return 0.9f * (r - 10.0f) / 20.0f * c;
    return 0.0f;
}

namespace {

// 0 to rank a and b by their scores, else -1 (a first) or 1 (b first).
int32_t RankAvailability(const Player* a, const Player* b) {
    if (a->IsKeeper() != b->IsKeeper()) return a->IsKeeper() ? 1 : -1;
    if (a->IsHurt() != b->IsHurt()) return a->IsHurt() ? 1 : -1;
    return 0;
}

float Ability(const Player* player, int32_t id) {
    const AbilityBlock* block = player ? player->GetAbilities() : nullptr;
    return block ? GetAbility(*block, id) : 0.5f;
}

float AttackerScore(const Player* player, bool corner) {
    const FormationPosition* position = player->GetFormationPos();
    const int32_t third = position ? position->GetDefaultThird() : 1;
    const float weight = third == 0 ? 0.7f : third == 1 ? 0.9f : 1.0f;
    return weight * Ability(player, corner ? kSetPieceAttackingSuitability : kShootingAccuracy);
}

}  // namespace

bool CompareSetPieceAttackers(const Player* a, const Player* b, bool corner) {
    if (const int32_t rank = RankAvailability(a, b)) return rank < 0;
    return AttackerScore(a, corner) > AttackerScore(b, corner);
}

bool CompareSetPieceDefenders(const Player* a, const Player* b, bool corner) {
    if (const int32_t rank = RankAvailability(a, b)) return rank < 0;
    const int32_t id = corner ? kSetPieceDefendingSuitability : kDefensivePositioning;
    return Ability(a, id) > Ability(b, id);
}

void PrSetPieceTaker::RegisterInputHandlers(InputSet& set) {
    PlayerRole::RegisterInputHandlers(set);
    set.Bind("SWITCHMODE", this, &PrSetPieceTaker::OnSwitchModeInput);
}

int32_t PrSetPieceTaker::OnSwitchModeInput(InputTrigger* trigger) {
    (void)trigger;
    SetZoneSelectionMode(!IsZoneSelectionMode());
    return 0;
}

void PrSetPieceTaker::SetZoneSelectionMode(bool on) {
    m_zoneSelection = on ? 1 : 0;
    m_aim.flag = on ? 1 : 0;
}

void PrSetPieceTaker::RefreshTargets() {
    for (SetPieceTarget& target : m_targets) target = SetPieceTarget();
    Player* taker = GetPlayer();
    Team* team = taker ? taker->GetTeam() : nullptr;
    if (!team) return;
    const Vector3 from = taker->GetPosition();
    int32_t mates = GetChoiceCount();
    if (mates < 0) mates = 0;
    if (mates > kTargetSlots) mates = kTargetSlots;
    // The team-mate icons: the nearest team-mates who can take a kick.
    for (int32_t slot = 0; slot < mates; ++slot) {
        Player* best = nullptr;
        float bestDistance = 0.0f;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* mate = team->GetPlayer(i);
            if (!mate || mate == taker || mate->IsKeeper() || mate->IsHurt()) continue;
            bool shown = false;
            for (int32_t s = 0; s < slot; ++s) shown = shown || m_targets[s].player == mate;
            if (shown) continue;
            const float distance = GroundDistanceSquared(from, mate->GetPosition());
            if (!best || distance < bestDistance) best = mate, bestDistance = distance;
        }
        if (!best) break;
        SetPieceTarget& target = m_targets[slot];
        target.used = 1;
        target.reachable = 1;
        target.player = best;
        target.position = best->GetPosition();
    }
    // The zone icons: free points of the attacked penalty area.
    const Game* game = Game::m_pInstance;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!game || !pitch) return;
    const BallVec b = game->GetBall().GetPhysics().GetPosition();
    const Vector3 ball(b.x, b.y, b.z, 1.0f);
    // The end the team attacks lies at positive x when it defends end 0.
    const float forward = team->GetPitchEnd() == 0 ? 1.0f : -1.0f;
    const float near = ball.z < 0.0f ? -1.0f : 1.0f;
    const float goalLine = forward * pitch->GetLength() * 0.5f;
    for (int32_t slot = mates, point = 0; slot < kTargetSlots && point < kFreePoints; ++slot, ++point) {
        SetPieceTarget& target = m_targets[slot];
        target.used = 1;
        target.position =
            Vector3(goalLine - forward * kFreePointDepth[point], 0.0f, near * kFreePointSide[point], 1.0f);
        target.reachable = GroundDistanceSquared(ball, target.position) <= kTargetReach * kTargetReach ? 1 : 0;
    }
}

namespace {

template <typename T>
Object* Make(void* owner) {
    return new T(static_cast<Player*>(owner));
}

ClassRecord gFreeKickTakerRecord(CLASS_PRFREEKICKTAKER, &Make<PrFreeKickTaker>);

}  // namespace

}  // namespace Ai
