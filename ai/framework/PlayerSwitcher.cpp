/*
 * Chooses which player of a team a human controller drives. ComputeScores rates the squad by
 * distance to a point near the ball, lower being better, and sorts the candidates in place.
 * SelectPlayer walks that order for a requested switch and passes over players the controller left
 * a moment ago. Update notes input and then, in normal play, moves controllers that are idle or
 * whose player is lying down; outside it, a pending set-piece switch is served once. Switch and
 * leave times use the AI clock, input times the match clock.
 */
#include "ai/framework/PlayerSwitcher.h"

#include <cmath>

#include "ai/framework/AiClock.h"
#include "ai/framework/AiController.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "data/MatchData.h"
#include "scene/PlayerEntity.h"

namespace Ai {

namespace {
// Compared for equality by ForgetStaleControllers, so a slot that has not switched yet is skipped.
constexpr float kUnsetTime = 9e20f;
constexpr float kNeverLeft = -9e20f;
constexpr float kForgetAfter = 0.5f;
constexpr float kGoalPull = 3.5f;
constexpr float kLeadOurs = 7.0f;
constexpr float kLeadTheirs = 4.0f;
constexpr float kMaxLeadSpeed = 10.0f;
constexpr float kMaxPredictSpeed = 7.0f;
constexpr float kStickBonus = 7.5f;
constexpr float kSetPiecePenalty = 100.0f;
constexpr float kForBallFactor = 1.2f;
constexpr float kLyingPenalty = 15.0f;
constexpr float kLoneMemory = 0.4f;
constexpr float kSharedMemory = 0.7f;
constexpr float kOutsidePlayMemory = 1.0f;
// The switchers of both sides, for ResetAll.
PlayerSwitcher* gSwitchers[2] = {nullptr, nullptr};

Game* TheGame() { return Game::m_pInstance; }
float MatchClock() { return Clock::m_pInstance ? Clock::m_pInstance->GetMatchClock() : 0.0f; }
bool InNormalPlay() { return TheGame() && TheGame()->GetStateInfo().IsA(CLASS_GSNORMALPLAY); }

Vector3 ToVector(const BallVec& v, float w) { return Vector3(v.x, v.y, v.z, w); }

bool StickMoved(const Controller& c) {
    const float l = c.m_physicalLeft[0] * c.m_physicalLeft[0] + c.m_physicalLeft[1] * c.m_physicalLeft[1];
    const float r = c.m_physicalRight[0] * c.m_physicalRight[0] + c.m_physicalRight[1] * c.m_physicalRight[1];
    return l > Controller::kLeftDeadZone * Controller::kLeftDeadZone ||
           r > Controller::kRightDeadZone * Controller::kRightDeadZone;
}
}  // namespace

PlayerSwitcher::PlayerSwitcher(Team* team) : m_pTeam(team) {
    for (int32_t c = 0; c < kControllerSlots; ++c) {
        m_lastSwitch[c] = kUnsetTime;
        m_lastInput[c] = 0.0f;
        for (float& left : m_leftTimes[c]) left = kNeverLeft;
    }
    m_capacity = kPlayerSlots;
    // Raw heap memory that Rebuild fills by assignment and the destructor hands back, so it must
    // be in place before Rebuild runs.
    m_candidates = static_cast<Candidate*>(AllocateOnAiHeap(sizeof(Candidate) * size_t(m_capacity)));
    if (team && (team->GetIndex() == 0 || team->GetIndex() == 1)) gSwitchers[team->GetIndex()] = this;
    Rebuild();
}

PlayerSwitcher::~PlayerSwitcher() {
    FreeOnAiHeap(m_candidates);
    // A newer switcher may already hold the side's slot, so only entries still pointing here are
    // cleared.
    for (PlayerSwitcher*& switcher : gSwitchers)
        if (switcher == this) switcher = nullptr;
}

int32_t PlayerSwitcher::SlotOf(const Controller* controller) {
    const int32_t pad = controller ? controller->GetPad() : -1;
    return pad >= 0 && pad < kControllerSlots ? pad : -1;
}

void PlayerSwitcher::Rebuild() {
    m_count = 0;
    if (!m_pTeam) return;
    for (int32_t i = 0; i < m_pTeam->GetPlayerCount() && m_count < m_capacity; ++i)
        m_candidates[m_count++] = Candidate{kUnsetScore, m_pTeam->GetPlayer(i)};
}

void PlayerSwitcher::Reset() {
    const float now = GetAiTime();
    for (int32_t c = 0; c < kControllerSlots; ++c) {
        m_lastSwitch[c] = kUnsetTime;
        // Starts the idle wait from now; a 0 would make a controller look idle at once late in a
        // match.
        m_lastInput[c] = MatchClock();
        for (float& left : m_leftTimes[c]) left = kNeverLeft;
    }
    (void)now;
    m_idleThreshold = kIdleThreshold;
    m_switchMargin = kSwitchMargin;
    const TeamRole* role = m_pTeam ? m_pTeam->GetFrontRole() : nullptr;
    if (role && role->IsA(CLASS_TRSETPIECE)) m_pending = 1;
}

void PlayerSwitcher::ResetAll() {
    for (PlayerSwitcher* switcher : gSwitchers)
        if (switcher)
            for (auto& row : switcher->m_leftTimes)
                for (float& left : row) left = kNeverLeft;
}

void PlayerSwitcher::ResetController(const Controller* controller) {
    const int32_t slot = SlotOf(controller);
    if (slot < 0) return;
    for (float& left : m_leftTimes[slot]) left = kNeverLeft;
}

void PlayerSwitcher::StopRecordFor(Player* player) {
    const Controller* controller = player ? player->GetController() : nullptr;
    const int32_t slot = SlotOf(controller);
    const int32_t index = player ? player->GetIndex() : -1;
    if (slot < 0 || index < 0 || index >= kPlayerSlots) return;
    // Marks the player as if the controller had just left him, though it still drives him, so
    // SelectPlayer passes him over until the memory time is up.
    m_leftTimes[slot][index] = GetAiTime();
}

bool PlayerSwitcher::IsBallOurs() {
    const float now = GetAiTime();
    // Calls at the same AI time share one answer, so it does not follow a change of holder in
    // between.
    if (now == m_lastOwnershipCheck) return m_ballOurs != 0;
    m_lastOwnershipCheck = now;
    const Game* game = TheGame();
    const Character* who = nullptr;
    if (game) {
        const Ball& ball = game->GetBall();
        // Falls through from second holder to holder, reception winner and first ball user; with
        // none of them the ball counts as not ours.
        who = ball.GetSecondHolder() ? ball.GetSecondHolder() : ball.GetHolder();
        if (!who) who = GameServices::BallPlay().GetReceptionWinner();
        if (!who && ball.GetBallUserCount() > 0) who = ball.GetBallUser(0)->GetPlayer();
    }
    m_ballOurs = who && m_pTeam && who->GetTeamIndex() == m_pTeam->GetIndex() ? 1 : 0;
    return m_ballOurs != 0;
}

float PlayerSwitcher::GetMemoryTime() const {
    if (!InNormalPlay()) return kOutsidePlayMemory;
    // A lone controller may return to a player after 0.4, controllers sharing a team after 0.7.
    return m_pTeam && m_pTeam->GetControllerCount() == 1 ? kLoneMemory : kSharedMemory;
}

void PlayerSwitcher::ForgetStaleControllers() {
    const float now = GetAiTime();
    for (int32_t c = 0; c < kControllerSlots; ++c)
        if (m_lastSwitch[c] != kUnsetTime && now - m_lastSwitch[c] > kForgetAfter)
            for (float& left : m_leftTimes[c]) left = kNeverLeft;
}

Vector3 PlayerSwitcher::ComputeTargetPoint(bool ours) const {
    const Game* game = TheGame();
    if (!game || !m_pTeam) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const Ball& ball = game->GetBall();
    const Vector3 ballPosition = ToVector(ball.GetPhysics().GetPosition(), 1.0f);
    // 1. A pass in flight: the meeting point and who will meet it.
    const Character* receiver = nullptr;
    Vector3 meeting;
    Ball& mutableBall = const_cast<Ball&>(ball);
    const PlayerAction* newest = mutableBall.GetLastTouchers().GetCount() > 0 ? mutableBall.GetLastTouchers().GetAt(0) : nullptr;
    if (newest && newest->IsA(CLASS_PAPASS)) {
        BallPlayServices& play = GameServices::BallPlay();
        if (play.GetPredictedInterceptPos(meeting)) {
            receiver = play.GetReceptionWinner();
        } else {
            Player* passReceiver = nullptr;
            if (play.GetPassTarget(newest, passReceiver, meeting)) receiver = passReceiver;
        }
    }
    // 2.
    Vector3 t;
    Vector3 v;
    if (receiver) {
        // Aims halfway between ball and meeting point: a ball at x 0 to be met at x 20 gives x 10.
        // The lead below then follows the receiver's movement, not the ball's.
        t = (ballPosition + meeting) * 0.5f;
        v = receiver->GetMotionHistory() ? receiver->GetMotionHistory()->GetAverageVelocity()
                                         : Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    } else {
        t = ballPosition;
        v = ToVector(ball.GetPhysics().GetVelocity(), 0.0f);
    }
    t.w = 1.0f;
    v.w = 0.0f;
    // 3. The pull of the goal the side attacks, or of its own.
    const Team* goalTeam = ours ? m_pTeam->GetOpponent() : m_pTeam;
    const PitchGoal* goal = goalTeam ? goalTeam->GetOwnGoal() : nullptr;
    if (goal) {
        Vector3 towards = Vector3(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f) - t;
        towards.w = 0.0f;
        const float length = towards.Length();
        // Moves the point 3.5 towards the goal whatever the distance; a zero length has no
        // direction and would divide by zero.
        if (length > 0.0f) t = t + towards * (kGoalPull / length);
    }
    // 4. The lead along the movement.
    const float speed = std::fmin(std::fmax(v.Length(), 0.0f), kMaxLeadSpeed);
    if (speed > 0.0f) {
        // A speed of 5 leads by 3.5 when the ball is ours and by 2 when it is not; from 10 upwards
        // the lead stays at 7 or 4.
        const float lead = (ours ? kLeadOurs : kLeadTheirs) * speed / kMaxLeadSpeed;
        t = t + v.Normalised() * lead;
    }
    // 5.
    t.y = 0.0f;
    t.w = 1.0f;
    return t;
}

// Rewrites the scores and reorders the candidates, lowest first; the walks in SelectPlayer and
// AutomaticSwitch rely on that order.
void PlayerSwitcher::ComputeScores(const Vector3& direction, bool forBall) {
    const bool ours = IsBallOurs();
    const Vector3 t = ComputeTargetPoint(ours);
    const float stick = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    for (int32_t i = 0; i < m_count; ++i) {
        Candidate& c = m_candidates[i];
        Player* player = c.player;
        // 1.
        Vector3 p = player->GetPosition();
        // When the ball is not ours and the stick is near rest, a player is judged by where he is
        // heading: a speed of 10 is capped at 7 and puts him 3.5 ahead.
        if (!ours && stick <= 0.5f) {
            const float speed = player->GetMotionHistory() ? player->GetMotionHistory()->GetLatestSpeedValue() : 0.0f;
            p = p + player->GetDirection() * (std::fmin(speed, kMaxPredictSpeed) * 0.5f);
        }
        // 2.
        const float dx = t.x - p.x, dz = t.z - p.z;
        float d = std::sqrt(dx * dx + dz * dz);
        // 3.
        const PlayerEntity* entity = player->GetEntity();
        // A distance of 10 becomes 12 for an ordinary player and 110 for one in a set-piece role,
        // while a switch-exempt player keeps 10 and so ranks ahead of equally distant ones.
        if (forBall && !(entity && entity->IsSwitchExempt())) {
            const PlayerRole* role = player->GetCurrentRole();
            if (role && role->IsA(CLASS_PRSETPIECE))
                d += kSetPiecePenalty;
            else
                d *= kForBallFactor;
        }
        // 4.
        if (!ours && stick > 0.5f) {
            Vector3 u = t - player->GetPosition();
            u.w = 0.0f;
            if (u.LengthSquared() > 0.0f) {
                u = u.Normalised();
                // A full stick straight at the target takes 7.5 off, straight away from it adds
                // 7.5: a distance of 12 scores 4.5 or 19.5.
                d -= kStickBonus * (direction.x * u.x + direction.y * u.y + direction.z * u.z);
            }
        }
        // 5.
        if (player->IsLyingDown()) d += kLyingPenalty;
        c.score = d;
    }
    // Insertion sort keeps equal scores in squad order.
    for (int32_t i = 1; i < m_count; ++i) {
        const Candidate c = m_candidates[i];
        int32_t j = i;
        while (j > 0 && m_candidates[j - 1].score > c.score) {
            m_candidates[j] = m_candidates[j - 1];
            --j;
        }
        m_candidates[j] = c;
    }
}

float PlayerSwitcher::GetScoreOf(const Player* player) const {
    for (int32_t i = 0; i < m_count; ++i)
        if (m_candidates[i].player == player) return m_candidates[i].score;
    return kUnsetScore;
}

Player* PlayerSwitcher::SelectPlayer(Controller* controller, const Vector3& direction, bool forBall) {
    const int32_t slot = SlotOf(controller);
    const float now = GetAiTime();
    // 1.
    if (slot >= 0) m_lastSwitch[slot] = now;
    // The stamp just written keeps this controller's own memory through the sweep; it is the other
    // controllers, last switched more than 0.5 ago, that forget.
    ForgetStaleControllers();
    ComputeScores(direction, forBall);
    // 2.
    const float memory = GetMemoryTime();
    Player* chosen = nullptr;
    // The first pass honours the memory and the second runs after it has been wiped, so null comes
    // back only when nobody can be controlled.
    for (int32_t attempt = 0; attempt < 2 && !chosen; ++attempt) {
        for (int32_t i = 0; i < m_count && !chosen; ++i) {
            Player* player = m_candidates[i].player;
            if (!player->CanBeControlled()) continue;
            const int32_t index = player->GetIndex();
            const float left = slot >= 0 && index >= 0 && index < kPlayerSlots ? m_leftTimes[slot][index] : kNeverLeft;
            // With a memory of 0.4, a player left 0.3 ago is skipped and one left 0.5 ago is
            // taken.
            if (now - left > memory) chosen = player;
        }
        // 3. Nobody else can take control: the memory goes.
        if (!chosen && slot >= 0)
            for (float& left : m_leftTimes[slot]) left = kNeverLeft;
    }
    if (!chosen) return nullptr;
    // 4.
    if (slot >= 0)
        if (const Player* present = controller->GetPlayer()) {
            // The controller still drives its old player here, as attaching is left to the caller;
            // stamping after that would mark the new one.
            const int32_t index = present->GetIndex();
            if (index >= 0 && index < kPlayerSlots) m_leftTimes[slot][index] = now;
        }
    // One threshold serves the whole team, so this also changes the idle wait of its other
    // controllers until an automatic switch or Reset sets it back.
    m_idleThreshold = kIdleAfterSwitch;
    return chosen;
}

void PlayerSwitcher::NoteInputs() {
    if (!m_pTeam) return;
    for (int32_t i = 0; i < m_pTeam->GetControllerCount(); ++i) {
        const Controller* controller = m_pTeam->GetController(i);
        const int32_t slot = SlotOf(controller);
        if (slot < 0) continue;
        if (controller->m_held != 0 || StickMoved(*controller)) m_lastInput[slot] = MatchClock();
    }
}

void PlayerSwitcher::Update() {
    // Comes first so that input from this frame counts before idleness is judged.
    NoteInputs();
    if (InNormalPlay())
        AutomaticSwitch();
    else
        PendingSwitch();
}

void PlayerSwitcher::LockTo(const Controller* controller) {
    const int32_t slot = SlotOf(controller);
    if (slot >= 0) m_locked[slot] = 1;
}

bool PlayerSwitcher::IsLocked(const Controller* controller) const {
    const int32_t slot = SlotOf(controller);
    return slot >= 0 && m_locked[slot] != 0;
}

void PlayerSwitcher::AutomaticSwitch() {
    if (!m_pTeam) return;
    const Game* game = TheGame();
    const Character* keyPlayer = game ? game->GetBall().GetHolder() : nullptr;
    Controller* switching[kControllerSlots];
    bool forced[kControllerSlots];
    int32_t count = 0;
    const float clock = MatchClock();
    // 1.
    for (int32_t i = 0; i < m_pTeam->GetControllerCount() && count < kControllerSlots; ++i) {
        Controller* controller = m_pTeam->GetController(i);
        Player* player = controller->GetPlayer();
        const int32_t slot = SlotOf(controller);
        if (!player || slot < 0 || player == keyPlayer) continue;
        if (gMatchData.GetControllerOption(controller->GetPad()) == 0) continue;
        const PlayerBehaviour* activity = player->GetActivity();
        const bool inAction = activity && activity->IsA(CLASS_PLAYERACTION);
        // A tackle input locked the controller to him while the action runs.
        if (m_locked[slot]) {
            if (inAction) continue;
            // With no action running the lock is dropped, and the controller is judged in this
            // same pass.
            m_locked[slot] = 0;
        }
        // A tackle that asks for the switch comes with the tackles.
        const bool force = player->IsLyingDown() && !inAction;
        // Both times come from the match clock; the switch and leave times use the AI clock and
        // must not be mixed in.
        const bool want = clock - m_lastInput[slot] > m_idleThreshold;
        if (!force && !want) continue;
        switching[count] = controller;
        forced[count] = force;
        ++count;
    }
    if (count == 0) return;
    // 2.
    ComputeScores(Vector3(0.0f, 0.0f, 0.0f, 0.0f), true);
    for (int32_t k = 0; k < count; ++k) {
        Controller* controller = switching[k];
        Player* present = controller->GetPlayer();
        const float presentScore = GetScoreOf(present);
        for (int32_t i = 0; i < m_count; ++i) {
            Player* candidate = m_candidates[i].player;
            if (candidate == present || !candidate->CanBeControlled()) continue;
            // A player lying down gives way to the best candidate whatever the scores; an idle
            // controller moves only if its player is worse by more than the margin.
            if (forced[k] || presentScore - m_candidates[i].score > m_switchMargin) {
                candidate->AttachController(controller);
                m_idleThreshold = kIdleThreshold;
                // Restarts the idle wait, or the same controller could qualify again at the next
                // Update.
                m_lastInput[SlotOf(controller)] = clock;
            }
            // The list is sorted, so if the first eligible candidate misses the margin, later ones
            // would too.
            break;
        }
    }
}

void PlayerSwitcher::PendingSwitch() {
    if (!m_pending || !m_pTeam) return;
    // Cleared before the loop, so one request is served once even if nobody can be selected.
    m_pending = 0;
    for (int32_t i = 0; i < m_pTeam->GetControllerCount(); ++i) {
        Controller* controller = m_pTeam->GetController(i);
        if (Player* player = SelectPlayer(controller, Vector3(0.0f, 0.0f, 0.0f, 0.0f), true))
            player->AttachController(controller);
    }
}

}  // namespace Ai
