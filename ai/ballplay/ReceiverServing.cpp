// Serving the ball user's request of a receiver entry: the request becomes
// the contact action that will play the ball (a first touch, a first-time
// pass or shot, a header, a special move). The earliest contact the motion
// unit can play is kept; failures narrow or reopen the entry's window, and a
// request that keeps failing gives way to a plain first touch.
#include <cmath>

#include "ai/ballplay/ActionRequest.h"
#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/ballplay/Tricks.h"
#include "ai/framework/AbilityStats.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/OneTwoTracker.h"

namespace Ai {

namespace {

constexpr float kNever = 9e20f;
constexpr float kUnset = -9e20f;
// A later try replaces the kept action only when it is this much earlier.
constexpr float kEarlierBy = 0.1f;
// Tries of one request stop once it has failed this often.
constexpr int32_t kMaxAttempts = 5;
// After more failures than this the player gets a plain first touch.
constexpr int32_t kPlainAfter = 2;
// No contact is served while the ball leaves the pitch this soon.
constexpr float kExitTooSoon = 0.1f;
// An air request's contact window, seconds after the release.
constexpr float kAirWindowStart = 0.2f;
constexpr float kAirWindowEnd = 7.0f;
// The entry whose served mark says the ball user's request was dealt with.
constexpr int32_t kServedMark = Receiver::kMark7;
// The entry may not be served at all (a blocked reception).
constexpr int32_t kNoServeMark = Receiver::kMark22;

// An action made here and never started: counting it up and down frees it.
void Discard(PaOneTime* action) {
    if (!action) return;
    action->AddReference();
    action->ReleaseReference();
}

PrReceiver* RoleOf(const Receiver* entry) { return entry ? entry->GetRole() : nullptr; }

// The computer player who is to play his side's one-two back, before he has
// the ball: the runner he plays it to, else none.
Player* OneTwoRunnerFor(const Receiver* entry) {
    Player* player = entry ? entry->GetPlayer() : nullptr;
    Team* team = player ? player->GetTeam() : nullptr;
    if (!team || player->GetController() || team->HasHumanControllers()) return nullptr;
    const OneTwoTracker& oneTwo = team->GetOneTwoTracker();
    if (!oneTwo.IsActive() || oneTwo.GetState() != OneTwoTracker::kStarted || oneTwo.GetReturnPasser() != player)
        return nullptr;
    return oneTwo.GetRunner();
}

// The return passer meets the ball with a touch turned to the runner, run
// for at full pace and held against the tactics' own choice: a first-time
// shot or pass elsewhere would take the ball from the pair, and one that
// waits for its contact lets the ball run past him. Once the ball is his,
// the possessor plays the return. Answers his request.
ReceiverRequest* TurnToOneTwoRunner(const Receiver* entry, PrReceiver* role) {
    ReceiverRequest* request = role->GetCurrentRequest();
    Player* runner = OneTwoRunnerFor(entry);
    if (!runner || (request && request->m_movement && request->m_locked)) return request;
    Vector3 to = runner->GetPosition() - entry->GetPlayer()->GetPosition();
    to = Vector3(to.x, 0.0f, to.z, 0.0f).Normalised();
    role->SetRequestTarget(BallUseRequest(to, 0.0f, true));
    request = role->GetCurrentRequest();
    if (request) request->m_locked = 1;
    return request;
}

// The entry's current action: its control action, else the player's own
// timed action.
PaOneTime* CurrentActionOf(const Receiver* entry) {
    if (!entry) return nullptr;
    if (PaOneTime* action = entry->GetControlAction()) return action;
    const Player* player = entry->GetPlayer();
    PlayerAction* own = player ? player->GetCurrentAction() : nullptr;
    return own && own->IsA(CLASS_PAONETIME) ? static_cast<PaOneTime*>(own) : nullptr;
}

// A first touch that pushes the ball ahead: the sprinting control.
bool PushesAhead(const PaOneTime* action) {
    return action && action->IsA(CLASS_PACONTROL) && static_cast<const PaControl*>(action)->GetTouchKind() == kTouchPush;
}

bool IsSpecialKind(int32_t kind) { return kind == 5 || kind == 6; }

bool EarlierEnough(const PaOneTime* challenger, const PaOneTime* kept) {
    return !kept || challenger->GetContactTime() <= kept->GetContactTime() - kEarlierBy;
}

// Whether the action got its contact motion: the set-up's own request, or
// one asked for now.
bool HasContact(PaOneTime* action) { return action->IsContactMotionPending() || action->RequestContactMotion(); }

}  // namespace

// ---- Contact kinds ---------------------------------------------------------------

int32_t Receiver::ListContactKinds(const ReceiverRequest& request, int32_t kinds[4]) const {
    int32_t n = 0;
    const Receiver* paired = GetPairedEntry();
    const bool unopposed = !paired || paired->IsLost() || paired->m_interceptTime > m_interceptTime + 0.06f;
    if (request.m_pass) {
        if (request.m_shotButton) {
            if (!unopposed && !HasFlag(kGround)) kinds[n++] = 0;
            kinds[n++] = 3;
        } else if (!HasFlag(kGround)) {
            if (request.m_classId == CLASS_PAKNOCKDOWN) kinds[n++] = 0;
            kinds[n++] = 1;
        }
        return n;
    }
    if (HasFlag(kGround)) {
        kinds[n++] = 1;
        return n;
    }
    const Player* player = GetPlayer();
    const Team* team = player ? player->GetTeam() : nullptr;
    const Team* opponents = team ? team->GetOpponent() : nullptr;
    const uint8_t* raw = player ? player->GetRawAttributes() : nullptr;
    const int32_t finishing = raw ? raw[kFinishing] : 0;
    Random& random = Random::IntGenerator();
    if (finishing >= 51 && random.GetInt(100) <= finishing && random.GetInt(2) != 0) {
        if (random.GetInt(2) != 0) {
            kinds[n++] = 6;
        } else if (const PitchGoal* goal = opponents ? opponents->GetOwnGoal() : nullptr) {
            const Vector3 position = player->GetPosition();
            const Vector3 toPoint = reception::GroundUnit(m_interceptPoint - position);
            const Vector3 toGoal =
                reception::GroundUnit(Vector3(goal->GetGoalLineX(), 0.0f, 0.0f, 1.0f) - position);
            if (toPoint.Dot(toGoal) >= 0.2f) kinds[n++] = 5;
        }
    }
    const PitchPenaltyArea* area = opponents ? opponents->GetOwnPenaltyArea() : nullptr;
    if (area && area->Contains(m_interceptPoint, 2.0f, true)) kinds[n++] = 0;
    kinds[n++] = 1;
    return n;
}

// ---- Serving ---------------------------------------------------------------------

bool ReceiverPrivateCore::IsRequestAllowed(Receiver* entry, ReceiverRequest& request, const ReceiverRequest* previous) {
    if (!entry || request.m_dive || entry->HasFlag(kNoServeMark)) return false;
    if (request.m_attempts > kMaxAttempts) return false;
    if (request.m_ground != 1 && m_mode == kGroundReception) {
        request.m_ground = 1;
        return true;
    }
    // A human's air request waits while an earlier air pass or shot of his
    // was asked for at least as late in the window.
    if (entry->IsHumanSide() && m_mode == kAirReception && !request.m_movement && previous &&
        (previous->m_pass || previous->m_shot) && previous->m_ground != 1 &&
        !(previous->m_timingFraction < request.m_timingFraction))
        return false;
    return true;
}

bool ReceiverPrivateCore::ServeRequest(Receiver* entry, bool retry, float reactionTime) {
    const Ball* ball = reception::GetBall();
    PrReceiver* role = RoleOf(entry);
    if (!entry || !ball || !role) return false;
    const float now = GetAiTime();
    if (ball->IsOutOfPlay() || (ball->WillGoOut() && ball->GetPredictedExitTime() - now < kExitTooSoon)) return false;
    ReceiverRequest* request = TurnToOneTwoRunner(entry, role);
    // Without a request he still meets a ball that reaches his feet.
    if (!request) return !entry->GetControlAction() && TouchAtTheFeet(entry);
    if (m_mode == kAirReception) request->m_sprint = 1;
    if (request->m_taken) return false;
    if (reactionTime >= 0.0f) entry->m_reactionTime = reactionTime;

    Player* player = entry->GetPlayer();
    bool served = false;
    // Each pass through counts an attempt, and requests stop after a few:
    // the bound only guards against a window that keeps reopening.
    for (int32_t pass = 0; pass <= kMaxAttempts + 1; ++pass) {
        if (request->m_taken || !IsRequestAllowed(entry, *request, role->GetPreviousRequest())) break;
        if (MakeContactAction(entry, *request)) {
            role->RetireCurrentRequest();
            entry->m_contactTimer = kNever;
            served = true;
            break;
        }
        ++request->m_attempts;
        bool again = false;
        const ReceiverRequest* previous = role->GetPreviousRequest();
        if (request->m_ground == 1) {
            const bool chained = entry->HasFlag(Receiver::kPrimary) && entry->HasFlag(Receiver::kOwnAction) &&
                                 request->m_movement && !request->m_sprint && previous && previous->m_movement &&
                                 previous->m_sprint && request->m_power > 0.15f && previous->m_power > 0.15f;
            PaOneTime* control = entry->GetControlAction();
            if (chained) {
                // He keeps running with his own touch: the touch under way
                // takes the request when it can chain it.
                if (control && control->IsA(CLASS_PACONTROL) &&
                    static_cast<PaControl*>(control)->CanChainRequest(*request, request->m_power,
                                                                      request->m_sprint != 0)) {
                    role->RetireCurrentRequest();
                    served = true;
                    break;
                }
                if (control) request->m_taken = 1;
            } else if (entry->HasFlag(Receiver::kRunDirection) && entry->m_reactionStage == 2) {
                if (request->m_attempts > 1)
                    entry->SetTimingWindow(1, entry->m_windowStart, kNever, 0.0f);
                else
                    entry->SetTimingWindow(2, entry->m_windowStart - 0.2f, entry->m_windowEnd + 0.2f, 0.0f);
                again = true;
            } else if (!entry->HasFlag(Receiver::kPrimary)) {
                // Only the attempt counts.
            } else if (entry->m_reactionStage == 1) {
                if (control) request->m_taken = 1;
            } else {
                entry->SetTimingWindow(1, kUnset, kNever, 0.0f);
                again = true;
            }
        } else if (entry->m_reactionStage != 0) {
            entry->SetTimingWindow(0, kUnset, kNever, 0.0f);
            again = true;
        } else {
            request->m_taken = 1;
        }
        if (request->m_attempts > kPlainAfter && !entry->GetControlAction()) {
            // The request keeps failing: a plain first touch on the ball
            // user's behalf, so that the ball is still met.
            ReceiverRequest& plain = role->NewRequest();
            plain.m_movement = 1;
            plain.m_ground = 1;
            plain.m_target = GetRunDirection(entry);
            plain.m_sprint = player && player->IsSprintFlagSet() ? 1 : 0;
            plain.m_timeStamp = now;
            if (MakeContactAction(entry, plain)) {
                role->RetireCurrentRequest();
                entry->m_contactTimer = kNever;
                served = true;
            }
            break;
        }
        if (!again || !retry) break;
    }

    // The motion unit may refuse every contact plan: a receiver whom the
    // ball reaches stops it all the same.
    // The touch may end the reception and take the entry with it.
    if (!served && !entry->GetControlAction() && TouchAtTheFeet(entry)) return true;

    if (const ReceiverRequest* previous = role->GetPreviousRequest()) {
        entry->SetFlag(kServedMark, previous->m_movement != 0);
    } else {
        entry->SetFlag(kServedMark);
        if (m_mode == kAirReception && player) {
            player->SetTargetPosition(m_targetPoint, 0.66f);
            player->RequestMovement(0.65f, 0, 0, 0);
        }
    }
    return served;
}

bool ReceiverPrivateCore::TouchAtTheFeet(Receiver* entry) {
    Player* player = entry ? entry->GetPlayer() : nullptr;
    if (!player || player->GetCurrentAction()) return false;
    const Vector3 ball = reception::BallPosition();
    if (ball.y > kFeetHeight || reception::GroundDistance(ball, player->GetPosition()) > kFeetReach) {
        // Meanwhile he runs to where he meets the ball.
        // An intercept already due is past: he would stand where the ball
        // was to meet him, out of his reach of it, for as long as it lies.
        const Ball* aiBall = reception::GetBall();
        const bool atRest = aiBall && aiBall->GetPhysics().m_state == kBallAtRest;
        const bool due = entry->m_interceptTime >= kNever || entry->m_interceptTime <= GetAiTime();
        Vector3 target = atRest || due ? ball : entry->m_interceptPoint;
        // A ball at rest is run through, not to: a run that stops once near
        // its target could leave him standing just beyond his reach of it
        // for the rest of the half.
        if (atRest) {
            const Vector3 through = reception::GroundUnit(ball - player->GetPosition());
            target = target + through * kFeetReach;
            target.y = 0.0f;
            target.w = 1.0f;
        }
        player->SetTargetPosition(target, 0.66f);
        player->RequestMovement(1.0f, 0, 0, 0);
        return false;
    }
    // The touch sets the ball up towards the goal he attacks: his facing
    // at the feet is mostly towards where the ball came from.
    const Team* team = player->GetTeam();
    const float half = Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() * 0.5f : 52.5f;
    const Vector3 goal(team && team->GetPitchEnd() == 1 ? -half : half, 0.0f, 0.0f, 1.0f);
    Vector3 direction = reception::GroundUnit(goal - player->GetPosition());
    if (direction.LengthSquared() <= 0.0f) direction = reception::GroundUnit(player->GetOrientation());
    if (direction.LengthSquared() <= 0.0f) direction = Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    auto* control = new PaControl(player);
    control->SetTouch(direction, false, 0.0f);
    Vector3 target = player->GetPosition() + direction * 0.5f;
    target.y = 0.0f;
    target.w = 1.0f;
    control->SetLaunch(target, 0.3f);
    control->Configure(true, false, 1, 2);
    control->Start();
    return true;
}

// ---- Making the contact action -------------------------------------------------------

namespace {

// What one try is made of: the entry, the request as tried, and the request
// whose waiver mark a refused action sets.
struct ServeTry {
    ReceiverPrivateCore& core;
    Receiver* entry;
    ReceiverRequest& marks;
};

// Sets the made action up for the request; true when it accepted.
bool SetUpForRequest(PaOneTime* action, const ReceiverRequest& request) {
    if (action->IsA(CLASS_PAPASS)) {
        auto* pass = static_cast<PaPass*>(action);
        return request.m_pTargetPlayer ? pass->PassTo(request.m_pTargetPlayer) != 0
                                       : pass->SetUpToPoint(request.m_target, request.m_power) != 0;
    }
    if (action->IsA(CLASS_PASHOT)) {
        auto* shot = static_cast<PaShot*>(action);
        const bool aimed = request.m_aimPoint.x != kUnset;
        return aimed ? shot->SetTargetPoint(request.m_aimPoint, request.m_ground == 1) != 0
                     : shot->SetTarget(request.m_target, request.m_power, request.m_human) != 0;
    }
    if (action->IsA(CLASS_PASPECIALPASS)) return static_cast<PaSpecialPass*>(action)->SetUpTowards(request.m_target);
    return false;
}

// A timed action of the class for the entry's player, with the contact
// kind (-1 keeps the class's own), its speed, window and set-up; kept when
// its contact request succeeds, else freed (null).
PaOneTime* TryAction(ServeTry& t, const ReceiverRequest& request, int32_t classId, int32_t kind) {
    Player* player = t.entry->GetPlayer();
    if (!player || classId <= 0) return nullptr;
    Object* made = CreateById(classId, player);
    if (!made) return nullptr;
    if (!made->IsA(CLASS_PAONETIME)) {
        // Only timed actions meet a coming ball; nothing else is served.
        if (made->IsA(CLASS_PLAYERACTION)) {
            auto* other = static_cast<PlayerAction*>(made);
            other->AddReference();
            other->ReleaseReference();
        } else {
            delete made;
        }
        return nullptr;
    }
    auto* action = static_cast<PaOneTime*>(made);
    if (kind >= 0) action->SetContactKind(kind);
    action->SetSpeedScale(request.m_sprint ? 1 : 0, 1.0f);
    t.core.FillActionWindow(t.entry, request, action);
    if (SetUpForRequest(action, request) && HasContact(action)) return action;
    if (action->HasSpeedWaiver()) t.marks.m_waiver = 1;
    Discard(action);
    return nullptr;
}

// A first touch for the movement request: contact kind 4 (in the air) or 2
// (on the ground) when given, else the reception's requested touch; the
// window ends at the limit (seconds after the release) when one is given.
PaControl* TryControl(ServeTry& t, const ReceiverRequest& request, int32_t kind, float limit) {
    Player* player = t.entry->GetPlayer();
    if (!player) return nullptr;
    auto* control = new PaControl(player);
    control->SetTouch(request.m_target, request.m_sprint != 0, request.m_power);
    control->SetSpeedScale(request.m_sprint ? 1 : 0, 1.0f);
    if (kind == 4) control->SetContactKind(4);
    if (kind == 2) control->ForceTouchEnabled(1);
    t.core.FillActionWindow(t.entry, request, control);
    if (limit < kNever && limit < control->GetWindowEnd()) control->SetWindow(control->GetWindowStart(), limit);
    // A touch of a chosen contact kind plans as a touch the core asks for;
    // the plain one as the ball user's own.
    control->Configure(kind < 0, false, 1, 1);
    if (control->IsContactMotionPending()) return control;
    if (control->HasSpeedWaiver()) t.marks.m_waiver = 1;
    Discard(control);
    return nullptr;
}

// The action the request names: its class, else a shot for a shot request
// or a ground pass for a pass request.
int32_t RequestedClass(const ReceiverRequest& request) {
    if (request.m_classId > 0) return request.m_classId;
    if (request.m_shot) return CLASS_PASHOT;
    if (request.m_pass) return CLASS_PAGROUNDPASS;
    return 0;
}

}  // namespace

PaOneTime* ReceiverPrivateCore::MakeContactAction(Receiver* entry, ReceiverRequest& request) {
    if (!entry || !entry->GetPlayer()) return nullptr;
    ServeTry t{*this, entry, request};
    PaOneTime* made = nullptr;
    const float frame = reception::FrameTime();
    if (request.m_movement) {
        if (request.m_ground != 1) {
            PaControl* air = TryControl(t, request, 4, kNever);
            ReceiverRequest copy = request;
            copy.m_ground = 1;
            PaControl* flat = nullptr;
            if (!m_state.winnerFixed) {
                const float limit = air ? air->GetContactTime() - GetBallReleaseTime() - frame : kNever;
                flat = TryControl(t, copy, 2, limit);
            }
            if (flat && (!air || EarlierEnough(flat, air))) {
                Discard(air);
                made = flat;
                request.m_ground = 1;
            } else {
                Discard(flat);
                made = air;
            }
        } else {
            made = TryControl(t, request, -1, kNever);
        }
    } else if (request.m_oneTwo) {
        const bool air = request.m_oneTwoReceiver >= 0;
        made = TryAction(t, request, air ? CLASS_PAAIRPASS : CLASS_PAGROUNDPASS, air ? 1 : 2);
        if (made) {
            const Approach approach = ComputeApproach(entry, request);
            made->SetSpeedScale(approach.sprint ? 1 : 0, approach.speedScale);
            made->GetReceptionHints().sprint = approach.sprint ? 1 : 0;
        } else {
            const int32_t classId = request.m_classId > 0 ? request.m_classId : CLASS_PAGROUNDPASS;
            made = TryAction(t, request, classId, 2);
            if (made) {
                // The return pass could not be played: a plain pass instead.
                request.m_pass = 1;
                request.m_oneTwo = 0;
                request.m_quickRepeat = 0;
                if (Team* team = entry->GetPlayer()->GetTeam()) team->GetOneTwoTracker().Stop();
            }
        }
    } else if (request.m_ground != 1) {
        int32_t kinds[4];
        const int32_t count = entry->ListContactKinds(request, kinds);
        const int32_t classId = request.m_pass ? (request.m_classId > 0 ? request.m_classId : CLASS_PAGROUNDPASS)
                                               : RequestedClass(request);
        bool special = false;
        for (int32_t i = 0; i < count; ++i) {
            PaOneTime* tried = TryAction(t, request, classId, kinds[i]);
            if (!tried) continue;
            if (EarlierEnough(tried, made)) {
                Discard(made);
                made = tried;
                special = IsSpecialKind(kinds[i]);
            } else {
                Discard(tried);
            }
            if (special) break;
        }
        if (!special) {
            ReceiverRequest copy = request;
            copy.m_ground = 1;
            PaOneTime* flat = TryAction(t, copy, classId, 2);
            if (flat && EarlierEnough(flat, made)) {
                Discard(made);
                made = flat;
                request.m_ground = 1;
            } else {
                Discard(flat);
            }
        }
    } else {
        made = TryAction(t, request, RequestedClass(request), request.m_pass || request.m_shot ? 2 : -1);
    }
    if (!made) return nullptr;
    entry->SetControlAction(made);
    m_state.yieldRequested = 1;
    CheckWinnerCommit();
    return made;
}

// ---- Window and approach ----------------------------------------------------------------

void ReceiverPrivateCore::FillActionWindow(Receiver* entry, const ReceiverRequest& request, PaOneTime* action) {
    if (!entry || !action) return;
    PaOneTime::ReceptionHints& hints = action->GetReceptionHints();
    const Player* player = entry->GetPlayer();
    const float now = GetAiTime();
    const float release = GetBallReleaseTime();
    hints.pressure = entry->m_pressure;
    const bool ownAction = entry->HasFlag(Receiver::kOwnAction);
    const bool continuingControl = action->IsA(CLASS_PACONTROL) && ownAction && !entry->HasFlag(Receiver::kSpecialMove);
    if (!continuingControl) {
        const Approach approach = ComputeApproach(entry, request);
        action->SetSpeedScale(approach.sprint ? 1 : 0, approach.speedScale);
        hints.sprint = approach.sprint ? 1 : 0;
    }
    action->SetStartPoint(entry->m_startPosition);
    const Receiver* paired = entry->GetPairedEntry();
    hints.opponent = paired ? paired->GetPlayer() : nullptr;
    hints.handedHeight = -1.0f;
    if (m_mode == kAirReception && paired && paired == GetEntry(m_winnerIndex) && paired->GetControlAction() &&
        !paired->IsLost() && paired->m_interceptPoint.y > 0.3f)
        hints.handedHeight = paired->m_interceptPoint.y;

    const bool groundRequest = request.m_ground == 1;
    if (!groundRequest) {
        action->SetRequestKind(request.m_movement ? 2 : 1);
        if (!entry->HasFlag(Receiver::kGround)) hints.air = 1;
        action->SetWindow(kAirWindowStart, kAirWindowEnd);
    }
    hints.runDirection = entry->HasFlag(Receiver::kRunDirection) ? 1 : 0;
    hints.ownAction = ownAction ? 1 : 0;
    hints.ground = entry->HasFlag(Receiver::kGround) ? 1 : 0;
    hints.freeRequest = entry->HasFlag(Receiver::kPrimary) && entry->HasFlag(Receiver::kFreeRequest) ? 1 : 0;
    hints.timedStage = entry->m_reactionStage == 3 ? 1 : 0;
    hints.hasTowards = 0;
    if (!entry->HasFlag(Receiver::kQuick) && !ownAction) {
        hints.towards = m_pathStart;
        hints.hasTowards = 1;
    }
    const float reactionLeft = entry->m_startTime + entry->m_reactionTime - now;
    hints.delay = reactionLeft > 0.0f ? reactionLeft : 0.0f;
    const Ball* ball = reception::GetBall();
    const bool touchedLast = player && ball && ball->GetLastPlayedBy() == player;
    action->SetApproachSpeedId(touchedLast ? 5 : 6);
    if (!groundRequest) return;

    PaOneTime* current = CurrentActionOf(entry);
    const float pressure = entry->m_pressure;
    bool hurried = false;
    if (request.m_movement)
        hurried = pressure >= 0.8f;
    else
        hurried = pressure > 0.2f + Random::FloatGenerator().GetFloat(0.7f) ||
                  (pressure > 0.01f && current && current->IsHurried());
    action->SetHurried(hurried);
    action->SetRequestKind(3);
    const PrReceiver* role = RoleOf(entry);
    const ReceiverRequest* previous = role ? role->GetPreviousRequest() : nullptr;
    const bool ownMovement = ownAction && request.m_movement && !request.m_waiver && current && current != action;
    if (ownMovement && current->GetContactPoint().y <= 0.4f && current->IsHurried() == action->IsHurried() &&
        PushesAhead(current) == (hints.sprint != 0)) {
        // He goes on with his own touch: the new action meets the ball where
        // and when that touch would.
        action->SetContactPoint(current->GetContactPoint());
        action->SetContactTime(current->GetContactTime());
        return;
    }
    if (current && current != action && (ownMovement || (previous && previous->m_ground == 1))) {
        // The window of the action that served the earlier ground request.
        const float end = current->GetContactTime() - release + (ownAction ? 0.2f : 0.25f);
        action->SetWindow(m_restartClearTime >= 0.0f ? m_restartClearTime : kUnset, end);
        return;
    }
    float start = entry->m_windowStart;
    float end = entry->m_windowEnd;
    if (entry->m_reactionStage == 3) {
        action->SetRequestKind(ActionRequest::kSearchAroundTime);
        action->SetTargetTime((start + end) * 0.5f);
    }
    if (end >= kNever && entry->GetControlAction()) end = entry->m_interceptTime - release + 0.2f;
    if (m_restartClearTime > start) start = m_restartClearTime;
    action->SetWindow(start, end);
}

ReceiverPrivateCore::Approach ReceiverPrivateCore::ComputeApproach(const Receiver* entry,
                                                                   const ReceiverRequest& request) const {
    Approach approach;
    if (!entry) return approach;
    const PrReceiver* role = RoleOf(entry);
    if (entry->HasFlag(Receiver::kSpecialMove) && entry->HasFlag(Receiver::kKnockAhead)) {
        approach.sprint = true;
        if (role && role->HistoryHasNoKnockAhead()) approach.speedScale = 1.03f;
        return approach;
    }
    if (entry->HasFlag(Receiver::kGround) || entry->HasFlag(Receiver::kSpecialMove)) {
        approach.sprint = true;
        return approach;
    }
    if (entry->HasFlag(Receiver::kOwnAction)) {
        if (!request.m_movement) {
            approach.sprint = true;
            return approach;
        }
        const Player* player = entry->GetPlayer();
        PlayerAction* own = player ? player->GetCurrentAction() : nullptr;
        if (own && own->IsA(CLASS_PAONETIME)) {
            const auto* timed = static_cast<const PaOneTime*>(own);
            if (timed->GetSpeedScale() > 0.0f) approach.speedScale = timed->GetSpeedScale();
            approach.sprint = PushesAhead(timed);
        }
        return approach;
    }
    if (entry->HasFlag(Receiver::kRunDirection) || request.m_ground != 1) {
        approach.sprint = true;
        return approach;
    }
    if (request.m_movement) {
        approach.speedScale = request.m_power;
        approach.sprint = request.m_sprint != 0;
        return approach;
    }
    if (const ReceiverRequest* previous = role ? role->GetPreviousRequest() : nullptr)
        approach.sprint = previous->m_sprint != 0;
    else if (const Player* player = entry->GetPlayer())
        approach.sprint = player->IsSprintFlagSet();
    return approach;
}

}  // namespace Ai
