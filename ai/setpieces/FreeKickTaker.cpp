/*
 * Carries the free-kick taker from his place behind the ball to the kick. Enter picks a run-up
 * spot and decides whether shooting is allowed; Update then waits, sends him to the strike point
 * and calls StartRunUp, which decides the kick once. A near, central spot may give a direct shot,
 * built from an aim point, the crossing of the wall and a spin; otherwise the base class's
 * ComputerKick plays the ball. A user's shot comes in through OnShot instead. The target zones sit
 * in one table shared by every taker, which ReadZones has to fill before AddZones can offer any.
 */
#include "ai/setpieces/FreeKickTaker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ballplay/BallUserTactics.h"
#include "ai/ballplay/PaShot.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/FreeKick.h"
#include "ai/setpieces/FreeKickWall.h"
#include "ai/setpieces/KeeperData.h"
#include "ai/setpieces/RestartGeometry.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr int32_t kStandMotion = 17;

PrFreeKickTaker::ZoneTable gZoneTable;

float HalfLength() { return Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f; }
float HalfWidth() { return Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetWidth() : 34.0f; }

// +1 for a team attacking +x.
float AttackSign(const Team* team) { return team && team->GetPitchEnd() == 1 ? -1.0f : 1.0f; }

Vector3 AttackedGoalCentre(const Team* team) { return Vector3(AttackSign(team) * HalfLength(), 0.0f, 0.0f, 1.0f); }

float Ability(const Player* player, int32_t id) { return GetBaseAbility(player, id, 0.5f); }

// 0.5 stands in for a taker without abilities, so the formulas below still work.
float DerivedAbility(const Player* player, int32_t id) {
    const AbilityBlock* block = player ? player->GetAbilities() : nullptr;
    return block ? GetAbility(*block, id) : 0.5f;
}

}  // namespace

// The table is cleared first, so a missing node leaves it empty rather than holding old zones. The
// root may be the parent of the PrFreeKickTaker node or that node itself.
void PrFreeKickTaker::ReadZones(const XmlNode* root) {
    gZoneTable = ZoneTable();
    const XmlNode* taker = root ? root->SelectSingleNode("PrFreeKickTaker") : nullptr;
    if (!taker && root && root->NodeName() && std::strcmp(root->NodeName(), "PrFreeKickTaker") == 0) taker = root;
    if (!taker) return;
    for (int32_t set = 0; set < kZoneSets; ++set) {
        char name[16];
        // The names count from 1 and the sets from 0: ZONESET1 fills sets[0].
        std::snprintf(name, sizeof(name), "ZONESET%d", int(set + 1));
        ZoneReaders::ReadTable(taker->SelectSingleNode(name), gZoneTable.sets[set], ZoneReaders::GetFileName(ZoneReaders::kFreeKicks));
    }
}

const PrFreeKickTaker::ZoneTable& PrFreeKickTaker::GetZoneTable() { return gZoneTable; }

PrFreeKickTaker::PrFreeKickTaker(Player* player) : PrZoneTaker(player, CLASS_PRFREEKICKTAKER) {}

// Only x is turned to the attacking direction; z keeps its pitch sign, so callers may use z only
// by its size.
Vector3 PrFreeKickTaker::GetSpotInFrame() const {
    const TrSetPiece* role = GetSetPieceRole();
    const Vector3 spot = role ? role->GetSpot() : Restart::BallPosition();
    const float s = AttackSign(GetPlayer() ? GetPlayer()->GetTeam() : nullptr);
    return Vector3(spot.x * s, 0.0f, spot.z, 1.0f);
}

bool PrFreeKickTaker::IsNear() const { return GetSpotInFrame().x > kNearX; }

// Wide means near and beyond the side edge of the opponents' penalty area, 20.16 m from the middle
// by default. A wide spot is thus also a near one, and code that tells them apart must ask for
// wide first.
bool PrFreeKickTaker::IsWide() const {
    const Team* team = GetPlayer() ? GetPlayer()->GetTeam() : nullptr;
    const PitchPenaltyArea* area = team && team->GetOpponent() ? team->GetOpponent()->GetOwnPenaltyArea() : nullptr;
    const float halfArea = area ? area->GetHalfWidth() : 20.16f;
    return IsNear() && std::fabs(GetSpotInFrame().z) > halfArea;
}

void PrFreeKickTaker::Enter() {
    PrSetPieceTaker::Enter();
    Player* player = GetPlayer();
    if (!player) return;
    const Vector3 ball = Restart::BallPosition();
    // Judged once, on entry; OnShot later reads only this flag.
    m_shootingAllowed = Restart::GroundDistance(ball, AttackedGoalCentre(player->GetTeam())) < kShootingRange ? 1 : 0;
    m_runUpStarted = 0;
    m_kickTaken = 0;
    // GetTargetPosition draws new random numbers on each call, so its answer is kept in
    // m_runUpSpot. GetStrikePoint works from that copy and so stays the same for as long as the
    // ball lies still.
    const Vector3 spot = GetTargetPosition();
    m_runUpSpot = spot;
    player->PlaceWithMotion(spot, Restart::GroundUnit(ball - spot), kStandMotion);
    player->SetTargetPosition(spot, 0.66f);
}

// The point kStrikeDistance from the ball on the line to the run-up spot, so he strikes from the
// side he started on.
Vector3 PrFreeKickTaker::GetStrikePoint() const {
    const Vector3 ball = Restart::BallPosition();
    const Vector3 back = Restart::GroundUnit(m_runUpSpot - ball);
    return Vector3(ball.x + back.x * kStrikeDistance, 0.0f, ball.z + back.z * kStrikeDistance, 1.0f);
}

void PrFreeKickTaker::PrepareKick() {
    Player* player = GetPlayer();
    if (!player) return;
    // The motion unit does not carry a striker to the ball: the last of the
    // run-up is a step onto the strike point.
    const Vector3 at = GetStrikePoint();
    player->PlaceWithMotion(at, Restart::GroundUnit(Restart::BallPosition() - at), kStandMotion);
    player->SetTargetPosition(at, 0.1f);
}

// Stands him behind the ball on the line from the aim point, turned by an angle for his foot. For
// a ball at (30, 0) attacking +x, 20 degrees and 3 m, the spot is (27.18, -1.03), or (27.18, 1.03)
// with the foot flag set.
Vector3 PrFreeKickTaker::GetTargetPosition() const {
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    const Vector3 ball = Restart::BallPosition();
    Vector3 aim = AttackedGoalCentre(team);
    const bool wide = IsWide();
    if (wide) {
        const PitchPenaltyArea* area = team && team->GetOpponent() ? team->GetOpponent()->GetOwnPenaltyArea() : nullptr;
        // The sign is dropped here because AttackSign puts it back on the next line.
        const float spotX = area ? std::fabs(area->GetPenaltySpotX()) : HalfLength() - 11.0f;
        aim = Vector3(AttackSign(team) * spotX, 0.0f, 0.0f, 1.0f);
    }
    Random& random = Random::FloatGenerator();
    // 30 degrees within 25 m of the halfway line, 45 for a wide kick and 20 otherwise; the next
    // line moves this by up to 2.5 degrees either way.
    float angle = std::fabs(ball.x) <= 25.0f ? 0.5236f : (wide ? 0.7854f : 0.34901f);
    angle += (random.GetFloat(5.0f) - 2.5f) * 0.01745329f;
    if (player && player->GetFootFlag()) angle = -angle;
    // Between 1.66 and 3.66 m from the ball.
    const float distance = 3.66f - random.GetFloat(2.0f);
    // Away from the aim point, turned off the line through the ball.
    const Vector3 back = Restart::GroundUnit(ball - aim);
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector3 d(back.x * c - back.z * s, 0.0f, back.x * s + back.z * c, 0.0f);
    return Vector3(ball.x + d.x * distance, 0.0f, ball.z + d.z * distance, 1.0f);
}

int32_t PrFreeKickTaker::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(CLASS_TRFREEKICK) ? 1 : 0;
}

int32_t PrFreeKickTaker::GetChoiceCount() const {
    // Has to come first: a wide spot also passes the near test and would get 4.
    if (IsWide()) return 2;
    if (IsNear()) return 4;
    return GetSpotInFrame().x > 0.0f ? 2 : 1;
}

void PrFreeKickTaker::AddZones(IconTargetSelector& selector) {
    const Vector3 spot = GetSpotInFrame();
    if (IsWide()) {
        selector.AddZones(gZoneTable.sets[2].zones, gZoneTable.sets[2].count);
    } else if (IsNear()) {
        // No zones for a near, central spot; there ScoreTeamMate ranks the team-mates by distance
        // instead.
        return;
    } else if (spot.x > 0.0f) {
        selector.AddZones(gZoneTable.sets[1].zones, gZoneTable.sets[1].count);
    } else {
        // Moves the zones up with the ball, between 0 and 20 m. On a 105 m pitch a spot at x = -30
        // gives 2.5, one at -10 gives 22.5 and is cut to 20, and one at -40 gives -7.5 and is
        // raised to 0.
        const float shift = std::min(20.0f, spot.x + HalfLength() - 20.0f);
        selector.AddZones(gZoneTable.sets[0].zones, gZoneTable.sets[0].count, shift > 0.0f ? shift : 0.0f);
    }
}

float PrFreeKickTaker::ScoreTeamMate(const Player* mate) const {
    const Player* taker = GetPlayer();
    if (!mate || !taker) return -9e20f;
    // The icons name team-mates the user can see.
    if (!mate->IsOnScreen()) return 0.0f;
    const float length = Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 105.0f;
    // Nearer mates score higher: on a 105 m pitch one 20 m away gets 11025 - 400 = 10625.
    const float score = length * length - Restart::GroundDistanceSquared(mate->GetPosition(), taker->GetPosition());
    if (IsNear()) {
        // The cast below holds only in icon mode, hence the mode test first. A mate already on a
        // button gets 0.1, just above an off-screen one, so that others are preferred for the next
        // icon.
        if (const SetPieceTargetSelector* selector = GetSelector();
            selector && selector->GetMode() == SetPieceTargetSelector::kIconMode)
            for (int32_t b = 0; b < IconTargetSelector::kButtons; ++b)
                if (static_cast<const IconTargetSelector*>(selector)->GetIconPlayer(b) == mate) return 0.1f;
        // The random part can swap mates whose squared distances differ by less than 36.
        return score + Random::FloatGenerator().GetFloat(36.0f);
    }
    const float s = AttackSign(taker->GetTeam());
    // Away from the near zone, a mate level with the taker or behind him scores nothing.
    if ((mate->GetPosition().x - taker->GetPosition().x) * s <= 0.0f) return 0.0f;
    return score;
}

bool PrFreeKickTaker::CanRun(Player* player) const {
    return player && !player->IsHurt() && !player->IsInOffsidePosition();
}

// The limits start 1.05 rad, about 60 degrees, to each side of the line to the goal centre. A
// limit whose arrow of length kArrowReach would cross a touchline is turned until its end lies on
// that line.
void PrFreeKickTaker::ArrowLimits(const Vector3& spot, const Vector3& goalCentre, float sigma, float halfWidth,
                                  Vector3& left, Vector3& right) {
    const Vector3 d = Restart::GroundUnit(goalCentre - spot);
    const float c = std::cos(1.05f), s = std::sin(1.05f);
    left = Restart::GroundUnit(Vector3(d.x * c - d.z * s, 0.0f, d.x * s + d.z * c, 0.0f));
    right = Restart::GroundUnit(Vector3(d.x * c + d.z * s, 0.0f, -d.x * s + d.z * c, 0.0f));
    const float room = halfWidth - std::fabs(spot.z);
    // Pythagoras: with room metres to the nearer touchline, an arrow of full reach goes e metres
    // forward. A negative e2 means that the arrow cannot reach that line; neither correction below
    // applies then, and 0 only keeps the root defined.
    const float e2 = kArrowReach * kArrowReach - room * room;
    const float e = e2 > 0.0f ? std::sqrt(e2) : 0.0f;
    // Left is towards +z for a team attacking +x and towards -z for the other, which is why sigma
    // picks the touchline. At most one limit is corrected, the left one first.
    if (std::fabs(spot.z + kArrowReach * left.z) > halfWidth) {
        left = Restart::GroundUnit(Vector3(sigma * e, 0.0f, sigma * halfWidth - spot.z, 0.0f));
    } else if (std::fabs(spot.z + kArrowReach * right.z) > halfWidth) {
        right = Restart::GroundUnit(Vector3(sigma * e, 0.0f, -sigma * halfWidth - spot.z, 0.0f));
    }
}

void PrFreeKickTaker::GetArrowLimits(Vector3& left, Vector3& right) const {
    const TrSetPiece* role = GetSetPieceRole();
    const Team* team = GetPlayer() ? GetPlayer()->GetTeam() : nullptr;
    const Vector3 spot = role ? role->GetSpot() : Restart::BallPosition();
    ArrowLimits(spot, AttackedGoalCentre(team), AttackSign(team), HalfWidth(), left, right);
}

int32_t PrFreeKickTaker::OnShot(InputTrigger* trigger) {
    if (!IsStarted() || !m_shootingAllowed) return 0;
    const float* d = trigger ? trigger->GetDirectionRecorded() : nullptr;
    const Vector3 aim = d ? Vector3(d[0], 0.0f, d[2], 0.0f) : Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    // A call without a trigger counts as the button's release, so it completes the shot.
    const int32_t stage = trigger ? trigger->GetCurrentStage() : kStageOnStop;
    if (stage & kStageOnStart) {
        // The press only opens the choice; the shot is made final further down, on release or at
        // full charge.
        Choose(SetPieceTargetSelector::kShot, false, aim);
        return 1;
    }
    const SetPieceTargetSelector* selector = GetSelector();
    // A full charge ends the choice without waiting for the release.
    const bool full = selector && selector->IsFixed() && selector->GetCharge() >= 1.0f;
    if ((stage & kStageOnStop) || full) return Choose(SetPieceTargetSelector::kShot, true, aim) ? 1 : 0;
    return 0;
}

void PrFreeKickTaker::TakeKick(int32_t computer) {
    // The computer's kick waits for his run-up.
    if (!computer) SetSelectionMode(SetPieceTargetSelector::kArrowMode);
}

void PrFreeKickTaker::Update() {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    // In a team with human controllers the taker first tries to get one. If he does, this update
    // stops; if not, he goes on below as a computer taker.
    if (team && team->HasHumanControllers() && !player->GetController()) {
        TakeSetPieceController();
        if (player->GetController()) return;
    }
    const TrSetPiece* role = GetSetPieceRole();
    // In phase 2 the ball has been kicked and nothing is left to do here.
    if (role && role->GetPhase() == 2) return;
    PrSetPieceTaker::Update();
    if (m_kickTaken || !IsStarted()) return;
    const float now = GetAiTime();
    if (!m_runUpStarted) {
        // Past his wait he steps up once his ball-use tactics are ready;
        // until then he is asked again every frame.
        if (GetElapsedTime(now) <= kComputerRunUpAfter || !IsReadyToChoose(player->GetBallUserContext())) return;
        // The run-up: to the strike point behind the ball.
        m_runUpStarted = 1;
        m_runUpStart = now;
        const Vector3 at = GetStrikePoint();
        if (player->SetTargetPosition(at, 0.1f)) player->RequestMovementLookingAt(0.8f, kStandMotion, Restart::BallPosition());
        return;
    }
    const Vector3 here = player->GetPosition();
    // He kicks within 0.3 m of the strike point or once kRunUpTime is over, so a blocked run-up
    // cannot hold up the kick for ever.
    if (Restart::GroundDistance(here, GetStrikePoint()) > 0.3f && now - m_runUpStart < kRunUpTime) return;
    StartRunUp();
}

void PrFreeKickTaker::StartRunUp() {
    SetPhase(1);
    // The kick's own pass start asks again: the kick is decided once.
    if (m_kickTaken) return;
    // Set before the kick is made, since that kick leads back into this method and would otherwise
    // be decided again.
    m_kickTaken = 1;
    PrepareKick();
    // Only a near, central spot goes on to the choice between shot and pass.
    if (IsWide() || !IsNear()) {
        ComputerKick();
        return;
    }
    if (DecideDirectFreeKick())
        TakeDirectShot();
    else
        ComputerKick();
}

// Adds three parts, in percent: up to 10 for weak shooting, one for distance and one for angle.
// Skill 0.8 and a spot 20 m straight out give 2 + 6.7 + 10 = 18.7.
float PrFreeKickTaker::DirectFreeKickPassChance(float setPieceShooting, const Vector3& spot, const Vector3& goalCentre,
                                                float halfLength) {
    float p = 10.0f * (1.0f - setPieceShooting);
    const float d = halfLength - std::fabs(spot.x);
    // d is the distance to the goal line: 17 m adds 10 and just under 26 m almost nothing. From 26
    // m the 200 puts the chance above 100, so an outfield taker passes.
    p += d < 26.0f ? (d - 26.0f) / -9.0f * 10.0f : 200.0f;
    const Vector3 u = Restart::GroundUnit(spot - goalCentre);
    float a = std::acos(std::clamp(u.x, -1.0f, 1.0f));
    // Folds the angle into 0 to 90 degrees, so both goals and both sides count alike.
    if (a > 0.5f * kPi) a = kPi - a;
    // Lowest at 20 degrees off the straight line, where it adds 0; it adds 10 straight in front
    // and again at 50 degrees, and goes on rising beyond that.
    p += a < 0.34901f ? (a - 0.34901f) / -0.34901f * 10.0f : (a - 0.34901f) / 0.52369f * 10.0f;
    return p;
}

bool PrFreeKickTaker::DecideDirectFreeKick() {
    Player* taker = GetPlayer();
    const Team* team = taker ? taker->GetTeam() : nullptr;
    const TrSetPiece* role = GetSetPieceRole();
    const Vector3 spot = role ? role->GetSpot() : Restart::BallPosition();
    const float p = DirectFreeKickPassChance(DerivedAbility(taker, kSetPieceShooting), spot, AttackedGoalCentre(team),
                                             HalfLength());
    const bool keeper = taker && taker->IsKeeper();
    // A keeper who takes the kick never passes here, whatever the chance.
    const bool pass = Random::FloatGenerator().GetFloat(100.0f) < p && !keeper;
    platform::Printf("AI: free kick: player %d %s (pass chance %.1f%%)\n", taker ? int(taker->GetPlayerId()) : -1,
                     pass ? "passes" : "shoots", double(std::min(p, 100.0f)));
    return !pass;
}

// Each row adds up to 100 and favours the side the keeper is further from. With d1 = 5 and d2 = 3
// the second share is 37.5, so corner 0 gets 81. Equal distances fall to the other row and favour
// corner 1.
void PrFreeKickTaker::CornerWeights(float d1, float d2, int32_t weights[4]) {
    const float sum = d1 + d2;
    const bool nearP2 = sum > 0.0f && 100.0f * d2 / sum < 50.0f;
    const int32_t nearSecond[4] = {81, 6, 9, 4};
    const int32_t otherwise[4] = {6, 81, 4, 9};
    for (int32_t i = 0; i < 4; ++i) weights[i] = nearP2 ? nearSecond[i] : otherwise[i];
}

// Moves a height out of the bands r[1] to r[2] and r[3] to r[4], to the nearer edge: with r[3] =
// 1.0 and r[4] = 1.4, a height of 1.3 becomes 1.4 and 1.1 becomes 1.0. Heights below r[0] rise to
// it, and those up to 0.3 above r[5] drop to it. The tests run from the top down and need r in
// ascending order.
float PrFreeKickTaker::AvoidReachBands(float y, const float r[8]) {
    if (y > r[5] + 0.3f) return y;
    if (y > r[5]) return r[5];
    if (y > r[4]) return y;
    if (y > 0.5f * (r[3] + r[4])) return r[4];
    if (y > r[3]) return r[3];
    if (y > r[2]) return y;
    if (y > 0.5f * (r[1] + r[2])) return r[2];
    if (y > r[1]) return r[1];
    if (y < r[0]) return r[0];
    return y;
}

Vector3 PrFreeKickTaker::ChooseShotAim() {
    Player* taker = GetPlayer();
    Team* team = taker ? taker->GetTeam() : nullptr;
    Team* other = team ? team->GetOpponent() : nullptr;
    Player* keeper = other ? other->GetKeeper() : nullptr;
    const PitchGoal* goal = other ? other->GetOwnGoal() : nullptr;
    const float w = goal && goal->GetMouthWidth() > 0.0f ? goal->GetMouthWidth() : 7.32f;
    const float h = goal && goal->GetHeight() > 0.0f ? goal->GetHeight() : 2.44f;
    const float L2 = HalfLength();
    const float flip = team && team->GetPitchEnd() == 1 ? -1.0f : 1.0f;
    // The corners lie 0.2 m inside the posts; 0 and 1 are high, 2 and 3 on the ground below them.
    const float zIn = 0.5f * w - 0.2f;
    Vector3 corners[4] = {Vector3(L2, h - 0.2f, zIn, 1.0f), Vector3(L2, h - 0.2f, -zIn, 1.0f),
                          Vector3(L2, 0.0f, zIn, 1.0f), Vector3(L2, 0.0f, -zIn, 1.0f)};
    // Turning both x and z keeps each corner on the same hand for the taker at either end.
    for (Vector3& p : corners) p.x *= flip, p.z *= flip;
    // Without a keeper both corners count as equally far.
    const float d1 = keeper ? Restart::GroundDistance(keeper->GetPosition(), corners[0]) : 1.0f;
    const float d2 = keeper ? Restart::GroundDistance(keeper->GetPosition(), corners[1]) : 1.0f;
    int32_t weights[4];
    CornerWeights(d1, d2, weights);
    Random& random = Random::FloatGenerator();
    float r = random.GetFloat(100.0f);
    // Corner 3 stays if the draw is not used up by the weights, so a draw of exactly 100 still
    // finds a corner.
    int32_t pick = 3;
    for (int32_t i = 0; i < 4; ++i) {
        if (r < float(weights[i])) {
            pick = i;
            break;
        }
        r -= float(weights[i]);
    }
    Vector3 aim = corners[pick];
    // The error of a less able taker.
    const float skill = DerivedAbility(taker, kSetPieceShooting);
    const float m = 0.2f + random.GetFloat(1.0f);
    // The larger error has a chance of 50% at skill 1 and 90% at skill 0. It moves height and side
    // independently, each half the time, by 0.2 to 1.2 m, which lifts a high corner to the bar or
    // over it.
    if (random.GetFloat(1.0f) > 0.1f + 0.4f * skill) {
        if (random.GetFloat(1.0f) > 0.5f) aim.y += m;
        if (random.GetFloat(1.0f) > 0.5f) aim.z += m;
    } else {
        aim.z += random.GetFloat(0.5f + 2.0f * (1.0f - skill));
    }
    // Brings the aim point 0.3 m in front of the goal line.
    aim.x += aim.x > 0.0f ? -0.3f : 0.3f;
    float reach[8] = {};
    const KeeperData* data = keeper ? keeper->GetKeeperData() : nullptr;
    // Comes after the error, so it is the final height that is kept out of the bands.
    if (data && data->GetReach(-1.0f, reach)) aim.y = AvoidReachBands(aim.y, reach);
    aim.w = 1.0f;
    return aim;
}

// Finds where the shot's ground line meets the wall's line and tells how far that is from the last
// and the first member. The two results are written only when the answer is true, so callers set
// them beforehand.
bool PrFreeKickTaker::FindWallCrossing(const Vector3& aim, float& toLast, float& toFirst) const {
    const FreeKickWall* wall = FreeKickWall::FindDefendingWall();
    if (!wall || wall->GetMemberCount() < 2) return false;
    const Vector3 ball = Restart::BallPosition();
    const Player* first = wall->GetMember(0);
    const Player* last = wall->GetMember(wall->GetMemberCount() - 1);
    if (!first || !last) return false;
    const Vector3 F = first->GetPosition(), E = last->GetPosition();
    // Needs two slots, hence the member count test above. The direction comes from the slots,
    // while the ends are where the players really stand.
    const Vector3 along = Restart::GroundUnit(wall->GetWallSlotPosition(0) - wall->GetWallSlotPosition(1));
    const Vector3 shot = Restart::GroundUnit(aim - ball);
    // ball + t shot = F + u along.
    const float denominator = shot.x * along.z - shot.z * along.x;
    // A shot parallel to the wall has no crossing, and the division below would fail.
    if (std::fabs(denominator) < 1e-6f) return false;
    const float t = ((F.x - ball.x) * along.z - (F.z - ball.z) * along.x) / denominator;
    const Vector3 X(ball.x + shot.x * t, 0.0f, ball.z + shot.z * t, 1.0f);
    const float span = Restart::GroundDistance(F, E);
    const float xLast = Restart::GroundDistance(X, E), xFirst = Restart::GroundDistance(X, F);
    // Both distances are below the span only between the two ends: with a span of 2 m, a crossing
    // 0.5 m from the last man is 1.5 m from the first, while one beyond an end is over 2 m from
    // the other.
    if (xLast < span && xFirst < span) {
        toLast = xLast;
        toFirst = xFirst;
        return true;
    }
    return false;
}

// Bends the ball round the end of the wall that suits the foot, or round the other end if that is
// closer to the crossing. For the right foot at accuracy 0.5, leaving out the random part, c is
// 0.6: toLast 0.3 gives curl -0.4, toLast 1.5 with toFirst 0.4 gives 0.48, and 1 m to both gives
// -0.6.
Vector3 PrFreeKickTaker::DirectShotSpin(bool rightFoot, bool crossesWall, float toLast, float toFirst, float accuracy,
                                        bool high, Random& random) {
    float u = crossesWall ? toLast : 0.0f, v = crossesWall ? toFirst : 0.0f;
    float su = -1.0f, sv = 1.0f;
    if (!rightFoot) {
        std::swap(u, v);
        su = 1.0f, sv = -1.0f;
    }
    // The random shift is at most 0.1 m either way at accuracy 1 and 0.3 m at accuracy 0.
    const float j = 0.1f + 0.2f * (1.0f - accuracy);
    u += random.GetFloat(2.0f * j) - j;
    v += random.GetFloat(2.0f * j) - j;
    float dip = 0.0f;
    if (high) {
        // At accuracy 1 q is 0.5, so the dip lies between 0.25 and 0.5; a low shot gets none.
        const float q = (accuracy + 0.3f) / 1.3f * 0.5f;
        dip = (q + random.GetFloat(q)) * 0.5f;
    }
    const float c = 0.4f + 0.4f * accuracy;
    float curl;
    // A shot that misses the wall has only the random part in u, at most 0.3, which is below the
    // smallest c of 0.4; it therefore ends here with a slight curl.
    if (u < c)
        curl = su * std::min(u + 0.1f, c);
    else if (v <= 0.8f * c)
        curl = sv * std::min(v + 0.1f, 0.8f * c);
    else
        curl = su * c;
    return Vector3(0.0f, curl, dip, 0.0f);
}

// The aim comes first because the crossing, the spin and the direction are all worked out from it.
void PrFreeKickTaker::TakeDirectShot() {
    Player* taker = GetPlayer();
    if (!taker) return;
    const Vector3 aim = ChooseShotAim();
    float toLast = 0.0f, toFirst = 0.0f;
    const bool crosses = FindWallCrossing(aim, toLast, toFirst);
    auto* shot = new PaSetPieceShot(taker);
    shot->SetAimPoint(aim);
    shot->SetAim(aim);
    const float speed = DirectShotSpeed(Ability(taker, kKickPower));
    shot->SetFlagValue(speed);
    const Team* other = taker->GetTeam() ? taker->GetTeam()->GetOpponent() : nullptr;
    const PitchGoal* goal = other ? other->GetOwnGoal() : nullptr;
    const float bar = goal && goal->GetHeight() > 0.0f ? goal->GetHeight() : 2.44f;
    // Foot code 11, the right, is the foot flag's.
    const bool right = taker->GetFootFlag();
    // High means above half the bar's height, 1.22 m for a 2.44 m goal; only then does the spin
    // get a dip.
    const Vector3 spin = DirectShotSpin(right, crosses, toLast, toFirst, Ability(taker, kShootingAccuracy),
                                        aim.y > 0.5f * bar, Random::FloatGenerator());
    shot->SetSpin(spin);
    shot->SetFoot(right ? 11 : 10);
    shot->SetUpShot(Vector3(aim.x - Restart::BallPosition().x, 0.0f, aim.z - Restart::BallPosition().z, 0.0f), 1.0f, 0.0f, 0.0f);
    // Aim point and spin are given again after SetUpShot, so these values are the ones in force
    // when the shot starts.
    shot->SetAimPoint(aim);
    shot->SetSpin(spin);
    platform::Printf("AI: free kick: player %d shoots at (%.2f, %.2f, %.2f), %.3f m/s, curl %.2f%s\n",
                     int(taker->GetPlayerId()), double(aim.x), double(aim.y), double(aim.z), double(speed),
                     double(spin.y), crosses ? ", over the wall" : "");
    shot->Start();
}

namespace {

template <typename T>
Object* MakeRole(void* owner) {
    // As with the other free-kick roles, the owner must be a Player, since the cast is not
    // checked.
    return new T(static_cast<Player*>(owner));
}

ClassRecord gFreeKickTakerRecord(CLASS_PRFREEKICKTAKER, &MakeRole<PrFreeKickTaker>);

}  // namespace

}  // namespace Ai
