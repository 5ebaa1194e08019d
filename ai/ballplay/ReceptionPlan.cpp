/*
 * For each of the two teams, chooses the player who goes to meet the ball and holds the motion
 * plan that gets him there. ReceptionPlan::Plan picks a ball trajectory and has each side's
 * TeamReceptionPlan build candidates, either one player read off the newest touch or a search
 * ranked by arrival time, and solve a contact for them. ReceptionPlan::Finish then makes the
 * choice and resets the one-shot inputs, so it must follow Plan. The goalkeeper is kept apart from
 * the candidates in m_extra and offered beside the chosen player. HeaderDuelSet works on its own,
 * finding at most one header candidate per side for a high ball.
 */
#include "ai/ballplay/ReceptionPlan.h"

#include <cmath>

#include "ai/ballplay/BallTrajectory.h"
#include "ai/ballplay/BallTrajectoryCache.h"
#include "ai/ballplay/BallUseRequest.h"
#include "ai/ballplay/PaOneTime.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/ballplay/Receiver.h"
#include "ai/ballplay/ReceiverCore.h"
#include "ai/ballplay/ReceiverRoles.h"
#include "ai/ballplay/ReceptionSupport.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "anim/motion/ServerSidePlan.h"

namespace Ai {

namespace {

using reception::GroundDistance;

// The search's margin before an entry may count: longer when the ball comes
// from the other team.
float ReactionMargin(const Team* team) {
    const Ball* ball = reception::GetBall();
    const Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
    // The shorter 0.3 also applies when there is no ball, nobody has played it yet, or the last
    // character to play it is not a player.
    return last && last->IsA(CLASS_PLAYER) && static_cast<const Player*>(last)->GetTeam() != team ? 0.5f : 0.3f;
}

// Null when the last character to play the ball is not a player; a comparison with a real player
// then simply fails.
Player* LastToucher() {
    const Ball* ball = reception::GetBall();
    Character* last = ball ? ball->GetLastPlayedBy() : nullptr;
    return last && last->IsA(CLASS_PLAYER) ? static_cast<Player*>(last) : nullptr;
}

bool IsFouled(const Player* player) {
    const PlayerAction* action = player ? player->GetCurrentAction() : nullptr;
    return action && action->IsA(CLASS_PAFOULED);
}

// The goalkeeper may take the ball in his hands: the handling rule of his
// receiving role says.
bool KeeperMayHandleBall(const Player* keeper) {
    return keeper && GameServices::SetPieces().KeeperMayHandleBall(keeper);
}

// A missing ball counts as resting, so code that tests this must still check the ball before using
// it.
bool BallAtRest() {
    const Ball* ball = reception::GetBall();
    return !ball || ball->GetPhysics().m_state == kBallAtRest;
}

// Ignores height. On ground unit vectors the result is the cosine of the angle between them.
float Dot2(const Vector3& a, const Vector3& b) { return a.x * b.x + a.z * b.z; }

// m beyond a post that a ball going in still counts as going into the goal
// for the keeper's answer.
constexpr float kWideOfThePost = 1.0f;

}  // namespace

// ---- Candidates -----------------------------------------------------------------------

ReceptionCandidate::ReceptionCandidate() {
    m_request.SetClient(this);
    m_request.m_searchKind = 3;
}

ReceptionCandidate::~ReceptionCandidate() { Clear(); }

void ReceptionCandidate::PrimePlan(MotionUnit::CServerSidePlan& plan) {
    PrimeReceptionPlan(plan, Receiver::kMotionKind, Receiver::kControlContact, false);
}

int32_t ReceptionCandidate::FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                                     MotionUnit::CServerSidePlan*& out) {
    // Judges the try for whichever player the request holds now, so SetPlayer has to run before
    // any solve.
    return JudgeReceptionTry(m_request.GetPlayer(), plan, attempt, out);
}

// Clear wipes the flags too, so callers set their flags after this call, as MakeSingle and
// SetCandidates do.
void ReceptionCandidate::SetPlayer(Player* player) {
    Clear();
    m_request.SetPlayer(player);
}

// Leaves the search kind and the time bounds as they were; SetTrajectory and SolveExtra write the
// ones they need before they call Solve.
void ReceptionCandidate::Clear() {
    m_request.ReleasePlans();
    m_request.SetTrajectory(nullptr);
    m_request.SetPlayer(nullptr);
    m_request.m_foundIndex = -1;
    m_request.m_ballAtRest = 0;
    for (uint8_t& flag : m_flags) flag = 0;
}

// ---- Team plan ---------------------------------------------------------------------------

TeamReceptionPlan::~TeamReceptionPlan() { DropTrajectory(); }

// Gives back the one reference this plan holds. The pointer is nulled, so a second call does
// nothing.
void TeamReceptionPlan::DropTrajectory() {
    if (m_pTrajectory) m_pTrajectory->ReleaseReference();
    m_pTrajectory = nullptr;
}

void TeamReceptionPlan::Reset(Team* team) {
    m_pTeam = team;
    Clear();
}

// Keeps m_pTeam and the settings m_replan, m_keeperCheck, m_timeLimit and m_useAir, which
// ReceptionPlan::Plan writes straight after clearing.
void TeamReceptionPlan::Clear() {
    for (ReceptionCandidate& candidate : m_candidates) candidate.Clear();
    m_count = 0;
    m_chosen = kNone;
    m_extra.Clear();
    m_extraActive = 0;
    m_extraBesideChosen = 0;
    m_searchCount = 0;
    DropTrajectory();
}

// Replaces the whole list with one player, who must not be null. kPrimary makes Step take him
// without comparing contact times, and the returned reference lets the caller add flags for the
// kind of touch.
ReceptionCandidate& TeamReceptionPlan::MakeSingle(Player* player) {
    for (ReceptionCandidate& candidate : m_candidates) candidate.Clear();
    ReceptionCandidate& candidate = m_candidates[0];
    candidate.SetPlayer(player);
    candidate.SetFlag(Receiver::kPrimary);
    // With this flag in the list, FindKeeperCandidate does not offer the same keeper a second time
    // as the extra.
    candidate.SetFlag(Receiver::kKeeper, player->IsKeeper());
    m_count = 1;
    return candidate;
}

void TeamReceptionPlan::Build(bool first, bool firstFrame, Player* excluded, Trajectory* trajectory) {
    m_pExcluded = excluded;
    if (trajectory != m_pTrajectory) {
        // The plan takes its own reference, which DropTrajectory later gives back.
        if (trajectory) trajectory->AddReference();
        DropTrajectory();
        m_pTrajectory = trajectory;
    }
    m_allowKeeper = 0;
    m_extraActive = 0;
    // An obvious candidate ends the build here: no search runs and m_allowKeeper stays 0.
    if (first && FindObviousCandidate()) return;
    // A keeper who may not use his hands enters the search like a field player. One who may is
    // left out of it and comes in through FindKeeperCandidate instead.
    if (m_keeperCheck && m_pTeam && m_pTeam->GetKeeper() && !KeeperMayHandleBall(m_pTeam->GetKeeper()))
        m_allowKeeper = 1;
    Player* players[kSearchCandidates] = {};
    const int32_t n = FindCandidates(m_pTeam, players, !firstFrame);
    SetCandidates(n, players);
}

// Keeps the order of the array, so slot 0 holds the earliest arrival from FindCandidates, which
// Step falls back on. The first n entries must not be null, and those beyond kMaxCandidates are
// dropped.
void TeamReceptionPlan::SetCandidates(int32_t n, Player* const* players) {
    m_count = 0;
    for (int32_t i = 0; i < n && i < kMaxCandidates; ++i) {
        ReceptionCandidate& candidate = m_candidates[m_count++];
        candidate.SetPlayer(players[i]);
        candidate.SetFlag(Receiver::kKeeper, players[i]->IsKeeper());
    }
}

// Covers a ball that came off a body: if this team's player touched it last and is still in his
// block tackle, he alone is the candidate.
bool TeamReceptionPlan::FindBlockerCandidate() {
    const Ball* ball = reception::GetBall();
    Player* last = LastToucher();
    if (!ball || ball->GetReleaseKind() != Ball::kReleaseBodyCollision || !last || last->GetTeam() != m_pTeam)
        return false;
    const PlayerAction* action = last->GetCurrentAction();
    if (!action || !action->IsA(CLASS_PABLOCKTACKLE)) return false;
    ReceptionCandidate& candidate = MakeSingle(last);
    candidate.SetFlag(Receiver::kQuick);
    candidate.SetFlag(Receiver::kFreeRequest);
    return true;
}

// Reads the single natural candidate off the newest touch. True means MakeSingle has filled slot
// 0; false leaves the list untouched, so that Build goes on to the search.
bool TeamReceptionPlan::FindObviousCandidate() {
    const Ball* ball = reception::GetBall();
    if (!ball) return false;
    // Without a fresh kick no pass or control can name the player, so only the blocker case is
    // left.
    if (ball->GetReleaseKind() != Ball::kReleaseKicked || BallAtRest()) return FindBlockerCandidate();
    Player* last = LastToucher();
    if (!last || last->GetTeam() != m_pTeam) return false;
    PlayerAction* touch = reception::NewestTouch();
    if (!touch) return false;
    // Special passes are handled further down, where the candidate is the player who made the
    // touch and not a receiver.
    if (touch->IsA(CLASS_PAPASS) && !touch->IsA(CLASS_PASPECIALPASS)) {
        const auto* pass = static_cast<const PaPass*>(touch);
        Player* receiver = pass->GetReceiver();
        OneTwoTracker& oneTwo = m_pTeam->GetOneTwoTracker();
        // The pair's partner of the passer: the return passer for the first
        // pass, the runner for the return (never the player who kicked it).
        if (Player* partner = oneTwo.GetPartnerOf(pass->GetPlayer())) receiver = partner;
        // Tested after the partner may have replaced the receiver, so the team and foul checks
        // apply to the man who is really chosen.
        if (!receiver || receiver->GetTeam() != m_pTeam || IsFouled(receiver)) return false;
        ReceptionCandidate& candidate = MakeSingle(receiver);
        // The three pass flags come from separate bits. With m_targetFlags 6 and m_aimFlags[0] 0,
        // kPassNotAir is off (bit 8 clear), kPassAssessed is on (bit 2 set) and kPassUnaimed is
        // off (bit 4 set).
        candidate.SetFlag(Receiver::kPassNotAir, (pass->m_targetFlags & 8) != 0);
        candidate.SetFlag(Receiver::kPassAssessed, (pass->m_targetFlags & 2) != 0 && pass->m_aimFlags[0] == 0);
        candidate.SetFlag(Receiver::kPassUnaimed, (pass->m_targetFlags & 4) == 0);
        candidate.SetFlag(Receiver::kOneTwoRunner, oneTwo.TakesRunnerMark(receiver));
        // A through ground pass always counts as a run. Other passes need m_aimFlags[0] to be 1,
        // or m_aimFlags[1] to be set on an air pass that is not a keeper's.
        bool run = touch->IsA(CLASS_PATHROUGHGROUNDPASS) || pass->m_aimFlags[0] == 1;
        if (touch->IsA(CLASS_PAAIRPASS) && !touch->IsA(CLASS_PAKEEPERAIRPASS) && pass->m_aimFlags[1]) run = true;
        candidate.SetFlag(Receiver::kRunDirection, run);
        const Game* game = Game::m_pInstance;
        if (game && game->GetPreviousStateId() == CLASS_GSTHROWIN && touch->IsA(CLASS_PATHROWIN) && pass->m_throwValue)
            candidate.SetFlag(Receiver::kClaimed);
        return true;
    }
    const bool control = touch->IsA(CLASS_PACONTROL);
    const bool special = touch->IsA(CLASS_PASPECIALPASS);
    const bool block = touch->IsA(CLASS_PABLOCKTACKLE);
    // Any other kind of touch, a shot for example, names nobody and leaves the choice to the
    // search.
    if (!control && !special && !block) return false;
    // Here the candidate is the toucher himself, who is expected to play the ball again.
    Player* player = touch->GetPlayer();
    if (!player || player->GetTeam() != m_pTeam || IsFouled(player)) return false;
    ReceptionCandidate& candidate = MakeSingle(player);
    if (control) {
        candidate.SetFlag(Receiver::kOwnAction);
        candidate.SetFlag(Receiver::kQuick);
    } else if (special) {
        candidate.SetFlag(Receiver::kOwnAction);
        candidate.SetFlag(Receiver::kQuick);
        candidate.SetFlag(Receiver::kSpecialMove);
        candidate.SetFlag(Receiver::kKnockAhead, touch->IsA(CLASS_PAKNOCKAHEAD));
    } else {
        candidate.SetFlag(Receiver::kFreeRequest);
    }
    return true;
}

// A current action decides alone when there is one; the role is looked at only for a player
// without an action. A player who is tackled or blocking a shot passes whatever the state of his
// action.
bool TeamReceptionPlan::IsCandidate(Player* player) const {
    // The motion link: the player's animated entity, through which the motion
    // unit moves him.
    if (!player || player == m_pExcluded || !player->GetAnimEntity() || player->IsHurt()) return false;
    if (const PlayerAction* action = player->GetCurrentAction()) {
        if (reception::IsTackledOrBlockingShot(player)) return true;
        if (action->IsA(CLASS_PAONETIME)) {
            // Ready for a contact: not yet in its contact phase, or a tackle.
            return action->IsA(CLASS_PATACKLE) || !action->GetSecondFlag();
        }
        return !action->GetSecondFlag();
    }
    const PlayerRole* role = player->GetCurrentRole();
    if (!role) return true;
    if (role->IsA(CLASS_PRFREEKICK)) return !role->GetFourthFlag();
    // A player already in the receiver role is not offered again.
    return !role->IsA(CLASS_PRRECEIVER) && !role->IsA(CLASS_PREFFECT);
}

// Returns true if the player can be at the point by the time the ball is; the slot then takes the
// ball's time, because he has to wait for it. Otherwise the slot keeps his smallest arrival so
// far. For an estimate of 1.0 without handicap, arrival is 1.2: a ball at 1.3 gives true and time
// 1.3, a ball at 1.1 gives false and at best time 1.2.
bool TeamReceptionPlan::EstimateArrival(Slot& slot, const Vector3& point, float ballTime) const {
    const float arrival = EstimateArrivalTime(*slot.player, point) + 0.2f + m_handicap;
    const float d = GroundDistance(slot.player->GetPosition(), point);
    if (arrival <= ballTime) {
        slot.time = ballTime;
        slot.distance = d;
        return true;
    }
    if (arrival < slot.time) {
        slot.time = arrival;
        slot.distance = d;
    }
    return false;
}

// Times within one frame count as equal and the nearer player goes first. That tolerance makes the
// order non-transitive, so it does not meet what std::sort demands of a comparison; the neighbour
// swaps in FindCandidates end regardless.
bool TeamReceptionPlan::CompareArrival(const Slot& a, const Slot& b) {
    const float frame = reception::FrameTime();
    if (a.time < b.time - frame) return true;
    if (std::fabs(a.time - b.time) <= frame) return a.distance < b.distance;
    return false;
}

// Gives each eligible player the earliest point where he can meet the ball, sorts by that time and
// writes the first kSearchCandidates to out. The same slots are kept in m_search. A return of 0
// means nobody should go, not that an error occurred.
int32_t TeamReceptionPlan::FindCandidates(Team* team, Player** out, bool restart) {
    m_searchCount = 0;
    const Ball* ball = reception::GetBall();
    if (!team || !ball) return 0;
    const float margin = ReactionMargin(team);
    const PlayerAction* touch = reception::NewestTouch();
    if (touch) {
        // After the first frame, a ball just kicked by a control gets no new search.
        if (restart && ball->GetReleaseKind() == Ball::kReleaseKicked && touch->IsA(CLASS_PACONTROL)) return 0;
        if (touch->IsA(CLASS_PABLOCKTACKLE) && touch->GetPlayer() && touch->GetPlayer()->GetTeam() == team) return 0;
        if (touch->IsA(CLASS_PASHOT) && ball->WillGoOut()) {
            // A shot going wide of the goal.
            const Vector3 exit = ball->GetPredictedExitPoint();
            const Vector3 at = reception::BallPosition();
            // All four limits must hold. A ball at x 30 that leaves within 1.0 s at x 52, z 6
            // gives no candidates, while the same shot from x 20 is still searched for.
            if (ball->GetPredictedExitTime() - GetAiTime() <= 1.5f && std::fabs(exit.x) > 48.0f &&
                std::fabs(exit.z) < 10.0f && std::fabs(at.x) > 23.0f)
                return 0;
        }
    }
    Slot slots[kMaxCandidates];
    Trajectory* trajectory = m_pTrajectory;
    const int32_t firstAhead = trajectory ? trajectory->GetFirstEntryAhead() : -1;
    const int32_t count = trajectory ? trajectory->GetCount() : 0;
    // A trajectory with no entry ahead is treated like a resting ball: players are ranked by how
    // soon they reach the ball's present position.
    const bool atRest = BallAtRest() || firstAhead < 0;
    const Player* last = LastToucher();
    const Player* keeper = team->GetKeeper();
    int32_t used = 0;
    for (int32_t i = 0; i < team->GetPlayerCount() && used < kMaxCandidates; ++i) {
        Player* player = team->GetPlayer(i);
        if (!IsCandidate(player) || player == m_pExcluded) continue;
        // m_allowKeeper is set by Build, and only for a keeper who may not handle the ball.
        if (player == keeper && !m_allowKeeper) continue;
        Slot& slot = slots[used++];
        slot.player = player;
        // The last toucher pays 0.2 twice, in the margin below and in EstimateArrival. After a
        // team-mate's kick the others may use entries from 0.3 on, but the kicker only from 0.5.
        m_handicap = player == last ? 0.2f : 0.0f;
        if (atRest) {
            if (!firstAhead && !BallAtRest()) continue;
            EstimateArrival(slot, reception::BallPosition(), 0.0f);
            continue;
        }
        // Entries are tried in order and the first one he can reach ends the loop. If he reaches
        // none, the slot still holds his best late arrival, so he stays in the ranking.
        for (int32_t e = firstAhead; e < count; ++e) {
            const float t = trajectory->GetTimeFromNow(e);
            if (t < margin + m_handicap) continue;
            if (EstimateArrival(slot, trajectory->GetPosition(e), t)) break;
        }
    }
    // EstimateArrival reads this member, so the last player's handicap must not stay behind for
    // later calls.
    m_handicap = 0.0f;
    // Earliest first (a stable insertion sort; eleven slots at most).
    for (int32_t i = 1; i < used; ++i)
        for (int32_t j = i; j > 0 && CompareArrival(slots[j], slots[j - 1]); --j) {
            const Slot t = slots[j];
            slots[j] = slots[j - 1];
            slots[j - 1] = t;
        }
    int32_t n = 0;
    for (int32_t i = 0; i < used && n < kSearchCandidates; ++i) {
        // Drops a player for whom no estimate brought the time below 9e20, for example when every
        // entry lay inside the margin.
        if (slots[i].time >= 9e20f) continue;
        m_search[n] = slots[i];
        out[n++] = slots[i].player;
    }
    m_searchCount = n;
    return n;
}

// Solves the candidates that Build put in the list, so it must run after Build. Without a
// trajectory only the margin is written, and Step solves at the ball instead.
void TeamReceptionPlan::SetTrajectory(Trajectory* trajectory) {
    m_chosen = kNone;
    const float margin = ReactionMargin(m_pTeam);
    if (trajectory != m_pTrajectory) {
        if (trajectory) trajectory->AddReference();
        DropTrajectory();
        m_pTrajectory = trajectory;
    }
    // Tells Step which of its two ways of choosing applies.
    m_movingBall = trajectory ? 1 : 0;
    float latest = -1.0f;
    for (int32_t i = 0; i < m_count; ++i) {
        ActionRequest& request = m_candidates[i].GetRequest();
        request.m_earliestTime = margin;
        if (!trajectory) continue;
        request.SetTrajectory(trajectory);
        request.m_searchKind = 3;
        request.m_latestTime = latest;
        // Each contact found caps the search of the next candidate. The cap is a clock time,
        // unlike the margin: at AI time 100.0 a contact in 0.8 s hands 100.8 to the next man.
        if (request.Solve() && request.GetFoundPlan()) latest = GetAiTime() + request.GetTimeToContact();
    }
}

// Chooses one candidate, offers the keeper beside him, sets the flags that follow from the newest
// touch, and last of all drops a choice that misses the time limit.
void TeamReceptionPlan::Step(bool first) {
    m_chosen = kNone;
    const Ball* ball = reception::GetBall();
    // Solving at the ball's present place is a fallback for a moving ball, used only when it stays
    // in play and this pass does not follow the air trajectory.
    const bool mayUseBall = ball && !ball->WillGoOut() && !m_useAir;
    const Player* last = LastToucher();
    const float frame = reception::FrameTime();
    if (m_movingBall) {
        float bestRated = 9e20f, bestDistance = 9e20f;
        bool bestIsLast = false;
        for (int32_t i = 0; i < m_count; ++i) {
            ReceptionCandidate& candidate = m_candidates[i];
            // A primary candidate is taken even without a plan, because this test comes before any
            // solving.
            if (candidate.HasFlag(Receiver::kPrimary)) {
                m_chosen = uint8_t(i);
                break;
            }
            if (!candidate.HasPlan() && mayUseBall) candidate.GetRequest().SolveAtBall();
            if (!candidate.HasPlan()) continue;
            const Player* player = candidate.GetPlayer();
            const bool isLast = player == last;
            // The keeper and the last toucher are rated later than they really are, so a team-mate
            // with a similar time is preferred.
            const float rated = candidate.GetTimeToContact() + (player->IsKeeper() ? 0.4f : 0.0f) +
                                (isLast ? 0.25f : 0.0f);
            const float distance = GroundDistance(player->GetPosition(), candidate.GetContactPoint());
            bool take = m_chosen == kNone;
            // The last toucher never displaces another player who is already chosen. In other
            // cases a gap of 0.15 or more decides by time and a smaller one by distance. If he was
            // chosen first with contact at 0.6, he rates 0.85; a team-mate at 0.9 is within 0.15
            // and takes over only if he is nearer to his contact point.
            if (!take && !(isLast && !bestIsLast)) {
                if (std::fabs(rated - bestRated) >= 0.15f)
                    take = rated < bestRated;
                else
                    take = distance < bestDistance;
            }
            if (take) {
                m_chosen = uint8_t(i);
                bestRated = rated, bestDistance = distance, bestIsLast = isLast;
            }
        }
    } else if (m_count > 0 && m_candidates[0].HasFlag(Receiver::kPrimary)) {
        m_chosen = 0;
    } else {
        float best = 9e20f, bestDistance = 9e20f;
        for (int32_t i = 0; i < m_count; ++i) {
            ReceptionCandidate& candidate = m_candidates[i];
            if (!candidate.HasPlan()) candidate.GetRequest().SolveAtBall();
            if (candidate.HasFlag(Receiver::kPrimary)) {
                m_chosen = uint8_t(i);
                break;
            }
            if (!candidate.HasPlan()) continue;
            const Player* player = candidate.GetPlayer();
            // For a resting ball the keeper's handicap is larger, 0.7, and the last toucher has
            // none. Times within one frame are settled by distance.
            const float time = candidate.GetTimeToContact() + (player->IsKeeper() ? 0.7f : 0.0f);
            const float distance = GroundDistance(player->GetPosition(), candidate.GetContactPoint());
            if (m_chosen == kNone || time < best - frame || (std::fabs(time - best) <= frame && distance < bestDistance)) {
                m_chosen = uint8_t(i);
                best = time, bestDistance = distance;
            }
        }
    }
    // Nobody had a plan: slot 0 is still sent, as the earliest arrival of the search. Only an
    // empty list on a first step goes to ChooseNearest.
    if (m_chosen == kNone) {
        if (m_count > 0)
            m_chosen = 0;
        else if (first)
            ChooseNearest();
    }
    // Must come before MarkFlags. That call can make a man chosen by time primary, and
    // FindKeeperCandidate turns the keeper away beside a primary choice unless the ball is going
    // into the goal.
    Update(false);
    MarkFlags();
    if (m_timeLimit < 9e20f && m_chosen != kNone) {
        ReceptionCandidate& chosen = m_candidates[m_chosen];
        if (!chosen.HasFlag(Receiver::kPrimary) && !chosen.HasFlag(Receiver::kKeeperEntry)) {
            // m_timeLimit is a clock time and 9e20 means no limit. With a limit of 101.0 at time
            // 100.2, a contact in 0.9 s falls at 101.1 and the choice is dropped.
            const bool late = !chosen.HasPlan() || GetAiTime() + chosen.GetTimeToContact() >= m_timeLimit;
            if (chosen.HasFlag(Receiver::kLost) || late) m_chosen = kNone;
        }
    }
}

// With an empty list it picks the nearest eligible field player of the team and makes him slot 0.
// With a filled list it only moves m_chosen to the candidate nearest the ball's end point.
bool TeamReceptionPlan::ChooseNearest() {
    Ball* ball = reception::GetBall();
    if (!ball || !m_pTeam) return false;
    const bool atRest = BallAtRest();
    if (m_count == 0) {
        if (!atRest && ball->WillGoOut()) return false;
        const int32_t last = ball->GetPhysics().LastValidSample();
        // A moving ball is met where its predicted path ends, or at its present position if the
        // physics has no valid sample.
        const Vector3 target = atRest || last < 0 ? reception::BallPosition() : reception::SamplePoint(last);
        const ReceiverCore* core = ReceiverCore::m_pInstance;
        Player* nearest = nullptr;
        float best = 9e20f;
        for (int32_t i = 0; i < m_pTeam->GetPlayerCount(); ++i) {
            Player* player = m_pTeam->GetPlayer(i);
            // Skips keepers and anyone the core already has as a receiver.
            if (!player || player->IsKeeper() || !IsCandidate(player) || (core && core->IsReceiver(player))) continue;
            const float d = GroundDistance(player->GetPosition(), target);
            if (d < best) best = d, nearest = player;
        }
        if (!nearest) return false;
        m_candidates[0].SetPlayer(nearest);
        m_count = 1;
        m_chosen = 0;
        return true;
    }
    Vector3 target;
    if (atRest) {
        target = reception::BallPosition();
    } else if (ball->WillGoOut()) {
        target = ball->GetPredictedExitPoint();
    } else if (m_pTrajectory && m_pTrajectory->GetCount() > 0) {
        target = m_pTrajectory->GetPosition(m_pTrajectory->GetCount() - 1);
    } else {
        target = reception::SamplePoint(ball->GetPhysics().LastValidSample());
    }
    float best = 9e20f;
    for (int32_t i = 0; i < m_count; ++i) {
        const float d = GroundDistance(m_candidates[i].GetPlayer()->GetPosition(), target);
        if (d < best) best = d, m_chosen = uint8_t(i);
    }
    return true;
}

// Does nothing while replanning or with the keeper check off, so m_extra stays as Clear left it.
void TeamReceptionPlan::Update(bool mark) {
    if (m_replan || !m_keeperCheck) return;
    FindKeeperCandidate();
    if (mark) MarkFlags();
}

// True if the ball leaves over this team's goal line within halfWidth of the middle. Multiplying
// by endX turns both ends to the positive side: at the negative end an exit x of -51.902 becomes
// 51.902 and passes a half length of 51.90185 with 1e-3 to spare. The height of the exit is not
// tested.
bool TeamReceptionPlan::IntoOwnGoal(const Ball& ball, const PitchPenaltyArea& area, float halfWidth) {
    if (!ball.WillGoOut()) return false;
    const float endX = area.GetFrontLineX() > 0.0f ? 1.0f : -1.0f;
    const Pitch* pitch = Pitch::m_pInstance;
    const float lineX = pitch ? pitch->GetLength() * 0.5f * endX : 51.90185f * endX;
    const Vector3 exit = ball.GetPredictedExitPoint();
    return exit.x * endX >= std::fabs(lineX) - 1e-3f && std::fabs(exit.z) < halfWidth;
}

// Uses half the mouth width plus kWideOfThePost, so a ball passing just outside a post still
// counts. A resting ball never does.
bool TeamReceptionPlan::IntoOwnGoalMouth(const Ball& ball, const Team& team) {
    const PitchPenaltyArea* area = team.GetOwnPenaltyArea();
    const Pitch* pitch = Pitch::m_pInstance;
    if (!area || !pitch || ball.GetPhysics().m_state == kBallAtRest) return false;
    return IntoOwnGoal(ball, *area, pitch->GetGoal(0).GetMouthWidth() * 0.5f + kWideOfThePost);
}

// Decides whether the keeper is offered in m_extra. The result is m_extraActive;
// m_extraBesideChosen says that he stands beside a player already chosen, for a ball going into
// the goal.
bool TeamReceptionPlan::FindKeeperCandidate() {
    m_extraActive = 0;
    m_extraBesideChosen = 0;
    Player* keeper = m_pTeam ? m_pTeam->GetKeeper() : nullptr;
    if (!m_keeperCheck || !keeper || keeper == m_pExcluded) return false;
    for (int32_t i = 0; i < m_count; ++i)
        if (m_candidates[i].HasFlag(Receiver::kKeeper)) return false;
    // A keeper playing out the block or the miss he claimed the ball for is
    // no candidate: the claim gave his entry up, and a new one could decide
    // nothing while the action runs. Offered again, his entry was released
    // and made anew every frame or two while the ball ran past him.
    if (const PlayerAction* action = keeper->GetCurrentAction();
        action && (action->IsA(CLASS_PAKEEPERMISS) || action->IsA(CLASS_PAKEEPERBLOCK)))
        return false;
    // Nor while that claim still holds before or after the action runs: a
    // block or miss handed over while he was busy with another action waits
    // as his pending action, and a short miss ends before the ball it lets
    // go has left the pitch.
    if (GameServices::SetPieces().KeeperHasClaimedBall(keeper)) return false;
    const PitchPenaltyArea* area = m_pTeam->GetOwnPenaltyArea();
    Ball* ball = reception::GetBall();
    if (!area || !ball) return false;
    // A candidate the build already chose (a pass's receiver, the player on
    // the ball, a blocker) keeps it; the keeper is offered beside him only
    // for a ball going into his goal, which the team-mate may never reach.
    // A team-mate the step chose by his contact time is no such choice: the
    // core weighs the keeper against him.
    const bool intoGoal = IntoOwnGoalMouth(*ball, *m_pTeam);
    // A keeper who may not take the ball in his hands (a team-mate's pass
    // back) is a field player to the search, which offers him among the
    // others; but a pass back that runs into his goal past the team-mate it
    // was meant for is his to meet, with his feet.
    if (!KeeperMayHandleBall(keeper) && !intoGoal) return false;
    if (m_chosen != kNone && m_candidates[m_chosen].HasFlag(Receiver::kPrimary) && !intoGoal) return false;
    m_extraBesideChosen = intoGoal && m_chosen != kNone ? 1 : 0;
    m_extra.SetPlayer(keeper);
    m_extra.SetFlag(Receiver::kKeeper);
    // Uses the ball's own trajectory, not the air or ground one that the team's other candidates
    // were solved on.
    m_extra.GetRequest().SetTrajectory(ball->GetTrajectory());
    if (BallAtRest()) {
        m_extraActive = area->Contains(reception::BallPosition(), -0.162f, false) ? 1 : 0;
        // The keeper stays active even when he is not solved here.
        if (m_extraActive && IsExtraWeighed()) SolveExtra();
        return m_extraActive != 0;
    }
    const BallPhysics& physics = ball->GetPhysics();
    int32_t sample = -1;
    float distance = 0.0f;
    const Vector3 at = keeper->GetPosition();
    physics.FindClosestSample(BallVec{at.x, at.y, at.z, 1.0f}, &sample, &distance, true);
    // The target is the sample nearest to the keeper, unless the ball leaves the pitch before
    // reaching it; then it is the exit point.
    if (ball->WillGoOut() && ball->GetPredictedExitSample() < sample)
        m_extraTarget = ball->GetPredictedExitPoint();
    else
        m_extraTarget = reception::SamplePoint(sample);
    // Wider than the goal mouth test above: any exit within the penalty area's half width makes
    // him active without the checks that follow.
    if (IntoOwnGoal(*ball, *area, area->GetHalfWidth())) {
        m_extraActive = 1;
        if (IsExtraWeighed()) SolveExtra();
        return true;
    }
    const Vector3 position = reception::BallPosition();
    const Vector3 travel = reception::GroundUnit(ball->GetDirection());
    const int32_t last = physics.LastValidSample();
    const Vector3 toEnd = reception::GroundUnit(reception::SamplePoint(last) - position);
    // Rules the keeper out when he is inside his area, the ball runs nearly straight (0.85 is
    // about 32 degrees) and it heads neither towards him nor towards the middle of the area's
    // front line. A dot product of 0.05 or less means about 87 degrees off or more.
    if (Dot2(travel, toEnd) >= 0.85f && area->Contains(at, 0.0f, false)) {
        const Vector3 toKeeper = reception::GroundUnit(at - position);
        const Vector3 toPoint = reception::GroundUnit(Vector3(area->GetFrontLineX(), 0.0f, 0.0f, 1.0f) - position);
        if (Dot2(travel, toKeeper) <= 0.05f && Dot2(travel, toPoint) <= 0.05f) return false;
    }
    m_extraActive = area->Contains(m_extraTarget, -2.0f, true) ? 1 : 0;
    if (m_extraActive && IsExtraWeighed()) SolveExtra();
    return m_extraActive != 0;
}

// Uses the same margin as the other candidates but no cap from their contacts. The trajectory must
// already be set, which FindKeeperCandidate does.
void TeamReceptionPlan::SolveExtra() {
    ActionRequest& request = m_extra.GetRequest();
    request.m_earliestTime = ReactionMargin(m_pTeam);
    if (BallAtRest()) {
        request.SolveAtBall();
        return;
    }
    request.m_latestTime = -1.0f;
    request.m_searchKind = 3;
    request.Solve();
}

// Adds flags to the chosen candidate that depend on who made the newest touch. Nothing happens
// without a choice.
void TeamReceptionPlan::MarkFlags() {
    if (m_chosen == kNone) return;
    ReceptionCandidate& chosen = m_candidates[m_chosen];
    const Player* player = chosen.GetPlayer();
    const PlayerAction* touch = reception::NewestTouch();
    const bool primary = chosen.HasFlag(Receiver::kPrimary);
    if (!primary && player && player == LastToucher()) chosen.SetFlag(Receiver::kQuick);
    if (touch && touch->GetPlayer() == player && touch->IsA(CLASS_PATACKLE)) chosen.SetFlag(Receiver::kFreeRequest);
    // What follows applies only to a team-mate's touch: his ground or air pass turns a man chosen
    // by time into the primary receiver, which also exempts him from the time limit in Step.
    if (primary || !touch || !touch->GetPlayer() || !player || touch->GetPlayer() == player ||
        touch->GetPlayer()->GetTeam() != player->GetTeam())
        return;
    if (touch->IsA(CLASS_PAGROUNDPASS)) {
        chosen.SetFlag(Receiver::kPrimary);
    } else if (touch->IsA(CLASS_PAAIRPASS)) {
        chosen.SetFlag(Receiver::kPrimary);
        if (static_cast<const PaPass*>(touch)->m_runValue == 1) chosen.SetFlag(Receiver::kRunDirection);
    }
}

// ---- Header candidates and the duel ---------------------------------------------------------

void* HeaderCandidate::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void HeaderCandidate::operator delete(void* p) { FreeOnAiHeap(p); }

HeaderCandidate::~HeaderCandidate() { Clear(); }

void HeaderCandidate::Clear() {
    SetPlan(nullptr);
    m_pPlayer = nullptr;
    m_pRole = nullptr;
    m_times[0] = m_times[1] = 9e20f;
    m_value = -9e20f;
}

// The new reference is taken before the old one is released, so setting the plan already held
// cannot destroy it in between.
void HeaderCandidate::SetPlan(MotionUnit::CServerSidePlan* plan) {
    if (plan) plan->AddReference();
    if (m_pPlan) m_pPlan->Release();
    m_pPlan = plan;
}

bool HeaderCandidate::SubmitPlan() {
    if (!m_pPlan || !ValidatePlan(*m_pPlan)) return false;
    // The Ai:: prefix is needed to reach the free function, since the member of the same name
    // hides it.
    return Ai::SubmitPlan(*m_pPlan);
}

// The set owns its candidates and deletes them here; those handed out by TakeCandidate are no
// longer in the array.
void HeaderDuelSet::Clear() {
    for (HeaderCandidate*& candidate : m_pCandidates) {
        delete candidate;
        candidate = nullptr;
    }
    m_startTime = m_endTime = 9e20f;
}

// Due for a kicked ball that is no ground request and lies in third 2 as seen from the kicker's
// end. The kick must also be a cross, or play must have left the corner state moments ago.
bool HeaderDuelSet::IsDue() const {
    const Ball* ball = reception::GetBall();
    const Player* last = LastToucher();
    const Game* game = Game::m_pInstance;
    if (!ball || !last || !game || ball->GetReleaseKind() != Ball::kReleaseKicked) return false;
    if (ReceiverRequest::CalculateIsGroundRequest()) return false;
    if (!Pitch::m_pInstance ||
        Pitch::m_pInstance->GetThird(reception::BallPosition(), last->GetTeam()->GetPitchEnd()) != 2)
        return false;
    const PlayerAction* touch = reception::NewestTouch();
    if (touch && touch->IsA(CLASS_PACROSS)) return true;
    if (game->GetPreviousStateId() != CLASS_GSCORNER || !game->GetCurrentState()) return false;
    const float age = game->GetCurrentState()->GetElapsedTime(GetAiTime());
    // Allows five frames after the corner, with a small term for rounding. With a frame of 0.02 s
    // that is up to 0.1 s.
    return age >= 0.0f && age <= 5.0f * reception::FrameTime() + 1e-5f;
}

// Rises evenly from 0.1 with no markers to 0.7 with seven; three markers give 3 / 7 * 0.6 + 0.1,
// about 0.36. Counts outside 0 to 7 are clamped.
float HeaderDuelSet::JoinChance(int32_t markers) {
    const int32_t n = markers < 0 ? 0 : markers > 7 ? 7 : markers;
    return float(n) / 7.0f * 0.6f + 0.1f;
}

int32_t HeaderDuelSet::CountMarkers(const Team* team) {
    if (!team) return 0;
    int32_t n = 0;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        const Player* player = team->GetPlayer(i);
        const PlayerRole* role = player ? player->GetCurrentRole() : nullptr;
        n += role && role->IsA(CLASS_PRMARKER) ? 1 : 0;
    }
    return n > 7 ? 7 : n;
}

// Takes only a player with nothing else to do: no controller, no current action, no receiver role,
// not already held by this set and not the receiver of an active one-two.
bool HeaderDuelSet::IsHeaderCandidate(Player* player) const {
    if (!player || player->IsHurt() || player->IsKeeper() || player->GetController()) return false;
    for (const HeaderCandidate* candidate : m_pCandidates)
        if (candidate && candidate->m_pPlayer == player) return false;
    if (player->GetCurrentAction()) return false;
    const PlayerRole* role = player->GetCurrentRole();
    if (role && role->IsA(CLASS_PRRECEIVER)) return false;
    Team* team = player->GetTeam();
    return !(team && team->GetOneTwoTracker().IsActive() && team->GetOneTwoTracker().GetReceiver() == player);
}

// Finds for each side the player with the earliest contact on the shared trajectory. True if at
// least one side got a candidate.
bool HeaderDuelSet::Choose() {
    Game* game = Game::m_pInstance;
    BallTrajectoryCache* cache = BallTrajectoryCache::m_pInstance;
    if (!game || !cache) return false;
    BallTrajectory* trajectory = cache->GetDefaultTrajectory(Trajectory::kUnset, Trajectory::kNever, 2.4f, 3.3f);
    if (!trajectory || trajectory->GetCount() == 0) return false;
    const Player* crosser = LastToucher();
    bool any = false;
    for (int32_t side = 0; side < 2; ++side) {
        Team* team = game->GetTeam(side);
        if (!team) continue;
        // The crosser's team always looks for a header; the other joins only if the draw does not
        // exceed its chance. With three markers a draw of 0.5 is above 0.36, so that side is
        // skipped.
        if (crosser && crosser->GetTeam() != team &&
            Random::FloatGenerator().GetFloat(1.0f) > JoinChance(CountMarkers(team)))
            continue;
        HeaderCandidate* best = nullptr;
        for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
            Player* player = team->GetPlayer(i);
            if (!IsHeaderCandidate(player)) continue;
            // A fresh solver for each player, whose destructor releases its plans. The winner's
            // plan survives because SetPlan takes its own reference before the solver goes out of
            // scope.
            ReceptionCandidate solver;
            solver.SetPlayer(player);
            ActionRequest& request = solver.GetRequest();
            request.SetTrajectory(trajectory);
            request.m_searchKind = ActionRequest::kSearchEarliest;
            if (!request.Solve() || !request.GetFoundPlan()) continue;
            const float time = request.GetTimeToContact();
            if (best && time >= best->m_contactTime) continue;
            if (!best) best = new HeaderCandidate;
            best->m_pPlayer = player;
            best->m_contactTime = time;
            best->SetPlan(request.GetFoundPlan());
        }
        if (best) {
            delete m_pCandidates[side];
            m_pCandidates[side] = best;
            any = true;
        }
    }
    return any;
}

// Hands ownership to the caller, who must delete the candidate. The slot is emptied so that Clear
// does not delete it as well.
HeaderCandidate* HeaderDuelSet::TakeCandidate(int32_t team) {
    HeaderCandidate* candidate = m_pCandidates[team & 1];
    m_pCandidates[team & 1] = nullptr;
    return candidate;
}

// ---- The reception plan ---------------------------------------------------------------------

void* ReceptionPlan::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void ReceptionPlan::operator delete(void* p) { FreeOnAiHeap(p); }

ReceptionPlan::ReceptionPlan() {
    Game* game = Game::m_pInstance;
    for (int32_t side = 0; side < 2; ++side) m_teams[side].Reset(game ? game->GetTeam(side) : nullptr);
}

ReceptionPlan::~ReceptionPlan() {
    for (TeamReceptionPlan& team : m_teams) team.Clear();
    m_headerDuel.Clear();
    SetTrajectories(nullptr, nullptr);
}

// Holds a reference to each trajectory until it is replaced; passing null for both lets them go,
// as the destructor does.
void ReceptionPlan::SetTrajectories(BallTrajectory* air, BallTrajectory* ground) {
    if (air != m_pAir) {
        if (air) air->AddReference();
        if (m_pAir) m_pAir->ReleaseReference();
        m_pAir = air;
    }
    if (ground != m_pGround) {
        if (ground) ground->AddReference();
        if (m_pGround) m_pGround->ReleaseReference();
        m_pGround = ground;
    }
}

// First half of a planning pass: clears the last result, picks the trajectory, then builds and
// solves each side that takes part. The inputs for each side must be set before the call.
void ReceptionPlan::Plan(bool firstFrame) {
    m_headerDuel.Clear();
    const Ball* ball = reception::GetBall();
    if (!ball || ball->IsOutOfPlay() || (ball->WillGoOut() && ball->GetPredictedExitTime() - GetAiTime() < 0.1f)) {
        for (int32_t side = 0; side < 2; ++side) {
            // Clearing this keeps Finish from stepping a side that has no candidates for a ball
            // that is out or about to go out.
            m_takesPart[side] = 0;
            m_teams[side].Clear();
        }
        return;
    }
    BallTrajectory* trajectory;
    if (m_replan)
        trajectory = m_pAir ? m_pAir : m_pGround;
    else
        trajectory = !m_pAir || (m_planning & 1) ? m_pGround : m_pAir;
    m_useAir = trajectory && trajectory == m_pAir ? 1 : 0;
    for (int32_t side = 0; side < 2; ++side) {
        TeamReceptionPlan& team = m_teams[side];
        // Must come before the settings and Build, because it empties the candidates and drops the
        // trajectory.
        team.Clear();
        team.m_replan = m_replan;
        team.m_keeperCheck = m_thirdEntry ? 0 : 1;
        team.m_timeLimit = m_timeLimit[side];
        team.m_useAir = m_useAir;
        if (m_takesPart[side]) {
            // The current receiver is passed as the excluded player, so the search looks for
            // somebody else.
            team.Build(m_firstStep[side] != 0, firstFrame, m_pCurrentReceiver[side], trajectory);
            team.SetTrajectory(trajectory);
        } else if (m_updateOnly[side]) {
            // The side was just cleared and has no candidates, so only its keeper can be offered.
            team.Update(true);
        }
    }
}

void ReceptionPlan::Finish() {
    // A first step on the air trajectory is passed on as not first, which keeps Step from falling
    // back to the nearest player.
    for (int32_t side = 0; side < 2; ++side)
        if (m_takesPart[side]) m_teams[side].Step(m_firstStep[side] != 0 && !m_useAir);
    m_thirdEntry = 0;
    ++m_planning;
    for (int32_t side = 0; side < 2; ++side) {
        // The exclusion, the time limit, m_thirdEntry and m_replan hold for one pass only and have
        // to be set again before the next Plan. m_takesPart and m_firstStep are left as they are.
        m_pCurrentReceiver[side] = nullptr;
        m_timeLimit[side] = 9e20f;
    }
    m_replan = 0;
}

}  // namespace Ai
