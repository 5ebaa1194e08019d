// The receiver core's planning step: which teams the reception plan plans,
// how the plan's chosen candidates become (or replace) the core's entries,
// which of two team entries is dropped, the preferred entry of an air duel
// and the roles and reaction times of new entries.
#include <cmath>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/PaControl.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionPlan.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameState.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/DefensiveCover.h"
#include "platform/Print.h"
#include "platform/Trace.h"

namespace Ai {

namespace {

constexpr float kNever = 9e20f;
// The share of his top speed at which a player without a contact plan is
// taken to run to where he meets the ball.
constexpr float kPlanRunShare = 0.65f;

// The predicted ball point `ahead` seconds from now (the last sample when
// the prediction ends earlier) and its time.
Vector3 PredictedPointAhead(float ahead, float& time) {
    // `time` is fixed at now + ahead before any lookup, so the early returns and a prediction that
    // ends too soon both report that time. Without a ball or a usable sample range the point is
    // the ball's present position.
    const Ball* ball = reception::GetBall();
    time = GetAiTime() + ahead;
    if (!ball) return reception::BallPosition();
    const BallPhysics& physics = ball->GetPhysics();
    const int32_t current = physics.CurrentSample();
    const int32_t last = physics.LastValidSample();
    if (current < 0 || last < current) return reception::BallPosition();
    // Sample times are compared relative to the current sample, so `ahead` counts from the ball's
    // present place in the prediction. With ahead = 1.0 the loop stops at the first sample at
    // least one second on, or at the last valid one.
    const float base = physics.GetTimeOfSample(current);
    int32_t i = current;
    while (i < last && physics.GetTimeOfSample(i) - base < ahead) ++i;
    return reception::SamplePoint(i);
}

// True for either partner of an active one-two, the runner or the return passer. Replan refuses to
// exchange such a player. A null player or one without a team gives false.
bool IsOneTwoPlayer(const Player* player) {
    Team* team = player ? player->GetTeam() : nullptr;
    if (!team || !team->GetOneTwoTracker().IsActive()) return false;
    const OneTwoTracker& oneTwo = team->GetOneTwoTracker();
    return oneTwo.GetRunner() == player || oneTwo.GetReturnPasser() == player;
}

// The entry marks a re-planned entry carries over.
constexpr int32_t kCarriedMarks[] = {Receiver::kPrimary, Receiver::kRunDirection, Receiver::kSpecialMove,
                                     Receiver::kOneTwoRunner, Receiver::kClaimed};

}  // namespace

// ---- Participants ---------------------------------------------------------------------------

void ReceiverPrivateCore::SetParticipants(bool onStart) {
    // Only a starting reception may create the plan here; the per-frame calls leave quietly when
    // there is none.
    ReceptionPlan* plan = onStart ? EnsurePlan() : m_pPlan;
    if (!plan) return;
    if (onStart) {
        // At the start the participation is narrowed only after a kick by a known player. In other
        // cases the plan keeps the values it already has.
        const Ball* ball = reception::GetBall();
        const PlayerAction* touch = reception::NewestTouch();
        if (!ball || ball->GetReleaseKind() != Ball::kReleaseKicked || !touch || !touch->GetPlayer()) return;
        const bool special = touch->IsA(CLASS_PASPECIALPASS) && !touch->IsA(CLASS_PAKNOCKAHEAD);
        // A control touch counts only when it was not requested. It shuts the other team out
        // completely, while a special pass or kick-off pass leaves that team in update-only mode.
        const bool control = touch->IsA(CLASS_PACONTROL) && !static_cast<const PaControl*>(touch)->IsRequested();
        if (special || touch->IsA(CLASS_PAKICKOFFPASS) || control) {
            const int32_t kicker = touch->GetPlayer()->GetTeamIndex() & 1;
            plan->m_takesPart[kicker] = 1;
            plan->m_firstStep[kicker] = 1;
            plan->m_updateOnly[kicker] = 0;
            plan->m_takesPart[1 - kicker] = 0;
            plan->m_updateOnly[1 - kicker] = control ? 0 : 1;
        }
        if (touch->IsA(CLASS_PAKNOCKAHEAD)) plan->m_thirdEntry = 1;
        return;
    }
    // Both teams begin as full participants on every call and the entries then take that away, so
    // nothing lingers from an earlier frame's entries.
    for (int32_t team = 0; team < 2; ++team) {
        plan->m_takesPart[team] = 1;
        plan->m_firstStep[team] = 1;
        plan->m_updateOnly[team] = 0;
    }
    for (int32_t team = 0; team < 2; ++team) {
        const Receiver* entry = m_pEntries[team];
        if (!entry) continue;
        const bool done = entry->HasFlag(Receiver::kDone);
        // An entry without any of these three marks has no say here and its team goes on being
        // planned.
        if (!entry->HasFlag(Receiver::kPrimary) && !done && !entry->HasFlag(Receiver::kMark3)) continue;
        // These marks settle the reception for both sides: one such entry stops the planning of
        // both teams, and the other entry need not be looked at.
        if (entry->HasFlag(Receiver::kGround) || entry->HasFlag(Receiver::kSpecialMove) ||
            entry->HasFlag(Receiver::kClaimed) ||
            (entry->HasFlag(Receiver::kOwnAction) && !entry->HasFlag(Receiver::kControlMark))) {
            plan->m_takesPart[0] = plan->m_takesPart[1] = 0;
            break;
        }
        // These weaker marks stop only the entry's own team; the opposing team may still plan a
        // challenger.
        if (done || entry->HasFlag(Receiver::kOneTwoRunner) || entry->HasFlag(Receiver::kMark3) ||
            entry->HasFlag(Receiver::kRunDirection))
            plan->m_takesPart[team] = 0;
    }
    // The plan is told who receives now, with null for an empty slot, so the pointers follow every
    // change of the entries made since the last call.
    for (int32_t team = 0; team < 2; ++team)
        plan->m_pCurrentReceiver[team] = m_pEntries[team] ? m_pEntries[team]->GetPlayer() : nullptr;
    plan->m_thirdEntry = m_pEntries[2] ? 1 : 0;
}

// ---- The planning step -----------------------------------------------------------------------

void ReceiverPrivateCore::Plan() {
    // One planning step: set who takes part, run the plan, turn its candidates into entries,
    // prune, possibly replan the slower primary entry, assign roles, then refresh the
    // participants. Any release on the way can end the reception, hence the repeated tests of
    // `m_active`.
    ReceptionPlan* plan = EnsurePlan();
    SetParticipants(false);
    const bool air = m_mode == kAirReception;
    plan->SetTrajectories(air ? m_pAirTrajectory : nullptr, m_pGroundTrajectory);
    // Only the first frame of an air reception plans twice. Later frames and ground receptions
    // make one pass.
    const int32_t passes = m_firstFrame && air ? 2 : 1;
    for (int32_t pass = 0; pass < passes && m_active; ++pass) {
        // The second pass is for teams still without a usable entry. A team whose entry from the
        // first pass is not lost sits it out, so that entry is not planned over.
        if (pass == 1)
            for (int32_t team = 0; team < 2; ++team)
                if (const Receiver* entry = m_pEntries[team]; entry && !entry->IsLost()) plan->m_takesPart[team] = 0;
        plan->Plan(m_firstFrame != 0);
        plan->Finish();
        ++m_planPasses;
        // Team 1 first when its plan offers its goalkeeper.
        const int32_t first = plan->GetTeamPlan(1).IsExtraActive() ? 1 : 0;
        // `first ^ k` visits both teams: 0 then 1 normally, 1 then 0 when `first` is 1. The order
        // matters because the second team's choice is weighed against the entry the first one has
        // just received.
        for (int32_t k = 0; k < 2 && m_active; ++k) {
            const int32_t team = first ^ k;
            TeamReceptionPlan& teamPlan = plan->GetTeamPlan(team);
            ReceptionCandidate* chosen = teamPlan.GetChosen();
            ReceptionCandidate* extra = teamPlan.IsExtraActive() ? &teamPlan.GetExtraCandidate() : nullptr;
            if (chosen && !chosen->GetPlayer()) chosen = nullptr;
            if (extra && !extra->GetPlayer()) extra = nullptr;
            // A keeper weighed against the team-mate the plan chose comes in
            // only when he meets the ball first, and then alone: the
            // team-mate would run to a ball already in the keeper's hands.
            if (extra && chosen && chosen->GetPlayer() != extra->GetPlayer() && !teamPlan.IsExtraBesideChosen()) {
                if (ChooseTeamCandidate(chosen, extra, m_pEntries[1 - team]) == chosen) extra = nullptr;
                else chosen = nullptr;
            }
            // A keeper goes into the third slot and leaves his team's own slot free. `chosen`
            // joins him there only if it survived the comparison above and is another player.
            if (extra && extra->HasFlag(Receiver::kKeeper)) {
                extra->SetFlag(Receiver::kKeeperEntry);
                SetEntryFromCandidate(kThirdSlot, extra);
                if (chosen && chosen->GetPlayer() != extra->GetPlayer()) SetEntryFromCandidate(team, chosen);
            } else if (ReceptionCandidate* candidate = ChooseTeamCandidate(chosen, extra, m_pEntries[1 - team])) {
                SetEntryFromCandidate(team, candidate);
            }
        }
    }
    if (!m_active) return;
    // Entries were made and released in the loop, so the count is taken afresh from the slots. The
    // pruning with `true` applies only the clear-cut drops, because the new entries have no roles
    // yet.
    m_entryCount = uint8_t(CountEntries());
    if (m_entryCount) PruneEntries(true);
    if (!m_active) return;
    // On the first frame a primary entry is replanned when the opponent's entry arrives more than
    // 0.3 s sooner. With arrivals of 2.0 and 1.6 s the test 1.6 < 1.7 holds and a quicker
    // team-mate is sought. A primary entry that lacks the pass-assessed mark ends the loop for
    // both teams.
    if (m_firstFrame) {
        for (int32_t team = 0; team < 2; ++team) {
            Receiver* entry = m_pEntries[team];
            if (!entry || !entry->HasFlag(Receiver::kPrimary)) continue;
            if (!entry->HasFlag(Receiver::kPassAssessed)) break;
            const Receiver* other = m_pEntries[1 - team];
            if (!entry->HasFlag(Receiver::kOwnMotion) && other && !other->IsLost() &&
                other->m_arrival < entry->m_arrival - 0.3f)
                Replan(team, kNever);
            if (!m_active) return;
        }
    }
    if (CountEntries()) {
        // Roles come before the duel values: AssignRoles also prunes, so whether both team entries
        // still stand for an air duel is known only after it.
        HoldBackComputer();
        AssignRoles();
        if (!m_active) return;
        if (m_mode == kAirReception && m_pEntries[0] && m_pEntries[1]) {
            ComputeClaimChances();
            ChoosePreferredEntry();
        }
    }
    // Entries may have come, gone or gained marks since the first call, so the plan gets its
    // participants and current receivers again before the header duel and the next frame use them.
    SetParticipants(false);
    if (m_firstFrame && m_pPlan) {
        HeaderDuelSet& duel = m_pPlan->GetHeaderDuel();
        if (duel.IsDue() && duel.Choose())
            for (int32_t team = 0; team < 2; ++team)
                if (HeaderCandidate* candidate = m_pPlan->TakeCandidate(team)) SetHeaderCandidate(team, candidate);
    }
    // Rebuilt from nothing at each planning step: 1 by default, and a single entry in any slot
    // with its own-action mark makes it 0.
    m_state.noChange = 1;
    for (const Receiver* entry : m_pEntries)
        if (entry && entry->HasFlag(Receiver::kOwnAction)) m_state.noChange = 0;
}

// ---- Entries from candidates ------------------------------------------------------------------

void ReceiverPrivateCore::SetEntryFromCandidate(int32_t index, ReceptionCandidate* candidate) {
    // Puts a candidate into a slot if he may have it. The slot's present entry is defended by the
    // tests below, and only when all of them pass is it released and a new one made. The caller
    // cannot tell a refusal from a success except by looking at the slot.
    if (!candidate || index < 0 || index >= kEntrySlots) return;
    Player* player = candidate->GetPlayer();
    if (!player) return;
    // The kicker does not receive his own kick while it is still at his
    // feet: the ball is in reach, so he would play it again at once.
    constexpr float kOwnKickLockout = 0.3f;
    if (const Ball* ball = reception::GetBall();
        ball && ball->GetLastPlayedBy() == player && GetAiTime() - ball->GetReleaseTime() < kOwnKickLockout)
        return;
    Receiver* old = m_pEntries[index];
    // The third slot is never taken over by a different player; its entry must first leave by
    // another way.
    if (index == kThirdSlot && old && old->GetPlayer() != player) return;
    const float now = GetAiTime();
    if (old) {
        // Another slot may hold the same player: he keeps that one.
        if (FindReceiverIndex(player) >= 0 && old->GetPlayer() != player) return;
        // For the same player a new entry is merely a refresh. It is refused for a keeper entry,
        // for a lost candidate, and while his entry is live and came from an air plan.
        if (old->GetPlayer() == player) {
            if (old->HasFlag(Receiver::kKeeperEntry) || candidate->HasFlag(Receiver::kLost)) return;
            if (!old->IsLost() && old->HasFlag(Receiver::kAirPlan)) return;
        } else {
            // A different player needs a contact plan of his own, and the present receiver must
            // not have a previous request without movement.
            if (!candidate->HasPlan()) return;
            const PrReceiver* role = old->GetRole();
            const ReceiverRequest* previous = role ? role->GetPreviousRequest() : nullptr;
            if (previous && !previous->m_movement) return;
            // The newcomer must beat the earlier of the old entry's two times by a margin, which
            // keeps the slot from flickering between near equals. In the air, against an old time
            // 2.0 s away, a contact in 1.5 s wins (1.9 < 2.0) and one in 1.7 s does not. A lost
            // entry yields without this test.
            const float margin = m_mode == kAirReception ? 0.4f : 0.1f;
            const float best = old->m_interceptTime < old->m_arrival ? old->m_interceptTime : old->m_arrival;
            if (!old->IsLost() && !(now + candidate->GetTimeToContact() + margin < best)) return;
        }
        const int32_t mode = old->IsLost() ? 1 : 0;
        old->SetControlAction(nullptr);
        // The slot is empty only for a moment. Without the hold, releasing the last entry would
        // stop the core just before its replacement is put in.
        ++m_holdStop;
        ReleaseEntry(index, mode, true);
        --m_holdStop;
    } else if (FindReceiverIndex(player) >= 0) {
        return;
    }
    // From here `old` serves only as a test of whether the slot was occupied; its entry has been
    // released and must not be read.
    Receiver* entry = MakeEntry(*candidate);
    m_pEntries[index] = entry;
    // A primary entry becomes the winner at once only in a slot that was empty. A replacement
    // leaves the naming of the winner to the arbitration.
    if (!old && entry->HasFlag(Receiver::kPrimary)) SetWinner(index);
    // A lost candidate never counts as meeting the ball, so his time is put out of reach.
    // Otherwise the candidate's plan overrides whatever MakeEntry estimated. `m_arrival` follows
    // only in a formerly empty slot; in a replacement it keeps the value MakeEntry left.
    if (candidate->HasFlag(Receiver::kLost)) {
        entry->m_interceptTime = kNever;
    } else if (candidate->HasPlan()) {
        entry->m_interceptPoint = candidate->GetContactPoint();
        entry->m_interceptPoint.w = 1.0f;
        entry->m_interceptTime = now + candidate->GetTimeToContact();
        if (!old) entry->m_arrival = entry->m_interceptTime;
    }
    entry->m_startPosition = player->GetPosition();
    // The new mark is what makes AssignRoles give this entry a role; it stays set until that has
    // run through.
    m_newMarks[index] = 1;
    m_emptySlotMarks[index] = 0;
    m_entryCount = uint8_t(CountEntries());
    platform::Tracef(platform::kTraceReceptions, "AI: reception entry player %d (side %d, slot %d%s), intercept in %.2f s\n",
                     int(player->GetPlayerId()), int(player->GetTeamIndex()), int(index),
                     entry->HasFlag(Receiver::kPrimary) ? ", primary" : "",
                     double(entry->m_interceptTime < kNever ? entry->m_interceptTime - now : -1.0f));
}

// Builds an entry from a candidate and estimates where and when a primary one meets the ball. The
// caller owns the result and must put it into a slot. A plan's own contact point and time are
// filled in afterwards by SetEntryFromCandidate.
Receiver* ReceiverPrivateCore::MakeEntry(ReceptionCandidate& candidate) {
    Player* player = candidate.GetPlayer();
    auto* entry = new Receiver;
    entry->SetPlayer(player);
    entry->CopyRequest(candidate.GetRequest());
    entry->CopyFlags(candidate.GetFlags());
    entry->SetFlag(Receiver::kAirPlan, m_pPlan && m_pPlan->UsedAir());
    entry->m_arrival = kNever;
    const float now = GetAiTime();
    const PlayerAction* current = player ? player->GetCurrentAction() : nullptr;
    // A player already in a one-time action that is not locked brings its motion plan along into
    // the entry.
    if (current && current->IsA(CLASS_PAONETIME) && !static_cast<const PaOneTime*>(current)->IsLocked())
        entry->TakeMotionPlan();
    ++m_entryCount;
    // The estimates below are for primary entries only.
    if (!entry->HasFlag(Receiver::kPrimary)) return entry;
    const Ball* ball = reception::GetBall();
    if (entry->HasFlag(Receiver::kPassUnaimed)) {
        if (entry->HasFlag(Receiver::kOwnMotion)) return entry;
        entry->SetFlag(Receiver::kLost, false);
        // A contact is asked for first, and if it is found its time is also the arrival. If not,
        // the player is sent towards the predicted exit point, or to the last sample of a ball
        // that stays in.
        if (entry->RequestContact(!entry->HasFlag(Receiver::kKeeperEntry))) {
            entry->m_arrival = entry->m_interceptTime;
        } else if (ball && player) {
            const int32_t last = ball->GetPhysics().LastValidSample();
            Vector3 target = ball->WillGoOut() ? ball->GetPredictedExitPoint()
                                               : last >= 0 ? reception::SamplePoint(last) : reception::BallPosition();
            target.w = 1.0f;
            entry->m_interceptPoint = target;
            player->SetTargetPosition(target, 0.65f);
            // The time for that run assumes 0.65 of top speed: at 8 m/s that is 5.2 m/s, so 10.4 m
            // take 2 s. A top speed of zero makes him due now instead of dividing by zero.
            const float speed = kPlanRunShare * player->GetMaxSpeed();
            const float d = reception::GroundDistance(player->GetPosition(), target);
            entry->m_interceptTime = now + (speed > 0.0f ? d / speed : 0.0f);
        }
        return entry;
    }
    if (candidate.HasPlan()) return entry;
    // Such an entry aims at a fixed lead on the ball's path, two seconds for a ground entry and
    // one second otherwise, without regard to his distance.
    if (entry->HasFlag(Receiver::kFreeRequest) || entry->HasFlag(Receiver::kQuick)) {
        const float ahead = entry->HasFlag(Receiver::kGround) ? 2.0f : 1.0f;
        float time = 0.0f;
        entry->m_interceptPoint = PredictedPointAhead(ahead, time);
        entry->m_interceptTime = time;
    } else if (entry->HasFlag(Receiver::kLost)) {
        if (ball) {
            const BallPhysics& physics = ball->GetPhysics();
            const int32_t last = physics.LastValidSample();
            const int32_t current = physics.CurrentSample();
            if (last >= 0 && current >= 0) {
                entry->m_interceptPoint = reception::SamplePoint(last);
                entry->m_interceptTime =
                    now + 0.9f * (physics.GetTimeOfSample(last) - physics.GetTimeOfSample(current));
            }
        }
    } else if (ball && player) {
        const BallPhysics& physics = ball->GetPhysics();
        int32_t sample = -1;
        float distance = 0.0f;
        const Vector3 at = player->GetPosition();
        // The meeting point is the predicted sample nearest to where the player stands. If none is
        // found, the entry keeps its initial point and time.
        physics.FindClosestSample(BallVec{at.x, at.y, at.z, 1.0f}, &sample, &distance, true);
        const int32_t current = physics.CurrentSample();
        if (sample >= 0 && current >= 0) {
            entry->m_interceptPoint = reception::SamplePoint(sample);
            // He meets the ball there no sooner than he can run there: the
            // ball's own time at its nearest point to him made a player 30 m
            // off a ball rolling away from him due at once, and for such a
            // winner his keeper gave up a back pass rolling into the goal.
            const float ballTime = physics.GetTimeOfSample(sample) - physics.GetTimeOfSample(current);
            // The later of the two times counts. If the ball gets there in 1 s but the player
            // needs 26 m at 5.2 m/s, he is due in 5 s.
            const float speed = kPlanRunShare * player->GetMaxSpeed();
            const float run = speed > 0.0f ? reception::GroundDistance(at, entry->m_interceptPoint) / speed : 0.0f;
            entry->m_interceptTime = now + (run > ballTime ? run : ballTime);
        }
    }
    return entry;
}

// Picks between the plan's choice and the extra candidate of one team. With only one given, that
// one is returned; with neither, null. A candidate without a plan counts as arriving at kNever.
ReceptionCandidate* ReceiverPrivateCore::ChooseTeamCandidate(ReceptionCandidate* chosen, ReceptionCandidate* extra,
                                                             const Receiver* opposing) {
    if (!chosen || !extra) return chosen ? chosen : extra;
    const float now = GetAiTime();
    const float tc = chosen->HasPlan() ? now + chosen->GetTimeToContact() : kNever;
    const float te = extra->HasPlan() ? now + extra->GetTimeToContact() : kNever;
    // Against an opponent the extra one is taken only if he beats him and is less than 0.3 s
    // behind the chosen one. With the opponent at 2.0 s and the chosen at 1.5 s, an extra at 1.7 s
    // is taken and one at 1.9 s is not.
    if (opposing) {
        const float t = opposing->m_interceptTime;
        if (te < t && te < tc) return extra;
        if (te < t && tc <= te && te < tc + 0.3f) return extra;
        return chosen;
    }
    if (chosen->HasFlag(Receiver::kPrimary)) return chosen;
    if (!chosen->HasPlan()) return extra;
    if (!extra->HasPlan()) return chosen;
    // Without an opponent the extra one gets a quarter-second bonus. He wins when less than 0.15 s
    // later than the chosen one and loses when more than 0.35 s later.
    const float d = (tc + 0.25f) - te;
    if (d < -0.1f) return chosen;
    if (d > 0.1f) return extra;
    const Player* pc = chosen->GetPlayer();
    const Player* pe = extra->GetPlayer();
    const float dc = reception::GroundDistance(pc->GetPosition(), chosen->GetContactPoint());
    const float de = reception::GroundDistance(pe->GetPosition(), extra->GetContactPoint());
    // Between those limits distance decides: the chosen one stays only if he is more than 1.5 m
    // closer to his own contact point than the extra one is to his.
    return dc + 1.5f < de ? chosen : extra;
}

// Looks for a quicker receiver for one team and exchanges the entry if there is one. False means
// that the entry was left as it was. The plan's participation is overwritten for this purpose;
// Plan sets it again through SetParticipants before it finishes.
bool ReceiverPrivateCore::Replan(int32_t team, float timeLimit) {
    team &= 1;
    Receiver* entry = m_pEntries[team];
    if (!entry || IsOneTwoPlayer(entry->GetPlayer())) return false;
    ReceptionPlan* plan = EnsurePlan();
    plan->m_takesPart[team] = 1;
    plan->m_firstStep[team] = 0;
    plan->m_updateOnly[team] = 0;
    plan->m_takesPart[1 - team] = 0;
    plan->m_updateOnly[1 - team] = 0;
    plan->m_timeLimit[team] = timeLimit;
    plan->m_pCurrentReceiver[team] = entry->GetPlayer();
    plan->m_replan = 1;
    plan->SetTrajectories(m_mode == kAirReception ? m_pAirTrajectory : nullptr, m_pGroundTrajectory);
    plan->Plan(false);
    plan->Finish();
    ReceptionCandidate* chosen = plan->GetTeamPlan(team).GetChosen();
    if (!chosen || !chosen->HasPlan() || !chosen->GetPlayer()) return false;
    // The new contact must come more than 0.1 s before the present intercept, or the change is not
    // worth making.
    if (entry->m_interceptTime <= GetAiTime() + chosen->GetTimeToContact() + 0.1f) return false;
    // The marks are copied out now because the release below ends the entry that holds them.
    uint8_t carried[sizeof(kCarriedMarks) / sizeof(kCarriedMarks[0])];
    for (size_t i = 0; i < sizeof(carried); ++i) carried[i] = entry->HasFlag(kCarriedMarks[i]) ? 1 : 0;
    ++m_holdStop;
    ReleaseEntry(team, 1, true);
    --m_holdStop;
    SetEntryFromCandidate(team, chosen);
    // AssignRoles serves each entry still marked new, not just this one. It runs before the
    // carried marks return, so its branches go by the new candidate's own flags.
    AssignRoles();
    // The slot can be empty here, since the candidate may have been refused or pruned.
    if (Receiver* made = m_pEntries[team])
        for (size_t i = 0; i < sizeof(carried); ++i)
            if (carried[i]) made->SetFlag(kCarriedMarks[i]);
    return true;
}

// ---- Pruning ---------------------------------------------------------------------------------

void ReceiverPrivateCore::PruneEntries(bool planning) {
    // Drops one of two competing team entries; the third slot is not considered. With either slot
    // empty there is nothing to decide. These pointers are taken once, so no branch reads an entry
    // after dropping it.
    Receiver* e[2] = {m_pEntries[0], m_pEntries[1]};
    if (!e[0] || !e[1] || !m_active) return;
    // Control is handed over while the entry is still in its slot, because HandOverControl looks
    // up the player there. The hold keeps the core running through the release.
    auto drop = [this](int32_t index) {
        if (m_mode != kGroundReception) HandOverControl(index);
        ++m_holdStop;
        ReleaseEntry(index, 1, true);
        --m_holdStop;
    };
    const float now = GetAiTime();
    if (m_mode == kGroundReception) {
        // A special move that is not a knock-ahead removes the opponent outright, even during
        // planning. Team 1 is tested first, so its entry stays if both have one.
        if (e[1]->HasFlag(Receiver::kSpecialMove) && !e[1]->HasFlag(Receiver::kKnockAhead)) return drop(0);
        if (e[0]->HasFlag(Receiver::kSpecialMove) && !e[0]->HasFlag(Receiver::kKnockAhead)) return drop(1);
        if (planning || (e[0]->HasFlag(Receiver::kOwnMotion) && e[1]->HasFlag(Receiver::kOwnMotion))) return;
        bool isFree[2];
        for (int32_t t = 0; t < 2; ++t) {
            const Receiver* x = e[t];
            const bool protectedEntry = x->HasFlag(Receiver::kOwnAction) || x->HasFlag(Receiver::kRunDirection) ||
                                        x->HasFlag(Receiver::kKeeperEntry) || x->HasFlag(Receiver::kOneTwoRunner) ||
                                        x->HasFlag(Receiver::kKnockAhead) ||
                                        (x->HasFlag(Receiver::kPrimary) && x->HasFlag(Receiver::kFreeRequest));
            // Only an entry without a protecting mark and with its slot's empty mark still set may
            // be dropped by the ground rules below.
            isFree[t] = !protectedEntry && m_emptySlotMarks[t] != 0;
        }
        const bool lost0 = e[0]->IsLost(), lost1 = e[1]->IsLost();
        if (!lost0 && !lost1) {
            // The hold-back counts in full on the ground, and a primary entry is treated as 0.1 s
            // earlier than it is.
            auto value = [](const Receiver* x) {
                return x->m_interceptTime + x->m_holdBack - (x->HasFlag(Receiver::kPrimary) ? 0.1f : 0.0f);
            };
            const float d = value(e[0]) - value(e[1]);
            const Ball* ball = reception::GetBall();
            const Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
            const int32_t lastTeam = last ? last->GetTeamIndex() : -1;
            int32_t victim = -1;
            // The primary side, or else the side that last played the ball, is favoured. For team
            // 0, d = 0.03 drops team 1, d = 1.0 keeps both and d = 2.5 drops team 0 itself. With
            // neither a primary entry nor a last toucher both stay.
            if (e[0]->HasFlag(Receiver::kPrimary) || lastTeam == 0) {
                if (d < 0.05f) victim = 1;
                else if (d > 2.0f) victim = 0;
            } else if (e[1]->HasFlag(Receiver::kPrimary) || lastTeam == 1) {
                if (d > -0.05f) victim = 0;
                else if (d < -2.0f) victim = 1;
            }
            if (victim >= 0 && isFree[victim]) drop(victim);
        } else if (lost0 != lost1) {
            const int32_t victim = lost0 ? 0 : 1;
            if (isFree[victim]) drop(victim);
        } else if (isFree[0] != isFree[1]) {
            drop(isFree[0] ? 0 : 1);
        } else if (isFree[0] && isFree[1]) {
            // When both are lost and both may go, they go only after a shot. The second drop needs
            // the core to have survived the first.
            const PlayerAction* touch = reception::NewestTouch();
            if (touch && touch->IsA(CLASS_PASHOT)) {
                drop(0);
                if (m_active) drop(1);
            }
        }
        return;
    }
    // Air or undecided.
    if (e[0]->HasFlag(Receiver::kClaimed) != e[1]->HasFlag(Receiver::kClaimed))
        return drop(e[0]->HasFlag(Receiver::kClaimed) ? 1 : 0);
    // The claim test above also applies during planning; the comparisons from here on wait for the
    // pruning at the end of AssignRoles.
    if (planning) return;
    const Player* p0 = e[0]->GetPlayer();
    const Player* p1 = e[1]->GetPlayer();
    if (!p0 || !p1) return;
    const bool lost0 = e[0]->IsLost(), lost1 = e[1]->IsLost();
    const Ball* ball = reception::GetBall();
    // With both lost, only a ball on its way out is decided. The race is to the exit point at 0.9
    // of top speed, and a player more than 0.6 s behind the other goes unless he has the
    // run-direction mark.
    if (lost0 && lost1) {
        if (!ball || !ball->WillGoOut()) return;
        const Vector3 exit = ball->GetPredictedExitPoint();
        auto timeTo = [&](const Player* p) {
            const float v = 0.9f * p->GetMaxSpeed();
            return v > 0.0f ? reception::GroundDistance(p->GetPosition(), exit) / v : kNever;
        };
        const float t0 = timeTo(p0), t1 = timeTo(p1);
        if (t0 > t1 + 0.6f && !e[0]->HasFlag(Receiver::kRunDirection)) drop(0);
        else if (t1 > t0 + 0.6f && !e[1]->HasFlag(Receiver::kRunDirection)) drop(1);
        return;
    }
    if (lost0 != lost1) {
        const int32_t victim = lost0 ? 0 : 1;
        const Receiver* x = e[victim];
        if (!x->HasFlag(Receiver::kRunDirection) && !x->HasFlag(Receiver::kSpecialMove) &&
            !x->HasFlag(Receiver::kClaimed) && !x->HasFlag(Receiver::kOneTwoRunner))
            drop(victim);
        return;
    }
    // In the air only half of the hold-back counts towards the comparison, where the ground rule
    // takes all of it.
    const float t0 = e[0]->m_interceptTime + 0.5f * e[0]->m_holdBack;
    const float t1 = e[1]->m_interceptTime + 0.5f * e[1]->m_holdBack;
    const int32_t later = t0 > t1 ? 0 : 1;
    const float earlier = later == 0 ? t1 : t0;
    float gap = 1.0f;
    for (int32_t t = 0; t < 2; ++t) {
        const Receiver* x = e[t];
        const Receiver* y = e[1 - t];
        // A primary entry without a control action widens the gap that must be exceeded to 2.5 s
        // when its opponent is due within 0.8 s.
        if (x->HasFlag(Receiver::kPrimary) && !x->GetControlAction() && y->m_interceptTime - now < 0.8f) gap = 2.5f;
    }
    // These limits are squared distances, compared without a square root: 10 m by default, 20 m
    // after a cross, 7 m when the earlier intercept is under 1.7 s away and 18 m when it is over
    // 3.3 s away.
    float limit2 = 100.0f;
    const PlayerAction* touch = reception::NewestTouch();
    if (touch && touch->IsA(CLASS_PACROSS))
        limit2 = 400.0f;
    else if (earlier - now < 1.7f)
        limit2 = 49.0f;
    else if (earlier - now > 3.3f)
        limit2 = 324.0f;
    const Vector3 d = reception::Ground(p0->GetPosition() - p1->GetPosition());
    const float apart2 = d.x * d.x + d.z * d.z;
    // The later entry goes only if it is both late and far off. With intercepts in 3.0 and 1.5 s
    // and the players 8 m apart, the gap 1.5 exceeds 1.0 and 64 exceeds 49, so it may be dropped.
    // Closer players are both kept for a duel.
    const Receiver* x = e[later];
    if (std::fabs(t0 - t1) > gap && apart2 > limit2 && (m_emptySlotMarks[later] || m_firstFrame) &&
        !x->HasFlag(Receiver::kRunDirection) && !x->HasFlag(Receiver::kKeeperEntry))
        drop(later);
}

// Tries to give a human controller to the player of an entry about to be dropped. It applies only
// on the first frame after a kicked air pass, when neither team entry is a ground one and the
// player has no controller yet.
void ReceiverPrivateCore::HandOverControl(int32_t index) {
    const Receiver* entry = GetEntry(index);
    const Ball* ball = reception::GetBall();
    const PlayerAction* touch = reception::NewestTouch();
    if (!entry || !m_firstFrame || !ball || ball->GetReleaseKind() != Ball::kReleaseKicked) return;
    if ((m_pEntries[0] && m_pEntries[0]->HasFlag(Receiver::kGround)) ||
        (m_pEntries[1] && m_pEntries[1]->HasFlag(Receiver::kGround)))
        return;
    if (!touch || !touch->IsA(CLASS_PAAIRPASS)) return;
    Player* player = entry->GetPlayer();
    Team* team = player ? player->GetTeam() : nullptr;
    if (!team || !team->HasHumanControllers() || player->GetController()) return;
    Player* passer = touch->GetPlayer();
    // With two or more controllers on the team the passer is passed over in the choice; with a
    // single one he is not excluded.
    Player* excluded = passer && passer->GetTeam() == team && team->GetControllerCount() >= 2 ? passer : nullptr;
    if (Controller* controller = team->PickControllerFor(player, 1, excluded, 0)) player->AttachController(controller);
}

// ---- The preferred entry of an air duel -------------------------------------------------------

void ReceiverPrivateCore::ChoosePreferredEntry() {
    // Writes only `preferred[1]`. The ball's direction gives a default, and the players' running
    // times to the target point may then overrule it.
    m_state.preferred[1] = -1;
    const Receiver* e0 = m_pEntries[0];
    const Receiver* e1 = m_pEntries[1];
    if (!e0 || !e1 || !e0->GetPlayer() || !e1->GetPlayer()) return;
    const Vector3 path = reception::GroundUnit(reception::Ground(m_pathPoint - m_pathStart));
    if (std::fabs(path.x) > 0.05f) {
        // Towards the end team 0 defends: team 1's entry attacks it.
        const Team* team0 = e0->GetPlayer()->GetTeam();
        const PitchGoal* goal0 = team0 ? team0->GetOwnGoal() : nullptr;
        // If team 0's goal lies at positive x and the ball flies towards positive x, the product
        // is positive and team 1's entry is preferred. A flight the other way prefers team 0's.
        const float ownEnd = goal0 && goal0->GetGoalLineX() > 0.0f ? 1.0f : -1.0f;
        m_state.preferred[1] = path.x * ownEnd > 0.0f ? 1 : 0;
    } else {
        m_state.preferred[1] = m_state.preferred[0];
    }
    // A path almost straight across the pitch favours neither side, so the older preference is
    // used and, failing that, a random draw.
    if (m_state.preferred[1] < 0) m_state.preferred[1] = Random::IntGenerator().GetInt(2);
    const Ball* ball = reception::GetBall();
    if (!ball || m_bounceSegment < 0) return;
    const BallPhysics& physics = ball->GetPhysics();
    if (m_bounceSegment >= physics.BounceCount()) return;
    const float toEnd =
        physics.GetTimeOfSample(physics.BounceList()[m_bounceSegment]) - physics.GetTimeOfSample(physics.CurrentSample());
    // The target must be reached 0.15 s before the bounce. A bounce less than about 0.35 s away
    // leaves no time for a difference in running, so the default stands.
    const float limit = toEnd - 0.15f;
    if (limit <= 0.2f) return;
    auto timeTo = [&](const Receiver* e) {
        const Player* p = e->GetPlayer();
        const float v = p->GetMaxSpeed();
        return v > 0.0f ? reception::GroundDistance(p->GetPosition(), m_targetPoint) / v : kNever;
    };
    const float t0 = timeTo(e0), t1 = timeTo(e1);
    const float due = limit - 0.1f;
    const bool in0 = t0 <= due, in1 = t1 <= due;
    const bool square = std::fabs(path.x) <= 0.2f;
    if (in0 && in1) {
        // If both have at least 0.6 s to spare, the direction decides. Otherwise a lead of more
        // than 0.5 s does: with due = 1.5 and times 0.8 and 1.4 s, team 0 is preferred. A path
        // across the pitch keeps the default either way.
        const bool comfortable = t0 + 0.6f <= due && t1 + 0.6f <= due;
        if (!comfortable && !square) {
            if (t0 + 0.5f < t1) m_state.preferred[1] = 0;
            else if (t1 + 0.5f < t0) m_state.preferred[1] = 1;
        }
    } else if (in0 != in1) {
        // The only one in time is preferred if the path runs across the pitch or the other is more
        // than 0.2 s late; a narrower miss leaves the default.
        const int32_t inTime = in0 ? 0 : 1;
        const float otherTime = in0 ? t1 : t0;
        if (square || otherTime > due + 0.2f) m_state.preferred[1] = inTime;
    }
}

// ---- Roles --------------------------------------------------------------------------------------

float ReceiverPrivateCore::ComputeReactionTime(const Receiver& entry) const {
    const Ball* ball = reception::GetBall();
    const Game* game = Game::m_pInstance;
    const GameState* state = game ? game->GetCurrentState() : nullptr;
    const float age = state ? state->GetElapsedTime(GetAiTime()) : -1.0f;
    const Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
    // The shortest reaction applies to quick entries, to the first 0.3 s of a game state, and to a
    // ball with no last player or off the goal frame. An age of -1, for no state, does not count
    // as a fresh one.
    if (entry.HasFlag(Receiver::kQuick) || (age >= 0.0f && age <= 0.3f) || !last ||
        (ball && ball->GetReleaseKind() == Ball::kReleaseGoalFrame))
        return 0.1f;
    const Player* player = entry.GetPlayer();
    // A team-mate's touch is answered after 0.3 s, an opponent's after 0.5 s.
    return player && last->GetTeamIndex() == player->GetTeamIndex() ? 0.3f : 0.5f;
}

// Gives each newly marked entry its player's receiving role, links the two and prepares the
// contact. It then makes the full pruning, which needs these preparations. Entries without the new
// mark are skipped, so calling it again does not reset a running reception.
void ReceiverPrivateCore::AssignRoles() {
    const float now = GetAiTime();
    const Receiver* primary = nullptr;
    for (const Receiver* entry : m_pEntries)
        if (entry && entry->HasFlag(Receiver::kPrimary)) primary = entry;
    for (int32_t i = 0; i < kEntrySlots && m_active; ++i) {
        Receiver* entry = m_pEntries[i];
        if (!entry || !m_newMarks[i]) continue;
        Player* player = entry->GetPlayer();
        if (!player) continue;
        Team* team = player->GetTeam();
        if (team && team->GetOneTwoTracker().IsActive()) {
            const OneTwoTracker& oneTwo = team->GetOneTwoTracker();
            if (oneTwo.TakesRunnerMark(player)) entry->SetFlag(Receiver::kOneTwoRunner);
            if (oneTwo.GetReturnPasser() == player && oneTwo.GetRepeatCount() > 2) entry->SetFlag(Receiver::kOneTwoRepeat);
        }
        entry->m_reactionTime = ComputeReactionTime(*entry);
        entry->m_startTime = now;
        PlayerRole* current = player->GetCurrentRole();
        // A keeper who is the primary receiver takes the ordinary branch below, like a field
        // player.
        const bool keeperEntry = entry->HasFlag(Receiver::kKeeperEntry) && player->IsKeeper();
        PrReceiver* role = nullptr;
        if (keeperEntry && !entry->HasFlag(Receiver::kPrimary)) {
            // A keeper busy with an action holds the role he is to take as
            // pending: it is reused, not replaced under an entry that
            // still serves it.
            PlayerRole* pending = player->GetPendingRole();
            if (current && current->IsA(CLASS_PRKEEPERRCV)) {
                role = static_cast<PrReceiver*>(current);
            } else if (pending && pending->IsA(CLASS_PRKEEPERRCV)) {
                role = static_cast<PrReceiver*>(pending);
            } else {
                // The goalkeeper's receiving role lives with the keeper's
                // code; without it he receives as a field player.
                Object* made = CreateById(CLASS_PRKEEPERRCV, player);
                // The cast is made only after the type test. An object of another kind is deleted,
                // and deleting null does nothing.
                role = made && made->IsA(CLASS_PRRECEIVER) ? static_cast<PrReceiver*>(made) : nullptr;
                if (!role) {
                    delete made;
                    role = new PrReceiver(player);
                }
                player->SetRole(role);
            }
        } else if (current && current->IsA(CLASS_PRRECEIVER)) {
            role = static_cast<PrReceiver*>(current);
        } else {
            role = new PrReceiver(player);
            player->SetRole(role);
            // A defender going for the ball keeps the man he marked.
            if (DefensiveCover* cover = player->GetDefensiveCover()) cover->RestoreMarkTarget();
        }
        // The link goes both ways and must be changed on both sides together, for a reused role as
        // well as a new one.
        entry->SetRole(role);
        role->SetReceiverEntry(entry);
        if (entry->HasFlag(Receiver::kPrimary)) {
            entry->SetFlag(Receiver::kAttached);
            if (entry->HasFlag(Receiver::kRunDirection))
                entry->m_runDirection = reception::GroundUnit(player->GetTargetPosition() - player->GetPosition());
            // An intercept already past can no longer be met, so it is treated as none before the
            // contact is planned.
            if (entry->m_interceptTime < now) entry->m_interceptTime = kNever;
            // The role's old request and state are cleared before the contact is planned here, so
            // the planning does not meet what an earlier reception left. The non-primary branch
            // clears them afterwards.
            role->ClearPreviousRequest();
            role->ResetReceiveState();
            PlanEntryContact(entry);
        } else {
            // A keeper entry that is not lost gets no new contact plan here; the plans of its
            // contact request are released instead.
            if (entry->HasFlag(Receiver::kKeeperEntry) && !entry->IsLost()) {
                if (ActionRequest* request = entry->GetContactRequest()) request->ReleasePlans();
            } else {
                PlanEntryContact(entry);
            }
            // Planning the contact may have removed or replaced this entry. Unless it is still in
            // its slot, neither it nor its role is touched again.
            if (m_pEntries[i] != entry) continue;
            role->ClearPreviousRequest();
            role->ResetReceiveState();
            // The mark is copied in both states, so a non-primary entry also loses it when the
            // primary one does not have it.
            if (primary) entry->SetFlag(Receiver::kRunDirection, primary->HasFlag(Receiver::kRunDirection));
        }
    }
    if (!m_active) return;
    PruneEntries(false);
    // Cleared only after the pruning, and for all slots, so an entry dropped on the way leaves no
    // mark for the slot's next user.
    for (int32_t i = 0; i < kEntrySlots; ++i) m_newMarks[i] = 0;
    for (int32_t team = 0; team < 2; ++team)
        if (!m_pEntries[team]) m_emptySlotMarks[team] = 1;
}

}  // namespace Ai
