#include "ai/ballplay/BallPlayEvaluation.h"

#include <cmath>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/IntervalList.h"
#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PaShot.h"
#include "ai/ballplay/PassAssessment.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/ballplay/ShotOpening.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Arc.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"

namespace Ai {

namespace {

constexpr float kUnknown = 9e20f;
// A ball above this at a keeper's feet is in his hands.
constexpr float kHandsHeight = 0.5f;
// The free arcs: opponents within this reach count, a dribbled ball moves
// at about this speed.
constexpr float kDribbleLookDistance = 15.0f;
constexpr float kDribbleBallSpeed = 7.0f;
// The farthest shot the chooser is told about; its own weight sets the
// range it shoots from within this.
constexpr float kShootingRange = 35.0f;
// The clearance's kicked range.
constexpr DistanceRange kClearanceRange{40.0f, 60.0f};

// The user's picture of a player: his memory's perceived position when he
// has one, else where the player stands.
Vector3 Perceived(BallUserTactics* tactics, const Player* player) {
    if (tactics) {
        const Vector3 q = tactics->GetMemory().GetPerceivedPositionNow(player->GetIndex(), player->GetTeamIndex());
        if (q.x < kUnknown) return q;
    }
    return player->GetPosition();
}

// How far behind the ball the quickest opponent is along a pass's way: the
// ball taken to run from the origin to the target evenly over the flight
// (early points come sooner in truth, which only favours the opponents), a
// player running straight at each point after a reaction, his feet reaching
// a ball this near. An air ball is out of reach until it comes down near its
// target. The receiver meets the ball at the first point he reaches before
// it: an opponent must beat the ball to the points before that one, and the
// receiver to that one (a defender standing behind his man does not cut out
// a pass played to the man's feet); the points after it are never reached.
constexpr int32_t kLaneSamples = 8;
constexpr float kLaneReaction = 0.2f;
constexpr float kLaneReach = 1.0f;
// An opponent whose body stands this near the ball's way blocks it without
// moving: no reaction of his is needed, and the first sample point may lie
// beyond him.
constexpr float kLaneBody = 0.8f;
constexpr float kAirReachableFrom = 0.85f;

float ArrivalTime(const Vector3& from, float speed, float x, float z) {
    return kLaneReaction + std::fmax(0.0f, std::hypot(from.x - x, from.z - z) - kLaneReach) / speed;
}

float PassLead(BallUserTactics* tactics, const Team& opponents, const Vector3& origin, const Vector3& target,
               float flightTime, bool air, const Vector3& receiver, float receiverSpeed) {
    // The point where the receiver meets the ball, and when he gets there.
    int32_t meet = kLaneSamples;
    float meetTime = 0.0f;
    for (int32_t n = 1; n <= kLaneSamples; ++n) {
        const float f = float(n) / float(kLaneSamples);
        if (air && f < kAirReachableFrom) continue;
        const float x = origin.x + (target.x - origin.x) * f;
        const float z = origin.z + (target.z - origin.z) * f;
        meetTime = receiverSpeed > 0.0f ? ArrivalTime(receiver, receiverSpeed, x, z) : flightTime;
        if (meetTime <= flightTime * f) {
            meet = n;
            break;
        }
    }
    float lead = kUnknown;
    for (int32_t i = 0; i < opponents.GetPlayerCount(); ++i) {
        const Player* o = opponents.GetPlayer(i);
        if (!o) continue;
        const float speed = o->GetMaxSpeed();
        if (speed <= 0.0f) continue;
        const Vector3 q = Perceived(tactics, o);
        if (!air) {
            // Where he stands along the way the ball rolls before the receiver
            // meets it: the ball runs into him there.
            const float fMeet = float(meet) / float(kLaneSamples);
            const float dx = (target.x - origin.x) * fMeet, dz = (target.z - origin.z) * fMeet;
            const float length2 = dx * dx + dz * dz;
            if (length2 > 1e-6f) {
                const float u = ((q.x - origin.x) * dx + (q.z - origin.z) * dz) / length2;
                const float ax = origin.x + dx * u - q.x, az = origin.z + dz * u - q.z;
                if (u > 0.0f && u <= 1.0f && ax * ax + az * az <= kLaneBody * kLaneBody)
                    lead = std::fmin(lead, -std::fmax(flightTime * fMeet * u, 0.01f));
            }
        }
        for (int32_t n = 1; n <= meet; ++n) {
            const float f = float(n) / float(kLaneSamples);
            if (air && f < kAirReachableFrom) continue;
            const float x = origin.x + (target.x - origin.x) * f;
            const float z = origin.z + (target.z - origin.z) * f;
            const float arrival = ArrivalTime(q, speed, x, z);
            lead = std::fmin(lead, arrival - (n == meet ? meetTime : flightTime * f));
        }
    }
    return lead;
}

void EvaluatePasses(Player* user, BallUserTactics* tactics, const Vector3& origin, const Team& team,
                    const Team& opponents, BallPlayEvaluation& out) {
    static constexpr int32_t kClasses[BallPlayEvaluation::kPassKinds] = {CLASS_PAGROUNDPASS,
                                                                         CLASS_PATHROUGHGROUNDPASS, CLASS_PAAIRPASS};
    for (int32_t kind = 0; kind < BallPlayEvaluation::kPassKinds; ++kind) {
        Object* made = CreateById(kClasses[kind], user);
        if (!made) continue;
        auto* pass = static_cast<PaPass*>(made);
        pass->SetOrigin(origin);
        for (int32_t i = 0; i < out.playerCount; ++i) {
            Player* mate = team.GetPlayer(i);
            if (!mate || mate == user) continue;
            float offsideBy = 0.0f;
            if (!mate->IsInOffsidePosition(&offsideBy)) offsideBy = 0.0f;
            // One assessment at a time: each goes before the next is made.
            PassAssessment* assessment = PassAssessment::CreateFor(pass, mate, tactics, -1.0f);
            if (!assessment) continue;
            if (const PassOption* option = assessment->GetReceiverOption(); option && assessment->IsValid()) {
                BallPlayPassOption& o = out.passes[i][kind];
                o.valid = 1;
                o.x = option->target.x;
                o.z = option->target.z;
                o.margin = assessment->GetTargetDisc().radius;
                o.flightTime = assessment->GetFlightTime(reception::GroundDistance(origin, option->target));
                o.lead = PassLead(tactics, opponents, origin, option->target, o.flightTime,
                                  kind == BallPlayEvaluation::kAir, Perceived(tactics, mate), mate->GetMaxSpeed());
                o.offsideBy = offsideBy;
                const Vector3 run = mate->GetDirection() * (mate->GetSpeed() * o.flightTime);
                o.reach = reception::GroundDistance(Perceived(tactics, mate) + run, option->target);
            }
            delete assessment;
        }
        delete pass;
    }
}

// The shot from the ball-use point: the opening's open share of the goal
// arc, with and without the keeper, and the danger factors of a shot at the
// goal's centre. Beyond the shooting range no open share is measured.
void EvaluateShot(Player* user, BallUserTactics* tactics, const Vector3& p, BallPlayEvaluation& out) {
    const Vector3 goal(out.attackSign * out.halfLength, 0.0f, 0.0f, 1.0f);
    const float distance = std::hypot(goal.x - p.x, goal.z - p.z);
    const ShotDanger danger = RateShotDanger(user, p, goal);
    out.shotDistanceFactor = danger.distance;
    out.shotPressureFactor = danger.pressure;
    out.shotDistance = distance;
    // The striker's accuracy as his skills give it at that distance (the
    // strike's own may halve it: his facing, his weaker foot, the ball's
    // way in).
    const float near = std::fmin(std::fmax((distance - 5.0f) / 10.0f, 0.0f), 1.0f);
    const float base = GetBaseAbility(user, kShootingAccuracy, 0.5f);
    const float finish = GetBaseAbility(user, kFinishing, 0.5f) * (1.0f - near);
    const float clean = base + finish - base * finish;
    const float kickPower = GetBaseAbility(user, kKickPower, 0.5f);
    out.shotPower = PaShot::PowerUnderBar(distance, kickPower, 0.5f * clean);
    out.shotPowerClean = std::fmax(out.shotPower, PaShot::PowerUnderBar(distance, kickPower, clean));
    out.shotPowerTop = std::fmax(out.shotPowerClean, PaShot::PowerUnderBar(distance, kickPower, 1.0f));
    if (!tactics || distance > kShootingRange) return;
    ShotOpening opening(tactics, nullptr);
    opening.Update();
    out.shotOpenShare = opening.GetOpenShare();
    const Team* opponents = user->GetTeam() ? user->GetTeam()->GetOpponent() : nullptr;
    const Player* keeper = opponents ? opponents->GetKeeper() : nullptr;
    if (keeper) {
        const Vector3 k = Perceived(tactics, keeper);
        out.hasKeeper = 1;
        out.keeperX = k.x;
        out.keeperZ = k.z;
    }
    // A computer's shot turned a radian off the goal's centre lands this
    // far across the goal (the lateral fraction of a quarter turn is 1).
    out.shotAimSpread = PaShot::AimSpread(GetBaseAbility(user, kShootingAccuracy, 0.5f), false) *
                        ShotOpening::kHalfGoalWidth * PaShot::LateralFraction(1.0f, false);
    if (!keeper) {
        out.shotClearShare = out.shotOpenShare;
        return;
    }
    ShotOpening outfield(tactics, nullptr);
    outfield.SetExcluded(keeper);
    outfield.Update();
    out.shotClearShare = outfield.GetOpenShare();
}

void EvaluateArcs(Player* user, BallUserTactics* tactics, const Team& opponents, const Vector3& p,
                  BallPlayEvaluation& out) {
    for (int32_t i = 0; i < opponents.GetPlayerCount(); ++i) {
        const Player* o = opponents.GetPlayer(i);
        if (!o) continue;
        const Vector3 q = Perceived(tactics, o);
        const float d = std::hypot(q.x - p.x, q.z - p.z);
        if (d < out.nearestOpponent) {
            out.nearestOpponent = d;
            out.nearestOpponentX = q.x;
            out.nearestOpponentZ = q.z;
        }
    }
    if (!tactics) return;
    // A window no opponent stands in: every one near enough blocks.
    IntervalList list;
    list.Init(tactics, Arc::FullCircle(), -1.0f, -1.0f, user, kDribbleLookDistance, kDribbleBallSpeed);
    list.BuildBlockedArcs();
    list.BuildFreeArcs();
    Arc arcs[16];
    const int32_t count = list.GetFreeArcs().GetArcs(arcs, 16);
    for (int32_t n = 0; n < BallPlayEvaluation::kArcs; ++n) {
        int32_t widest = -1;
        for (int32_t i = 0; i < count; ++i)
            if (arcs[i].GetWidth() > 0.0f && (widest < 0 || arcs[i].GetWidth() > arcs[widest].GetWidth())) widest = i;
        if (widest < 0) break;
        out.arcHeading[n] = arcs[widest].IsFullCircle() ? GetHeading(tactics->GetAttackedGoalCentre() - p)
                                                        : arcs[widest].GetMidAngle();
        out.arcWidth[n] = arcs[widest].IsFullCircle() ? kTwoPi : arcs[widest].GetWidth();
        arcs[widest] = Arc(0.0f, 0.0f);
        ++out.arcCount;
    }
}

}  // namespace

int32_t EvaluateBallPlay(int32_t side, BallPlayEvaluation& out, int32_t userOnly) {
    out = BallPlayEvaluation{};
    Game* game = Game::m_pInstance;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!game || !pitch || (side != 0 && side != 1)) return 0;
    Team* team = game->GetTeam(side);
    Team* opponents = team ? team->GetOpponent() : nullptr;
    if (!team || !opponents) return 0;
    Ball& ball = game->GetBall();
    Player* user = nullptr;
    if (Character* holder = ball.GetHolder(); holder && team->OwnsCharacter(holder)) {
        user = static_cast<Player*>(holder);
        out.possessor = 1;
    } else if (const ReceiverCore* core = ReceiverCore::m_pInstance) {
        if (Character* receiver = core->GetReceiver(side); receiver && team->OwnsCharacter(receiver))
            user = static_cast<Player*>(receiver);
    }
    if (!user) return 0;
    auto* tactics = static_cast<BallUserTactics*>(user->GetBallUserContext());
    if (tactics && !userOnly) tactics->EvaluateShared();
    const Vector3 p = tactics ? tactics->GetMemory().GetBallUsePoint() : user->GetPosition();

    out.side = side;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i)
        if (team->GetPlayer(i) == user) out.userIndex = i;
    out.keeperHolding = out.possessor && user->IsKeeper() && ball.GetPhysics().GetPosition().y > kHandsHeight;
    out.x = p.x;
    out.z = p.z;
    const BallVec ballAt = ball.GetPhysics().GetPosition();
    const Vector3 feet = user->GetPosition();
    out.ballDistance = std::hypot(ballAt.x - feet.x, ballAt.z - feet.z);
    if (userOnly) return 1;
    out.attackSign = team->GetPitchEnd() == 0 ? 1.0f : -1.0f;
    out.halfLength = pitch->GetLength() * 0.5f;
    out.halfWidth = pitch->GetWidth() * 0.5f;
    out.halfGoalWidth = pitch->GetGoalMouth().GetHalfGoalWidth();
    const PitchPenaltyArea& area = pitch->GetPenaltyArea(opponents->GetPitchEnd());
    out.penaltySpotX = area.GetPenaltySpotX();
    out.playerCount = team->GetPlayerCount() < BallPlayEvaluation::kMaxPlayers ? team->GetPlayerCount()
                                                                                : BallPlayEvaluation::kMaxPlayers;

    Vector3 origin = p;
    origin.w = 1.0f;
    EvaluatePasses(user, tactics, origin, *team, *opponents, out);
    EvaluateShot(user, tactics, p, out);
    EvaluateArcs(user, tactics, *opponents, p, out);

    ClearanceSetting setting;
    setting.origin = origin;
    setting.facing = GetHeading(user->GetOrientation());
    setting.defendsPositiveEnd = team->GetPitchEnd() == 1;
    setting.halfWidth = out.halfWidth;
    setting.range = kClearanceRange;
    const Vector3 clearance = ChooseClearancePoint(setting, 0.0f, 0.5f);
    out.clearanceX = clearance.x;
    out.clearanceZ = clearance.z;

    out.inCrossingZone = pitch->IsInCrossingZone(user->GetPosition(), team->GetPitchEnd()) ? 1 : 0;
    for (int32_t i = 0; i < out.playerCount; ++i) {
        const Player* mate = team->GetPlayer(i);
        if (mate && mate != user && area.Contains(mate->GetPosition(), 0.0f, true)) ++out.matesInArea;
    }
    return 1;
}

}  // namespace Ai
