// The keeper's answer to a shot or a cross: what kind of shot it is, how
// dangerous, whether he gets to it, and which action (save, block, miss,
// catch or punch) he makes of it. Every action made here is set up but not
// started: the caller (his receiving role) starts it or lets it go.
#include <cmath>

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PaShot.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/KeeperData.h"
#include "anim/motion/MotionTrack.h"
#include "platform/Print.h"

namespace Ai {

using reception::Ground;
using reception::GroundDistance;
using reception::GroundUnit;

namespace {

constexpr float kNever = 9e20f;
// No receiver entry (or a locked one) on a side, and none at all.
constexpr float kNoEntry = 4.5e20f;

float Uniform(float scale) { return Random::FloatGenerator().GetFloat(scale); }

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

Vector3 Point(const Vector3& v) { return Vector3(v.x, v.y, v.z, 1.0f); }

Vector3 Unit(const Vector3& v) {
    const float l = v.Length();
    return l > 0.0f ? v * (1.0f / l) : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
}

float Ability(const Player* player, int32_t id) { return GetBaseAbility(player, id, 0.5f); }

// Drops an action nobody started (made here with no reference).
void Discard(PlayerAction* action) {
    if (!action) return;
    action->AddReference();
    action->ReleaseReference();
}

const PaShot* NewestShot() {
    const PlayerAction* newest = reception::NewestTouch();
    return newest && newest->IsA(CLASS_PASHOT) ? dynamic_cast<const PaShot*>(newest) : nullptr;
}

// The ball's prediction as the decisions read it: samples, the current one,
// the end (the exit's sample when it goes out, else the last) and the
// seconds from now to a sample.
struct Flight {
    Ball* ball = nullptr;
    const BallPhysics* physics = nullptr;
    int32_t current = 0;
    int32_t end = 0;
    bool exit = false;

    bool Load() {
        ball = reception::GetBall();
        if (!ball) return false;
        ball->EnsurePrediction();
        physics = &ball->GetPhysics();
        current = physics->CurrentSample();
        exit = ball->WillGoOut() && ball->GetPredictedExitSample() >= 0;
        end = exit ? ball->GetPredictedExitSample() : physics->LastValidSample();
        return true;
    }
    Vector3 At(int32_t sample) const { return reception::SamplePoint(sample); }
    float In(int32_t sample) const {
        return physics->GetTimeOfSample(sample) - physics->GetTimeOfSample(current);
    }
    Vector3 VelocityAt(int32_t sample) const {
        const BallVec v = physics->GetVelocityAtSample(sample);
        return Vector3(v.x, v.y, v.z, 0.0f);
    }
    // The sample nearest the point on the ground plane; -1 for none.
    int32_t Nearest(const Vector3& point, float& distance) const {
        int32_t sample = -1;
        distance = kNever;
        physics->FindClosestSample(BallVec(point.x, point.y, point.z, 1.0f), &sample, &distance, true);
        return sample;
    }
    float ExitIn() const { return exit ? ball->GetPredictedExitTime() - GetAiTime() : kNever; }
};

const char* SaveKindName(int32_t kind) {
    switch (kind) {
        case PaKeeperSave::kParry: return "parry";
        case PaKeeperSave::kFailingSave: return "failing save";
        case PaKeeperSave::kCatch: return "catch";
        default: return "uncertain parry";
    }
}

void LogDecision(const Player* keeper, const PlayerAction* action, const char* what, int32_t shotClass,
                 float danger) {
    if (!keeper || !action) return;
    int32_t kind = -1;
    const char* name = "action";
    if (action->IsA(CLASS_PAKEEPERSAVE)) {
        kind = static_cast<const PaKeeperSave*>(action)->GetSaveKind();
        name = SaveKindName(kind);
    } else if (action->IsA(CLASS_PAKEEPERMISS)) {
        kind = static_cast<const PaKeeperMiss*>(action)->GetMissKind();
        name = "miss";
    } else if (action->IsA(CLASS_PAKEEPERBLOCK)) {
        kind = static_cast<const PaKeeperBlock*>(action)->GetBlockKind();
        name = "block";
    } else if (action->IsA(CLASS_PAKEEPERCROSSPUNCH)) {
        name = "punch";
    } else if (action->IsA(CLASS_PAKEEPERCROSSCATCH)) {
        name = "catch";
    } else if (action->IsA(CLASS_PAAIRPASS)) {
        name = "clearance";
    }
    KeeperData* data = keeper->GetKeeperData();
    const Ball* ball = Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr;
    const int32_t key = (int32_t(action->GetClassRecord().GetId()) * 8 + (kind + 1)) * 8 + (shotClass + 1);
    if (data && ball && !data->IsNewDecision(0, key * 128 + int32_t(what[0] & 127), ball->GetReleaseTime())) return;
    // Where he stands and how fast he moves as he answers: a goal he lets in
    // reads from this line whether he was set, out of his goal or beaten.
    const Vector3 k = keeper->GetPosition();
    const Vector3 b = reception::BallPosition();
    platform::Printf("AI: keeper %d (team %d) %s: %s kind %d, class %d, danger %.1f at %.2f s, keeper at (%.1f, %.1f) "
                     "moving %.1f m/s, ball at (%.1f, %.1f, %.1f)\n",
                     int(keeper->GetPlayerId()), int(keeper->GetTeamIndex()), what, name, int(kind),
                     int(shotClass), double(danger), double(GetAiTime()), double(k.x), double(k.z),
                     double(keeper->GetSpeed()), double(b.x), double(b.y), double(b.z));
}

}  // namespace

float BodyScaleOf(const Player* player) {
    if (player && player->GetMotionHandle())
        if (const MotionUnit::CMotionTrack* track = player->GetMotionTrack()) return track->GetBodyScale();
    return 1.0f;
}

float PlayerHeight(const Player* player) { return kSkeletonHeight * BodyScaleOf(player); }

// ---- Pieces without a scene ----

float KeeperData::SaveFailureQuality(float shotStopping, float agility, int32_t scoreDifference) {
    const float q = 0.85f * (3.0f * shotStopping + 2.0f * agility) / 5.0f + 0.1f + 0.02f * float(scoreDifference);
    return Clamp(q, 0.0f, 1.0f);
}

bool KeeperData::IsSaveFailure(float danger, float quality, float draw, float share) {
    if (danger <= 0.01f) return false;
    return draw + 0.1f < share * (100.0f - (0.25f * (100.0f - danger) + 75.0f * quality));
}

float KeeperData::FailureShare(float distance, bool set) {
    if (!set) return 1.0f;
    return Clamp((distance - kSureReach) / (kFullStretch - kSureReach), 0.0f, 1.0f);
}

Vector3 KeeperData::BackOffExit(const Vector3& exit, const Vector3& velocity) {
    // Backing off by 0.125 / vy seconds divides by nothing for a rolling
    // ball and lands metres back for a nearly flat one: below 0.5 m/s up or
    // down the ball backs off 0.125 m along the pitch instead.
    float seconds = 0.0f;
    if (std::fabs(velocity.y) >= 0.5f)
        seconds = std::fabs(0.125f / velocity.y);
    else if (velocity.x != 0.0f)
        seconds = std::fabs(0.125f / velocity.x);
    return Point(exit - Vector3(velocity.x, velocity.y, velocity.z, 0.0f) * seconds);
}

float KeeperData::CrossCatchMargin(float height, float bodyScale) {
    if (height > 2.24f * bodyScale) return 0.01f;
    if (height > 1.5f * bodyScale) return 0.3f;
    return -1.0f;
}

float KeeperData::CrossPunchMargin(float height, float bodyScale, bool aimAway) {
    if (height > 2.24f * bodyScale) return 0.01f;
    if (aimAway) return -1.0f;
    if (height > 1.3f * bodyScale) return 0.3f;
    if (height > 0.5f * bodyScale) return 99.0f;
    return -1.0f;
}

bool KeeperData::RefusesFarPunch(float ownTime, float oppTime, float earliest, float now) {
    // A far ball is punched only in a race with the opponents: not when his
    // own team's receiver is well ahead, nor when nobody is due (the
    // no-entry markers lie far beyond any match's length). The marker test
    // is against now: an absolute 100 s would refuse every far punch after
    // the first 100 s of a match.
    return ownTime < oppTime - 0.2f || earliest > now + 100.0f;
}

// ---- Classes ----

int32_t KeeperData::ClassifyGoalPoint(const Vector3& p) {
    const PitchGoal* goal = Pitch::m_pInstance ? &Pitch::m_pInstance->GetGoal(0) : nullptr;
    const float hw = (goal ? 0.5f * goal->GetMouthWidth() : 3.66f) + 0.4f;
    const float bar = (goal ? goal->GetHeight() : 2.44f) + 0.6f;
    const float across = std::fabs(p.z), up = std::fabs(p.y);
    if (across <= hw) {
        if (up <= bar) return kShotOnTarget;
        return up - bar <= 0.3f ? kShotClose : up - bar <= 8.0f ? kShotNearWide : kShotWide;
    }
    const float out = across - hw;
    return out <= 0.8f ? kShotClose : out <= 3.5f ? kShotNearWide : kShotWide;
}

int32_t KeeperData::ClassifyShot() {
    Flight f;
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal || !f.Load()) return kShotNotAtGoal;
    const float halfLength = Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f;
    const Vector3 k = m_pPlayer->GetPosition();
    // 1. The point judged: the exit backed off onto the line, or the end of
    // the prediction.
    Vector3 p = f.At(f.physics->LastValidSample());
    if (f.exit) p = BackOffExit(f.ball->GetPredictedExitPoint(), f.VelocityAt(f.end));
    // 2. With an exit, the straight line counts too while the shot began
    // near the keeper, but never against a predicted exit inside the frame:
    // the prediction carries the ball's fall and the line does not, so every
    // shot struck rising to dip under the bar read as over it. Judged close
    // by that line, low shots from 16 to 24 m aimed inside a post were let
    // go as wide, and ones from 6 to 12 m let in with no save tried.
    int32_t shotClass = ClassifyGoalPoint(p);
    if (f.exit && shotClass != kShotOnTarget) {
        const BallVec bp = f.physics->GetPosition();
        const BallVec bv = f.physics->GetVelocity();
        if (bv.x == 0.0f) return kShotAtKeeper;
        const float lineX = bv.x > 0.0f ? halfLength : -halfLength;
        const float t = (lineX - bp.x) / bv.x;
        const Vector3 q(lineX, bp.y + bv.y * t, bp.z + bv.z * t, 1.0f);
        if (GroundDistance(f.At(0), k) < 20.0f) {
            const int32_t straight = ClassifyGoalPoint(q);
            if (straight < shotClass) shotClass = straight;
        }
    }
    // 3. Near the posts or straight at the keeper.
    if (shotClass >= kShotWide && shotClass <= kShotClose && p.y <= goal->GetHeight()) {
        const float half = 0.5f * goal->GetMouthWidth();
        for (float side : {-1.0f, 1.0f}) {
            const Vector3 post(goal->GetGoalLineX(), 0.0f, side * half, 1.0f);
            float d = 0.0f;
            const int32_t s = f.Nearest(post, d);
            if (s < 0 || s > f.end - 2) d = GroundDistance(post, f.At(f.end));
            if (d < 0.5f) shotClass = kShotAtKeeper;
        }
        float d = 0.0f;
        const int32_t s = f.Nearest(k, d);
        if (s >= 0 && d < 2.3f && s < f.end && (!f.exit || s - f.current < 9)) shotClass = kShotAtKeeper;
    }
    // 4. A wide ball that stays in play, comes from his own side or stops
    // short of the line is no shot at goal.
    if (shotClass == kShotWide || shotClass == kShotNearWide) {
        const Ball* ball = f.ball;
        const Character* last = ball->GetLastPlayedBy();
        const bool ownTouch = last && !last->IsOfficial() && last->GetTeamIndex() == m_pPlayer->GetTeamIndex();
        if (!f.exit || ownTouch || std::fabs(p.x) < halfLength - 0.00001f) shotClass = kShotNotAtGoal;
    }
    return shotClass;
}

float KeeperData::GetShotDanger() const {
    const PaShot* shot = NewestShot();
    Flight f;
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!shot || !goal || KeeperShotView::IsReverse(*shot) || !f.Load() || !f.exit) return 0.0f;
    const Vector3 k = m_pPlayer->GetPosition();
    float d = 0.0f;
    const int32_t s = f.Nearest(k, d);
    if (s < 0) return 0.0f;
    const float t = f.In(s);
    const bool setPiece = shot->IsA(CLASS_PASETPIECESHOT);
    if ((d <= 1.5f && setPiece) || d <= 0.3f || t >= 1.2f || (t > 0.9f && !setPiece) || (t > 0.6f && d <= 1.6f))
        return 0.0f;
    const float exitIn = f.ExitIn();
    if (exitIn > 1.3f || (exitIn > 1.0f && !setPiece)) return 0.0f;
    const Vector3 g(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    const float fromGoal = GroundDistance(g, reception::BallPosition());
    const int32_t contact = shot->GetContactKind();
    if (fromGoal >= 15.0f && (contact == 0 || contact == 5)) return 0.0f;
    return Clamp(100.0f * (1.0f - (fromGoal - 5.0f) / 20.0f) + Clamp(20.0f * d / 3.0f, 0.0f, 20.0f), 0.0f, 100.0f);
}

bool KeeperData::RollSaveFailure(float danger) const {
    if (!m_pPlayer) return false;
    const int32_t side = m_pPlayer->GetTeamIndex() & 1;
    ManagementServices& management = GameServices::Management();
    const int32_t difference = management.GetGoals(1 - side) - management.GetGoals(side);
    const float q = SaveFailureQuality(Ability(m_pPlayer, kShotStopping), Ability(m_pPlayer, kAgility), difference);
    if (danger <= 0.01f) return false;
    // A set keeper in line with the shot saves what comes at him; the roll
    // beats him by the share the ball's line leaves out of his reach.
    Flight f;
    float d = kFullStretch;
    if (f.Load() && f.Nearest(m_pPlayer->GetPosition(), d) < 0) d = kFullStretch;
    const bool set = m_pPlayer->GetSpeed() < kSetSpeed;
    return IsSaveFailure(danger, q, Uniform(100.0f), FailureShare(d, set));
}

bool KeeperData::RollSaveFailureOnce(float danger) {
    if (danger <= 0.01f) return false;
    const Ball* ball = reception::GetBall();
    const float release = ball ? ball->GetReleaseTime() : -1.0f;
    if (release >= 0.0f && release == m_fRolledRelease) return m_bRolledFailure != 0;
    const bool fail = RollSaveFailure(danger);
    m_fRolledRelease = release;
    m_bRolledFailure = fail ? 1 : 0;
    return fail;
}

int32_t KeeperData::ChooseSaveType(float danger) const {
    Flight f;
    if (!NewestShot() || !m_pPlayer || !f.Load()) return PaKeeperSave::kCatch;
    float d = 0.0f;
    const int32_t s = f.Nearest(m_pPlayer->GetPosition(), d);
    if (s < 0 || d < 0.5f) return PaKeeperSave::kCatch;
    const float speed = f.VelocityAt(s).Length();
    float p = 0.0f;
    if (speed > 31.0f || danger > 80.0f)
        p = 100.0f;
    else if (speed < 15.0f || danger < 20.0f)
        p = 0.0f;
    else
        p = 50.0f * ((danger - 20.0f) / 60.0f + 0.0625f * (speed - 15.0f));
    float q = (3.0f * Ability(m_pPlayer, kShotStopping) + Ability(m_pPlayer, kStrength) +
               2.0f * Ability(m_pPlayer, kAgility)) /
              6.0f;
    if (p == 0.0f) q = 1.0f;
    p += (100.0f - p) * (1.0f - q);
    if (f.exit && f.ball->GetPredictedExitPoint().y < 0.5f) p += 20.0f;
    if (Uniform(100.0f) > p) return PaKeeperSave::kCatch;
    return Uniform(100.0f) < 1.0f + 4.0f * (1.0f - q) ? PaKeeperSave::kUncertainParry : PaKeeperSave::kParry;
}

// ---- Who else gets there ----

bool KeeperData::GetEarliestReception(float& time) const {
    time = kNever;
    bool flag = false;
    auto* core = static_cast<ReceiverPrivateCore*>(ReceiverCore::m_pInstance);
    Flight f;
    if (!core || !m_pPlayer || !m_bSlowShot || !f.Load()) return false;
    const int32_t own = m_pPlayer->GetTeamIndex();
    const Character* last = f.ball->GetLastPlayedBy();
    const bool opponentTouch = last && !last->IsOfficial() && last->GetTeamIndex() != own;
    const float now = GetAiTime();
    // The opponents' entries first, then his own team's (never his own).
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < ReceiverCore::kEntrySlots; ++i) {
            const Receiver* entry = core->GetEntry(i);
            if (!entry || entry->IsLost() || entry->GetPlayer() == m_pPlayer) continue;
            const int32_t team = core->GetEntryTeam(i);
            if ((pass == 0) != (team != own)) continue;
            float t = entry->m_interceptTime;
            if (const PaOneTime* action = entry->GetControlAction()) {
                flag = true;
                // The approach's speed scale is how much of his run reaches
                // the ball in time; an entry that goes on with its own
                // action keeps its time.
                const float fraction = action->GetSpeedScale();
                if (fraction > 0.0f && fraction < 1.0f && !entry->HasFlag(Receiver::kOwnAction))
                    t = now + (t - now) / fraction;
            } else {
                t -= 0.1f;
            }
            if (pass == 0 && entry->HasFlag(Receiver::kQuick)) t -= 0.2f;
            if (pass == 1 && opponentTouch) t += 0.4f;
            if (t < time) time = t;
        }
    }
    float d = 0.0f;
    const int32_t s = f.Nearest(m_pPlayer->GetPosition(), d);
    if (s >= 0 && now + f.In(s) < time) return false;
    return flag;
}

bool KeeperData::IsFastShot() const {
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    const Ball* ball = reception::GetBall();
    if (!goal || !ball) return false;
    const BallVec v = ball->GetPhysics().GetVelocity();
    const Vector3 g(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    return GroundDistance(reception::BallPosition(), g) < 30.0f &&
           std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) > 22.0f;
}

bool KeeperData::IsReverseHighShot() const {
    const PaShot* shot = NewestShot();
    Flight f;
    if (!shot || !m_pPlayer || !KeeperShotView::IsReverse(*shot) || !f.Load()) return false;
    float d = 0.0f;
    const int32_t s = f.Nearest(m_pPlayer->GetPosition(), d);
    return s >= 0 && f.At(s).y > 2.0f;
}

bool KeeperData::IsPathContested() const {
    Flight f;
    if (!m_pPlayer || !f.Load() || !f.exit) return true;
    const Vector3 exitPoint = f.ball->GetPredictedExitPoint();
    const Vector3 b = reception::BallPosition();
    const float ballToExit = GroundDistance(b, exitPoint);
    const Character* last = f.ball->GetLastPlayedBy();
    const Team* own = m_pPlayer->GetTeam();
    const Team* teams[2] = {own, own ? own->GetOpponent() : nullptr};
    for (const Team* team : teams) {
        if (!team) continue;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            const Player* p = team->GetPlayer(i);
            if (!p || p == m_pPlayer || p == last) continue;
            float d = 0.0f;
            const int32_t s = f.Nearest(p->GetPosition(), d);
            if (s >= 0 && d < 1.5f && f.At(s).y < 2.0f && GroundDistance(p->GetPosition(), exitPoint) < ballToExit)
                return true;
        }
    }
    return false;
}

bool KeeperData::IsShotUnscreened() const {
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    if (!team) return true;
    const Vector3 b = Ground(reception::BallPosition());
    const Vector3 k = Ground(m_pPlayer->GetPosition());
    const Vector3 line = k - b;
    const float l2 = line.LengthSquared();
    const float keeperFromBall = GroundDistance(b, k);
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        const Player* p = team->GetPlayer(i);
        if (!p || p == m_pPlayer) continue;
        const Vector3 q = Ground(p->GetPosition());
        if (GroundDistance(q, b) >= keeperFromBall) continue;
        const float s = l2 > 0.0f ? Clamp((q - b).Dot(line) / l2, 0.0f, 1.0f) : 0.0f;
        if (GroundDistance(q, b + line * s) < 0.5f) return false;
    }
    return true;
}

// ---- Action makers ----

PaKeeperMiss* KeeperData::MakeWideMiss(int32_t kind) {
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    const Character* winner = core ? core->GetWinner() : nullptr;
    if (!m_pPlayer || (winner && winner != m_pPlayer && m_bSlowShot)) return nullptr;
    auto* miss = new PaKeeperMiss(m_pPlayer);
    const Ball* ball = reception::GetBall();
    const Vector3 exitPoint = ball ? ball->GetPredictedExitPoint() : m_pPlayer->GetPosition();
    miss->SetMiss(kind, exitPoint, Vector3(0.0f, 0.0f, 0.0f, 0.0f), 0.0f);
    miss->SetUp();
    return miss;
}

PaKeeperBlock* KeeperData::MakeBodyBlock() {
    if (!m_pPlayer) return nullptr;
    const Ball* ball = reception::GetBall();
    float speed = 0.0f;
    if (ball) {
        const BallVec v = ball->GetPhysics().GetVelocity();
        speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    }
    return PaKeeperBlock::Make(m_pPlayer, PaKeeperBlock::kBodyBlock, speed);
}

int32_t KeeperData::ChooseSave(PlayerAction*& out, float danger, bool isShot) {
    out = nullptr;
    if (!m_pPlayer) return 0;
    float deadline = kNever;
    const bool flag = GetEarliestReception(deadline);
    const int32_t kind = danger > 0.05f ? ChooseSaveType(danger) : int32_t(PaKeeperSave::kCatch);
    const bool reverseHigh = IsReverseHighShot();
    auto make = [&](int32_t k, bool fallback) {
        auto* save = new PaKeeperSave(m_pPlayer);
        save->SetCatchFallback(fallback);
        save->SetUp(k, reverseHigh, danger, deadline);
        return save;
    };
    PaKeeperSave* save = make(kind, false);
    bool keepMiss = kind == PaKeeperSave::kParry || kind == PaKeeperSave::kUncertainParry;
    if (!save->IsFeasible() && kind == PaKeeperSave::kCatch) {
        Discard(save);
        save = make(PaKeeperSave::kCatch, true);
        if (!save->IsFeasible()) {
            const Ball* ball = reception::GetBall();
            const bool ownTouch = ball && ball->GetLastPlayedBy() == m_pPlayer;
            Discard(save);
            // His own ball, or no shot: nothing more.
            if (ownTouch || !isShot) return 0;
            // A catch out of reach is tried as a parry.
            save = make(PaKeeperSave::kParry, false);
            keepMiss = true;
        }
    }
    if (save->IsFeasible()) {
        out = save;
        return 0;
    }
    if (keepMiss) {
        m_fMissTime = save->GetMissTime();
        m_vMissPoint = save->GetMissPoint();
        m_fMissMargin = save->GetMissMargin();
        m_vMissDirection = Unit(save->GetMissVelocity());
    }
    Discard(save);
    return flag ? 1 : 0;
}

void KeeperData::RespondToFailure(PlayerAction*& out, float danger) {
    out = nullptr;
    Flight f;
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal || !f.Load()) return;
    const Vector3 k = m_pPlayer->GetPosition();
    const Vector3 b = reception::BallPosition();
    const Vector3 g(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    float d = 0.0f;
    const int32_t s = f.Nearest(k, d);
    if (s < 0) return;
    // The ball comes through him: he throws his body in its way.
    if (GroundDistance(f.At(s), g) < GroundDistance(b, g) && d < 0.5f && std::fabs(b.x) < std::fabs(k.x)) {
        out = MakeBodyBlock();
        return;
    }
    if (d > 1.2f) {
        auto* save = new PaKeeperSave(m_pPlayer);
        save->SetUp(PaKeeperSave::kFailingSave, IsReverseHighShot(), danger, kNever);
        if (save->IsFeasible()) {
            out = save;
            return;
        }
        if (save->GetMissMargin() < m_fMissMargin) {
            m_fMissTime = save->GetMissTime();
            m_vMissPoint = save->GetMissPoint();
            m_fMissMargin = save->GetMissMargin();
            m_vMissDirection = Unit(save->GetMissVelocity());
        }
        Discard(save);
    }
    // A dive that just misses the best save out of reach.
    if (m_fMissMargin <= 0.3f) {
        auto* miss = new PaKeeperMiss(m_pPlayer);
        miss->SetMiss(4, m_vMissPoint, m_vMissDirection, m_fMissTime);
        miss->SetUp();
        out = miss;
    }
}

void KeeperData::RespondWithoutSave(PlayerAction*& out, int32_t shotClass) {
    out = nullptr;
    Flight f;
    auto* core = static_cast<ReceiverPrivateCore*>(ReceiverCore::m_pInstance);
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal || !f.Load()) return;
    const Vector3 k = m_pPlayer->GetPosition();
    const Vector3 b = reception::BallPosition();
    const Vector3 g(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    float d = 0.0f;
    const int32_t s = f.Nearest(k, d);
    if (s < 0) return;
    const float t = f.In(s);
    // The earlier of the two teams' entries beats him when it is not his
    // and comes before the ball passes him.
    const Receiver* earliest = nullptr;
    for (int32_t i = 0; core && i < 2; ++i) {
        const Receiver* entry = core->GetEntry(i);
        if (entry && (!earliest || entry->m_interceptTime < earliest->m_interceptTime)) earliest = entry;
    }
    const bool beaten = earliest && earliest->GetPlayer() != m_pPlayer &&
                        earliest->m_interceptTime < GetAiTime() + t;
    const bool reverseHigh = IsReverseHighShot();
    if (!reverseHigh && GroundDistance(b, g) < GroundDistance(k, g)) return;
    if (s <= f.current + 1 || f.ball->GetLastPlayedBy() == m_pPlayer) return;
    if (shotClass == kShotWide || shotClass == kShotNearWide) {
        if (IsPathContested() || beaten || !f.exit) return;
        out = MakeWideMiss(f.ExitIn() > 0.4f ? 0 : 1);
        return;
    }
    if (reverseHigh && (shotClass == kShotAtKeeper || shotClass == kShotOnTarget) && d < 2.0f && t < 0.8f) {
        auto* miss = new PaKeeperMiss(m_pPlayer);
        miss->SetMiss(3, f.At(s), Unit(f.VelocityAt(s)), t);
        miss->SetUp();
        out = miss;
    } else if (d < 3.5f && t < 1.2f && f.At(s).y <= goal->GetHeight()) {
        // His body goes in the way only of a ball that passes him below the
        // bar: one passing high over him is watched by.
        out = MakeBodyBlock();
    } else if (shotClass != kShotNotAtGoal && f.exit) {
        out = MakeWideMiss(1);
    }
}

// ---- The decisions ----

void KeeperData::UpdateRescueCredits() {
    if (!m_pPlayer) return;
    const int32_t conceded = GameServices::Management().GetGoals(1 - (m_pPlayer->GetTeamIndex() & 1));
    if (conceded > int32_t(m_nLastConceded)) ++m_nGoalsConceded;
    m_nLastConceded = uint16_t(conceded < 0 ? 0 : conceded);
}

bool KeeperData::Rescue(bool fail, bool earlyReaction, int32_t shotClass, float danger) {
    if (m_nGoalsConceded > 0 && fail && earlyReaction && shotClass == kShotOnTarget && Uniform(100.0f) >= danger) {
        fail = false;
        --m_nGoalsConceded;
    }
    // The goal he expects earns no credit.
    if (fail) ++m_nLastConceded;
    return fail;
}

bool KeeperData::ChooseShotResponse(PlayerAction*& out, bool earlyReaction) {
    out = nullptr;
    Flight f;
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal || !f.Load()) return false;
    // 1.
    ClearMissData();
    UpdateRescueCredits();
    const int32_t side = m_pPlayer->GetTeamIndex() & 1;
    // 2.
    const int32_t shotClass = ClassifyShot();
    if (shotClass == kShotWide) return false;
    const PaShot* shot = NewestShot();
    const bool setPiece = shot && shot->IsA(CLASS_PASETPIECESHOT);
    const Vector3 k = m_pPlayer->GetPosition();
    const Vector3 b = reception::BallPosition();
    const Vector3 g(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    const Character* last = f.ball->GetLastPlayedBy();
    const bool ownTouch = last == m_pPlayer;
    // 3. Early reaction to a ball that leaves wide or high in good time.
    if (earlyReaction && shot && GroundDistance(k, g) < GroundDistance(b, g) && f.exit && f.ExitIn() > 0.4f &&
        shotClass != kShotNotAtGoal) {
        float d = 0.0f;
        const int32_t s = f.Nearest(k, d);
        if (s >= 0 && d > 2.0f && (GroundDistance(k, GetGuardPosition(true)) <= 3.0f || setPiece)) {
            const float exitIn = f.ExitIn();
            const bool wideOrClose = shotClass == kShotNearWide || shotClass == kShotClose;
            if ((shotClass == kShotNearWide || (shotClass == kShotClose && exitIn >= 0.6f)) && !IsPathContested() &&
                exitIn < 1.1f) {
                out = MakeWideMiss(0);
                LogDecision(m_pPlayer, out, "lets it go", shotClass, 0.0f);
                return true;
            }
            if (wideOrClose && exitIn > 1.1f) {
                float deadline = kNever;
                GetEarliestReception(deadline);
                auto* save = new PaKeeperSave(m_pPlayer);
                save->SetUp(PaKeeperSave::kCatch, false, 0.0f, deadline);
                if (save->IsFeasible()) {
                    out = save;
                    LogDecision(m_pPlayer, out, "saves", shotClass, 0.0f);
                    return true;
                }
                Discard(save);
                return false;
            }
        }
    }
    // 4. A cross goes on only when it threatens the goal.
    const PlayerAction* newest = reception::NewestTouch();
    if (newest && (newest->IsA(CLASS_PACROSS) || newest->IsA(CLASS_PASETPIECEAIRPASS)) &&
        shotClass != kShotClose && shotClass != kShotAtKeeper && shotClass != kShotOnTarget)
        return false;
    // 5. A low ball screened by his own players is ignored for a frame or
    // two.
    if (b.y < PlayerHeight(m_pPlayer) && m_nCloseCheckCount > 0) {
        if (IsShotUnscreened()) {
            m_nCloseCheckCount = 2;
        } else {
            --m_nCloseCheckCount;
            return true;
        }
    }
    // 6-8. The danger, the failure roll and the rescue.
    const float danger = GetShotDanger();
    const bool fail = Rescue(RollSaveFailureOnce(danger), earlyReaction, shotClass, danger);
    m_bSlowShot = IsFastShot() ? 0 : 1;
    // 9. The save.
    if (!fail) {
        const int32_t answer = ChooseSave(out, danger, shotClass != kShotNotAtGoal);
        if (out) {
            LogDecision(m_pPlayer, out, "saves", shotClass, danger);
            return true;
        }
        if (answer == 1 || ownTouch) return false;
    }
    // 10.
    const bool mateTouch = last && !last->IsOfficial() && !ownTouch && last->GetTeamIndex() == side;
    if (shotClass == kShotNotAtGoal && mateTouch) return false;
    if (f.ball->GetReleaseKind() == Ball::kReleaseGoalFrame) return false;
    // 11. A save that will not come: the nearest he gets.
    if (shotClass != kShotNotAtGoal) {
        if (fail) {
            auto* probe = new PaKeeperSave(m_pPlayer);
            probe->SetUp(PaKeeperSave::kParry, IsReverseHighShot(), danger, kNever);
            m_fMissTime = probe->GetMissTime();
            m_vMissPoint = probe->GetMissPoint();
            m_fMissMargin = probe->GetMissMargin();
            m_vMissDirection = Unit(probe->GetMissVelocity());
            Discard(probe);
        }
        RespondToFailure(out, danger);
        if (out) {
            LogDecision(m_pPlayer, out, fail ? "is beaten" : "cannot reach it", shotClass, danger);
            return true;
        }
    }
    // 12. Nothing to save: watch it by, or block it.
    if (ownTouch || !earlyReaction) return false;
    RespondWithoutSave(out, shotClass);
    if (out) LogDecision(m_pPlayer, out, "lets it go", shotClass, danger);
    return out != nullptr;
}

bool KeeperData::ChooseCrossResponse(PlayerAction*& out) {
    out = nullptr;
    Flight f;
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    const PitchGoal* goal = team ? team->GetOwnGoal() : nullptr;
    if (!goal || !f.Load()) return false;
    // 1.
    const int32_t own = m_pPlayer->GetTeamIndex();
    const Character* last = f.ball->GetLastPlayedBy();
    if (last && !last->IsOfficial() && last != m_pPlayer && last->GetTeamIndex() == own) return false;
    const PlayerAction* newest = reception::NewestTouch();
    if (!newest) return false;
    const Vector3 b = reception::BallPosition();
    const Vector3 g(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    const float fromGoal = GroundDistance(b, g);
    const bool far = fromGoal > 27.0f;
    if (!newest->IsA(CLASS_PAAIRPASS) && !far) return false;
    // 2. A ball going into the goal is the shot response's.
    if (f.exit && !far && fromGoal <= 20.0f && Pitch::m_pInstance) {
        const Vector3 e = f.ball->GetPredictedExitPoint();
        const float r = BallPhysics::kRadius;
        if (std::fabs(e.x) > 0.5f * Pitch::m_pInstance->GetLength() - r &&
            std::fabs(e.z) < 0.5f * goal->GetMouthWidth() - r && e.y < goal->GetHeight() - r)
            return false;
    }
    // 3-4. Both actions, the punch away from goal when the catch is out
    // and an opponent waits for the ball.
    auto* core = static_cast<ReceiverPrivateCore*>(ReceiverCore::m_pInstance);
    const Receiver* entries[2] = {nullptr, nullptr};  // own, opponents'
    for (int32_t i = 0; core && i < ReceiverCore::kEntrySlots; ++i) {
        const Receiver* entry = core->GetEntry(i);
        if (!entry || !entry->GetPlayer() || entry->GetPlayer() == m_pPlayer) continue;
        const int32_t which = core->GetEntryTeam(i) == own ? 0 : 1;
        if (!entries[which]) entries[which] = entry;
    }
    auto* punch = new PaKeeperCrossPunch(m_pPlayer);
    auto* catcher = new PaKeeperCrossCatch(m_pPlayer);
    const float q = (Ability(m_pPlayer, kAgility) + 2.0f * Ability(m_pPlayer, kCrossCatching)) / 3.0f;
    const bool aimAway = !catcher->IsFeasible() && entries[1] && Uniform(100.0f) > 90.0f + 10.0f * q;
    punch->Evaluate(aimAway);
    if (!punch->IsFeasible() && !catcher->IsFeasible()) {
        Discard(punch);
        Discard(catcher);
        return false;
    }
    // 5. The times, and what each action must leave to the others.
    const float now = GetAiTime();
    const float punchTime = punch->IsFeasible() ? punch->GetContactTime() : kNever;
    const float catchTime = catcher->IsFeasible() ? catcher->GetContactTime() : kNever;
    float ownTime = entries[0] && !entries[0]->IsLost() ? entries[0]->m_interceptTime : kNoEntry;
    float oppTime = entries[1] && !entries[1]->IsLost() ? entries[1]->m_interceptTime : kNoEntry;
    if (!entries[0] && !entries[1]) ownTime = oppTime = kNever;
    const bool opponentsFirst = oppTime <= ownTime;
    const float earliest = opponentsFirst ? oppTime : ownTime;
    const Receiver* first = opponentsFirst ? entries[1] : entries[0];
    const float bodyScale = first ? BodyScaleOf(first->GetPlayer()) : 0.0f;
    bool catchOk = false, punchOk = false;
    if (catcher->IsFeasible()) {
        const float m = CrossCatchMargin(catcher->GetContactPoint().y, bodyScale);
        catchOk = m >= 0.0f && catchTime <= earliest - m;
    }
    if (punch->IsFeasible()) {
        const float m = CrossPunchMargin(punch->GetContactPoint().y, bodyScale, punch->IsAimAway());
        punchOk = m >= 0.0f && punchTime < earliest - m && punchTime >= earliest - m - 1.0f;
        if (far && RefusesFarPunch(ownTime, oppTime, earliest, now)) punchOk = false;
    }
    // 6. Both: a keeper who would be late or hurried for the catch punches.
    PlayerAction* chosen = nullptr;
    if (catchOk && punchOk) {
        const float slack = catchTime - (GroundDistance(m_pPlayer->GetPosition(), catcher->GetContactPoint()) / 5.2f + now);
        const float a = slack > 0.7f ? 0.0f : 1.0f - (slack - 0.5f) / 0.2f;
        const float oppMargin = oppTime - catchTime;
        const float ownMargin = ownTime - catchTime;
        const float bb = std::fabs(oppMargin - ownMargin) > 0.4f && oppMargin > 0.6f ? 0.0f
                                                                                    : 1.0f - (oppMargin - 0.3f) / 0.6f;
        chosen = q < a && q < bb ? static_cast<PlayerAction*>(punch) : catcher;
    } else if (catchOk) {
        chosen = catcher;
    } else if (punchOk) {
        chosen = punch;
    }
    // 7.
    if (chosen != punch) Discard(punch);
    if (chosen != catcher) Discard(catcher);
    if (!chosen) return false;
    out = chosen;
    LogDecision(m_pPlayer, out, "comes for the cross", -1, 0.0f);
    return true;
}

bool KeeperData::TryFirstTimeClearance(PlayerAction*& out) {
    out = nullptr;
    auto* core = static_cast<ReceiverPrivateCore*>(ReceiverCore::m_pInstance);
    Flight f;
    const Team* team = m_pPlayer ? m_pPlayer->GetTeam() : nullptr;
    if (!core || !team || !f.Load() || f.exit) return false;
    const int32_t own = m_pPlayer->GetTeamIndex();
    const Receiver* ownEntry = core->GetEntry(own & 1);
    const Receiver* oppEntry = core->GetEntry((own & 1) ^ 1);
    const Receiver* r = ownEntry;
    float margin = 1.0f;
    if (oppEntry && (!r || oppEntry->m_interceptTime < r->m_interceptTime)) r = oppEntry, margin = 0.5f;
    if (!r) return false;
    const PitchPenaltyArea* area = team->GetOwnPenaltyArea();
    if (area && !area->Contains(r->m_interceptPoint, 0.0f, true)) {
        if (r == ownEntry) return false;
        margin = 2.0f;
    }
    // Upfield, scattered about his heading.
    const PitchGoal* goal = team->GetOwnGoal();
    const float attack = goal && goal->GetGoalLineX() > 0.0f ? -1.0f : 1.0f;
    Vector3 direction = GroundUnit(m_pPlayer->GetOrientation()) + Vector3(attack * Uniform(5.0f), 0.0f, 0.0f, 0.0f);
    direction = GroundUnit(direction);
    auto* pass = new PaAirPass(m_pPlayer);
    pass->PaPass::SetRanges(DistanceRange{30.0f, 50.0f}, DistanceRange{30.0f, 50.0f});
    pass->SetSpeedScale(1, 1.0f);
    bool accepted = pass->SetUpTowards(direction, 0.7f) != 0;
    const ActionRequest* request = pass->GetRequest();
    const float toContact = request ? request->GetTimeToContact() : -1.0f;
    accepted = accepted && toContact >= 0.0f && GetAiTime() + toContact < r->m_interceptTime - margin;
    if (!accepted) {
        Discard(pass);
        return false;
    }
    out = pass;
    LogDecision(m_pPlayer, out, "clears first time", -1, 0.0f);
    return true;
}

}  // namespace Ai
