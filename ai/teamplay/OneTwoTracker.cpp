/*
 * Keeps one pair's progress as a kind, a state and two player pointers, moved on by ball touches.
 * Start records the pair in kStarted; Update takes it to kReturnPasserHasBall and then to
 * Complete, or calls Stop when a touch does not fit. The kind alone says whether a pair is active:
 * the state keeps its last value after an end. Start time and repeat count outlive the pair,
 * because the next Start compares itself with them.
 */
#include "ai/teamplay/OneTwoTracker.h"

#include "ai/ballplay/PaPass.h"
#include "ai/ballplay/PossessorRoles.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "platform/Print.h"

namespace Ai {

namespace {

const Ball* TheBall() { return Game::m_pInstance ? &Game::m_pInstance->GetBall() : nullptr; }

bool ActivityIs(const Player* player, int32_t classId) {
    const PlayerBehaviour* activity = player ? player->GetActivity() : nullptr;
    return activity && activity->IsA(classId);
}

// The last number is the repeat count for a start or completion, but the state for a stop.
void LogPair(const char* what, const Player* runner, const Player* returnPasser, int32_t extra) {
    if (!GameServices::Program().IsLoggingSteps()) return;
    const Player* any = runner ? runner : returnPasser;
    platform::Printf("AI one-two: team %d %s, runner %d, return passer %d (%d)\n", any ? int(any->GetTeamIndex()) : -1,
                     what, runner ? int(runner->GetIndex()) : -1, returnPasser ? int(returnPasser->GetIndex()) : -1,
                     int(extra));
}

}  // namespace

// Works out anew whether the runner's next touch belongs to the first pass, so the flag is written
// even when the answer is false. Another man as holder or second holder rules the runner out at
// once.
bool OneTwoTracker::CheckRunnerBall(Player* runner) {
    // 1.
    m_bIgnoreRunnerTouch = 0;
    // 2.
    if (const Ball* ball = TheBall()) {
        const Character* holder = ball->GetHolder();
        const Character* second = ball->GetSecondHolder();
        if ((holder && holder != runner) || (second && second != runner)) return false;
    }
    if (!runner) return false;
    const PlayerBehaviour* activity = runner->GetActivity();
    if (!activity) return false;
    // 3.
    if (activity->IsA(CLASS_PAPASS)) {
        // An unstruck pass still has its own touch to come, which Update must skip; a struck one
        // has not.
        if (!static_cast<const PaPass*>(activity)->IsStruck()) m_bIgnoreRunnerTouch = 1;
        return true;
    }
    // 4. A player holding the ball sets his pass up before it becomes his
    // activity: on the ball counts as receiving it.
    if (activity->IsA(CLASS_PACONTROL) || activity->IsA(CLASS_PRRECEIVER) || activity->IsA(CLASS_PRPOSSESSOR)) {
        m_bIgnoreRunnerTouch = 1;
        return true;
    }
    // 5.
    return false;
}

// Not a pure question: the last step rewrites m_bIgnoreRunnerTouch through CheckRunnerBall. Start
// works the flag out again, so an answer that leads to no start leaves nothing behind for the next
// pair.
bool OneTwoTracker::CanStart(Player* runner, Player* returnPasser) {
    if (!runner || !returnPasser) return false;
    Team* team = runner->GetTeam();
    if (m_pTeam && m_pTeam->GetControllerCount() >= 2) return false;
    if (team && team->GetControllerCount() >= 2) return false;
    const TeamRole* role = team ? team->GetFrontRole() : nullptr;
    if (role && role->IsA(CLASS_TRSETPIECE)) return false;
    if (returnPasser->GetController()) return false;
    return CheckRunnerBall(runner);
}

// Records the pair whatever it returns; false only says that the repeats are used up. Starts at
// 10, 13 and 17 s, with no completion or stop between, count 1, 2 and 3, and the third returns
// false. The count must be taken before m_fStartTime is overwritten.
bool OneTwoTracker::Start(int32_t kind, Player* runner, Player* returnPasser) {
    const float now = GetAiTime();
    // 1.
    m_nRepeatCount = now - m_fStartTime <= kRepeatWindow ? uint8_t(m_nRepeatCount + 1) : uint8_t(1);
    // 2.
    CheckRunnerBall(runner);
    // 3.
    m_fPreviousStartTime = m_fStartTime;
    m_fStartTime = now;
    m_pRunner = runner;
    m_pReturnPasser = returnPasser;
    m_nKind = kind;
    m_nState = kStarted;
    m_bTrigger = 0;
    LogPair("started", runner, returnPasser, m_nRepeatCount);
    // 4.
    return m_nRepeatCount <= kRepeatLimit;
}

// In a full pair the runner's own strike is skipped, the return passer's first touch moves the
// state to kReturnPasserHasBall, his return pass leaves it there, and the runner's next touch
// completes it. A further touch by the return passer keeps the pair only while his activity is a
// pass.
void OneTwoTracker::Update(Player* player) {
    ++m_touches;
    // 1.
    if (m_nKind != kThroughGroundPass && m_nKind != kAirPass) return;
    // 2.
    const Ball* ball = TheBall();
    // Without a ball the touch is treated as kicked, so it is judged by the player alone.
    const bool kicked = !ball || ball->GetReleaseKind() == Ball::kReleaseKicked;
    if (!kicked && IsPassArriving(player)) {
        // The return has reached the runner: he has received it, whoever
        // then wins the loose ball.
        if (player == m_pRunner) Complete();
        return;
    }
    if (!kicked || !m_pRunner || !m_pReturnPasser || !player ||
        (player != m_pRunner && player != m_pReturnPasser)) {
        Stop(0);
        return;
    }
    // 3.
    if (player == m_pRunner) {
        // Used up by one touch. Without it the runner's own first pass would arrive in kStarted
        // and stop the pair it began.
        if (m_bIgnoreRunnerTouch) {
            m_bIgnoreRunnerTouch = 0;
            return;
        }
        if (m_nState == kReturnPasserHasBall)
            Complete();
        else
            Stop(0);
        return;
    }
    // 4.
    if (m_nState == kStarted || ActivityIs(player, CLASS_PAPASS))
        m_nState = kReturnPasserHasBall;
    else
        Stop(0);
}

bool OneTwoTracker::TakesRunnerMark(const Player* player) const {
    if (!IsActive() || !player || player != m_pRunner) return false;
    const Team* team = player->GetTeam();
    return player->GetController() || (team && team->HasHumanControllers());
}

bool OneTwoTracker::IsPassArriving(const Player* player) const {
    // The one the pair's next pass is meant for.
    const Player* due = m_nState == kStarted ? m_pReturnPasser : m_nState == kReturnPasserHasBall ? m_pRunner : nullptr;
    const Player* from = due == m_pRunner ? m_pReturnPasser : m_pRunner;
    const Ball* ball = TheBall();
    if (!player || player != due || !ball) return false;
    // The newest kick before the collision is that pass.
    const BallTouchList& touches = ball->GetLastTouchers();
    for (int32_t i = 0; i < touches.GetCount(); ++i) {
        const PlayerAction* touch = touches.GetAt(i);
        // The player's own touches are passed over; the first by anybody else settles it, so an
        // opponent's touch there means that this is not the pair's pass.
        if (!touch || touch->GetPlayer() == player) continue;
        return touch->IsA(CLASS_PAPASS) && touch->GetPlayer() == from;
    }
    return false;
}

void OneTwoTracker::Complete() {
    LogPair("completed", m_pRunner, m_pReturnPasser, m_nRepeatCount);
    m_nKind = kNone;
    m_nState = kCompleted;
    m_pRunner = m_pReturnPasser = nullptr;
    // The repeat window now runs from the completion: a pair started at 10 s and completed at 13 s
    // makes a start at 17 s a repeat.
    m_fStartTime = GetAiTime();
}

// Takes back what Start did to the time and the count. Without an active pair it returns at once,
// so a second call cannot lower the count again.
int32_t OneTwoTracker::Stop(int32_t keepReceiver) {
    // 1.
    if (m_nKind == kNone) return -1;
    Player* runner = m_pRunner;
    LogPair("stopped", runner, m_pReturnPasser, m_nState);
    if (runner) {
        // 2.
        if (PlayerAction* action = runner->GetCurrentAction())
            if (action->IsA(CLASS_PAGROUNDPASS)) {
                auto* pass = static_cast<PaPass*>(action);
                if (pass->IsStruck()) {
                    pass->SetSecondFlag(false);
                    pass->Finish();
                } else {
                    pass->ForceLock();
                }
            }
        // 3.
        PlayerRole* role = runner->GetCurrentRole();
        // Only a receiver role that the ball play no longer backs is refreshed; a runner still
        // listed as receiver keeps his.
        if (role && role->IsA(CLASS_PRRECEIVER) && !GameServices::BallPlay().IsReceiver(runner)) {
            role->SetFourthFlag(false);
            runner->RefreshRole();
        }
    }
    // 4.
    if (!keepReceiver) HandOverControl();
    // 5.
    m_fStartTime = m_fPreviousStartTime;
    // Cleared only after HandOverControl, which reads the return passer and the state. If starts
    // at 10 and 13 s gave a count of 2, stopping the second restores 10 s and a count of 1.
    m_pRunner = m_pReturnPasser = nullptr;
    if (m_nRepeatCount > 0) --m_nRepeatCount;
    m_bIgnoreRunnerTouch = 0;
    m_nKind = kNone;
    m_bTrigger = 0;
    return -1;
}

// Unlike Stop, leaves the start time and repeat count alone, so the forgotten pair still counts
// towards the repeats.
void OneTwoTracker::Clear() {
    m_nKind = kNone;
    m_pRunner = m_pReturnPasser = nullptr;
    m_bIgnoreRunnerTouch = 0;
    m_bTrigger = 0;
}

void OneTwoTracker::HandOverControl() {
    Player* passer = m_pReturnPasser;
    Team* team = passer ? passer->GetTeam() : nullptr;
    if (!team) return;
    const bool started = m_nState == kStarted;
    const bool human = team->HasHumanControllers() && (started || passer->HasBall());
    // With human controllers in the team, it goes on if the first pass is still on its way or the
    // passer has the ball. Otherwise it needs a started pair whose passer is already controlling
    // the ball.
    if (!human && !(started && ActivityIs(passer, CLASS_PACONTROL))) return;
    // The return passer was waiting to play the ball back: that is over.
    if (PlayerRole* role = passer->GetCurrentRole())
        if (role->IsA(CLASS_PRPOSSESSOR)) static_cast<PrPossessor*>(role)->ClearOneTwo();
    if (Controller* controller = team->PickControllerFor(passer, 1, nullptr, 0)) passer->AttachController(controller);
}

}  // namespace Ai
