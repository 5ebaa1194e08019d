/*
 * Plays the goalkeeper at a penalty. Entering the role sets him on the goal line and resets the
 * per-kick state; each update then polls the phase of the set-piece role. A human keeper can
 * shuffle before phase 1, the kick's zone is fetched from phase 1 on, and phase 2 starts the
 * reaction delay, after which one save or miss action is started. The pending-dive flag ties this
 * together: it holds him in the role and is cleared as he reacts, so he dives once per entry. The
 * zone rules are static functions without state.
 */
#include "ai/setpieces/PenaltyKeeper.h"

#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "ai/setpieces/KeeperActions.h"
#include "ai/setpieces/Penalty.h"
#include "ai/setpieces/PenaltyTaker.h"
#include "ai/setpieces/RestartGeometry.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr int32_t kPlaceMotion = 1;
constexpr int32_t kSideStepMotion = 12;

bool InShootout() {
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    return state && state->IsA(CLASS_GSPENALTYSHOOTOUT);
}

bool InCutsceneOrDeadBall(int32_t classId) { return classId == CLASS_TRCUTSCENE || classId == CLASS_TRDEADBALL; }

// Zones 0 to 2 are the centre, 3 to 5 one side and 6 to 8 the other; the dive rules below rest on
// this split.
bool IsCentre(int32_t zone) { return zone >= 0 && zone <= 2; }

}  // namespace

PrPenaltyKeeper::PrPenaltyKeeper(Player* player) : PrSetPieceKeeper(player, CLASS_PRPENALTYKEEPER) {}

// ---- The rules ----

int32_t PrPenaltyKeeper::ChooseCpuDive(int32_t kickZone) {
    // A kick zone of -1 means no kick record was found, so the dive is drawn over all the zones.
    if (kickZone < 0 || kickZone > 8) return Random::IntGenerator().GetInt(9);
    // Against a central kick he goes to one of the zones 3 to 8, so a computer keeper who failed
    // to read it does not stay in the middle.
    if (IsCentre(kickZone)) return 3 + Random::IntGenerator().GetInt(6);
    Random& random = Random::FloatGenerator();
    // The likely dive, else one of the other side's two by a fair draw.
    int32_t likely = 6, first = 5, second = 3;
    // The likely dive is on the kick's side but in another zone, which ChooseResponse turns into a
    // late dive. The other two lie on the far side and give a wrong-way miss. For kick zone 3 that
    // is 5 against 8 or 6.
    if (kickZone == 3) likely = 5, first = 8, second = 6;
    else if (kickZone <= 5) likely = 3, first = 8, second = 6;
    else if (kickZone == 6) likely = 8, first = 5, second = 3;
    // 60 in 100 take the likely dive; the remaining 40 are split evenly, 20 for each far-side
    // zone.
    if (random.GetFloat(100.0f) < 60.0f) return likely;
    return random.GetFloat(1.0f) < 0.5f ? first : second;
}

// Zones 3 and 6 must be hit exactly, while 4 and 5, 7 and 8, and the three centre zones count as
// equal. A match moves the dive to the kick's own zone: stick 4 against kick 5 dives to 5. Without
// a match the stick's zone stands: stick 4 against kick 3 dives to 4.
bool PrPenaltyKeeper::MatchStick(int32_t stickZone, int32_t kickZone, int32_t& diveZone) {
    bool matched = false;
    if (stickZone == 3 || stickZone == 6)
        matched = kickZone == stickZone;
    else if (stickZone == 4 || stickZone == 5)
        matched = kickZone == 4 || kickZone == 5;
    else if (stickZone == 7 || stickZone == 8)
        matched = kickZone == 7 || kickZone == 8;
    else if (IsCentre(stickZone))
        matched = IsCentre(kickZone);
    // A matched centre becomes zone 1, the value React tests when it chooses between a catch and a
    // parry.
    if (IsCentre(stickZone) && matched)
        diveZone = 1;
    else
        diveZone = matched ? kickZone : stickZone;
    return matched;
}

// Zones 3 and 6 are wrong for any kick not on their side, a central one included; 4, 5, 7 and 8
// are wrong only for a kick to the opposite side. So dive 3 against kick 1 is the wrong way, but
// dive 4 against kick 1 is merely late.
bool PrPenaltyKeeper::IsWrongWay(int32_t diveZone, int32_t kickZone, int32_t kickMissed) {
    const bool kickFirst = kickZone >= 3 && kickZone <= 5, kickSecond = kickZone >= 6 && kickZone <= 8;
    switch (diveZone) {
        case 3: return !kickFirst;
        case 4:
        case 5: return kickSecond;
        case 6: return !kickSecond;
        case 7:
        case 8: return kickFirst;
        case 0:
        case 1:
        case 2: return kickMissed != 0 || !IsCentre(kickZone);
        default: return false;
    }
}

// The order of the tests matters. A missed central kick with a central dive would also pass
// IsWrongWay, so the standing miss is tested first. A read kick that misses the goal gives no save
// and falls through to the misses.
int32_t PrPenaltyKeeper::ChooseResponse(bool read, int32_t kickMiss, int32_t diveZone, int32_t kickZone) {
    if (read && !kickMiss) return kSave;
    if (kickMiss && IsCentre(diveZone) && IsCentre(kickZone)) return kStandingMiss;
    if (IsWrongWay(diveZone, kickZone, kickMiss)) return kWrongWayMiss;
    return kLateDive;
}

// ---- The role ----

bool PrPenaltyKeeper::IsHuman() const {
    const Player* player = GetPlayer();
    return player && player->GetController() != nullptr;
}

void PrPenaltyKeeper::Enter() {
    PlayerRole::Enter();
    Player* player = GetPlayer();
    if (!player) return;
    const Vector3 ball = Restart::BallOnGround();
    const float half = Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f;
    // The sign of the ball's x picks the goal: a ball at x -40 puts him at -52.5 on a pitch 105
    // long.
    m_linePosition = Vector3(ball.x < 0.0f ? -half : half, 0.0f, 0.0f, 1.0f);
    Team* team = player->GetTeam();
    // IsHuman looks for an attached controller, so without this step the keeper of a human team
    // could play as a computer one.
    if (team && team->HasHumanControllers() && !player->GetController())
        if (Controller* controller = team->PickSetPieceController(0)) player->AttachController(controller);
    m_read = 0;
    m_diveZone = 1;
    m_divePending = 1;
    // The -1 makes Dive look up the kick record, and the huge kick time below lets the first phase
    // 2 update win its comparison and store the real time.
    m_kickZone = -1;
    m_kickMiss = 0;
    m_kickTime = 9e20f;
    m_outcome = 0;
    m_stepDirection = -1;
    player->PlaceWithMotion(m_linePosition, Restart::GroundDirection(m_linePosition, ball), kPlaceMotion);
    player->SetTargetPosition(m_linePosition, PrSetPiece::kTargetTolerance);
    player->RequestMovementLookingAt(0.66f, kPlaceMotion, ball);
}

// The step direction is -1 when still, 1 for stick right and 0 for stick left. Reversing takes two
// changes: first he stops where he is, then after the wait he may start the other way.
void PrPenaltyKeeper::SideStep() {
    Player* player = GetPlayer();
    const Controller* controller = player ? player->GetController() : nullptr;
    if (!controller || player->IsMotionLocked()) return;
    const float x = controller->m_physicalLeft[0];
    const Vector3 ball = Restart::BallOnGround();
    const float now = GetAiTime();
    const float frame = GameServices::Program().GetSecondsPerFrame();
    // Facing the kick, the stick's right is the keeper's left: across the
    // goal away from the side his end's z runs.
    const float end = m_linePosition.x < 0.0f ? -1.0f : 1.0f;
    const int32_t wanted = std::fabs(x) < kStepDeadZone ? -1 : (x > 0.0f ? 1 : 0);
    const Vector3 here = player->GetPosition();
    if (wanted != m_stepDirection) {
        // A change stops him first.
        if (m_stepDirection >= 0 || wanted < 0) {
            m_stepDirection = -1;
            m_lastStepTime = now;
            player->SetTargetPosition(here, PrSetPiece::kTargetTolerance);
            player->RequestMovementLookingAt(0.66f, kPlaceMotion, ball);
            return;
        }
        // At 60 frames a second the wait is about 0.17 s. The initial time of -9e20 lets the very
        // first step start at once.
        if (now - m_lastStepTime < kStepFrames * frame) return;
        m_stepDirection = wanted;
        m_lastStepTime = now;
    }
    if (m_stepDirection < 0) return;
    // Stick right aims at z 0.6 at the positive end and at -0.6 at the negative end, because the
    // keeper faces the other way there.
    const float sign = (m_stepDirection == 1 ? 1.0f : -1.0f) * end;
    const float z = sign * kStepLimit;
    // A step beyond the limit is refused.
    if (std::fabs(here.z) >= kStepLimit && here.z * sign > 0.0f) return;
    player->SetTargetPosition(Vector3(m_linePosition.x, 0.0f, z, 1.0f), 0.05f);
    player->RequestMovementLookingAt(kStepSpeed, kSideStepMotion, ball);
}

int32_t PrPenaltyKeeper::UpdateUserControlled() {
    const TrSetPiece* role = GetSetPieceRole();
    if (role && role->GetPhase() < 1) SideStep();
    Dive();
    return 1;
}

void PrPenaltyKeeper::Update() { Dive(); }

void PrPenaltyKeeper::Dive() {
    const TrSetPiece* role = GetSetPieceRole();
    const int32_t phase = role ? role->GetPhase() : -1;
    if (phase < 1 || !m_divePending) return;
    // Retried on each update until a zone is known. If none turns up he still dives, with the zone
    // left at -1.
    if (m_kickZone < 0) {
        const Player* player = GetPlayer();
        const Team* other = player && player->GetTeam() ? player->GetTeam()->GetOpponent() : nullptr;
        if (const PenaltyKickRecord* record = PenaltyKickRecord::Of(other)) {
            m_kickZone = record->GetKickZone();
            m_kickMiss = record->GetKickMiss();
        }
    }
    if (phase < 2) return;
    const float now = GetAiTime();
    // Only the first update in phase 2 lowers the time, so it stays at the kick's start. With a
    // start at 10.000 s, he reacts on the first update at or after 10.081 s.
    if (now < m_kickTime) m_kickTime = now;
    const float delay = ReactionDelay(kHalfRate && IsHalfRate());
    if (now - m_kickTime < delay) return;
    React();
}

void PrPenaltyKeeper::StartMiss(int32_t kind, const Vector3& point) {
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    if (!player || !game) return;
    const BallVec v = game->GetBall().GetPhysics().GetVelocity();
    auto* miss = new PaKeeperMiss(player);
    miss->SetMiss(kind, point, Vector3(v.x, v.y, v.z, 0.0f), kind == 5 ? kLateDiveTime : 0.0f);
    miss->SetUp();
    miss->Start();
}

bool PrPenaltyKeeper::React() {
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    if (!player || !game) return false;
    // Cleared before the choice, so Dive cannot start a second action. The early return above
    // leaves it set, and the next update tries again.
    m_divePending = 0;
    Ball& ball = game->GetBall();
    ball.EnsurePrediction();
    // A human's read rests on the stick stored by the last SAVE press, not on where the stick is
    // now.
    if (IsHuman()) {
        const int32_t stick = PrPenaltyTaker::StickToZone(m_storedStick.x, m_storedStick.y);
        m_read = MatchStick(stick, m_kickZone, m_diveZone) ? 1 : 0;
    } else if (Random::FloatGenerator().GetFloat(100.0f) < kCpuReadChance) {
        m_read = 1;
        m_diveZone = m_kickZone;
    }
    if (ChooseResponse(m_read != 0, m_kickMiss, m_diveZone, m_kickZone) == kSave) {
        auto* save = new PaKeeperSave(player);
        save->SetPenalty(true);
        // A read shot at the middle is stood up to outside the shoot-out;
        // anything else is dived at.
        if (m_diveZone == 1 && !InShootout())
            save->SetUp(PaKeeperSave::kCatch, false, 0.0f, 9e20f);
        else
            save->SetUp(PaKeeperSave::kParry, false, 50.0f, 9e20f);
        if (save->IsFeasible()) {
            m_outcome = kSave;
            platform::Printf("AI: penalty: keeper %d reads zone %d and saves\n", int(player->GetPlayerId()),
                             int(m_kickZone));
            save->Start();
            return true;
        }
        // This save was never started, so it is let go here by taking one reference and dropping
        // it.
        save->AddReference();
        save->ReleaseReference();
    }
    // The computer's zone is drawn anew even if he had read the kick, since no save came of it; a
    // human keeps the zone he chose.
    if (!IsHuman()) m_diveZone = ChooseCpuDive(m_kickZone);
    // Keeps the table index in range; a dive zone of -1 uses the entry for zone 1.
    const int32_t zone = m_diveZone >= 0 && m_diveZone < PrPenaltyTaker::kZoneCount ? m_diveZone : 1;
    const PenaltyZone& z = PrPenaltyTaker::kZones[zone];
    const float end = m_linePosition.x < 0.0f ? -1.0f : 1.0f;
    const Vector3 point(m_linePosition.x, z.diveHeight, end * z.diveLateral, 1.0f);
    // A save that found no contact is not given again: the miss follows.
    const int32_t response = ChooseResponse(false, m_kickMiss, m_diveZone, m_kickZone);
    // Indexed by Response. Passing read as false above rules out kSave, so only 2 to 4 come up
    // here.
    static const char* const kWhat[] = {"", "", "stands", "wrong way", "late dive"};
    if (response == kStandingMiss)
        StartMiss(2, Vector3(m_linePosition.x, z.diveHeight, 0.0f, 1.0f));
    else if (response == kWrongWayMiss)
        StartMiss(2, point);
    else
        StartMiss(5, point);
    m_outcome = response;
    platform::Printf("AI: penalty: keeper %d dives to zone %d for zone %d: %s\n", int(player->GetPlayerId()),
                     int(m_diveZone), int(m_kickZone), kWhat[response]);
    return true;
}

int32_t PrPenaltyKeeper::OnMotionEnded() {
    Player* player = GetPlayer();
    if (!player || !m_divePending) return 0;
    // He holds his place facing the ball; the player's own stand would be a
    // motion of fixed length that his dive must wait out.
    player->RequestMovementLookingAt(0.66f, kPlaceMotion, Restart::BallOnGround());
    return 1;
}

// A cutscene or dead ball may take him even with the dive pending. Any other role waits until he
// has reacted and his one-time action is over.
int32_t PrPenaltyKeeper::CanLeaveTeamRole(int32_t classId, float handOverTime) {
    (void)handOverTime;
    if (InCutsceneOrDeadBall(classId)) return 1;
    if (m_divePending) return 0;
    const Player* player = GetPlayer();
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(CLASS_PAONETIME) ? 0 : 1;
}

void PrPenaltyKeeper::RegisterInputHandlers(InputSet& set) {
    PrSetPieceKeeper::RegisterInputHandlers(set);
    set.Bind("SAVE", this, &PrPenaltyKeeper::OnSaveInput);
}

// Each press overwrites the last, so a human may change his mind until React reads the stored
// stick.
int32_t PrPenaltyKeeper::OnSaveInput(InputTrigger* trigger) {
    (void)trigger;
    const Controller* controller = GetPlayer() ? GetPlayer()->GetController() : nullptr;
    if (!controller) return 0;
    // "Up" on the pad is a negative y.
    m_storedStick = Vector3(controller->m_physicalLeft[0], -controller->m_physicalLeft[1], 0.0f, 0.0f);
    return 1;
}

namespace {

Object* MakeKeeper(void* owner) { return new PrPenaltyKeeper(static_cast<Player*>(owner)); }

ClassRecord gPenaltyKeeperRecord(CLASS_PRPENALTYKEEPER, &MakeKeeper);

}  // namespace

}  // namespace Ai
