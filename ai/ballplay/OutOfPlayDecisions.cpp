// A loose ball that will leave the pitch: whether its winner is committed
// to a ball he cannot quite reach, which receivers let it run out (each
// weighs the time left against his own interception, the exit kind and his
// reaction), and whether a player keeps it in with a hook tackle.
#include <cmath>

#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TackleSupport.h"
#include "ai/teamplay/TacklingAnger.h"

namespace Ai {

namespace {

constexpr float kNever = 9e20f;

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// The exit kind's weight when the entry's own team played the ball last:
// over the own goal line, an own-side corner, a goal kick to the opponents.
float ExitWeight(int32_t kind) {
    switch (kind) {
        case 4: return 7.0f;
        case 5: return 5.0f;
        case 7: return 2.5f;
        default: return 1.0f;
    }
}

// How strongly the team is near the point: each player but the one left
// out adds (1 - min(d^2 / 1600, 1))^2.
float PresenceNear(const Team* team, const Vector3& point, const Player* leftOut) {
    if (!team) return 0.0f;
    float sum = 0.0f;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        const Player* player = team->GetPlayer(i);
        if (!player || player == leftOut) continue;
        const Vector3 d = player->GetPosition() - point;
        const float share = 1.0f - std::fmin((d.x * d.x + d.y * d.y + d.z * d.z) / 1600.0f, 1.0f);
        sum += share * share;
    }
    return sum;
}

// The hook tackle's set-up for keeping a ball in: team play's.
bool SetUpKeepInTackle(PaOneTime& tackle, bool strict) {
    return GameServices::TeamPlay().SetUpKeepInTackle(&tackle, strict);
}

void Discard(PaOneTime* action) {
    action->AddReference();
    action->ReleaseReference();
}

}  // namespace

float ReceiverPrivateCore::ComputeLeaveValue(int32_t exitKind, float reactionFactor) {
    return Clamp(reactionFactor * ExitWeight(exitKind), 0.0f, 1.0f);
}

float ReceiverPrivateCore::ComputeLeaveThreshold(float lateness, float leave, float workRate, float ballSpeed) {
    const float a = workRate * 0.5f;
    const float t = lateness;
    const float d = Clamp(t - t * leave * (a + 0.75f), 0.09f, 0.7f - 0.6f * leave);
    // A slow ball (5 m/s or less) halves the threshold; from 25 m/s nothing.
    const float slowness = 1.0f - Clamp((ballSpeed - 5.0f) / 20.0f, 0.0f, 1.0f);
    return d * (1.0f - 0.5f * slowness);
}

void ReceiverPrivateCore::CheckWinnerCommit() {
    const Ball* ball = reception::GetBall();
    Receiver* winner = GetEntry(m_winnerIndex);
    if (!ball || !ball->WillGoOut() || !winner || winner->HasFlag(Receiver::kKeeperEntry)) return;
    winner->m_committed = 0;
    const PaOneTime* action = winner->GetControlAction();
    const Player* player = winner->GetPlayer();
    if (!action || !player || !(action->IsA(CLASS_PACONTROL) || action->IsA(CLASS_PASPECIALPASS))) return;
    const Pitch* pitch = Pitch::m_pInstance;
    const Vector3& point = winner->m_interceptPoint;
    // Near the line: not a metre inside the pitch, nor half a metre out.
    if (!pitch || pitch->Contains(point, 1.0f, true) || !pitch->Contains(point, -0.5f, true)) return;
    const float remaining = winner->m_interceptTime - GetAiTime();
    const float speed = action->GetSpeedScale() * player->GetMaxSpeed();
    const float distance = reception::GroundDistance(player->GetPosition(), point);
    const float needed = speed > 0.0f ? distance / speed : kNever;
    if (needed < 0.6f * remaining) return;
    const int32_t kind = Ball::ExitKindForTeam(ball->GetPredictedExitKind(), player->GetTeamIndex());
    const Receiver* paired = winner->GetPairedEntry();
    const bool pairedLive = paired && paired->GetControlAction() && !paired->IsLost();
    const bool pairedNotFirst = !pairedLive || paired->m_interceptTime >= winner->m_interceptTime - 0.1f;
    if (kind == 0 || (kind >= 1 && kind <= 3 && pairedNotFirst)) winner->m_committed = 1;
}

void ReceiverPrivateCore::DecideLetItRunOut() {
    const Ball* ball = reception::GetBall();
    const Pitch* pitch = Pitch::m_pInstance;
    Receiver* winner = GetEntry(m_winnerIndex);
    if (!ball || !pitch || !winner || m_firstFrame || !ball->WillGoOut()) return;
    const float now = GetAiTime();
    const float exitTime = ball->GetPredictedExitTime();

    // Every receiver weighs the time left against his own interception, the
    // winner too: with a lost winner only, a ball running out past the man
    // who would meet it beyond the line was always chased. One who meets it
    // before it leaves keeps going.
    const bool winnerLost = winner->IsLost();
    {
        const float timeLeft = exitTime - now;
        const Vector3& exit = ball->GetPredictedExitPoint();
        const BallPhysics& physics = ball->GetPhysics();
        const BallVec v = physics.GetVelocityAtSample(physics.CurrentSample());
        const float ballSpeed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        const bool overGoalLine = std::fabs(exit.x) >= 0.5f * pitch->GetLength() - 0.5f;
        const bool throughEnd = std::fabs(exit.z) < 0.5f * pitch->GetWidth() - 0.1f;
        const float halfGoal = pitch->GetGoalMouth().GetHalfGoalWidth();
        const Character* lastToucher = ball->GetLastPlayedBy();
        // By index, reading each slot again: keeping in or committing may
        // release entries.
        for (int32_t i = 0; i < kEntrySlots; ++i) {
            Receiver* entry = m_pEntries[i];
            Player* player = entry ? entry->GetPlayer() : nullptr;
            if (!player || entry->HasFlag(Receiver::kOwnAction) || entry->HasFlag(Receiver::kSpecialMove)) continue;
            if (entry->m_releaseTime < kNever) continue;
            if (!winnerLost && !entry->IsLost() && entry->m_interceptTime <= exitTime) continue;
            // A keeper is never asked to let a ball run out past his goal.
            if (entry->HasFlag(Receiver::kKeeperEntry) && overGoalLine && std::fabs(exit.z) <= 2.5f * halfGoal)
                continue;
            const AbilityBlock* abilities = player->GetAbilities();
            const float workRate = abilities ? GetBaseAbility(*abilities, kWorkRate) : 0.0f;
            float q = 0.0f;
            if (lastToucher && lastToucher->GetTeamIndex() == player->GetTeamIndex() && throughEnd) {
                const int32_t kind = Ball::ExitKindForTeam(ball->GetPredictedExitKind(), player->GetTeamIndex());
                q = ComputeLeaveValue(kind, entry->ComputeReactionFactor());
            }
            const float d = ComputeLeaveThreshold(entry->m_interceptTime - exitTime, q, workRate, ballSpeed);
            if (!(timeLeft < d)) continue;
            const Vector3 to = player->GetPosition() - exit;
            if (m_mode == kGroundReception && to.x * to.x + to.z * to.z <= 49.0f && TryKeepInPlay(i)) continue;
            if (m_pEntries[i] != entry) continue;
            const int32_t team = GetEntryTeam(i);
            if (team >= 0) m_emptySlotMarks[team] = 1;
            const float r = Clamp(d * (entry->HasFlag(Receiver::kRunDirection) ? 0.25f : 0.5f), 0.0f, 1.0f);
            Commit(entry, r + Random::FloatGenerator().GetFloat(r));
        }
        bool allLeaving = true;
        for (const Receiver* entry : m_pEntries)
            if (entry && entry->m_releaseTime >= kNever) allLeaving = false;
        if (allLeaving) m_state.letRunOut = 1;
        if (allLeaving || winnerLost) return;
    }

    if (m_mode != kGroundReception) return;
    winner = GetEntry(m_winnerIndex);
    if (!winner) return;
    const Player* winnerPlayer = winner->GetPlayer();
    for (int32_t i = 0; i < kEntrySlots; ++i) {
        winner = GetEntry(m_winnerIndex);
        if (!winner) return;
        Receiver* entry = m_pEntries[i];
        if (!entry || entry == winner || entry->m_releaseTime < kNever || !entry->GetPlayer()) continue;
        float f = 1.0f;
        if (GetEntryTeam(i) == GetEntryTeam(m_winnerIndex)) {
            f = entry->GetPairedEntry() ? 0.5f : 1.5f;
        } else {
            if (winner->HasFlag(Receiver::kKeeperEntry)) f = 0.6f;
            if (entry->HasFlag(Receiver::kPrimary)) continue;
        }
        if (entry->HasFlag(Receiver::kKeeperEntry)) f *= 0.5f;
        const TacklingAnger& anger = TacklingAnger::GetInstance();
        if (winnerPlayer && anger.IsActive() && anger.GetFirst() == winnerPlayer &&
            anger.GetSecond() == entry->GetPlayer())
            f *= 4.0f;
        const float gap = std::fmin(std::fabs(winner->m_interceptTime - entry->m_interceptTime), 1.0f);
        if (gap * f > winner->m_interceptTime - now) {
            GiveUp(entry, false);
            m_state.forecastDone = 0;
        }
    }
}

bool ReceiverPrivateCore::TryKeepInPlay(int32_t index) {
    Receiver* entry = GetEntry(index);
    Player* player = entry ? entry->GetPlayer() : nullptr;
    const Ball* ball = reception::GetBall();
    if (!player || !ball) return false;
    const float v = entry->GetKeepInFactor();
    Random& random = Random::FloatGenerator();
    if (entry->IsHumanSide()) {
        if (v < 0.5f) {
            const PrReceiver* role = entry->GetRole();
            const ReceiverRequest* request = role ? role->GetCurrentRequest() : nullptr;
            if (!request || request->m_movement) return false;
        }
    } else if (!(v > 0.0f) || v < random.GetFloat(1.0f)) {
        return false;
    }
    const Team* team = player->GetTeam();
    const float own = PresenceNear(team, m_pathPoint, player);
    const float other = PresenceNear(team ? team->GetOpponent() : nullptr, m_pathPoint, player);
    const int32_t kind = Ball::ExitKindForTeam(ball->GetPredictedExitKind(), player->GetTeamIndex());
    const float weight = kind == 4 ? 0.1f : kind == 5 ? 0.9f : 1.0f;
    if (other * weight > own) return false;
    Object* made = CreateById(CLASS_PAHOOKTACKLE, player);
    if (!made) return false;
    auto* tackle = static_cast<PaOneTime*>(made);
    const bool strict = v < 0.99999f || random.GetFloat(1.0f) >= 0.5f;
    if (!SetUpKeepInTackle(*tackle, strict)) {
        Discard(tackle);
        return false;
    }
    ReleaseEntry(index, 0, false);
    tackle->Start();
    return true;
}

}  // namespace Ai
