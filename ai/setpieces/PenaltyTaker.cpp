/*
 * Runs one penalty kick from placement to the start of the shot. Enter puts the player at the
 * run-up and derives the meter's speed and accurate band from his abilities. From there a human
 * kick goes through UpdateUserControlled and OnShotInput, and a computer kick through Update and
 * TakeCpuKick. Both publish zone and miss flag to the two teams' roles before CreatePenaltyShot
 * turns them into a target and starts the shot. The set-piece phase (0 waiting, 1 chosen) and
 * m_kickTaken keep a second kick from following, so FirstPass must have set phase 0 before a human
 * shot is accepted.
 */
#include "ai/setpieces/PenaltyTaker.h"

#include <algorithm>
#include <cmath>

#include "ai/ballplay/PaShot.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/Penalty.h"
#include "ai/setpieces/RestartGeometry.h"
#include "core/EventManager.h"
#include "core/VibrationGameEvents.h"
#include "platform/Print.h"
#include "screens/ScreenWipe.h"

namespace Ai {

// In the side columns "from" is the edge nearer the centre and "to" the edge nearer the post, so a
// larger reach in PenaltyTarget moves the shot outwards. Swapping the two would send the
// best-timed kicks closest to the keeper.
const PenaltyZone PrPenaltyTaker::kZones[kZoneCount] = {
    {-0.2f, 0.2f, 1.1f, 0.0f, 0.106f},    {-0.2f, 0.2f, 1.11f, 0.0f, 1.15f},  {-0.2f, 0.2f, 1.1f, 0.0f, 1.9f},
    {-2.0f, -2.5f, 0.106f, -2.0f, 0.106f}, {-2.0f, -2.5f, 1.9f, -2.0f, 1.9f},  {-2.0f, -2.5f, 1.9f, -2.0f, 1.9f},
    {2.0f, 2.5f, 0.0f, 2.0f, 0.106f},      {2.0f, 2.5f, 1.9f, 2.0f, 1.9f},     {2.0f, 2.5f, 1.9f, 2.0f, 1.9f},
};

namespace {

// A miss clears the post or the bar by the ball and the frame's thickness
// even at the smallest miss.
constexpr float kMissClearance = 0.3f;

// A missing player or ability block counts as average, 0.5, so the formulas below still give
// usable values.
float Ability(const Player* player, int32_t id) {
    const AbilityBlock* block = player ? player->GetAbilities() : nullptr;
    return block ? GetAbility(*block, id) : 0.5f;
}

bool InShootout() {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSPENALTYSHOOTOUT);
}

// Null when the team's front role is not a set-piece role. Callers then skip that team, so its
// phase is left alone.
TrSetPiece* SetPieceRoleOf(const Team* team) {
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(front) : nullptr;
}

}  // namespace

PrPenaltyTaker::PrPenaltyTaker(Player* player) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(CLASS_PRPENALTYTAKER)) SetClassRecord(*record);
}

PrPenaltyTaker::~PrPenaltyTaker() = default;

// ---- The rules ----

int32_t PrPenaltyTaker::StickToZone(float x, float y) {
    // A stick within 0.1 of rest on both axes has no usable angle and means the centre. A missing
    // controller reads as (0, 0) and ends here too.
    if (std::fabs(x) < 0.1f && std::fabs(y) < 0.1f) return 1;
    float degrees = std::atan2(y, x) * 57.29578f;
    // atan2 answers -180 to 180, while the sectors are written for 0 to 360. The sector of zone 7
    // wraps around 0, hence its "or" test: (1, -0.05) is about 357 degrees and gives 7, but (1,
    // -0.1) is about 354 and falls through to 6.
    if (degrees < 0.0f) degrees += 360.0f;
    // The sectors are not symmetric: the low corners' sectors are narrower
    // than the high ones'.
    if (degrees >= 355.5f || degrees < 22.5f) return 7;
    if (degrees < 67.5f) return 8;
    if (degrees < 112.5f) return 1;
    if (degrees < 157.5f) return 5;
    if (degrees < 184.5f) return 4;
    if (degrees < 247.5f) return 3;
    // Straight down aims at the same centre zone as straight up. Zones 0 and 2 are not reachable
    // with the stick.
    if (degrees < 292.5f) return 1;
    return 6;
}

// Answers 2 (slow, easy) to 5 (fast), and later rounds weaken the effect of composure. With
// composure 0.5, round 0 gives a = 0.5 and a rate of 3.5; round 4 gives a = 0.5 * 4 / 8 = 0.25 and
// a rate of 4.25.
float PrPenaltyTaker::MeterRate(float composure, int32_t round) {
    const float n = float(round + 1);
    const float a = std::clamp(composure * 4.0f / (n + 3.0f), 0.0f, 1.0f);
    return (1.0f - a) * 3.0f + 2.0f;
}

// The band is centred on 50 and its half width runs from 3.5 to 12.5 for an accuracy of 0 to 1.
// Accuracy 0.5 gives 8, so 42 to 58.
void PrPenaltyTaker::AccurateZone(float shootingAccuracy, float& low, float& high) {
    const float half = 9.0f * shootingAccuracy + 3.5f;
    low = 50.0f - half;
    high = 50.0f + half;
}

// The bounds themselves still count as accurate, with quality 0. For the band 42 to 58, a value of
// 46 gives min(4, 12) / 8 = 0.5 without a miss, while 21 gives (42 - 21) / 42 = 0.5 with the miss
// flag. The same number therefore means "good" or "far off" depending on the flag, and the two
// must be passed on together. The tests for zero-width ranges avoid a division by zero.
float PrPenaltyTaker::ShotQuality(float value, float low, float high, int32_t& miss) {
    miss = 0;
    if (value >= low && value <= high) {
        const float half = 0.5f * (high - low);
        return half > 0.0f ? std::min(value - low, high - value) / half : 1.0f;
    }
    miss = 1;
    if (value < low) return low > 0.0f ? (low - value) / low : 1.0f;
    return high < 100.0f ? (value - high) / (100.0f - high) : 1.0f;
}

// Only the sign of spotX matters, and 0 counts as the positive end. Both axes are mirrored by the
// end, so the player stands on the same side of the ball as he sees it: a set flag gives (37.5,
// 0.2) at the positive end and (-37.5, -0.2) at the other.
Vector3 PrPenaltyTaker::RunUpSpot(float spotX, bool footFlag) {
    const float end = spotX < 0.0f ? -1.0f : 1.0f;
    const float foot = footFlag ? 1.0f : -1.0f;
    return Vector3(end * kRunUpFromCentre, 0.0f, end * foot * kRunUpLateral, 1.0f);
}

// The rate is in meter units per sixtieth of a second, which keeps the swing equally fast at other
// frame rates: 3.5 is 210 units a second, about half a second from 0 to 100. An overshoot is cut
// off at the end of the scale, not reflected.
bool PrPenaltyTaker::StepMeter(float& value, float& direction, float rate, float secondsPerFrame) {
    value += rate * 60.0f * secondsPerFrame * direction;
    if (value > 100.0f) {
        value = 100.0f;
        direction = -1.0f;
        return true;
    }
    if (value < 0.0f) {
        value = 0.0f;
        direction = 1.0f;
        return true;
    }
    return false;
}

void PrPenaltyTaker::ChooseCpuKick(const Player* taker, int32_t& zone, int32_t& miss) {
    Random& random = Random::FloatGenerator();
    // The centre is chosen in 5 to 10 percent of the kicks, rising with flair.
    if (random.GetFloat(100.0f) < 5.0f * Ability(taker, kPenaltyFlair) + 5.0f) {
        zone = 1;
    } else if (random.GetFloat(1.0f) < 0.5f) {
        // A high or middle corner.
        const bool first = random.GetFloat(1.0f) < 0.5f;
        // Seven in ten of these go to zones 5 or 8, the rest to 4 or 7. The remaining branch
        // splits evenly between 3 and 6.
        const bool high = random.GetFloat(100.0f) < 70.0f;
        zone = first ? (high ? 5 : 4) : (high ? 8 : 7);
    } else {
        zone = random.GetFloat(1.0f) < 0.5f ? 3 : 6;
    }
    // Four abilities add up to 0 to 4, so the chance of staying on target runs from 60 to 90
    // percent. Four times 0.5 gives 60 + 15 = 75, a miss in one kick out of four.
    const float skill = Ability(taker, kShootingAccuracy) + Ability(taker, kKickPower) + Ability(taker, kComposure) +
                        Ability(taker, kDecisionMaking);
    miss = random.GetFloat(100.0f) > 60.0f + 7.5f * skill ? 1 : 0;
}

Vector3 PrPenaltyTaker::PenaltyTarget(int32_t zone, float quality, int32_t miss, float goalLineX, float halfGoalWidth,
                                      float barHeight, float sideFactor) {
    zone = std::clamp(zone, 0, kZoneCount - 1);
    const PenaltyZone& z = kZones[zone];
    Random& random = Random::FloatGenerator();
    float lateral = 0.0f;
    // A negative quality marks a kick without a meter value: the lateral is drawn evenly over the
    // zone.
    if (quality < 0.0f) {
        lateral = z.from + random.GetFloat(1.0f) * (z.to - z.from);
    } else {
        const float toward = z.to >= z.from ? 1.0f : -1.0f;
        // The cosine of a random angle scales the reach between nothing and quality times the
        // zone's width. In zone 5 a quality of 0.8 lands between -2.0 and -2.4, so good timing
        // allows a shot nearer the post but does not guarantee it.
        const float reach = quality * std::fabs(z.to - z.from) * std::cos(random.GetFloat(kPi * 0.5f));
        lateral = z.from + toward * std::min(reach, std::fabs(z.to - z.from));
    }
    float height = z.height;
    // The target lies in front of the goal line, further out for low shots. It is settled from the
    // zone's own height, before a miss can raise it.
    const float depth = height <= 0.4f ? 0.5f : 0.3f;
    lateral *= sideFactor;
    if (miss) {
        // With a half width of 3.66, a computer miss (quality -1, taken as 0) gives m = 0.3 and
        // passes at 3.96; a human miss of quality 0.5 gives m = 1.3 and passes at 4.96.
        const float m = 2.0f * std::max(quality, 0.0f) + kMissClearance;
        const float wide = halfGoalWidth + m;
        switch (zone) {
            case 0:
            case 1:
            case 2: height = barHeight + m + 0.4f; break;
            case 3:
            case 4: lateral = -wide; break;
            case 6:
            case 7: lateral = wide; break;
            case 5:
            case 8: {
                const float side = zone == 5 ? -1.0f : 1.0f;
                const bool goesWide = random.GetFloat(1.0f) < 0.5f;
                if (goesWide) lateral = side * wide;
                // At least one of the two must happen or the miss would be on target. Half of
                // these misses go only over the bar, a quarter only wide and a quarter both.
                if (!goesWide || random.GetFloat(1.0f) < 0.5f) height = barHeight + m;
                break;
            }
            default: break;
        }
    }
    // The zones are written for the positive end.
    const float end = goalLineX < 0.0f ? -1.0f : 1.0f;
    return Vector3(goalLineX - end * depth, height, end * lateral, 1.0f);
}

// ---- The role ----

TrSetPiece* PrPenaltyTaker::GetSetPieceRole() const {
    const Player* player = GetPlayer();
    TeamRole* role = player ? player->GetTeamRole() : nullptr;
    return role && role->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(role) : nullptr;
}

Vector3 PrPenaltyTaker::GetRunUpPosition() const {
    const Player* player = GetPlayer();
    return RunUpSpot(Restart::BallOnGround().x, player && player->GetFootFlag());
}

void PrPenaltyTaker::UpdateDirection() {
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    if (!state || !state->IsA(CLASS_GSSETPIECE)) return;
    // The direction follows the end the ball lies at, not the end the team attacks, because a
    // shoot-out kick may be at the team's own end.
    static_cast<GsSetPiece*>(state)->SetDirection(
        Vector3(Restart::BallOnGround().x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 1.0f));
}

// m_started and m_kickTaken are not reset here, so a role object that has kicked does not kick
// again when it is entered a second time.
void PrPenaltyTaker::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    if (!player) return;
    Team* team = player->GetTeam();
    if (team && team->HasHumanControllers() && !player->GetController())
        if (Controller* controller = team->PickSetPieceController(0)) player->AttachController(controller);
    const Vector3 ball = Restart::BallOnGround();
    m_runUp = GetRunUpPosition();
    player->PlaceWithMotion(m_runUp, Restart::GroundDirection(m_runUp, ball), kPlaceMotion);
    UpdateDirection();
    // The role holds one reference to his ball-use context while it lasts.
    if (!m_contextHeld && player->AcquireBallUserContext()) m_contextHeld = 1;
    int32_t round = 0;
    // The round makes the meter faster as a shoot-out goes on; a penalty in play uses round 0.
    if (InShootout()) round = GameServices::Management().PeekShootoutRound();
    m_meterRate = MeterRate(Ability(player, kComposure), round);
    AccurateZone(Ability(player, kShootingAccuracy), m_accurateLow, m_accurateHigh);
    m_meterValue = m_previousMeterValue = 0.0f;
    m_meterDirection = 1.0f;
    m_zone = -1;
    m_miss = 0;
}

void PrPenaltyTaker::Exit() {
    PlayerRole::Exit();
    // Released only if Enter acquired it, so the acquire and release calls stay paired.
    if (m_contextHeld)
        if (Player* player = GetPlayer()) player->ReleaseBallUserContext();
    m_contextHeld = 0;
    ClosePanel();
}

void PrPenaltyTaker::OpenPanel() {
    // UpdateUserControlled calls this on each pass once the wait is over; the flag limits it to
    // one open event, and ClosePanel sends its event only for an open panel.
    if (m_panelOpen) return;
    m_panelOpen = 1;
    EventManager::ms_instance.Emit(PenaltyShotEvent{0, m_meterRate, m_accurateHigh - m_accurateLow});
}

void PrPenaltyTaker::ClosePanel() {
    if (!m_panelOpen) return;
    m_panelOpen = 0;
    EventManager::ms_instance.Emit(PenaltyShotEvent{1, m_meterRate, m_accurateHigh - m_accurateLow});
}

// Called repeatedly but effective once. Repeating it could put the phase back to 0 after Publish
// has moved it to 1.
void PrPenaltyTaker::FirstPass() {
    if (m_started) return;
    m_started = 1;
    // Both teams' roles wait for the kick from now.
    if (TrSetPiece* role = GetSetPieceRole()) role->SetPhase(0);
    const Player* player = GetPlayer();
    if (TrSetPiece* other = SetPieceRoleOf(player && player->GetTeam() ? player->GetTeam()->GetOpponent() : nullptr))
        other->SetPhase(0);
}

void PrPenaltyTaker::Publish() {
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    const Team* teams[2] = {team, team ? team->GetOpponent() : nullptr};
    for (const Team* t : teams) {
        // The kick is recorded before the phase changes, so a role that waits for phase 1 finds
        // this kick's zone and miss flag in place.
        if (PenaltyKickRecord* record = PenaltyKickRecord::Of(t)) record->SetKick(m_zone, m_miss);
        if (TrSetPiece* role = SetPieceRoleOf(t)) role->SetPhase(1);
    }
}

int32_t PrPenaltyTaker::UpdateUserControlled() {
    const TrSetPiece* role = GetSetPieceRole();
    if (m_kickTaken || (role && role->GetPhase() == 2)) return 1;
    UpdateDirection();
    // The meter does not move, and "SHOT" is refused, until the wait is over and the screen wipe
    // has finished, because m_started is set only after this test.
    if (GetElapsedTime(GetAiTime()) < kHumanWait || !ScreenWipe::Instance().IsOver()) return 1;
    FirstPass();
    OpenPanel();
    m_previousMeterValue = m_meterValue;
    // The pad vibrates at each end of the swing, which lets the player feel the rhythm.
    if (StepMeter(m_meterValue, m_meterDirection, m_meterRate, GameServices::Program().GetSecondsPerFrame()))
        if (const Controller* controller = GetPlayer() ? GetPlayer()->GetController() : nullptr)
            GameEventVibration::PlayPattern(controller->GetPad());
    return 1;
}

int32_t PrPenaltyTaker::OnShotInput(InputTrigger* trigger) {
    (void)trigger;
    const TrSetPiece* role = GetSetPieceRole();
    // Both the role's own state and the shared phase must allow the kick: a press before FirstPass
    // or after Publish is ignored.
    if (m_kickTaken || !m_started || !role || role->GetPhase() != 0) return 0;
    const Controller* controller = GetPlayer() ? GetPlayer()->GetController() : nullptr;
    // The pad's y grows downwards; the zones read "up" as positive.
    const float x = controller ? controller->m_physicalLeft[0] : 0.0f;
    const float y = controller ? -controller->m_physicalLeft[1] : 0.0f;
    m_zone = StickToZone(x, y);
    const float quality = ShotQuality(m_meterValue, m_accurateLow, m_accurateHigh, m_miss);
    Publish();
    ClosePanel();
    CreatePenaltyShot(quality);
    return 1;
}

void PrPenaltyTaker::TakeCpuKick() {
    ChooseCpuKick(GetPlayer(), m_zone, m_miss);
    Publish();
    // There is no meter value, so -1 selects the even lateral draw and the smallest miss distance.
    CreatePenaltyShot(-1.0f);
}

void PrPenaltyTaker::Update() {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!player || !team) return;
    // A side with human controllers never gets a computer kick, however long the player waits.
    // This branch only makes sure that the taker has a controller.
    if (team->HasHumanControllers()) {
        if (!player->GetController())
            if (Controller* controller = team->PickSetPieceController(0)) player->AttachController(controller);
        return;
    }
    const TrSetPiece* role = GetSetPieceRole();
    if (m_kickTaken || (role && role->GetPhase() >= 1)) return;
    UpdateDirection();
    FirstPass();
    // Closes a panel left open if the side had a human controller earlier in this role.
    ClosePanel();
    if (GetElapsedTime(GetAiTime()) > kComputerWait) TakeCpuKick();
}

void PrPenaltyTaker::CreatePenaltyShot(float quality) {
    Player* taker = GetPlayer();
    const Team* team = taker ? taker->GetTeam() : nullptr;
    const Team* other = team ? team->GetOpponent() : nullptr;
    // Normally the opponent's goal. It is swapped for the team's own below when the ball lies at
    // the other end, since the target must be in front of the ball.
    const PitchGoal* goal = other ? other->GetOwnGoal() : nullptr;
    if (!taker) return;
    m_kickTaken = 1;
    const Vector3 ball = Restart::BallOnGround();
    // The goal of the spot's end: every shoot-out kick is taken at one end,
    // whichever end the kicking team attacks.
    if (goal && team && (goal->GetGoalLineX() < 0.0f) != (ball.x < 0.0f)) goal = team->GetOwnGoal();
    // The fallbacks are a 105 m pitch and a goal 7.32 m wide and 2.44 m high.
    const float half = Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f;
    const float lineX = goal ? goal->GetGoalLineX() : (ball.x < 0.0f ? -half : half);
    const float halfWidth = goal && goal->GetMouthWidth() > 0.0f ? 0.5f * std::fabs(goal->GetMouthWidth()) : 3.66f;
    const float bar = goal && goal->GetHeight() > 0.0f ? goal->GetHeight() : 2.44f;
    // The motion layer gives no side factor for a keeper facing a penalty.
    const float sideFactor = 1.0f;
    const Vector3 target = PenaltyTarget(m_zone, quality, m_miss, lineX, halfWidth, bar, sideFactor);
    // The run-up ends at the ball: he strikes from beside it.
    Restart::RunUpToBall(*taker, Vector3(target.x - ball.x, 0.0f, target.z - ball.z, 0.0f), true);
    auto* shot = new PaSetPieceShot(taker);
    shot->SetAimPoint(target);
    shot->SetAim(target);
    shot->SetFlagValue(kShotSpeed);
    shot->SetSpin(Vector3(0.0f, 0.0f, 0.0f, 0.0f));
    shot->SetFoot(taker->GetFootFlag() ? 11 : 10);
    shot->SetUpShot(Vector3(target.x - ball.x, 0.0f, target.z - ball.z, 0.0f), 1.0f, 0.0f, 0.0f);
    shot->SetAimPoint(target);
    platform::Printf("AI: penalty: player %d shoots at zone %d (%.2f, %.2f, %.2f)%s\n", int(taker->GetPlayerId()),
                     int(m_zone), double(target.x), double(target.y), double(target.z), m_miss ? ", a miss" : "");
    shot->Start();
}

int32_t PrPenaltyTaker::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    // These three are matched by exact id and may take the player at once. Normal play, including
    // classes derived from it, has to wait until handOverTime exceeds 1.0, and other roles are
    // refused.
    if (classId == CLASS_TRCUTSCENE || classId == CLASS_TRDEADBALL || classId == CLASS_TRPENALTYSHOOTOUT) return 1;
    const ClassRecord* record = Ai::GetClassRecord(classId);
    if (record && record->IsA(CLASS_TRNORMALPLAY)) return handOverTime > 1.0f ? 1 : 0;
    return 0;
}

int32_t PrPenaltyTaker::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && (teamRole->IsA(CLASS_TRPENALTY) || teamRole->IsA(CLASS_TRPENALTYSHOOTOUT)) ? 1 : 0;
}

void PrPenaltyTaker::RegisterInputHandlers(InputSet& set) {
    PlayerRole::RegisterInputHandlers(set);
    set.Bind("SHOT", this, &PrPenaltyTaker::OnShotInput);
}

// Side 0 is looked at first. The check of the role's class skips the takers of other set pieces.
PrPenaltyTaker* CurrentPenaltyTaker() {
    Game* game = Game::m_pInstance;
    for (int32_t side = 0; game && side < 2; ++side) {
        const TrSetPiece* role = SetPieceRoleOf(game->GetTeam(side));
        Player* taker = role ? role->GetSetPieceTaker() : nullptr;
        PlayerRole* current = taker ? taker->GetCurrentRole() : nullptr;
        if (current && current->IsA(CLASS_PRPENALTYTAKER)) return static_cast<PrPenaltyTaker*>(current);
    }
    return nullptr;
}

namespace {

// The cast is unchecked: the owner passed in has to be a Player.
Object* MakeTaker(void* owner) { return new PrPenaltyTaker(static_cast<Player*>(owner)); }

ClassRecord gPenaltyTakerRecord(CLASS_PRPENALTYTAKER, &MakeTaker);

}  // namespace

}  // namespace Ai
