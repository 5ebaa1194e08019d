/*
 * Runs the match ball: who holds it, who touched it last, when it will leave the pitch and which
 * referee decision follows when it does. Kick and Strike store a launch that runs at once when it
 * is solved, else in a later PostUpdate. Launches and contacts update the possession state, the
 * holders and the touch records, and CheckOutOfPlay turns a real exit into one decision. The exit
 * prediction and the trajectory are cached behind m_exitPredicted and m_trajectoryValid, so code
 * that changes the flight must clear both.
 */
#include "ai/framework/AiBall.h"

#include <cmath>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Character.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Officials.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/Team.h"
#include "ball/BallLaunch.h"
#include "ball/BallLaunchCategory.h"
#include "core/EventManager.h"
#include "platform/Print.h"
#include "render/References.h"

namespace Ai {

namespace {

constexpr float kEpsilon = 1e-5f;
// The trajectory the ball keeps of its own flight.
constexpr float kOwnTrajectoryHorizon = 2.2f;
// The drop's small downward push.
constexpr float kDropSpeed = -0.01f;
// A throw-in's successor state looks at the ball only after this many frames.
constexpr int32_t kThrowInFrames = 3;
// A body that leaves the ball slower than this only stopped or nudged it:
// a reception under way goes on (its receivers still meet it about where
// they were going).
constexpr float kKeptReceptionSpeed = 4.0f;

BallTiming MatchBallTiming() {
    BallTiming timing;
    timing.secondsPerFrame = GameServices::Program().GetSecondsPerFrame();
    // A frame length of 0.02 s gives 50 frames a second. A length of zero or less cannot be
    // divided by, so the rate falls back to 60 while secondsPerFrame keeps the value it was given.
    timing.framesPerSecond = timing.secondsPerFrame > 0.0f ? 1.0f / timing.secondsPerFrame : 60.0f;
    return timing;
}

// The ball is built with the game, before the AI's own pitch exists; the
// goals are the same at every scale-1 pitch, so a local one gives them.
BallGoalFrame MatchGoalFrame() {
    Pitch pitch;
    pitch.Setup(0, 1.0f);
    const PitchGoal& goal = pitch.GetGoal(1);
    BallGoalFrame frame;
    frame.goalLineX = goal.GetGoalLineX() < 0.0f ? -goal.GetGoalLineX() : goal.GetGoalLineX();
    frame.width = goal.GetMouthWidth();
    frame.height = goal.GetHeight();
    return frame;
}

float FrameSeconds() { return GameServices::Program().GetSecondsPerFrame(); }

Vector3 ToVector(const BallVec& v, float w) { return Vector3(v.x, v.y, v.z, w); }

float Speed(const BallVec& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Player* AsPlayer(Character* character) {
    return character && character->IsA(CLASS_PLAYER) ? static_cast<Player*>(character) : nullptr;
}

Player* PlayerOf(PlayerAction* action) { return action ? action->GetPlayer() : nullptr; }

bool IsA(const Object* object, int32_t id) { return object && object->IsA(id); }

const char* ReleaseName(int32_t kind) {
    switch (kind) {
        case Ball::kReleaseKicked: return "kicked";
        case Ball::kReleaseStruck: return "struck";
        case Ball::kReleaseBodyCollision: return "body collision";
        case Ball::kReleaseOfficial: return "official";
        case Ball::kReleaseSetLoose: return "set loose";
        case Ball::kReleaseGoalFrame: return "goal frame";
        default: return "none";
    }
}

void LogRelease(int32_t kind, const Character* by, const BallVec& velocity) {
    platform::Printf("AI: ball release %d (%s) by %d, %.1f m/s\n", kind, ReleaseName(kind),
                     by ? int(by->GetPlayerId()) : -1, double(Speed(velocity)));
}

}  // namespace

// ---- Pending launch ----

PendingBallLaunch::PendingBallLaunch() : m_pLaunch(new BallLaunch) {}

PendingBallLaunch::~PendingBallLaunch() { delete m_pLaunch; }

bool PendingBallLaunch::IsReady() const { return m_pLaunch->valid != 0; }

void PendingBallLaunch::Clear() {
    m_pAction = nullptr;
    m_pLaunch->valid = 0;
    m_strikeFlag = 0;
    m_isStrike = 0;
}

// ---- Construction ----

Ball::Ball(float radius)
    : m_radius(radius), m_physics(this, MatchBallTiming(), MatchGoalFrame()), m_touchHistory(this) {
    LaunchSolverSets::ms_instance.Load();
    m_pTrajectory = GameServices::BallPlay().MakeBallTrajectory(*this);
}

// Ball users go first, while the rest of the ball is still whole, since releasing an action may
// destroy it and reach back into the ball. The solver sets loaded by the constructor are released
// last.
Ball::~Ball() {
    ReleaseBallUsers();
    if (m_pTrajectory) GameServices::BallPlay().ReleaseBallTrajectory(m_pTrajectory);
    m_pTrajectory = nullptr;
    if (m_pOfficialCollision) m_pOfficialCollision->ReleaseReference();
    m_pOfficialCollision = nullptr;
    LaunchSolverSets::ms_instance.Release();
}

// ---- Per frame ----

void Ball::PostUpdate() {
    // 1.
    UpdatePendingLaunch();
    // Runs before the reception test below, which needs an empty second-holder slot, so a ball let
    // go here can start a reception in this same update.
    LetGoOfAnIdleSecondHolder();
    // 2.
    if (m_possessionState == kHeld) {
        m_direction = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    } else if (m_possessionState == kLoose && !m_pHolder && !m_pSecondHolder && m_releaseKind != kReleaseStruck &&
               !GameServices::TeamPlay().IsTackleWinnerPending() && !m_outOfPlay) {
        BallPlayServices& play = GameServices::BallPlay();
        const float suspension = play.GetReceptionSuspension();
        // A value within rounding of 9e20 counts as no suspension. Otherwise the reception waits
        // for the time given: with a suspension of 12.5 it is held back at 12.0 and free from 12.5
        // on.
        const bool suspended = !(std::fabs(suspension - 9e20f) <= kEpsilon * 9e20f || GetAiTime() >= suspension);
        const Game* game = Game::m_pInstance;
        const GameState* state = game ? game->GetCurrentState() : nullptr;
        if (!play.IsReceptionActive() && !suspended && state && game->GetStateId() == CLASS_GSNORMALPLAY &&
            state->IsBallLive())
            play.StartReception();
    }
    // 3 and 4.
    if (m_possessionState == kLoose || m_possessionState == kPlayedByAction) {
        m_physics.Update(false, BallVec(0.0f, 0.0f, 0.0f, 1.0f));
        // A fresh prediction of the physics (a contact, a stop) may move the
        // exit.
        if (m_physics.TrajectoryRebuilt()) m_exitPredicted = 0, m_trajectoryValid = 0;
        DirectionFromVelocity();
    }
    if (m_pHolder != m_pStampedHolder) StampHolder(m_pHolder);
    // 5.
    CheckOutOfPlay();
    // A missing prediction is made here when a path cleared the flag without predicting, as a
    // strike with strikeFlag does, or when the physics had not finished its samples.
    if (!m_exitPredicted && m_possessionState != kHeld && m_physics.m_state != kBallAtRest) CalculatePrediction();
    // 6: the touch history's update does nothing.
    m_touchHistory.Refresh();
    // 7.
    if (m_pLastPlayedBy != m_pLastToucherSeen) {
        m_pLastToucherSeen = m_pLastPlayedBy;
        const Clock* clock = Clock::m_pInstance;
        m_holderChangeTime = clock ? clock->GetMatchClock() : 0.0f;
    }
    // 8.
    m_timeAtRest = m_physics.m_state == kBallAtRest ? m_timeAtRest + FrameSeconds() : 0.0f;
    // 9.
    m_contactThisFrame = 0;
}

void Ball::UpdateHeldBallPose(bool force) {
    if (m_possessionState != kHeld && !force) return;
    m_physics.UpdateHeld();
    if (force) m_physics.DetachFromSkeleton();
}

void Ball::DirectionFromVelocity() {
    if (m_physics.m_state == kBallAtRest) {
        m_direction = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    Vector3 v = ToVector(m_physics.GetVelocity(), 1.0f).Normalised();
    v.w = 1.0f;
    m_direction = v;
}

// Records the change on the AI clock. Kind 0 is a ball taken and kind 1 a ball set free;
// m_pLastHolder is left alone when the ball is freed, so it still names who had it last. Callers
// look at m_pStampedHolder first, because a repeated call would restart the times.
void Ball::StampHolder(Character* holder) {
    m_pStampedHolder = holder;
    const float now = GetAiTime();
    m_lastHolderTime = now;
    if (holder) {
        m_pLastHolder = holder;
        m_holderChangeKind = 0;
    } else {
        m_holderChangeKind = 1;
        m_freeTime = now;
    }
}

// ---- Launches ----

void Ball::Kick(PlayerAction* action, const BallLaunch& launch) {
    // There is one pending slot, so a second launch replaces one still waiting. ExecuteKick is
    // tried at once; when valid is 0 it returns, and PostUpdate tries again each frame until the
    // launch is ready.
    m_pendingLaunch.m_pAction = action;
    *m_pendingLaunch.m_pLaunch = launch;
    m_pendingLaunch.m_pLaunch->valid = launch.valid;
    m_pendingLaunch.m_strikeFlag = 0;
    m_pendingLaunch.m_isStrike = 0;
    ExecuteKick();
}

void Ball::Strike(PlayerAction* action, const BallLaunch& launch, bool strikeFlag) {
    m_pendingLaunch.m_pAction = action;
    *m_pendingLaunch.m_pLaunch = launch;
    m_pendingLaunch.m_pLaunch->valid = launch.valid;
    m_pendingLaunch.m_strikeFlag = strikeFlag ? 1 : 0;
    m_pendingLaunch.m_isStrike = 1;
    ExecuteStrike();
}

void Ball::UpdatePendingLaunch() {
    if (!m_pendingLaunch.IsReady()) return;
    if (m_pendingLaunch.m_isStrike)
        ExecuteStrike();
    else
        ExecuteKick();
}

void Ball::TellStateOfTouch(PlayerAction* action, Player* player) {
    Game* game = Game::m_pInstance;
    if (!game || &game->GetBall() != this) {
        GameServices::BallPlay().InvalidateTrajectories();
        return;
    }
    if (GameState* state = game->GetCurrentState()) {
        BallTouch touch;
        touch.action = action;
        touch.player = player;
        state->OnBallTouched(touch);
    } else {
        GameServices::BallPlay().InvalidateTrajectories();
    }
}

// Frees the ball and credits the kicker without keeping him as holder. The reception is closed
// before the kick enters the touch history, so ResetReception still sees the previous touch, such
// as the pass that was being received. The direction is refreshed after the launch and before
// NoteTouch, which measures the turn from the old direction to the new one. SetHolder comes late
// because it tells the old holder he lost the ball and rewrites the release data.
void Ball::ExecuteKick() {
    // A kick whose launch is not solved waits for the next post-update.
    if (!m_pendingLaunch.IsReady()) return;
    PlayerAction* action = m_pendingLaunch.m_pAction;
    Player* player = PlayerOf(action);
    // 1.
    m_possessionState = kLoose;
    m_allowContacts = 1;
    m_pSecondHolder = nullptr;
    // Taken before the launch moves the ball. CheckOutOfPlay uses it to let a restart played from
    // beyond the line come onto the pitch before an exit counts.
    m_kickedFromOutside = IsOutsidePitch(m_physics.GetPosition()) ? 1 : 0;
    m_trajectoryValid = 0;
    // Must precede ResetReception, whose role refresh happens only within two frames of this time.
    m_releaseTime = GetAiTime();
    if (player && GameServices::BallPlay().IsReceptionActive()) GameServices::BallPlay().NoteReceptionTouch(player);
    ResetReception();
    // 2.
    m_physics.Launch(*m_pendingLaunch.m_pLaunch);
    // A throw or kick sent off from in front of his body does not meet it
    // on the way out: a throw-in into his own back stuck against him.
    if (player) LeaveKicker(player);
    // 3.
    if (action) {
        m_touchHistory.Push(action);
        AddTouch(&action->GetClassRecord(), player);
        m_releaseKind = kReleaseKicked;
        if (action->IsA(CLASS_PASPECIALPASS)) GameServices::BallPlay().OnBallPlayed(player, false);
    } else {
        m_releaseKind = kReleaseBodyCollision;
    }
    m_cleanRelease = 1;
    // 4.
    DirectionFromVelocity();
    NoteTouch(player);
    m_exitPredicted = 0;
    LogRelease(m_releaseKind, player, m_physics.GetVelocity());
    // 5.
    const Game* game = Game::m_pInstance;
    if (player && game && &game->GetBall() == this && RefereeOptions::FromMatchData().offside) {
        const int32_t state = game->GetStateId();
        if (state == CLASS_GSNORMALPLAY || state == CLASS_GSPENALTY || state == CLASS_GSFREEKICK)
            RefereeDecision::Make(new OffsideDecision(player, player->GetTeamIndex()));
    }
    // 6.
    SetHolder(player, true);
    // 7.
    TellStateOfTouch(action, player);
    m_pendingLaunch.Clear();
    CalculatePrediction();
}

// Sends the ball off for a strike, in one of four ways. With strikeFlag the method stops after the
// launch and its records, leaving the holders alone and the exit to the next PostUpdate. A kept
// control touch makes the player holder and gives him the possessor role. A hurried one empties
// both holder slots. Any other uses the second-holder slot, and PostUpdate starts no reception
// while that slot is filled.
void Ball::ExecuteStrike() {
    if (!m_pendingLaunch.IsReady()) return;
    PlayerAction* action = m_pendingLaunch.m_pAction;
    Player* player = PlayerOf(action);
    const bool strikeFlag = m_pendingLaunch.m_strikeFlag != 0;
    // 1.
    m_possessionState = kLoose;
    m_allowContacts = 1;
    m_trajectoryValid = 0;
    m_releaseTime = GetAiTime();
    int32_t touchKind = 0;
    bool requested = false, forced = false, hurried = false;
    const bool control = action && action->IsA(CLASS_PACONTROL) &&
                         GameServices::BallPlay().GetControlTouch(action, touchKind, requested, forced, hurried);
    // Kind 1 with neither flag set is not a kept touch, and neither is any other kind: kind 1 and
    // forced keeps the ball, kind 2 and forced does not.
    const bool keeps = control && touchKind == 1 && (requested || forced);
    if (player && GameServices::BallPlay().IsReceptionActive()) GameServices::BallPlay().NoteReceptionTouch(player);
    ResetReception();
    // 2.
    if (!strikeFlag && action) {
        m_touchHistory.Push(action);
        AddTouch(&action->GetClassRecord(), player);
    }
    // 3.
    if (keeps && !strikeFlag)
        GameServices::BallPlay().StopReception();
    else
        GameServices::BallPlay().OnBallPlayed(player, strikeFlag);
    // 4.
    m_physics.Launch(*m_pendingLaunch.m_pLaunch);
    DirectionFromVelocity();
    m_exitPredicted = 0;
    // The striker's follow-through does not meet the ball it sends off; a
    // touch he keeps at his feet stays his to meet.
    if (player && (!keeps || strikeFlag)) LeaveKicker(player);
    // 5.
    if (!keeps || strikeFlag) {
        m_pLastPlayedBy = player;
        if (player && !player->IsKeeper()) m_pLastOutfieldToucher = player;
        // A requested touch of kind 1 makes keeps true, so it gets into this branch only with
        // strikeFlag set; 0 is therefore stored for such a strike and 1 for all others.
        m_cleanRelease = control && touchKind == 1 && requested ? 0 : 1;
        m_releaseKind = strikeFlag ? kReleaseStruck : kReleaseKicked;
        const Game* game = Game::m_pInstance;
        if (!strikeFlag && m_cleanRelease == 1 && player && game && &game->GetBall() == this &&
            RefereeOptions::FromMatchData().offside) {
            const int32_t state = game->GetStateId();
            if (state == CLASS_GSNORMALPLAY || state == CLASS_GSPENALTY || state == CLASS_GSFREEKICK)
                RefereeDecision::Make(new OffsideDecision(player, player->GetTeamIndex()));
        }
    } else {
        m_releaseKind = kReleaseKicked;
    }
    LogRelease(m_releaseKind, player, m_physics.GetVelocity());
    // 6.
    m_pendingLaunch.Clear();
    NoteTouch(player);
    if (strikeFlag) return;
    Game* game = Game::m_pInstance;
    if (keeps) {
        // 7.
        m_allowContacts = 0;
        if (player) {
            Object* made = CreateById(CLASS_PRPOSSESSOR, player);
            if (made && made->IsA(CLASS_PLAYERROLE))
                player->SetRole(static_cast<PlayerRole*>(made));
            else
                delete made;
        }
        SetHolder(player, false);
    } else if (hurried) {
        // 8.
        m_pSecondHolder = nullptr;
        SetHolder(nullptr, false);
        TellStateOfTouch(action, player);
    } else {
        // 9.
        if (m_pSecondHolder) {
            if (game) game->OnPossessionGained(0, m_pSecondHolder);
        } else {
            // Traced with no holder and a player P: P becomes holder, the game hears of the gain,
            // P is copied to the second slot, and SetHolder(nullptr, false) empties the first and
            // tells P's activity. The second slot survives because SetHolder, with the ball loose,
            // clears it only when it is given a character.
            if (!m_pHolder) {
                m_pHolder = player;
                if (game) game->OnPossessionGained(1, player);
            }
            m_pSecondHolder = m_pHolder;
            SetHolder(nullptr, false);
        }
        TellStateOfTouch(action, player);
    }
    // 10.
    CalculatePrediction();
}

// Handles a body meeting the ball. The shot report comes before the collision is pushed, because
// it looks for the shot at the front of the touch history. The player is credited as last toucher
// but holds nothing. Only with redirect are the direction, the game state and the exit prediction
// brought up to date.
void Ball::OnPlayerCollision(PlayerAction* collision, bool redirect) {
    Player* player = PlayerOf(collision);
    // 1.
    m_possessionState = kLoose;
    m_contactThisFrame = 1;
    // 2.
    if (m_touchHistory.GetCount() > 0 && IsA(m_touchHistory.GetAt(0), CLASS_PASHOT)) EmitShotTouched(player);
    // 3.
    if (player && player->IsKeeper()) EmitKeeperTouch(player);
    // 4. A ball stopped or nudged by a body is still the reception's: a
    // restart released every entry, the locked winner too, and a ball held
    // against a player through a run of body collisions was started again
    // every few frames with nobody ever playing it.
    const BallVec after = m_physics.GetVelocity();
    const float speed2 = after.x * after.x + after.y * after.y + after.z * after.z;
    // Compared squared to spare a root: 3 m/s gives 9, below 16, and an active reception goes on,
    // while 5 m/s gives 25 and ends it. With no reception active the call still runs for its role
    // refresh.
    if (!GameServices::BallPlay().IsReceptionActive() || speed2 >= kKeptReceptionSpeed * kKeptReceptionSpeed)
        ResetReception();
    if (collision) {
        m_touchHistory.Push(collision);
        AddTouch(&collision->GetClassRecord(), player);
    }
    m_releaseKind = kReleaseBodyCollision;
    m_cleanRelease = 1;
    m_lastContactKind = 3;
    // 5.
    SetHolder(player, true);
    m_pSecondHolder = nullptr;
    NoteTouch(player);
    LogRelease(m_releaseKind, player, m_physics.GetVelocity());
    // 6.
    if (redirect) {
        DirectionFromVelocity();
        TellStateOfTouch(collision, player);
        m_exitPredicted = 0;
        m_trajectoryValid = 0;
        CalculatePrediction();
    }
}

void Ball::OnDeflection(ExtraAction* officialCollision, bool redirect) {
    m_possessionState = kLoose;
    m_contactThisFrame = 1;
    ResetReception();
    // The new reference is taken before the old one is dropped, and a repeat of the same collision
    // changes no count.
    if (officialCollision != m_pOfficialCollision) {
        if (officialCollision) officialCollision->AddReference();
        if (m_pOfficialCollision) m_pOfficialCollision->ReleaseReference();
        m_pOfficialCollision = officialCollision;
    }
    m_releaseKind = kReleaseOfficial;
    m_cleanRelease = 1;
    m_lastContactKind = 3;
    SetHolder(nullptr, true);
    m_pSecondHolder = nullptr;
    LogRelease(m_releaseKind, nullptr, m_physics.GetVelocity());
    if (!redirect) return;
    DirectionFromVelocity();
    NoteTouch(nullptr);
    if (Game* game = Game::m_pInstance)
        game->OnPossessionGained(0, m_pOfficialCollision ? m_pOfficialCollision->GetExtra() : nullptr);
    m_releaseTime = GetAiTime();
    TellStateOfTouch(nullptr, nullptr);
    m_exitPredicted = 0;
    m_trajectoryValid = 0;
    CalculatePrediction();
}

// Reports a shot that came back off a post or the crossbar. The ball must be moving away from the
// end it is at: x = 52 with a velocity of -8 along x qualifies. Because m_releaseKind must still
// be kicked and is then set to goal frame, a second contact by the same shot is not reported
// again.
void Ball::OnGoalFrameContact(int part) {
    m_possessionState = kLoose;
    const BallVec p = m_physics.GetPosition();
    const BallVec v = m_physics.GetVelocity();
    if ((part == 1 || part == 2) && m_touchHistory.GetCount() > 0 && IsA(m_touchHistory.GetAt(0), CLASS_PASHOT) &&
        m_releaseKind == kReleaseKicked && (p.x < 0.0f) != (v.x < 0.0f)) {
        ShotEvent event{};
        Player* shooter = PlayerOf(m_touchHistory.GetAt(0));
        event.playerId = shooter ? shooter->GetPlayerId() : int16_t(0);
        event.side = shooter ? shooter->GetTeamIndex() : 0;
        event.outcome = 10;
        event.shotKind = 1;
        EventManager::ms_instance.Emit(event);
        m_shotTally.OnReport(event.outcome);
    }
    m_releaseKind = kReleaseGoalFrame;
    m_cleanRelease = -1;
    m_goalFrameContactTime = GetAiTime();
    DirectionFromVelocity();
    ResetReception();
    m_pSecondHolder = nullptr;
    SetHolder(nullptr, true);
    platform::Printf("AI: ball hit the goal frame (%s)\n", part == 1 ? "post" : part == 2 ? "crossbar" : "frame");
    TellStateOfTouch(nullptr, nullptr);
    m_exitPredicted = 0;
    m_trajectoryValid = 0;
    CalculatePrediction();
}

namespace {

// Whether the player is one of the match's players now (a pointer kept by an
// old action may name one substituted since).
bool IsInMatch(const Player* player) {
    // Walks both teams comparing addresses and never reads through the pointer, so it can be asked
    // about a player who is gone.
    const Game* game = Game::m_pInstance;
    if (!game) return false;
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        for (int32_t i = 0; team && i < team->GetPlayerCount(); ++i)
            if (team->GetPlayer(i) == player) return true;
    }
    return false;
}

}  // namespace

// Ends an active reception, releasing both receivers before it stops, then refreshes roles left
// over from it. The second part runs only within two frames of m_releaseTime, 0.04 s at 0.02 s a
// frame. It looks at the newest touch: a pass has its target's receiver role reconsidered, and the
// one who played a control, pass, special pass or shot has his own refreshed.
void Ball::ResetReception() {
    BallPlayServices& play = GameServices::BallPlay();
    // 1.
    if (play.IsReceptionActive()) {
        for (int32_t side = 0; side < 2; ++side)
            if (Character* receiver = play.GetReceiver(side)) play.ReleaseReceiver(receiver, 1);
        play.StopReception();
    }
    // 2.
    if (std::fabs(GetAiTime() - m_releaseTime) > 2.0f * FrameSeconds() + kEpsilon) return;
    if (m_touchHistory.GetCount() == 0) return;
    PlayerAction* newest = m_touchHistory.GetAt(0);
    if (newest->IsA(CLASS_PAPASS)) {
        Player* receiver = nullptr;
        Vector3 target;
        // An old pass's receiver may have left the match since (substituted):
        // only a player still in a team is asked.
        if (play.GetPassTarget(newest, receiver, target) && receiver && IsInMatch(receiver)) {
            const PlayerRole* role = receiver->GetCurrentRole();
            const PlayerRole* pending = receiver->GetPendingRole();
            if (IsA(role, CLASS_PRRECEIVER) && (!pending || !pending->IsA(CLASS_PRRECEIVER))) receiver->RefreshRole();
        }
    }
    if (newest->IsA(CLASS_PACONTROL) || newest->IsA(CLASS_PAPASS) || newest->IsA(CLASS_PASPECIALPASS) ||
        newest->IsA(CLASS_PASHOT)) {
        if (Player* player = newest->GetPlayer()) {
            const bool receiving = IsA(player->GetCurrentRole(), CLASS_PRRECEIVER);
            const PlayerRole* pending = player->GetPendingRole();
            const bool pendingReceiving = IsA(pending, CLASS_PRRECEIVER);
            // A receiver with some other role pending is left alone, since he is about to change
            // anyway; a pending receiver role is refreshed whatever the current one is.
            if ((receiving && (!pending || pendingReceiving)) || (!receiving && pendingReceiving)) player->RefreshRole();
        }
    }
}

// Passes a touch to the teams, the team-play service and the tallies, and measures how far the
// ball turned. The angle is taken once per moment of AI time: SetPossession can reach this twice,
// through SetHolder and then directly, and the second pass would compare the direction with itself
// and lose the real turn.
void Ball::NoteTouch(Character* character) {
    const float now = GetAiTime();
    if (std::fabs(m_deflectionTime - now) > kEpsilon) {
        m_deflectionAngle = ArcCos(m_previousDirection.Dot(m_direction));
        m_deflectionTime = now;
    }
    Player* player = AsPlayer(character);
    if (Game* game = Game::m_pInstance)
        if (&game->GetBall() == this)
            for (int32_t side = 0; side < 2; ++side)
                if (Team* team = game->GetTeam(side)) team->OnBallTouched(player);
    GameServices::TeamPlay().OnBallTouched(character);
    m_passTally.OnTouched(player);
    m_shotTally.OnTouched(player);
    m_previousDirection = m_direction;
}

// Expects the shot still to be the newest touch, as the shooter is read from there. Outcome 4 is a
// keeper's touch, 6 a touch by a player in the free-kick role with its fourth flag set, and 5 any
// other, a missing player included.
void Ball::EmitShotTouched(Player* player) {
    ShotEvent event{};
    Player* shooter = PlayerOf(m_touchHistory.GetCount() > 0 ? m_touchHistory.GetAt(0) : nullptr);
    event.playerId = shooter ? shooter->GetPlayerId() : int16_t(0);
    event.side = shooter ? shooter->GetTeamIndex() : 0;
    const PlayerRole* role = player ? player->GetCurrentRole() : nullptr;
    if (player && player->IsKeeper())
        event.outcome = 4;
    else if (IsA(role, CLASS_PRFREEKICK) && role->GetFourthFlag())
        event.outcome = 6;
    else
        event.outcome = 5;
    event.shotKind = 1;
    EventManager::ms_instance.Emit(event);
    m_shotTally.OnReport(event.outcome);
}

void Ball::EmitKeeperTouch(Player* player) {
    if (!player) return;
    if (IsA(player->GetActivity(), CLASS_PAKEEPERBLOCK)) return;
    const BallVec p = m_physics.GetPosition();
    const BallVec v = m_physics.GetVelocity();
    KeeperActionEvent event{};
    event.playerId = player->GetPlayerId();
    event.team = player->GetTeamIndex();
    event.kind = 7;
    event.value = 0;
    event.ballSpeed = Speed(v);
    event.headingForGoal = (p.x < 0.0f) == (v.x < 0.0f) ? 1 : 0;
    EventManager::ms_instance.Emit(event);
}

// ---- Possession ----

void Ball::SetPossession(int32_t mode, Character* character) {
    // Mode 1 puts the ball in the character's hands, any other mode sets it loose. A repeat by the
    // present holder returns early, so it is not counted as another touch; when a second holder
    // exists he is the one compared.
    if (mode == 1) {
        const bool heldBy = m_possessionState == kHeld &&
                            (m_pSecondHolder ? m_pSecondHolder == character : m_pHolder == character);
        if (heldBy) return;
        m_possessionState = kHeld;
        SetHolder(character, false);
        NoteTouch(character);
        return;
    }
    if (m_pSecondHolder) m_pHolder = nullptr;
    // A loose ball no longer follows anyone's hands.
    if (m_possessionState == kHeld) m_physics.DetachFromSkeleton();
    m_possessionState = kLoose;
}

// Moves the ball to a new holder and passes the news on. With touchOnly the character is credited
// with a touch but nobody is first holder afterwards. counted says that the touch enters the
// records, changed that a hold began or ended. What happens depends on m_possessionState, so
// callers set the state first: a held ball takes the first case, a loose one the second, and in
// other states little more than the pointer and its stamp changes.
void Ball::SetHolder(Character* character, bool touchOnly) {
    Character* oldHolder = m_pHolder;
    m_pHolder = touchOnly ? nullptr : character;
    m_willGoOut = 0;
    bool counted = false;
    bool changed = false;
    Game* game = Game::m_pInstance;
    const bool ours = game && &game->GetBall() == this;
    BallPlayServices& play = GameServices::BallPlay();
    switch (m_possessionState) {
        case kHeld: {
            if (character && character == oldHolder) break;
            if (Player* old = AsPlayer(oldHolder))
                if (IsA(old->GetCurrentRole(), CLASS_PRPOSSESSOR)) {
                    old->GetCurrentRole()->SetFourthFlag(false);
                    old->RefreshRole();
                }
            if (m_pSecondHolder && m_pSecondHolder != character) {
                m_pSecondHolder = nullptr;
                play.StopReception();
                counted = true;
            } else {
                const bool wasSecond = m_pSecondHolder && m_pSecondHolder == character;
                play.OnBallPlayed(character, m_pSecondHolder == nullptr);
                if (wasSecond) break;
                counted = true;
            }
            if (Player* player = AsPlayer(character))
                if (PlayerBehaviour* activity = player->GetActivity()) activity->OnPossessionChanged(true);
            NoteTouch(character);
            changed = true;
            break;
        }
        case kLoose: {
            if (oldHolder && (touchOnly || oldHolder != m_pHolder)) {
                if (Player* old = AsPlayer(oldHolder))
                    if (PlayerBehaviour* activity = old->GetActivity()) activity->OnPossessionChanged(false);
                changed = true;
            }
            // A loose ball given no character leaves the second holder in place, which is why
            // callers that want both slots empty clear it themselves.
            if (character && touchOnly) {
                m_pSecondHolder = nullptr;
                counted = true;
            } else if (character) {
                if (Player* player = AsPlayer(character))
                    if (PlayerBehaviour* activity = player->GetActivity()) activity->OnPossessionChanged(true);
                play.StopReception();
                m_pSecondHolder = nullptr;
                counted = true;
                changed = true;
            }
            break;
        }
        default: break;
    }
    if (counted) {
        m_pLastPlayedBy = character;
        m_releaseTime = GetAiTime();
        if (Player* player = AsPlayer(character))
            if (!player->IsKeeper()) m_pLastOutfieldToucher = character;
        // 1 when a free ball was touched, 0 when it left a holder or was taken by one. This
        // replaces the 1 that ExecuteKick stored before its call, so a kick out of someone's
        // possession ends up as 0.
        m_cleanRelease = touchOnly && !oldHolder ? 1 : 0;
    }
    if (m_pHolder != m_pStampedHolder) StampHolder(m_pHolder);
    // The first argument is 1 for a holder newly in possession; a mere touch sends 0 with the
    // toucher. A ball other than the match's own sends nothing.
    if (ours && (m_possessionState == kLoose || (m_possessionState == kHeld && counted)))
        game->OnPossessionGained(counted && changed && m_pHolder ? 1 : 0, m_pHolder ? m_pHolder : character);
}

// Answers 0 and changes nothing unless the ball is held and the character is in one of the two
// holder slots. The state is made loose first, so that SetHolder takes its loose branch.
int32_t Ball::LosePossession(Character* character) {
    if (!character || m_possessionState != kHeld || (character != m_pHolder && character != m_pSecondHolder)) return 0;
    m_possessionFlag = 0;
    SetPossession(0, nullptr);
    // The character no longer holds the loose ball: he is told, and no
    // reception waits on a holder who let go.
    SetHolder(nullptr, true);
    return 1;
}

// Lets the ball fall from the hands; forced does so even when it is not held. The holder is
// remembered before LosePossession empties the slot, because the shoot-out push needs his facing
// and the log his number.
void Ball::Drop(bool forced) {
    if (m_possessionState != kHeld && !forced) return;
    m_allowContacts = 1;
    Character* holder = m_pHolder ? m_pHolder : m_pSecondHolder;
    if (holder) LosePossession(holder);
    BallVec velocity(0.0f, kDropSpeed, 0.0f, 0.0f);
    const Game* game = Game::m_pInstance;
    const bool shootout = game && (game->GetStateId() == CLASS_GSPENALTYSHOOTOUT ||
                                   game->GetPreviousStateId() == CLASS_GSPENALTYSHOOTOUT);
    if (shootout && holder) {
        Vector3 facing = holder->GetDirection();
        facing.y = 0.0f;
        facing = facing.Normalised();
        velocity.x += facing.x * kShootoutDropSpeed;
        velocity.z += facing.z * kShootoutDropSpeed;
    }
    m_physics.DetachFromSkeleton();
    const float dt = FrameSeconds();
    const BallVec p = m_physics.GetPosition();
    m_physics.SetPosition(BallVec(p.x + velocity.x * dt, p.y + velocity.y * dt, p.z + velocity.z * dt, 1.0f));
    BallLaunch launch;
    launch.SetupFromVelocity(m_physics, velocity, BallVec());
    m_physics.Launch(launch);
    m_possessionState = kLoose;
    m_releaseTime = GetAiTime();
    m_releaseKind = kReleaseKicked;
    m_pHolder = nullptr;
    m_pSecondHolder = nullptr;
    if (m_pStampedHolder) StampHolder(nullptr);
    DirectionFromVelocity();
    m_exitPredicted = 0;
    m_trajectoryValid = 0;
    LogRelease(m_releaseKind, holder, m_physics.GetVelocity());
    CalculatePrediction();
}

void Ball::LetGoOfAnIdleSecondHolder() {
    // A touch keeps its player the ball's second holder while he plays it:
    // as the possessor who runs after it, or on an action. One left in any
    // other role with nothing to do held the ball from everybody: no
    // reception starts while it has a holder, and it lay untouched for the
    // rest of the half (a served first touch whose player went back to his
    // default role).
    const Player* player = m_possessionState == kLoose && !m_pHolder ? AsPlayer(m_pSecondHolder) : nullptr;
    if (!player || player->GetCurrentAction()) return;
    const PlayerRole* current = player->GetCurrentRole();
    const PlayerRole* pending = player->GetPendingRole();
    if ((current && current->IsA(CLASS_PRPOSSESSOR)) || (pending && pending->IsA(CLASS_PRPOSSESSOR))) return;
    m_pSecondHolder = nullptr;
}

// Frees the ball with nobody credited. With no delay a reception starts at once; otherwise
// PostUpdate may start it when the suspension is over: a delay of 0.5 at time 30 allows it from
// 30.5. The ball is not launched anew, so its direction is read from the velocity it has.
void Ball::SetLoose(float delay) {
    m_possessionState = kLoose;
    m_allowContacts = 1;
    m_trajectoryValid = 0;
    ResetReception();
    SetHolder(nullptr, true);
    m_pSecondHolder = nullptr;
    DirectionFromVelocity();
    m_releaseKind = kReleaseSetLoose;
    m_exitPredicted = 0;
    BallPlayServices& play = GameServices::BallPlay();
    if (delay <= 0.0f)
        play.StartReception();
    else
        play.SetReceptionSuspension(GetAiTime() + delay);
    LogRelease(m_releaseKind, nullptr, m_physics.GetVelocity());
    CalculatePrediction();
}

// Puts the ball at rest at a point. The physics is reset before the position and the rest state
// are written, so the reset cannot undo them. Holders are cleared directly instead of through
// SetHolder, so no role, activity or game is told. The touch history and the last-played records
// stay, unlike in Reset.
void Ball::PlaceAt(const Vector3& position) {
    m_physics.DetachFromSkeleton();
    m_physics.Reset();
    m_physics.SetPosition(BallVec(position.x, position.y, position.z, 1.0f));
    m_physics.m_state = kBallAtRest;
    m_possessionState = kLoose;
    m_pHolder = nullptr;
    m_pSecondHolder = nullptr;
    if (m_pStampedHolder) StampHolder(nullptr);
    m_allowContacts = 1;
    m_goalMouthEntry = 0;
    m_direction = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    m_exitPredicted = 0;
    m_willGoOut = 0;
    m_trajectoryValid = 0;
    m_kickedFromOutside = 0;
    m_predictedExitKind = -1;
    m_predictedExitSample = -1;
    m_predictedExitTime = -1.0f;
    // The ball's scene entity takes the new state through the physical ball,
    // which it reads every frame.
}

void Ball::Reset() {
    ReleaseBallUsers();
    m_allowContacts = 1;
    m_touchHistory.Clear();
    SettleTouches(0);
    m_touchCount = 0;
    m_pendingLaunch.Clear();
    m_physics.DetachFromSkeleton();
    m_physics.Reset();
    m_possessionState = kLoose;
    m_goalFrameContactTime = kUnset;
    m_releaseTime = kUnset;
    m_pLastPlayedBy = m_pLastOutfieldToucher = m_pHolder = m_pSecondHolder = nullptr;
    m_pLastHolder = m_pStampedHolder = m_pLastToucherSeen = nullptr;
    m_exitPredicted = m_outOfPlay = m_willGoOut = m_kickedFromOutside = 0;
    m_trajectoryValid = 0;
    m_predictedExitKind = -1;
    m_predictedExitSample = -1;
    m_predictedExitTime = -1.0f;
    m_goalMouthEntry = 0;
    if (m_pOfficialCollision) m_pOfficialCollision->ReleaseReference();
    m_pOfficialCollision = nullptr;
    m_holderChangeKind = 1;
    m_lastContactKind = 0;
    m_keepDeflection = false;
    m_direction = Vector3(0.0f, 0.0f, 0.0f, 1.0f);
}

void Ball::StartPeriod() {
    SettleTouches(0);
    m_passTally.OnPeriodEnd();
}

// Removes a character from the ball's records, which hold plain pointers. The stamp is renewed
// after m_pHolder is cleared, so the loss gets its time. Touch records stay with a null player so
// their order is kept, but one action of his in the history or among the ball users empties that
// whole list.
void Ball::ForgetCharacter(const Character* character) {
    if (!character) return;
    if (m_pHolder == character) {
        m_pHolder = nullptr;
        if (m_possessionState == kHeld) m_possessionState = kLoose;
    }
    if (m_pSecondHolder == character) m_pSecondHolder = nullptr;
    if (m_pStampedHolder == character) StampHolder(m_pHolder);
    if (m_pLastHolder == character) m_pLastHolder = nullptr;
    if (m_pLastPlayedBy == character) m_pLastPlayedBy = nullptr;
    if (m_pLastOutfieldToucher == character) m_pLastOutfieldToucher = nullptr;
    if (m_pLastToucherSeen == character) m_pLastToucherSeen = nullptr;
    if (m_pFallbackPlayer == character) m_pFallbackPlayer = nullptr;
    if (m_pLastDecisionPlayer == character) m_pLastDecisionPlayer = nullptr;
    for (int32_t i = 0; i < m_touchCount; ++i)
        if (m_touches[i].player == character) m_touches[i].player = nullptr;
    // His actions in the touch history would outlive him: the history goes.
    for (int32_t i = 0; i < m_touchHistory.GetCount(); ++i)
        if (m_touchHistory.GetAt(i)->GetPlayer() == character) {
            m_touchHistory.Clear();
            break;
        }
    for (int32_t i = 0; i < m_ballUserCount; ++i)
        if (m_pBallUsers[i]->GetPlayer() == character) {
            ReleaseBallUsers();
            break;
        }
}

// ---- Exit prediction and goal detection ----

bool Ball::IsOutsidePitch(const BallVec& position) const {
    const Pitch* pitch = Pitch::m_pInstance;
    if (!pitch) return false;
    return !pitch->Contains(Vector3(position.x, position.y, position.z, 1.0f), -m_radius, false);
}

// True during a throw-in and for the first frames of the state after it, so a ball still beyond
// the line is not judged. At 0.02 s a frame the window closes at 0.06 s; taking kEpsilon off
// closes it there even when rounding leaves the elapsed time slightly short.
bool Ball::InThrowInWindow() const {
    const Game* game = Game::m_pInstance;
    if (!game) return false;
    const GameState* state = game->GetCurrentState();
    if (game->GetStateId() == CLASS_GSTHROWIN) return true;
    if (game->GetPreviousStateId() != CLASS_GSTHROWIN || !state) return false;
    return state->GetElapsedTime(GetAiTime()) < kThrowInFrames * FrameSeconds() - kEpsilon;
}

// A throw starts beyond the line, and CalculatePrediction counts a current sample that is outside
// as the first crossing. The real exit is then the second, so 2 is answered; once the ball is
// inside, or with no throw-in involved, it is 1.
int32_t Ball::CrossingsNeeded() const {
    const Game* game = Game::m_pInstance;
    if (!game) return 1;
    const GameState* state = game->GetCurrentState();
    const bool young = state && state->GetElapsedTime(GetAiTime()) <= 2.0f * FrameSeconds() + kEpsilon;
    const bool throwIn = (game->GetStateId() == CLASS_GSTHROWIN && young) ||
                         game->GetPreviousStateId() == CLASS_GSTHROWIN;
    if (!throwIn) return 1;
    const int32_t current = m_physics.CurrentSample();
    return IsOutsidePitch(m_physics.Samples()[current]) ? 2 : 1;
}

void Ball::EnsurePrediction() {
    if (!m_exitPredicted) CalculatePrediction();
}

// Searches the physics' predicted samples for the first one beyond the line and stores its index,
// time, place and kind. All results are cleared first, so a return before the search means that no
// exit is known. m_exitPredicted is set at the start and stays 1 even when no exit is found, so
// the search is not repeated each frame; it goes back to 0 while samples are still being built.
void Ball::CalculatePrediction() {
    // 1.
    m_predictedExitPoint = Vector3();
    m_predictedExitSample = -1;
    m_exitPredicted = 1;
    m_predictedExitTime = -1.0f;
    m_willGoOut = 0;
    m_predictedExitKind = -1;
    CheckOutOfPlay();
    // 2.
    const int32_t current = m_physics.CurrentSample();
    const int32_t last = m_physics.LastValidSample();
    if (m_physics.m_state == kBallAtRest || m_possessionState == kHeld || m_outOfPlay || last <= current) return;
    // A prediction still being built is looked at again once it is whole.
    if (!m_physics.PredictionComplete()) m_exitPredicted = 0;
    const BallVec* samples = m_physics.Samples();
    // 3.
    const int32_t needed = CrossingsNeeded();
    // 4.
    const BallVec here = m_physics.GetPosition();
    const BallVec end = samples[last];
    Vector3 toEnd(end.x - here.x, 0.0f, end.z - here.z);
    Vector3 travel(m_direction.x, 0.0f, m_direction.z);
    // The dot product of two unit vectors is the cosine of their angle, so above 0.99 the end of
    // the flight lies within about 8 degrees of the present direction. Such a flight that ends
    // inside is taken to stay inside and needs no search.
    const bool straight = toEnd.Normalised().Dot(travel.Normalised()) > 0.99f;
    if (straight && needed == 1) {
        if (!IsOutsidePitch(end)) return;
        m_willGoOut = 1;
    }
    // 5 and 6: count crossings from inside to outside.
    int32_t exitSample = -1;
    int32_t crossings = 0;
    bool wasOutside = false;
    // The coarse walk can land up to nine samples late, so this steps back to the first sample
    // outside. With current 40 and the line crossed at 57, the walk stops at 60 and this returns
    // 57, as 56 is inside.
    const auto walkBack = [&](int32_t sample) {
        while (sample - 1 > current && IsOutsidePitch(samples[sample - 1])) --sample;
        return sample;
    };
    int32_t coarseLast = current;
    for (int32_t s = current; s <= last; s += 10) {
        coarseLast = s;
        const bool outside = IsOutsidePitch(samples[s]);
        if (outside && (!wasOutside || s == current)) {
            if (++crossings >= needed) {
                exitSample = walkBack(s);
                // The current sample itself was counted, so the ball is outside already: the next
                // sample stands for the exit when the straight test expects one, otherwise there
                // is none.
                if (exitSample <= current) exitSample = m_willGoOut ? current + 1 : -1;
                break;
            }
        }
        wasOutside = outside;
    }
    // Covers the samples after the last coarse step: with current 40 and last 67 the steps were
    // 40, 50 and 60, leaving 61 to 67. wasOutside carries over, so a ball outside at 60 is not
    // counted again at 61.
    if (exitSample < 0 && crossings < needed) {
        for (int32_t s = coarseLast + 1; s <= last; ++s) {
            const bool outside = IsOutsidePitch(samples[s]);
            if (outside && !wasOutside && ++crossings >= needed) {
                exitSample = s;
                break;
            }
            wasOutside = outside;
        }
    }
    if (exitSample < 0 || exitSample > last) return;
    // 7.
    m_predictedExitSample = exitSample;
    m_predictedExitTime =
        GetAiTime() + m_physics.GetTimeOfSample(exitSample) - m_physics.GetTimeOfSample(current);
    m_willGoOut = 1;
    m_predictedExitPoint = ToVector(samples[exitSample], 1.0f);
    ClassifyPredictedExit();
    LogPrediction();
}

void Ball::LogPrediction() {
    // Once a flight: a prediction made again for the same exit says nothing new.
    if (m_predictedExitSample == m_loggedExitSample && m_releaseTime == m_loggedReleaseTime) return;
    m_loggedExitSample = m_predictedExitSample;
    m_loggedReleaseTime = m_releaseTime;
    platform::Printf("AI: predicted exit kind %d at %.2f s (in %.2f s) at (%.1f, %.1f)\n", m_predictedExitKind,
                     double(m_predictedExitTime), double(m_predictedExitTime - GetAiTime()),
                     double(m_predictedExitPoint.x), double(m_predictedExitPoint.z));
}

// Numbers the exit as team 0 sees it. Over a touchline it is 6 off team 0 and 2 off team 1. At the
// end team 0 attacks it is 0 between the posts, else 7 off team 0 and 1 off team 1. At the other
// end it is 4 between the posts, else 5 and 3. Without a last toucher or a pitch the kind stays
// -1.
void Ball::ClassifyPredictedExit() {
    m_predictedExitKind = -1;
    const Character* last = m_pLastPlayedBy;
    const Pitch* pitch = Pitch::m_pInstance;
    if (!last || !pitch) return;
    const Game* game = Game::m_pInstance;
    const Team* team0 = game ? game->GetTeam(0) : nullptr;
    // End A is the end team 0 attacks.
    const float endASign = !team0 || team0->GetPitchEnd() == 0 ? 1.0f : -1.0f;
    const Vector3& p = m_predictedExitPoint;
    const bool team0Touched = last->GetTeamIndex() == 0;
    const bool overGoalLine = std::fabs(p.x) >= 0.5f * pitch->GetLength() - 0.1f;
    if (!overGoalLine) {
        m_predictedExitKind = team0Touched ? 6 : 2;
        return;
    }
    const bool endA = p.x * endASign > 0.0f;
    // Height is not looked at, so a ball over the bar is also kind 0 or 4.
    const bool betweenPosts = std::fabs(p.z) <= 0.5f * pitch->GetGoal(0).GetMouthWidth() + 0.1f;
    if (betweenPosts)
        m_predictedExitKind = endA ? 0 : 4;
    else if (endA)
        m_predictedExitKind = team0Touched ? 7 : 1;
    else
        m_predictedExitKind = team0Touched ? 5 : 3;
}

int32_t Ball::ExitKindForTeam(int32_t kind, int32_t team) {
    if (kind < 0) return -1;
    // Opposite views lie four apart in the ring of eight: 7 for team 0 is (7 + 4) % 8 = 3 for team
    // 1, and 0 becomes 4.
    return team == 1 ? (kind + 4) % 8 : kind;
}

// Walks the touches from newest to oldest and credits the first shot, pass, tackle, special pass
// or control. A body collision counts only when its recorded velocity points away from this end,
// such as -5 along x with the ball at 53. Failing that come the holder, the second holder, the
// oldest recorded touch, the last toucher and the nearest attacker.
Player* Ball::FindGoalScorer() const {
    const BallVec p = m_physics.GetPosition();
    BallPlayServices& play = GameServices::BallPlay();
    for (int32_t i = 0; i < m_touchHistory.GetCount(); ++i) {
        PlayerAction* action = m_touchHistory.GetAt(i);
        if (action->IsA(CLASS_PASHOT) || action->IsA(CLASS_PAPASS) || action->IsA(CLASS_PATACKLE) ||
            action->IsA(CLASS_PASPECIALPASS) || action->IsA(CLASS_PACONTROL))
            return action->GetPlayer();
        Vector3 velocity;
        if (action->IsA(CLASS_PABALLCOLLISION) && play.GetCollisionBallVelocity(action, velocity) &&
            (velocity.x < 0.0f) != (p.x < 0.0f))
            return action->GetPlayer();
    }
    if (Player* holder = AsPlayer(m_pHolder)) return holder;
    if (Player* second = AsPlayer(m_pSecondHolder)) return second;
    if (m_touchHistory.GetCount() > 0) return m_touchHistory.GetAt(m_touchHistory.GetCount() - 1)->GetPlayer();
    // Nothing recorded: the last toucher, else the attacking side's player
    // nearest the ball.
    if (Player* last = AsPlayer(m_pLastPlayedBy)) return last;
    const Game* game = Game::m_pInstance;
    if (!game) return nullptr;
    Player* nearest = nullptr;
    float best = 0.0f;
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        // The side attacking the end the ball went out at.
        const float attacks = team->GetPitchEnd() == 0 ? 1.0f : -1.0f;
        if (attacks * p.x <= 0.0f) continue;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* player = team->GetPlayer(i);
            if (!player) continue;
            const Vector3 q = player->GetPosition();
            const float d = (q.x - p.x) * (q.x - p.x) + (q.z - p.z) * (q.z - p.z);
            if (!nearest || d < best) nearest = player, best = d;
        }
    }
    return nearest;
}

// Settles touches and tallies before the decision is made, then marks the restart pending, which
// keeps CheckOutOfPlay from treating a ball lying outside as forgotten. Any kind but goal and end
// of period is made as out of play. credited may be null and is then logged as -1.
void Ball::MakeDecision(int32_t kind, Player* credited) {
    Game* game = Game::m_pInstance;
    ++m_decisions;
    SettleTouches(0);
    m_lastDecisionKind = kind;
    m_pLastDecisionPlayer = credited;
    const BallVec p = m_physics.GetPosition();
    if (kind == RefereeDecision::kEndOfPeriod)
        m_passTally.OnPeriodEnd();
    else
        m_passTally.OnOutOfPlay();
    // A goal settles the shot by its own report.
    if (kind != RefereeDecision::kEndOfPeriod && kind != RefereeDecision::kGoal) m_shotTally.OnOutOfPlay();
    switch (kind) {
        case RefereeDecision::kGoal:
            platform::Printf("AI: decision goal, credited player %d (team %d) at (%.1f, %.1f)\n",
                             credited ? int(credited->GetPlayerId()) : -1, credited ? credited->GetTeamIndex() : -1,
                             double(p.x), double(p.z));
            RefereeDecision::Make(new GoalDecision(credited));
            break;
        case RefereeDecision::kEndOfPeriod:
            platform::Printf("AI: decision end of period at (%.1f, %.1f)\n", double(p.x), double(p.z));
            RefereeDecision::Make(new EndOfPeriodDecision);
            break;
        default: {
            // The newest touch's kind tells what sends the ball out (a pass,
            // a tackle, a save, a body's deflection).
            const PlayerAction* newest = m_touchHistory.GetCount() > 0 ? m_touchHistory.GetAt(0) : nullptr;
            const char* kind = newest ? newest->GetClassRecord().GetName() : nullptr;
            platform::Printf("AI: decision out of play, last touched by %d (team %d) at (%.1f, %.1f), newest touch %s\n",
                             credited ? int(credited->GetPlayerId()) : -1, credited ? credited->GetTeamIndex() : -1,
                             double(p.x), double(p.z), kind ? kind : "none");
            RefereeDecision::Make(new OutOfPlayDecision);
            break;
        }
    }
    if (game) game->SetRestartPending(true);
}

namespace {
// Slower than this outside the pitch, a ball no longer comes back on.
constexpr float kStillOutsideSpeed = 0.5f;
// ... and this long after its release, it is given up.
constexpr float kStillOutsideSeconds = 2.0f;
float SpeedOf(const BallVec& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
}  // namespace

// Decides what an exit means, once for each exit: m_outOfPlay is set with the decision, and later
// calls return early until the ball is back inside. Decisions fall only in normal play and the
// shoot-out; in other states the flag merely follows the ball's position. PostUpdate and each
// prediction both call this, so it must stand several calls in one frame.
void Ball::CheckOutOfPlay() {
    const Game* game = Game::m_pInstance;
    if (!game || &game->GetBall() != this || !Pitch::m_pInstance) return;
    // 1.
    if (InThrowInWindow()) return;
    const bool outside = IsOutsidePitch(m_physics.GetPosition());
    // A restart's ball that never came onto the pitch (a throw that struck
    // its thrower) and lies still outside in normal play would wait for a
    // restart for ever, nobody going for it: it goes out of play afresh, off
    // the one who played it last.
    if (outside && game->GetStateId() == CLASS_GSNORMALPLAY && !game->IsRestartPending() &&
        (m_outOfPlay || m_kickedFromOutside) && !m_pHolder && m_possessionState != kHeld &&
        SpeedOf(m_physics.GetVelocity()) < kStillOutsideSpeed && GetAiTime() - m_releaseTime > kStillOutsideSeconds) {
        platform::Printf("AI: the ball lies still outside the pitch after its restart\n");
        m_outOfPlay = 0;
        m_kickedFromOutside = 0;
    }
    // 2.
    if (m_outOfPlay) {
        m_outOfPlay = outside ? 1 : 0;
        return;
    }
    // 3.
    const int32_t state = game->GetStateId();
    if (state != CLASS_GSNORMALPLAY && state != CLASS_GSPENALTYSHOOTOUT) {
        m_outOfPlay = outside ? 1 : 0;
        return;
    }
    if (m_kickedFromOutside) {
        if (outside) return;
        m_kickedFromOutside = 0;
    }
    if (!outside) return;
    // 4.
    const float now = GetAiTime();
    // Tested ahead of the clock, so a ball that entered the mouth just before going out is a goal
    // even when time is up. The age limit keeps an old entry from turning a later exit into a
    // goal.
    if (m_goalMouthEntry && now - m_goalMouthEntryTime < kGoalMouthWindow) {
        MakeDecision(RefereeDecision::kGoal, FindGoalScorer());
        m_goalMouthEntry = 0;
    } else {
        // 5.
        // The shoot-out runs on a clock whose time is up: a kick out of
        // play there is a miss, never the end of the period.
        const Clock* clock = Clock::m_pInstance;
        if (clock && clock->IsTimeUp() && state != CLASS_GSPENALTYSHOOTOUT)
            MakeDecision(RefereeDecision::kEndOfPeriod, nullptr);
        else
            MakeDecision(RefereeDecision::kOutOfPlay, AsPlayer(m_pLastPlayedBy));
    }
    // 6.
    m_outOfPlay = 1;
}

void Ball::NoteGoalMouthEntry() {
    m_goalMouthEntry = 1;
    m_goalMouthEntryTime = GetAiTime();
}

// ---- Queries ----

float Ball::GetTimeSinceHolderChange() const { return GetAiTime() - m_lastHolderTime; }

// Computed when asked for, then reused until something that changes the flight clears
// m_trajectoryValid. The ball owns the result, and a resting ball answers null.
BallTrajectory* Ball::GetTrajectory() {
    if (m_physics.m_state == kBallAtRest) return nullptr;
    if (!m_trajectoryValid) RefreshTrajectory();
    return m_pTrajectory;
}

void Ball::RefreshTrajectory() {
    if (m_pTrajectory) GameServices::BallPlay().RefreshBallTrajectory(m_pTrajectory, kOwnTrajectoryHorizon);
    m_trajectoryValid = 1;
}

float Ball::GetTimeToRest() const {
    const int32_t current = m_physics.CurrentSample();
    const int32_t last = m_physics.LastValidSample();
    if (m_physics.m_state == kBallAtRest || current >= last) return -1.0f;
    return m_physics.GetTimeOfSample(last) - m_physics.GetTimeOfSample(current);
}

// Being m_pHolder is not enough to shut others out: his activity must be one of those listed, the
// keeper's or the throw-in taker's.
bool Ball::IsFreeForContact() const {
    const Player* holder = AsPlayer(m_pHolder);
    if (!holder) return true;
    const PlayerBehaviour* activity = holder->GetActivity();
    if (!activity) return true;
    static const int32_t kHolding[] = {CLASS_PRKEEPERPOSSESSOR, CLASS_PAKEEPERAIRPASS, CLASS_PAKEEPERGROUNDPASS,
                                       CLASS_PAKEEPERCROSSCATCH, CLASS_PAKEEPERSAVE,    CLASS_PAKEEPERGRAB,
                                       CLASS_PRTHROWINTAKER};
    for (int32_t id : kHolding)
        if (activity->IsA(id)) return false;
    return true;
}

// Takes a reference for each entry. A full list drops the request without taking one, and
// RemoveBallUser gives nothing back for an action it cannot find, so the counts stay balanced.
void Ball::AddBallUser(PlayerAction* action) {
    if (!action || m_ballUserCount == kMaxBallUsers) return;
    action->AddReference();
    m_pBallUsers[m_ballUserCount++] = action;
}

void Ball::RemoveBallUser(PlayerAction* action) {
    for (int32_t i = 0; i < m_ballUserCount; ++i) {
        if (m_pBallUsers[i] != action) continue;
        // Closes the gap, turning A, B, C into B, C when A goes. The reference is dropped after
        // the list is in order, because that may destroy the action.
        for (int32_t j = i + 1; j < m_ballUserCount; ++j) m_pBallUsers[j - 1] = m_pBallUsers[j];
        m_pBallUsers[--m_ballUserCount] = nullptr;
        action->ReleaseReference();
        return;
    }
}

void Ball::ReleaseBallUsers() {
    // Releasing may destroy an action, which may look at the list: empty it
    // first.
    const int32_t count = m_ballUserCount;
    PlayerAction* users[kMaxBallUsers];
    for (int32_t i = 0; i < count; ++i) users[i] = m_pBallUsers[i], m_pBallUsers[i] = nullptr;
    m_ballUserCount = 0;
    for (int32_t i = 0; i < count; ++i) users[i]->ReleaseReference();
}

// Puts the newest record first. With 2 records and room left, keep is 2 and both move up one
// place; with a full list keep is one less than the size, so the oldest is overwritten.
void Ball::AddTouch(const ClassRecord* action, Player* player) {
    const int32_t keep = m_touchCount < kTouchListSize ? m_touchCount : kTouchListSize - 1;
    for (int32_t i = keep; i > 0; --i) m_touches[i] = m_touches[i - 1];
    m_touches[0] = TouchRecord{action, player};
    m_touchCount = keep + 1;
}

// ---- The physical ball's environment ----

float Ball::Random01() { return Random::FloatGenerator().GetFloat01(); }

void Ball::LeaveKicker(Character* kicker) {
    m_pLeftKicker = kicker;
    m_kickerLeftUntil = GetAiTime() + kKickerClearSeconds;
}

bool Ball::IsLeavingKicker(const Character* character) const {
    return character && character == m_pLeftKicker && GetAiTime() < m_kickerLeftUntil;
}

bool Ball::BodyContactsAllowed() const {
    // A ball in a holder's hands is out of other bodies' reach: contacts
    // there would knock it out of them. A ball held at a player's feet can
    // be played off him.
    if (!IsFreeForContact()) return false;
    return m_allowContacts != 0 || m_possessionState == kHeld;
}

// Reading the flag uses it up: the next call answers false unless it has been set again.
bool Ball::TakeKeepDeflection() {
    const bool keep = m_keepDeflection;
    m_keepDeflection = false;
    return keep;
}

// The physics saw the ball pass between the posts; the goal is decided when
// the ball is out (CheckOutOfPlay).
void Ball::OnGoalLineCrossed(int goal) {
    ++m_goalNotices;
    platform::Printf("AI: ball into goal mouth %d\n", goal);
    NoteGoalMouthEntry();
}

// Must count the same bodies as GetCharacter can return, whose indexes run from 0 to one less than
// this.
int Ball::CharacterCount() const {
    const Game* game = Game::m_pInstance;
    if (!game || &game->GetBall() != this) return 0;
    int count = 0;
    for (int32_t side = 0; side < 2; ++side)
        if (const Team* team = game->GetTeam(side)) count += team->GetPlayerCount();
    if (const OfficialGroup* officials = game->GetOfficials())
        for (int32_t i = 0; i < Group::kMembers; ++i) count += officials->GetMember(i) ? 1 : 0;
    return count;
}

// Side 0's players come first, then side 1's, then the officials who exist. With 11 players a
// side, index 23 becomes 12, then 1, which is the second official present.
BallCharacter* Ball::GetCharacter(int index) const {
    const Game* game = Game::m_pInstance;
    if (!game || &game->GetBall() != this || index < 0) return nullptr;
    for (int32_t side = 0; side < 2; ++side) {
        const Team* team = game->GetTeam(side);
        if (!team) continue;
        if (index < team->GetPlayerCount()) return &team->GetPlayer(index)->GetBody();
        index -= team->GetPlayerCount();
    }
    // The officials' bodies come after the players'.
    if (const OfficialGroup* officials = game->GetOfficials())
        for (int32_t i = 0; i < Group::kMembers; ++i)
            if (Extra* member = officials->GetMember(i)) {
                if (index == 0) return &member->GetBody();
                --index;
            }
    return nullptr;
}

// Names a body only while the ball is held; a player who keeps a loose ball at his feet is
// m_pHolder too, but gives null here.
const BallCharacter* Ball::Holder() const {
    return m_possessionState == kHeld && m_pHolder ? &m_pHolder->GetBody() : nullptr;
}

const CollisionSet* Ball::ResolveCollisionVolume() {
    return static_cast<const CollisionSet*>(References::ResolveReference("CollisionVolume", References::REF_DATA));
}

}  // namespace Ai
