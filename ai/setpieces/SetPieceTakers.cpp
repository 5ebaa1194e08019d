#include "ai/setpieces/SetPieceTakers.h"

#include "ai/framework/AiGame.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"

namespace Ai {

namespace {

float GroundDistanceSquared(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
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

void PrSetPieceTaker::Enter() {
    PlayerRole::Enter();
    RefreshTargets();
}

int32_t PrSetPieceTaker::UpdateUserControlled() {
    RefreshTargets();
    return 1;
}

void PrSetPieceTaker::Update() { RefreshTargets(); }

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

ClassRecord gKickOffTakerRecord(CLASS_PRKICKOFFTAKER, &Make<PrKickOffTaker>);
ClassRecord gFreeKickTakerRecord(CLASS_PRFREEKICKTAKER, &Make<PrFreeKickTaker>);
ClassRecord gThrowInTakerRecord(CLASS_PRTHROWINTAKER, &Make<PrThrowInTaker>);
ClassRecord gCornerTakerRecord(CLASS_PRCORNERTAKER, &Make<PrCornerTaker>);
ClassRecord gGoalKickTakerRecord(CLASS_PRGOALKICKTAKER, &Make<PrGoalKickTaker>);

}  // namespace

}  // namespace Ai
