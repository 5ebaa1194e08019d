/*
 * Runs the player who takes a set piece, from his wait beside the ball to the kick, and ranks
 * team-mates for the parts they play. Enter places him and acquires the ball-use context that Exit
 * releases. While he waits, the updates refresh his target slots and hand his direction to the
 * set-piece state; after the wait and the screen wipe comes phase 0 and TakeKick. A human's
 * buttons then lead through Choose, which has the selector make the action, while ComputerKick
 * finds a pass without a selector. m_started, m_kicked and m_chosenChoice record how far he has
 * got.
 */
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
#include "ai/setpieces/RestartGeometry.h"
#include "ai/setpieces/TargetSelectors.h"
#include "ai/setpieces/ZoneReaders.h"
#include "ai/framework/AiController.h"
#include "ai/teamplay/TeamFormation.h"
#include "platform/Print.h"
#include "screens/ScreenWipe.h"

namespace Ai {

namespace {

constexpr int32_t kStandMotion = 17;

// Towards the goal the team attacks (positive x for a team defending end 0).
Vector3 AttackDirection(const Team* team) {
    // A missing team counts as one defending end 0, so the result is a unit vector in every case.
    return Vector3(team && team->GetPitchEnd() == 1 ? -1.0f : 1.0f, 0.0f, 0.0f, 0.0f);
}

TrSetPiece* SetPieceRoleOf(Team* team) {
    TeamRole* front = team ? team->GetFrontRole() : nullptr;
    return front && front->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(front) : nullptr;
}

}  // namespace

PrSetPieceTaker::PrSetPieceTaker(Player* player, int32_t classId) : PlayerRole(player) {
    if (const ClassRecord* record = Ai::GetClassRecord(classId)) SetClassRecord(*record);
}

PrSetPieceTaker::~PrSetPieceTaker() { DropSelector(); }

TrSetPiece* PrSetPieceTaker::GetSetPieceRole() const {
    const Player* player = GetPlayer();
    TeamRole* role = player ? player->GetTeamRole() : nullptr;
    return role && role->IsA(CLASS_TRSETPIECE) ? static_cast<TrSetPiece*>(role) : nullptr;
}

void PrSetPieceTaker::TakeSetPieceController() {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    // A controller is fetched only for a side with human players and only while the taker has
    // none, so repeated calls do not replace the one he holds.
    if (!team || !team->HasHumanControllers() || player->GetController()) return;
    if (Controller* controller = team->PickSetPieceController(0)) player->AttachController(controller);
}

void PrSetPieceTaker::Enter() {
    PlayerRole::Enter();
    TakeSetPieceController();
    Player* player = GetPlayer();
    Game* game = Game::m_pInstance;
    if (player && game && !IsA(CLASS_PRKICKOFFTAKER)) {
        // Behind the ball, facing the goal his team attacks.
        const Vector3 ball = Restart::BallPosition();
        const Vector3 forward = AttackDirection(player->GetTeam());
        // With the ball at x 10 and an attack towards positive x he stands at x 10 - kStandBack;
        // for the other side the sign turns and he stands at 10 + kStandBack. His height is 0 even
        // if the ball's is not.
        const Vector3 at(ball.x - forward.x * kStandBack, 0.0f, ball.z - forward.z * kStandBack, 1.0f);
        player->PlaceWithMotion(at, forward, kStandMotion);
    }
    // Cleared so that a button already held as the role begins does not act: the mode, cycle and
    // air-pass handlers want a fresh press first.
    m_armed = 0;
    UpdateDirection();
    // The role holds one reference to the ball-use context while it lasts
    // (a pass it starts holds its own).
    if (player) player->AcquireBallUserContext();
    RefreshTargets();
}

void PrSetPieceTaker::Exit() {
    PlayerRole::Exit();
    // Pairs with the acquire in Enter; dropping either one would unbalance the count of references
    // to the context.
    if (Player* player = GetPlayer()) player->ReleaseBallUserContext();
    DropSelector();
}

void PrSetPieceTaker::SetPhase(int32_t phase) {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    // Both sides' set-piece roles move through the phases together, so the defending team hears of
    // the kick as well. The opponent's role is found through his team, since this player belongs
    // only to his own.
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
    if (!role) return;
    // The role's direction is the default. A live arrow overrides it, and with another selector
    // the last stored arrow aim does, if there is one; an x of 1e20 or more means that none is
    // stored.
    Vector3 direction = role->GetSetPieceDirection();
    if (m_pSelector && m_pSelector->GetMode() == SetPieceTargetSelector::kArrowMode) {
        const auto* arrow = static_cast<const ArrowTargetSelector*>(m_pSelector);
        direction = arrow->GetAim();
        // The aim record the aim indicator and the markers read.
        m_aim.direction = arrow->GetAim();
        m_aim.maximum = arrow->GetChargeLimit() > 0.0f ? arrow->GetChargeLimit() : 1.0f;
        // The value is the charge scaled by the limit, so dividing it by the maximum gives the
        // charge back: limit 2 and charge 0.5 store 1 of 2. Before the choice is fixed the power
        // reads 0, and a limit of 0 is replaced by 1 to keep that division valid.
        m_aim.value = arrow->IsFixed() ? arrow->GetCharge() * m_aim.maximum : 0.0f;
    } else if (m_pSelector && m_storedAim.x < 1e20f) {
        direction = m_storedAim;
    }
    direction.w = 1.0f;
    static_cast<GsSetPiece*>(state)->SetDirection(direction);
}

float PrSetPieceTaker::GetKickSkill(int32_t choice) const {
    // An ability of 0.5 gives 0.4 + 0.2 * 0.5 = 0.5, and abilities from 0 to 1 span only 0.4 to
    // 0.6.
    if (choice == 1) return 0.4f + 0.2f * GetBaseAbility(GetPlayer(), kPassingAccuracy, 0.5f);
    if (choice == 3) return 0.4f + 0.2f * GetBaseAbility(GetPlayer(), kShootingAccuracy, 0.5f);
    return 0.0f;
}

void PrSetPieceTaker::StartOnce(int32_t computer) {
    if (m_started) return;
    const TrSetPiece* role = GetSetPieceRole();
    if (!role || role->GetPhase() > 0) return;
    // Leaving here keeps m_started at 0, so Update copies that 0 into m_kicked and asks again next
    // time. Setting m_kicked regardless would lose the kick whenever the wipe outlasts the wait.
    if (!ScreenWipe::Instance().IsOver()) return;
    SetPhase(0);
    m_started = 1;
    TakeKick(computer);
}

int32_t PrSetPieceTaker::UpdateUserControlled() {
    RefreshTargets();
    const TrSetPiece* role = GetSetPieceRole();
    // In phase 2 the kick is under way, and neither the aim nor the selector may change any more.
    if (role && role->GetPhase() == 2) return 1;
    UpdateDirection();
    const float age = GetElapsedTime(GetAiTime());
    if (!m_started) {
        if (age > GetMinimumWait() && ScreenWipe::Instance().IsOver()) {
            SetPhase(0);
            m_started = 1;
            TakeKick(0);
        }
        return 1;
    }
    const Player* player = GetPlayer();
    const float limit = player && player->GetController() ? kHumanDefaultAfter : kNoControllerDefaultAfter;
    // When time runs out the default choice is made for him, sooner or later depending on whether
    // he has a controller. A fixed selector is exempt, because he is already charging a choice of
    // his own. m_kicked is raised first so that the time limit acts once.
    if (!m_kicked && age > limit && !(m_pSelector && m_pSelector->IsFixed())) {
        m_kicked = 1;
        if (m_pSelector) {
            Choose(m_defaultChoice, true, Vector3(0.0f, 0.0f, 1.0f, 0.0f));
        } else {
            // A taker without a selector has nothing to choose from: his
            // default choice is the computer's kick.
            m_chosenChoice = m_defaultChoice;
            ComputerKick();
        }
        return 1;
    }
    if (m_pSelector) {
        m_pSelector->Update();
        if (const Controller* controller = player ? player->GetController() : nullptr)
            m_pSelector->ApplyInput(controller->m_physicalLeft[0], controller->m_physicalLeft[1]);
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

// Tries three sources in turn: a long air pass when far from goal, the tactics' decision, and a
// ground pass the way he faces. A pass that cannot be set up is deleted here and the next source
// is tried; false comes back only when the last one fails too or the taker, game or team is
// missing.
bool PrSetPieceTaker::ComputerKick() {
    Player* taker = GetPlayer();
    Game* game = Game::m_pInstance;
    Team* team = taker ? taker->GetTeam() : nullptr;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!taker || !game || !team) return false;
    const Vector3 ball = Restart::BallPosition();
    const Vector3 forward = AttackDirection(team);
    const float goalX = forward.x * (pitch ? 0.5f * pitch->GetLength() : 52.5f);
    const Vector3 goal(goalX, 0.0f, 0.0f, 1.0f);
    const float toGoal = std::sqrt(Restart::GroundDistanceSquared(ball, goal));
    const char* kind = "ground pass along his facing";
    // 1. Far from goal: a long air pass to the best-placed team-mate.
    if (toGoal > kLongPassFrom) {
        const Vector3 d((goal.x - ball.x) / toGoal, 0.0f, (goal.z - ball.z) / toGoal, 0.0f);
        Player* best = nullptr;
        // Starting from 0 rather than from a very low number leaves out mates who score nothing:
        // those behind the ball as seen from the goal, and those too near or too far away.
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
    // The casts below rely on IsCpu. Without computer tactics the request stays as constructed,
    // and the switch works on that.
    if (tactics && tactics->IsCpu()) {
        tactics->Evaluate();
        static_cast<CpuBallUserTactics*>(tactics)->Decide();
        static_cast<CpuBallUserTactics*>(tactics)->ChooseAction(request, false);
    }
    PaPass* pass = nullptr;
    switch (request.m_classId) {
        case CLASS_PACROSS: {
            auto* cross = new PaSetPieceCross(taker);
            // The cross is given no point, only unset coordinates and a power, with 1 standing in
            // for a power that is not positive.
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
    // A cross was set up as it was made, so a second set-up here would overwrite it. The other
    // passes are still blank and take the named receiver, or failing him the requested point and
    // power.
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

// Scores by distance times the cosine of the angle off the goal direction. Straight ahead, 20 m
// gives 0.9 * 10 / 20 = 0.45 and 40 m gives 1; at 60 degrees off, 40 m gives 0.5. Under 10 m and
// over 60 m it is 0, and behind the ball it is negative within those ranges.
float LongPassScore(const Vector3& ball, const Vector3& toGoal, const Vector3& mate) {
    const float dx = mate.x - ball.x, dz = mate.z - ball.z;
    const float r = std::sqrt(dx * dx + dz * dz);
    // A mate on the ball itself has no direction, and the division below would be by almost
    // nothing.
    if (r < 1e-4f) return 0.0f;
    const float c = (dx * toGoal.x + dz * toGoal.z) / r;
    if (r >= 30.0f && r <= 60.0f) return c;
    if (r >= 10.0f && r < 30.0f) return 0.9f * (r - 10.0f) / 20.0f * c;
    return 0.0f;
}

namespace {

// 0 to rank a and b by their scores, else -1 (a first) or 1 (b first).
int32_t RankAvailability(const Player* a, const Player* b) {
    // Being a keeper is compared before being hurt, so a hurt outfield player still ranks ahead of
    // a fit keeper.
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
    // The farther forward his default third, the more his ability counts: 0.8 in third 0 scores
    // 0.56 and loses to 0.6 in third 2. A player without a formation position is weighed as one of
    // third 1.
    const float weight = third == 0 ? 0.7f : third == 1 ? 0.9f : 1.0f;
    return weight * Ability(player, corner ? kSetPieceAttackingSuitability : kShootingAccuracy);
}

}  // namespace

bool CompareSetPieceAttackers(const Player* a, const Player* b, bool corner) {
    // True means that a comes strictly before b. Equal players give false both ways round, which a
    // standard sort requires of its comparison.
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
    set.Bind("CYCLEICONS", this, &PrSetPieceTaker::OnCycleIconsInput);
    set.Bind("SELECTICON1", this, &PrSetPieceTaker::OnSelectIcon1Input);
    set.Bind("SELECTICON2", this, &PrSetPieceTaker::OnSelectIcon2Input);
    set.Bind("SELECTICON3", this, &PrSetPieceTaker::OnSelectIcon3Input);
    set.Bind("SELECTICON4", this, &PrSetPieceTaker::OnSelectIcon4Input);
    set.Bind("GROUNDPASS", this, &PrSetPieceTaker::OnGroundPassInput);
    set.Bind("AIRPASS", this, &PrSetPieceTaker::OnAirPassInput);
    set.Bind("THROUGHBALL", this, &PrSetPieceTaker::OnThroughBallInput);
    set.Bind("SHOT", this, &PrSetPieceTaker::OnShotInput);
}

Vector3 PrSetPieceTaker::EventAim(const InputTrigger* trigger) {
    if (!trigger) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    // Only the ground part of the recorded direction is kept, with w 0. The null case above
    // differs by w 1 and has no length.
    const float* d = trigger->GetDirectionRecorded();
    return Vector3(d[0], 0.0f, d[2], 0.0f);
}

namespace {
bool IsFreshPress(const InputTrigger* trigger) {
    return trigger && (trigger->GetCurrentStage() & kStageOnStart) != 0;
}
bool IsRelease(const InputTrigger* trigger) { return trigger && (trigger->GetCurrentStage() & kStageOnStop) != 0; }
}  // namespace

int32_t PrSetPieceTaker::OnSwitchModeInput(InputTrigger* trigger) {
    if (!m_started) return 0;
    if (IsFreshPress(trigger)) m_armed = 1;
    if (!m_armed) return 0;
    // Without a selector there is nothing to exchange, so only the zone flag that the aim view
    // reports is toggled.
    if (!m_pSelector) {
        SetZoneSelectionMode(!IsZoneSelectionMode());
        return 1;
    }
    // Once a choice is fixed the mode may not change, since SetSelectionMode would delete the
    // selector that holds the choice.
    if (m_pSelector->IsFixed()) return 0;
    SetSelectionMode(m_pSelector->GetMode() == SetPieceTargetSelector::kIconMode ? 0 : 1);
    return 1;
}

int32_t PrSetPieceTaker::OnCycleIconsInput(InputTrigger* trigger) {
    if (!m_started) return 0;
    if (IsFreshPress(trigger)) m_armed = 1;
    if (!m_armed || !m_pSelector || m_pSelector->IsFixed()) return 0;
    m_pSelector->Cycle();
    // The slots are a copy of the icons, so they are rebuilt at once rather than showing the old
    // mates until the next update.
    RefreshTargets();
    return 1;
}

int32_t PrSetPieceTaker::SelectIcon(int32_t button, InputTrigger* trigger) {
    if (!m_started) return 0;
    return Choose(button, true, EventAim(trigger)) ? 1 : 0;
}

int32_t PrSetPieceTaker::OnGroundPassInput(InputTrigger* trigger) {
    (void)trigger;
    if (!m_started) return 0;
    return Choose(SetPieceTargetSelector::kGroundPass, true, Vector3(0.0f, 0.0f, 0.0f, 1.0f)) ? 1 : 0;
}

// The press fixes the choice and lets the charge build; the release, or a charge that reaches 1,
// kicks. Held stages in between answer 0.
int32_t PrSetPieceTaker::OnAirPassInput(InputTrigger* trigger) {
    if (!m_started) return 0;
    if (IsFreshPress(trigger)) {
        m_armed = 1;
        Choose(SetPieceTargetSelector::kAirPass, false, EventAim(trigger));
        return 1;
    }
    if (!m_armed || !m_pSelector) return 0;
    const bool full = m_pSelector->IsFixed() && m_pSelector->GetCharge() >= 1.0f;
    if (IsRelease(trigger) || full) return Choose(SetPieceTargetSelector::kAirPass, true, EventAim(trigger)) ? 1 : 0;
    return 0;
}

int32_t PrSetPieceTaker::OnThroughBallInput(InputTrigger* trigger) {
    (void)trigger;
    if (!m_started) return 0;
    return Choose(SetPieceTargetSelector::kThroughBall, true, Vector3(0.0f, 0.0f, 0.0f, 1.0f)) ? 1 : 0;
}

void PrSetPieceTaker::SetZoneSelectionMode(bool on) {
    m_zoneSelection = on ? 1 : 0;
    m_aim.flag = on ? 1 : 0;
}

void PrSetPieceTaker::RefreshTargets() {
    // The slots are cleared before the mode is tested, so in arrow mode, or without a selector,
    // none stays behind and no stale player pointer is kept.
    for (SetPieceTarget& target : m_targets) target = SetPieceTarget();
    if (!m_pSelector || m_pSelector->GetMode() != SetPieceTargetSelector::kIconMode) return;
    const auto* icons = static_cast<const IconTargetSelector*>(m_pSelector);
    const Vector3 ball = Restart::BallPosition();
    for (int32_t button = 0; button < kTargetSlots; ++button) {
        SetPieceTarget& target = m_targets[button];
        if (Player* mate = icons->GetIconPlayer(button)) {
            target.used = 1;
            target.reachable = icons->IsSelectable(mate) ? 1 : 0;
            target.player = mate;
            target.position = mate->GetPosition();
        } else if (const IconTargetSelector::ZoneCandidate* zone = icons->GetButtonZone(button)) {
            target.used = 1;
            // A zone is aimed at through its middle: x from 30 to 40 and z from -4 to 4 give the
            // point (35, 0, 0).
            target.position = Vector3(0.5f * (zone->lowX + zone->highX), 0.0f, 0.5f * (zone->lowZ + zone->highZ), 1.0f);
            target.reachable = Restart::GroundDistanceSquared(ball, target.position) <= kTargetReach * kTargetReach ? 1 : 0;
        }
    }
}

// ---- The selectors ----

float PrSetPieceTaker::ScoreTeamMate(const Player* mate) const {
    const Player* taker = GetPlayer();
    if (!mate || !taker || mate->IsHurt()) return -9e20f;
    // The negative square makes the nearest mate the highest: 10 m scores -100 and 20 m -400. The
    // value for a hurt or missing mate lies below any distance on a pitch.
    return -Restart::GroundDistanceSquared(taker->GetPosition(), mate->GetPosition());
}

bool PrSetPieceTaker::CanRun(Player* player) const { return player && !player->IsHurt(); }

void PrSetPieceTaker::GetArrowLimits(Vector3& left, Vector3& right) const {
    const Vector3 d = AttackDirection(GetPlayer() ? GetPlayer()->GetTeam() : nullptr);
    // The arrow may swing 1.05 radians, about 60 degrees, to either side. For an attack along
    // positive x the limits are about (0.50, 0.87) and (0.50, -0.87) in x and z.
    const float c = std::cos(1.05f), s = std::sin(1.05f);
    left = Vector3(d.x * c - d.z * s, 0.0f, d.x * s + d.z * c, 0.0f);
    right = Vector3(d.x * c + d.z * s, 0.0f, -d.x * s + d.z * c, 0.0f);
}

void PrSetPieceTaker::DropSelector() {
    if (!m_pSelector) return;
    // The arrow's aim outlives the arrow: UpdateDirection goes on using it, and SetSelectionMode
    // gives it to the next arrow. It must be read before the delete.
    if (m_pSelector->GetMode() == SetPieceTargetSelector::kArrowMode)
        m_storedAim = static_cast<ArrowTargetSelector*>(m_pSelector)->GetAim();
    delete m_pSelector;
    m_pSelector = nullptr;
}

void PrSetPieceTaker::SetSelectionMode(int32_t mode) {
    DropSelector();
    if (mode == SetPieceTargetSelector::kIconMode) {
        m_pSelector = new IconTargetSelector(this);
        m_pSelector->Start();
    } else {
        auto* arrow = new ArrowTargetSelector(this);
        m_pSelector = arrow;
        arrow->Start();
        // The stored aim is set after Start, so that it has the last word on where the new arrow
        // points.
        if (m_storedAim.x < 1e20f) arrow->SetAim(m_storedAim);
    }
    SetZoneSelectionMode(mode == SetPieceTargetSelector::kIconMode);
    Player* player = GetPlayer();
    if (player && player->GetController()) {
        InputHandler& handler = GetInputHandler();
        for (int32_t i = 0; i < handler.GetSetCount(); ++i) {
            InputSet* set = handler.GetSet(i);
            // Just one of the two input groups is live at a time, matching the selector, so the
            // same buttons cannot serve both modes.
            if (InputGroup* icons = set->FindGroup("ICONSELECTION")) icons->SetEnabled(mode == 1);
            if (InputGroup* arrow = set->FindGroup("ARROWEXECUTION")) arrow->SetEnabled(mode == 0);
        }
    }
    RefreshTargets();
}

// Carries a choice from the button to the kick. The first call fixes it in the selector and,
// unless now is set, stops there with false; a later call with the same choice goes on to the kick
// even without now. False thus means that no kick began, not that the choice was refused.
bool PrSetPieceTaker::Choose(int32_t choice, bool now, const Vector3& aim) {
    if (!m_pSelector) return false;
    // While one choice is charging, the other buttons are turned away; m_chosenChoice goes back to
    // -1 if the action is refused.
    if (m_chosenChoice >= 0 && m_chosenChoice != choice) return false;
    if (m_pSelector->GetMode() == SetPieceTargetSelector::kIconMode) {
        const auto* icons = static_cast<const IconTargetSelector*>(m_pSelector);
        // An icon that names neither a zone nor a selectable mate is refused before anything has
        // been changed.
        if (!icons->IsZoneButton(choice) && !icons->IsSelectable(icons->GetIconPlayer(choice))) return false;
    }
    m_chosenChoice = choice;
    const bool wasFixed = m_pSelector->IsFixed();
    Game* game = Game::m_pInstance;
    GameState* state = game ? game->GetCurrentState() : nullptr;
    auto* setPiece = state && state->IsA(CLASS_GSSETPIECE) ? static_cast<GsSetPiece*>(state) : nullptr;
    if (!wasFixed) {
        if (setPiece) setPiece->SetChoosing(true);
        m_pSelector->Select(choice);
    }
    if (!now && !wasFixed) return false;
    if (setPiece) setPiece->SetChoosing(false);
    SetPhase(1);
    // The mode is read while the selector still exists: it is deleted below, and a refused action
    // needs a new one of the same mode.
    const int32_t mode = m_pSelector->GetMode();
    // The run-up takers put the player at the ball here, so it has to come before the action is
    // made from his position.
    PrepareKick();
    PlayerAction* action = m_pSelector->MakeAction(aim);
    DropSelector();
    if (!action) {
        // Refused: the taker waits for another choice with a fresh selector.
        m_chosenChoice = -1;
        SetSelectionMode(mode);
        return false;
    }
    m_kicked = 1;
    action->Start();
    return true;
}
bool PrSetPieceTaker::EndsFrameEarly() {
    Player* player = GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    // A human side's taker who has lost his controller, or never got one, spends this update on
    // fetching one instead of acting as a computer player. Otherwise the update ends early only
    // once the kick is under way.
    if (team && team->HasHumanControllers() && player && !player->GetController()) {
        TakeSetPieceController();
        return true;
    }
    const TrSetPiece* role = GetSetPieceRole();
    return role && role->GetPhase() == 2;
}

// ---- Zone takers ----

bool PrZoneTaker::CanRun(Player* player) const {
    // An offside mate is left out as well, unlike in the base rule, which asks only about injury.
    return player && !player->IsHurt() && !player->IsInOffsidePosition();
}

float PrZoneTaker::ScoreTeamMate(const Player* player) const {
    const Player* taker = GetPlayer();
    const Pitch* pitch = Pitch::m_pInstance;
    if (!player || !taker || player->GetTeam() != taker->GetTeam()) return 0.0f;
    // A corner's icons name only team-mates in the picture; the goal kick's
    // count everybody on the pitch as present.
    if (IsA(CLASS_PRCORNERTAKER) && !player->IsOnScreen()) return 0.0f;
    const float length = pitch ? pitch->GetLength() : 103.8f;
    // Nearer mates score higher, and the score stays positive within a pitch length: on a length
    // of 103.8 a mate 20 m away gets about 10774 - 400 = 10374. The 0 given to unusable mates
    // therefore ranks below them.
    return length * length - Restart::GroundDistanceSquared(player->GetPosition(), taker->GetPosition());
}

// ---- The run-up takers ----

PrRunUpTaker::PrRunUpTaker(Player* player, int32_t classId, int32_t teamRoleClassId, int32_t zoneKind,
                           int32_t placeMotion)
    : PrZoneTaker(player, classId),
      m_teamRoleClassId(teamRoleClassId),
      m_zoneKind(zoneKind),
      m_placeMotion(placeMotion) {}

void PrRunUpTaker::Enter() {
    PrZoneTaker::Enter();
    m_runUp = 0;
    // The base Enter has already placed him behind the ball; this second placing, on his own spot
    // and facing the ball, is the one that stands.
    const Vector3 at = TakeStandSpot();
    if (Player* player = GetPlayer())
        player->PlaceWithMotion(at, Restart::GroundDirection(at, Restart::BallOnGround()), m_placeMotion);
}

int32_t PrRunUpTaker::OnTeamRoleChange(TeamRole* teamRole) {
    return teamRole && teamRole->IsA(m_teamRoleClassId) ? 1 : 0;
}

void PrRunUpTaker::Update() {
    if (EndsFrameEarly()) return;
    Player* player = GetPlayer();
    PrZoneTaker::Update();
    // The base update above is what sets him started, so his approach may begin in the same
    // update. After StartRunUp he is left to the kick.
    if (m_runUp || !IsStarted() || !player) return;
    // He comes up to the ball over his wait, and kicks once it is over.
    const float age = GetElapsedTime(GetAiTime());
    // Until kPlaceBefore seconds before the end of the wait he has to walk there himself; after
    // that he is put in place if he is not there yet, so that the kick finds him at the ball.
    Restart::RunUpToBall(*player, KickDirection(), age > kComputerRunUp - kPlaceBefore);
    if (age > kComputerRunUp && ScreenWipe::Instance().IsOver()) StartRunUp();
}

void PrRunUpTaker::AddZones(IconTargetSelector& selector) {
    const TakerZoneTable& table = ZoneReaders::GetTable(m_zoneKind);
    selector.AddZones(table.zones, table.count);
}

void PrRunUpTaker::PrepareKick() {
    // A choice can come at any moment of his approach, so here he is placed at the ball without
    // waiting for him to walk there.
    if (Player* player = GetPlayer()) Restart::RunUpToBall(*player, KickDirection(), true);
}

void PrRunUpTaker::TakeKick(int32_t computer) {
    (void)computer;
    const Player* player = GetPlayer();
    // A human taker aims with the arrow first; "SWITCHMODE" gives the icons.
    if (player && player->GetController()) SetSelectionMode(SetPieceTargetSelector::kArrowMode);
}

}  // namespace Ai
