// Fouls and offences by a player: the incident judgement with its verdict,
// advantage and discipline, and the four kinds (dive, tackle, ball-touch
// offence, goalkeeper-distribution offence).
#include <cmath>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Assessment.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/MatchFlowStates.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/OfficialGroup.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/ResponseCurve.h"
#include "ai/framework/Team.h"
#include "ai/framework/TuningFiles.h"
#include "ai/setpieces/GsSetPiece.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

using namespace referee;

namespace {

constexpr float kRadToDeg = 57.29578f;
// A foul this soon after his side's shot left comes after the strike.
constexpr float kRecentStrike = 1.0f;

// A verdict becomes the offender's discipline state as it stands.
static_assert(int32_t(IncidentDecision::kSecondBooking) == int32_t(Player::kSentOffSecondBooking) &&
              int32_t(IncidentDecision::kSentOff) == int32_t(Player::kSentOffStraightRed));

// A null player or one with no current action answers false, so callers can pass a missing victim
// or offender without testing first.
bool ActionIs(const Player* player, int32_t id) {
    const PlayerAction* action = player ? player->GetCurrentAction() : nullptr;
    return action && action->IsA(id);
}

// The tackle decision stores this id when it is made and judges by it later, so the verdict still
// rests on the action that caused the foul after the offender has moved on to another one. No
// player or no action gives CLASS_NULL_ID.
int32_t ActionId(const Player* player) {
    const PlayerAction* action = player ? player->GetCurrentAction() : nullptr;
    return action ? action->GetClassRecord().GetId() : CLASS_NULL_ID;
}

// Degrees, 0 to 180, between two ground-plane directions.
float AngleBetween(const Vector3& a, const Vector3& b) {
    const float la = std::sqrt(a.x * a.x + a.z * a.z), lb = std::sqrt(b.x * b.x + b.z * b.z);
    // A direction with no ground-plane length has no angle; answering 0 avoids dividing by zero
    // below.
    if (la <= 0.0f || lb <= 0.0f) return 0.0f;
    float c = (a.x * b.x + a.z * b.z) / (la * lb);
    // Rounding can push the cosine of two parallel directions just past 1, where acos gives no
    // number, so it is clamped first.
    c = c > 1.0f ? 1.0f : c < -1.0f ? -1.0f : c;
    return std::acos(c) * kRadToDeg;
}

// The referee sees how the two players face, not where they run: a player
// stopped by a tackle from behind still faces away from the tackler.
float FacingAngle(const Player* a, const Player* b) { return AngleBetween(a->GetOrientation(), b->GetOrientation()); }

// The two referee assessments read their curves from the tuning files.
ResponseCurve* gDiveCurves[5] = {};
// The array sizes must agree with the counts passed to ReadRatingRanges and with the inputs each
// ComputeRating fills, because a curve and its input share one index. The entries are null until
// the tuning section has been read.
ResponseCurve* gTackleCurves[4] = {};

// Pairs a curve table with an input array of the same order. Both pointers are borrowed, so the
// arrays must outlive the object; the two ComputeRating methods keep it on the stack for a single
// rating. The zero variance factor leaves the chance to the Draw calls in those methods.
class TableAssessment : public Assessment {
public:
    TableAssessment(ResponseCurve* const* curves, const float* inputs) : m_curves(curves), m_inputs(inputs) {}
    ResponseCurve* const* GetCurves() const override { return m_curves; }
    float GetInput(int32_t index) const override { return m_inputs[index]; }
    float GetVarianceFactor(int32_t) const override { return 0.0f; }

private:
    ResponseCurve* const* m_curves;
    const float* m_inputs;
};

// A file without the section leaves the curves as they were.
void ReadDiveSection(XmlNode* section, const char*, const char* file) {
    if (section) Assessment::ReadRatingRanges(section->SelectSingleNode("RatingRanges"), gDiveCurves, 5, file);
}
void ReadTackleSection(XmlNode* section, const char*, const char* file) {
    if (section) Assessment::ReadRatingRanges(section->SelectSingleNode("RatingRanges"), gTackleCurves, 4, file);
}

// The single static object registers both readers while the globals are constructed, so no
// explicit set-up call is needed. The section names must match those in the tuning files.
struct Registration {
    Registration() {
        RegisterTuningReader("DiveSuccessAssessment", ReadDiveSection);
        RegisterTuningReader("TackleFoulAssessment", ReadTackleSection);
    }
} gRegistration;

}  // namespace

// --- The incident base --------------------------------------------------------

IncidentDecision::IncidentDecision(int32_t kind, Player* victim, Player* offender)
    : RefereeDecision(kind), m_pVictim(victim), m_pOffender(offender) {
    // The offender marks the spot, and the victim stands in when there is no offender. The
    // tackle's constructor later replaces this with the position it was given.
    const Player* placed = offender ? offender : victim;
    if (placed) {
        Vector3 position = placed->GetPosition();
        if (Pitch::m_pInstance) Pitch::m_pInstance->PullInside(position, 3.5f, 0.0f, 0.0f);
        SetPosition(position);
    }
    // A shot the fouled side struck just before: its outcome is awaited.
    m_madeAt = Now();
    const Game* game = TheGame();
    const Team* fouled = GetFouledTeam();
    // Leaving here keeps m_shotRelease at its initial value; a negative one is read later as no
    // shot to wait for.
    if (!game || !fouled) return;
    const Ball& ball = game->GetBall();
    // The shot counts up to one second after it left: released at 61.2 and fouled at 62.0 is 0.8 s
    // and qualifies, fouled at 62.5 is 1.3 s and does not.
    if (ball.GetTouchCount() == 0 || Now() - ball.GetReleaseTime() > kRecentStrike) return;
    const Ball::TouchRecord& last = ball.GetTouch(0);
    // The latest touch must be a shot by the fouled side itself. Its release time then identifies
    // that shot in IsAwaitedShotOnItsWay.
    if (last.action && last.action->IsA(CLASS_PASHOT) && last.player && last.player->GetTeam() == fouled)
        m_shotRelease = ball.GetReleaseTime();
}

bool IncidentDecision::IsAwaitedShotOnItsWay() const {
    const Game* game = TheGame();
    // The wait is bounded by kShotOutcomeWait from the making of the decision, so a shot that
    // nobody ever touches cannot hold up the judgement for good.
    if (m_shotRelease < 0.0f || !game || Now() - m_madeAt > kShotOutcomeWait) return false;
    // Nobody has touched the ball since: a save, a block or a deflection
    // each leave their own touch and a new release.
    const Ball& ball = game->GetBall();
    // Exact comparison of the two times is intended: m_shotRelease was copied from this same
    // getter, so any difference means that the ball has been released anew.
    if (ball.GetReleaseTime() != m_shotRelease || ball.GetTouchCount() == 0) return false;
    const ClassRecord* last = ball.GetTouch(0).action;
    return last && last->IsA(CLASS_PASHOT);
}

int32_t IncidentDecision::IsWaiting() {
    // The pending shot comes first; once it is settled or has timed out, the base rule decides.
    if (IsAwaitedShotOnItsWay()) return 1;
    return RefereeDecision::IsWaiting();
}

// Gives the offender his card although the game is not stopped. Judge sets m_advantagePlayed
// before calling, since it has already assessed; on any other call the verdict is reached here.
// Assessing twice would be wrong, because a tackle's Assess draws at random and could change its
// verdict.
void IncidentDecision::KeepCardWhilePlayGoesOn() {
    if (!m_advantagePlayed) {
        if (RefereeOptions::FromMatchData().bookings) Assess();
        m_advantagePlayed = 1;
    }
    if (m_verdict == kNoCard || !m_pOffender) return;
    // The status changes at once, so a further offence during the same play already finds him
    // warned or booked.
    m_pOffender->SetDisciplineStatus(m_verdict);
    // A warning needs no booking scene, so it ends here; the stronger verdicts are handed to the
    // list as a held card.
    if (m_verdict == kWarning || !DecisionList::m_pInstance) return;
    DecisionList::HeldCard card;
    card.offender = m_pOffender;
    card.victim = m_pVictim;
    card.kind = GetKind();
    // The kind is tested before the cast, because the other kinds are not TackleDecision objects.
    card.fromDive = GetKind() == kTackle && static_cast<TackleDecision*>(this)->IsFromDive() ? 1 : 0;
    card.cause = GetIncidentCause();
    card.verdict = m_verdict;
    DecisionList::m_pInstance->HoldCard(card);
}

// The two offences with the ball have no victim, so the fouled side is then the offender's
// opponents. For a dive the victim is the defender, which makes the defending side the fouled one.
Team* IncidentDecision::GetFouledTeam() const {
    if (m_pVictim) return TeamOf(m_pVictim);
    Team* offenders = TeamOf(m_pOffender);
    return offenders ? offenders->GetOpponent() : nullptr;
}

// Worked out from the fouled side first, so that it still gives an answer when the offender is
// null but the victim is known.
Team* IncidentDecision::GetOffendingTeam() const {
    Team* fouled = GetFouledTeam();
    return fouled ? fouled->GetOpponent() : TeamOf(m_pOffender);
}

bool IncidentDecision::IsInOffendersPenaltyArea() const { return InOwnPenaltyArea(GetOffendingTeam(), GetPosition()); }

bool IncidentDecision::IsAlreadyBooked() const { return m_pOffender && m_pOffender->GetDisciplineStatus() == 1; }

// A side with human controllers can always be carded. Another side is spared once it is three
// players short: from 11 down to 9 is a gap of 2 and cards go on, down to 8 is a gap of 3 and they
// stop.
bool IncidentDecision::IsCardPossible() const {
    const Team* team = TeamOf(m_pOffender);
    if (!team) return false;
    return team->HasHumanControllers() || team->GetStartingPlayerCount() - team->GetPlayerCount() < 3;
}

// Turns the verdict into the outcome number that Announce sends. The two dismissals become 9 when
// the match is abandoned, so m_abandon must be settled in Judge before the announcement. No card
// and a warning share the default 2.
int32_t IncidentDecision::GetVerdictOutcome() const {
    switch (m_verdict) {
        case kBooked: return 3;
        case kSecondBooking: return m_abandon ? 9 : 4;
        case kSentOff: return m_abandon ? 9 : 5;
        default: return 2;
    }
}

void IncidentDecision::SendIncident(int32_t cause, int32_t outcome, int32_t flag) const {
    // The namespace must be spelled out: inside the class the plain name would find this member
    // instead of the free function.
    referee::SendIncident(IdOf(m_pOffender), SideOf(m_pOffender), cause, outcome, flag, IdOf(m_pVictim));
}

int32_t IncidentDecision::Admit() {
    // With fouls switched off the incident is dropped at the door. TackleDecision has its own
    // version of this test with one exception.
    if (!RefereeOptions::FromMatchData().fouls) return kDrop;
    return RefereeDecision::Admit();
}

// Turns the verdict into the next game states. The card is settled first because a dismissal rules
// out advantage; otherwise advantage may let play run on and nothing is stopped. If play stops, a
// booking or dead-ball state is made with the restart attached behind it, the players' reactions
// are queued, and the state is activated last.
void IncidentDecision::Judge() {
    if (RefereeOptions::FromMatchData().bookings) Assess();
    const Team* offending = GetOffendingTeam();
    const int32_t offendingEnd = EndOf(offending);
    int32_t nextId;
    if (m_verdict == kSecondBooking || m_verdict == kSentOff) {
        nextId = CLASS_GSBOOKING;
    } else {
        if (!m_noAdvantage && PlayAdvantage() == 1) {
            // Assessed above.
            m_advantagePlayed = 1;
            KeepCardWhilePlayGoesOn();
            RefereeSignal(4, -1, GetPosition(), offendingEnd);
            return;
        }
        nextId = m_verdict == kBooked ? CLASS_GSBOOKING : CLASS_GSDEADBALL;
    }
    // Without a card or warning the earlier status stays, so a player booked before remains
    // booked.
    if (m_verdict != kNoCard && m_pOffender) m_pOffender->SetDisciplineStatus(m_verdict);

    Team* fouled = GetFouledTeam();
    // The spot of the incident alone chooses the restart: inside the offending side's own area it
    // is a penalty, elsewhere a free kick.
    const bool penalty = InOwnPenaltyArea(offending, GetPosition());
    int32_t restartId = penalty ? CLASS_GSPENALTY : CLASS_GSFREEKICK;
    RefereeSignal(17, penalty ? 14 : 3, GetPosition(), offendingEnd);
    // A dismissal while the offending side counts seven players or fewer ends the match. The
    // end-of-match state then replaces the free kick or penalty made above, and m_abandon changes
    // the outcome reported later.
    if ((m_verdict == kSecondBooking || m_verdict == kSentOff) && offending && offending->GetPlayerCount() <= 7) {
        m_abandon = 1;
        restartId = CLASS_GSENDOFMATCH;
    }
    GameState* restart = MakeState(restartId);
    if (restart && restart->IsA(CLASS_GSSETPIECE)) static_cast<GsSetPiece*>(restart)->SetIncident(fouled);
    // m_abandon is set above only when there is an offending side, which is why it is used here
    // without a further test.
    if (restart && m_abandon) static_cast<GsEndOfMatch*>(restart)->SetAbandonedSide(offending->GetIndex());
    GameState* next = MakeState(nextId);
    if (!next) {
        // Nothing holds the restart yet, so it has to be freed here.
        delete restart;
        return;
    }
    // A state that already has its follower keeps it.
    if (restart) {
        if (next->GetNextState())
            delete restart;
        else
            next->AttachNextState(restart);
    }
    // The booking state must know the card's players and cause before Activate. As above, the kind
    // is checked before the cast.
    if (nextId == CLASS_GSBOOKING)
        static_cast<GsBooking*>(next)->SetBooking(m_pOffender, m_pVictim, GetKind(),
                                                  GetKind() == kTackle &&
                                                      static_cast<TackleDecision*>(this)->IsFromDive());
    StartIncidentalReactions(*this, nextId);
    m_judgedStateId = nextId;
    next->Activate();
}

// --- Dive ---------------------------------------------------------------------

DiveDecision::DiveDecision(Player* defender, Player* diver, bool diveKind46)
    : IncidentDecision(kDive, defender, diver), m_diveKind(diveKind46 ? 1 : 0) {
    // Here the diver is the offender and the defender the victim. Who was nearer the ball is fixed
    // at the moment of the dive, because both move on during the half second in which Watch
    // observes them; equal distances count for the diver.
    if (Game* game = TheGame(); game && defender && diver) {
        const BallVec b = game->GetBall().GetPhysics().GetPosition();
        const Vector3 ball(b.x, b.y, b.z, 1.0f);
        m_defenderNearer = HorizontalDistance(defender->GetPosition(), ball) <
                                   HorizontalDistance(diver->GetPosition(), ball)
                               ? 1
                               : 0;
    }
}

// Rates from 0 upwards how convincing the dive looks; a higher value fools the referee more
// easily. Curves 0 to 2 are averaged and curves 3 and 4 scale the result, as does a random factor
// starting at 0.7. If that leaves 0.40, a side with human controllers gets 0.43, hence 43 points
// instead of 40. An override of 0 or more skips all of this.
float DiveDecision::ComputeRating() {
    if (m_ratingOverride >= 0.0f) return m_ratingOverride;
    float inputs[5] = {};
    inputs[0] = m_closest;
    if (m_pVictim && m_pOffender) inputs[1] = FacingAngle(m_pVictim, m_pOffender);
    // The referee's distance and view of the diver come with the officials'
    // bodies; without them both inputs are 0.
    const bool tackling = m_defenderInTackle || (ActionIs(m_pVictim, CLASS_PATACKLE) &&
                                                 !ActionIs(m_pVictim, CLASS_PASHOTPROTECT));
    // A defender who was tackling, at the start of the watch or now, gives the full input;
    // otherwise chance supplies a value scaled to 0.8.
    inputs[4] = tackling ? 1.0f : Draw(0.8f);
    TableAssessment assessment(gDiveCurves, inputs);
    float rating = assessment.AverageRating(0, 1, 2);
    assessment.MultiplyRating(rating, 3);
    assessment.MultiplyRating(rating, 4);
    rating *= 0.7f + Draw(0.3f);
    const Team* divers = TeamOf(m_pOffender);
    if (divers && divers->HasHumanControllers()) rating += 0.03f;
    return rating * 100.0f;
}

int32_t DiveDecision::Watch() {
    const float now = Now();
    // The first call starts the clock and notes whether the defender was in a tackle, since that
    // tackle may be over when the rating is made.
    if (m_watchStart < 0.0f) {
        m_defenderInTackle = ActionIs(m_pVictim, CLASS_PATACKLE) && !ActionIs(m_pVictim, CLASS_PASHOTPROTECT);
        m_watchStart = now;
    }
    if (now - m_watchStart < 0.5f) {
        if (m_pVictim && m_pOffender) {
            // The smallest gap seen during the half second is kept, because it becomes the
            // rating's first input.
            const float d = HorizontalDistance(m_pVictim->GetPosition(), m_pOffender->GetPosition());
            if (d < m_closest) m_closest = d;
        }
        Game* game = TheGame();
        // The defender reached the ball with his tackle, so the dive is not pursued.
        if (game && game->GetLastToucher() == m_pVictim && ActionIs(m_pVictim, CLASS_PATACKLE)) return kDrop;
        return kKeepWaiting;
    }
    m_rating = ComputeRating();
    static const float kSeen[3] = {5.0f, 20.0f, 25.0f};
    static const float kSuccess[3] = {60.0f, 35.0f, 25.0f};
    // The level indexes tables of three, here and in the other judgements, so it must lie between
    // 0 and 2.
    const int32_t level = RefereeOptions::FromMatchData().level;
    // At level 1 a rating of 40 beats 35 and becomes a foul by the defender; 28 lies between 20
    // and 35 and play simply goes on; 15 goes forward to be punished as a dive, unless the spot or
    // the nearer defender stops it below.
    if (m_rating > kSuccess[level]) {
        // The referee is fooled: the defender fouled the diver.
        Make(new TackleDecision(m_pOffender, m_pVictim, GetPosition(), -1, 0.0f, 0.0f, true));
        return kDrop;
    }
    if (InOwnPenaltyArea(TeamOf(m_pOffender), GetPosition()) || m_defenderNearer || m_rating > kSeen[level]) {
        // The flag makes the cancelled announcement report outcome 1, which the fooled case above
        // does not do.
        m_advantagePlayed = 1;
        return kDrop;
    }
    if (Draw(100.0f) > 50.0f) LinesmanSignal(1, GetPosition(), EndOf(TeamOf(m_pOffender)));
    return kGoOn;
}

// The lower the rating, the plainer the dive and the harsher the card, so the limits are tested
// from the smallest up. At level 1 a rating of 15 is below 25: a booking, or a second one for a
// player already booked. In the band above, a booked player is let off; in the next, status -1
// earns a warning and status 0 a booking.
void DiveDecision::Assess() {
    if (!IsCardPossible()) {
        m_verdict = kNoCard;
        return;
    }
    static const float kTables[3][3] = {{10, 6, 4}, {35, 31, 25}, {60, 60, 60}};
    const float* t = kTables[RefereeOptions::FromMatchData().level];
    const int32_t discipline = m_pOffender ? m_pOffender->GetDisciplineStatus() : -1;
    const bool booked = discipline == 1;
    if (m_rating < t[2])
        m_verdict = booked ? kSecondBooking : kBooked;
    else if (m_rating < t[1])
        m_verdict = booked ? kNoCard : kBooked;
    else if (m_rating < t[0])
        m_verdict = discipline == -1 ? kWarning : discipline == 0 ? kBooked : kNoCard;
    else
        m_verdict = kNoCard;
}

void DiveDecision::Announce(bool cancelled) {
    if (cancelled) {
        // A dive dropped because the referee was fooled sends nothing here, since the tackle
        // decision made in its place announces itself.
        if (m_advantagePlayed) SendIncident(3, 1, 0);
        return;
    }
    SendIncident(3, GetVerdictOutcome(), IsInOffendersPenaltyArea() ? 1 : 0);
}

// --- Tackle -------------------------------------------------------------------

TackleDecision::TackleDecision(Player* victim, Player* offender, const Vector3& position, int32_t aimedTackleCode,
                               float contact, float secondContact, bool fromDive)
    : IncidentDecision(kTackle, victim, offender),
      m_fromDive(fromDive ? 1 : 0),
      m_offenderActionId(ActionId(offender)),
      m_contact(contact),
      m_secondContact(secondContact),
      m_aimedTackleCode(aimedTackleCode) {
    // The contact point passed in replaces the offender's position that the base constructor
    // chose.
    SetPosition(position);
}

int32_t TackleDecision::Admit() {
    // A foul on a player in the keeper-possessor role is judged even with fouls switched off. That
    // is why the call below goes to RefereeDecision directly: the incident base would drop it.
    if (!RefereeOptions::FromMatchData().fouls && !(m_pVictim && m_pVictim->GetCurrentRoleId() == CLASS_PRKEEPERPOSSESSOR))
        return kDrop;
    return RefereeDecision::Admit();
}

// Rates how open the way to goal was, by counting the offender's team-mates nearer to the goal
// than he is. None gives 1.0, a single one inside the goal's angle 0.8, a single one outside it a
// random share of 0.8, and two or more 0. If the team, victim or pitch is lacking the answer is
// 1.0.
float TackleDecision::GoalChanceFactor() const {
    const Team* team = TeamOf(m_pOffender);
    if (!team || !m_pVictim || !Pitch::m_pInstance) return 1.0f;
    const PitchGoal& goal = Pitch::m_pInstance->GetGoal(team->GetPitchEnd() ? 1 : 0);
    const Vector3 goalPoint(goal.GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    const float offenderDistance = HorizontalDistance(m_pOffender->GetPosition(), goalPoint);
    // The goal's angle seen from the victim.
    const Vector3 v = m_pVictim->GetPosition();
    const float half = goal.GetMouthWidth() * 0.5f;
    // The bearings from the victim to both posts span the angle that a covering team-mate may
    // stand in.
    const float a1 = std::atan2(half - v.z, goalPoint.x - v.x), a2 = std::atan2(-half - v.z, goalPoint.x - v.x);
    const float lo = a1 < a2 ? a1 : a2, hi = a1 < a2 ? a2 : a1;
    int32_t covering = 0;
    bool inside = false;
    for (int32_t i = 0; i < team->GetPlayerCount(); ++i) {
        const Player* mate = team->GetPlayer(i);
        if (!mate || mate == m_pOffender) continue;
        const float d = HorizontalDistance(mate->GetPosition(), goalPoint);
        if (d > offenderDistance + 3.0f || d >= offenderDistance) continue;
        ++covering;
        const Vector3 m = mate->GetPosition();
        const float a = std::atan2(m.z - v.z, m.x - v.x);
        // Facing the negative x direction the bearings jump from +3.14 to -3.14. With a half mouth
        // of 3.66 and the goal 20 m away the posts lie at 2.96 and -2.96, a span of 5.92. Being
        // more than half a turn, it is read the other way round, so a team-mate straight ahead at
        // 3.14 counts as inside.
        if (hi - lo < 3.14159265f ? (a >= lo && a <= hi) : (a >= hi || a <= lo)) inside = true;
    }
    if (covering == 0) return 1.0f;
    if (covering == 1) return inside ? 0.8f : Draw(0.8f);
    return 0.0f;
}

float TackleDecision::ComputeRating() {
    if (m_ratingOverride >= 0.0f) return m_ratingOverride;
    // The inputs live in the object because Watch prints them after the rating.
    float* inputs = m_inputs;
    inputs[0] = m_contact;
    inputs[1] = m_pVictim && m_pOffender ? FacingAngle(m_pVictim, m_pOffender) : 0.0f;
    inputs[2] = GoalChanceFactor();
    const ClassRecord* action = GetClassRecord(m_offenderActionId);
    inputs[3] = action && (action->IsA(CLASS_PADELIBERATEFOUL) || action->IsA(CLASS_PASLIDETACKLE)) ? 0.75f
                : action && action->IsA(CLASS_PAHOOKTACKLE)                                       ? 0.6f
                                                                                                  : 0.5f;
    TableAssessment assessment(gTackleCurves, inputs);
    // Goal chance is added with weight 1.2 to the combined contact and facing rating, and the kind
    // of action then scales the sum. If that leaves 0.378 and the random factor is 1.0, the result
    // is 37.8: a foul at level 1, which needs 35, but not at level 0, which needs 40.
    float rating = assessment.GetPairRating(0, 1) + 1.2f * assessment.EvaluateCurve(2);
    assessment.MultiplyRating(rating, 3);
    return rating * 100.0f * (0.9f + Draw(0.2f));
}

int32_t TackleDecision::Watch() {
    // A foul on a keeper stands without any rating, and advantage is ruled out for it.
    if (m_pVictim && m_pVictim->IsKeeper()) {
        m_noAdvantage = 1;
        return kGoOn;
    }
    m_rating = ComputeRating();
    static const float kThreshold[3] = {40.0f, 35.0f, 25.0f};
    const float threshold = kThreshold[RefereeOptions::FromMatchData().level];
    // The referee's view of each foul contact, for tuning his curves.
    platform::Printf("AI: tackle contact judged: %.2f m from the ball, facings %.0f degrees apart, goal chance %.2f, "
                     "kind %.2f; rating %.1f of %.0f needed\n",
                     double(m_inputs[0]), double(m_inputs[1]), double(m_inputs[2]), double(m_inputs[3]),
                     double(m_rating), double(threshold));
    if (m_rating < threshold) {
        // Tells Announce to report outcome 0, a contact that was judged and let go.
        m_noFoul = 1;
        return kDrop;
    }
    if (Draw(100.0f) > 50.0f) LinesmanSignal(1, GetPosition(), EndOf(GetOffendingTeam()));
    return kGoOn;
}

// Special cases come first: a deliberate foul, then a keeper with the ball, then a keeper in one
// of four ball actions. What they leave undecided goes to the rating tables. Last, a victim who
// cannot be replaced can raise the result. Several paths also forbid advantage, which Judge reads
// right after this call.
void TackleDecision::Assess() {
    if (!IsCardPossible()) {
        m_verdict = kNoCard;
        // With no card to give, play is still stopped for the foul.
        m_noAdvantage = 1;
        return;
    }
    const bool booked = IsAlreadyBooked();
    const ClassRecord* action = GetClassRecord(m_offenderActionId);
    bool decided = false;
    if (action && action->IsA(CLASS_PADELIBERATEFOUL)) {
        m_noAdvantage = 1;
        if (m_pVictim && m_pVictim->IsKeeper()) {
            m_verdict = kSentOff;
            decided = true;
        } else {
            const float r = Draw(100.0f);
            // A draw below 10 sends the foul to the tables, and with aimed code 1 any draw below
            // 70 does. A draw of 50 therefore means a dismissal for other codes but an ordinary
            // assessment for code 1.
            if (!(r < 70.0f && m_aimedTackleCode == 1) && !(r < 10.0f)) {
                m_verdict = kSentOff;
                decided = true;
            }
        }
    } else if (m_pVictim && m_pVictim->GetCurrentRoleId() == CLASS_PRKEEPERPOSSESSOR) {
        // A booking needs both a second contact below 0.5 and a player not yet booked; a booked
        // one is sent off outright, not given a second booking.
        m_verdict = m_secondContact < 0.5f && !booked ? kBooked : kSentOff;
        m_noAdvantage = 1;
        decided = true;
    } else if (ActionIs(m_pVictim, CLASS_PAKEEPERAIRPASS) || ActionIs(m_pVictim, CLASS_PAKEEPERGROUNDPASS) ||
               ActionIs(m_pVictim, CLASS_PAKEEPERGRAB) || ActionIs(m_pVictim, CLASS_PAKEEPERKNOCKAWAY)) {
        m_noAdvantage = 1;
        m_verdict = booked ? kSecondBooking : kBooked;
        decided = true;
    }
    if (!decided) {
        // At level 1 the limits are 45, 50, 55 and 75. A rating of 80 is a dismissal and 57 a
        // booking or second booking. At 52 a player already booked escapes, and 47 gives a warning
        // at status -1 or a booking at status 0.
        static const float kTables[3][4] = {{50, 55, 60, 85}, {45, 50, 55, 75}, {30, 35, 45, 65}};
        const float* u = kTables[RefereeOptions::FromMatchData().level];
        const int32_t discipline = m_pOffender ? m_pOffender->GetDisciplineStatus() : -1;
        if (m_rating >= u[3])
            m_verdict = kSentOff;
        else if (m_rating >= u[2])
            m_verdict = booked ? kSecondBooking : kBooked;
        else if (m_rating >= u[1])
            m_verdict = booked ? kNoCard : kBooked;
        else if (m_rating >= u[0])
            m_verdict = discipline == -1 ? kWarning : discipline == 0 ? kBooked : kNoCard;
        else
            m_verdict = kNoCard;
    }
    const Team* fouled = GetFouledTeam();
    // True when the victim is hurt and his side has no substitution left.
    const bool noMoreSubstitutes =
        m_pVictim && m_pVictim->IsHurt() && fouled && !GameServices::Management().CanMakeSubstitution(fouled->GetIndex());
    if (noMoreSubstitutes || gForceCards) {
        m_noAdvantage = 1;
        // Only verdicts of 0 or less are raised to a booking; a stronger one already reached
        // stands.
        if (m_verdict <= 0) m_verdict = booked ? kSecondBooking : kBooked;
    }
}

// Answers 1 to let play run and 0 to stop it. A shot in progress always runs on; otherwise the
// fouled side must have the ball, and where on the pitch it has it decides.
int32_t TackleDecision::PlayAdvantage() {
    Game* game = TheGame();
    if (!game) return 0;
    const Ball& ball = game->GetBall();
    const Ball::TouchRecord* touch = nullptr;
    for (int32_t i = 0; i < ball.GetTouchCount(); ++i) {
        const ClassRecord* a = ball.GetTouch(i).action;
        // Keeper touches are passed over, so a shot that he has just parried still counts as the
        // last real touch.
        if (a && (a->IsA(CLASS_PAKEEPERSAVE) || a->IsA(CLASS_PAKEEPERBLOCK) || a->IsA(CLASS_PAKEEPERMISS))) continue;
        touch = &ball.GetTouch(i);
        break;
    }
    if (touch && touch->action && touch->action->IsA(CLASS_PASHOT)) return 1;
    // A cross's receiver and the ball's flight come with ball play; the
    // player on the ball decides: the one winning the loose ball before its
    // last holder, so that a fouled side that lost the ball gets its kick.
    Team* fouled = GetFouledTeam();
    Character* on = GameServices::BallPlay().GetReceptionWinner();
    if (!on) on = ball.GetHolder() ? ball.GetHolder() : ball.GetLastHolder();
    if (!on || !fouled || on->GetTeamIndex() != fouled->GetIndex() || !Pitch::m_pInstance) return 0;
    const Team* offending = GetOffendingTeam();
    const int32_t third = Pitch::m_pInstance->GetThird(on->GetPosition(), fouled->GetPitchEnd());
    // No advantage in third 0, and none for a foul in the offenders' own area, where stopping play
    // brings a penalty.
    if (third == 0 || InOwnPenaltyArea(offending, GetPosition())) return 0;
    if (third == 1) return 1;
    const PitchGoal& goal = Pitch::m_pInstance->GetGoal(EndOf(offending) ? 1 : 0);
    const Vector3 goalPoint(goal.GetGoalLineX(), 0.0f, 0.0f, 1.0f);
    // In the remaining third the nearer spot wins. A foul 20 m from goal with the ball carrier at
    // 25 m is whistled; with the carrier at 15 m play goes on.
    return HorizontalDistance(GetPosition(), goalPoint) < HorizontalDistance(on->GetPosition(), goalPoint) ? 0 : 1;
}

int32_t TackleDecision::GetIncidentCause() const {
    const ClassRecord* action = GetClassRecord(m_offenderActionId);
    // The deliberate foul outranks the dive: a defender who was in that action when the decision
    // was made gives cause 5 even if the diver fooled the referee.
    return action && action->IsA(CLASS_PADELIBERATEFOUL) ? 5 : m_fromDive ? 2 : 4;
}

void TackleDecision::Announce(bool cancelled) {
    const int32_t cause = GetIncidentCause();
    if (cancelled) {
        if (m_advantagePlayed)
            SendIncident(cause, 1, 0);
        else if (m_noFoul)
            SendIncident(cause, 0, 0);
        return;
    }
    // Play went on, so outcome 1 is sent in place of the verdict, even where a card is held for
    // later.
    if (m_advantagePlayed) {
        SendIncident(cause, 1, 0);
        return;
    }
    SendIncident(cause, GetVerdictOutcome(), IsInOffendersPenaltyArea() ? 1 : 0);
}

// --- Ball-touch offence -------------------------------------------------------

BallTouchOffenceDecision::BallTouchOffenceDecision(Player* offender, float reactionTime)
    : IncidentDecision(kBallTouchOffence, nullptr, offender), m_reactionTime(reactionTime) {}

int32_t BallTouchOffenceDecision::Admit() {
    Game* game = TheGame();
    // A restart is already due, so a further offence would have nothing to stop.
    if (game && game->IsRestartPending()) return kDrop;
    return IncidentDecision::Admit();
}

int32_t BallTouchOffenceDecision::Watch() {
    // Less than 0.3 s to react is no offence, and since m_noFoul stays unset nothing is reported.
    if (m_reactionTime < 0.3f) return kDrop;
    if (m_pOffender && !m_pOffender->IsKeeper()) {
        const float r = Draw(100.0f);
        const bool inArea = InOwnPenaltyArea(TeamOf(m_pOffender), GetPosition());
        // Outfield players are mostly let off: a draw below 95 outside their own area, or below 60
        // inside it, ends the matter. A draw of 70 is therefore punished only inside the area. A
        // keeper skips this lottery.
        if (inArea ? r < 60.0f : r < 95.0f) {
            m_noFoul = 1;
            return kDrop;
        }
    }
    return kGoOn;
}

void BallTouchOffenceDecision::Assess() {
    if (!IsCardPossible()) {
        m_verdict = kNoCard;
        return;
    }
    const bool booked = IsAlreadyBooked();
    const int32_t discipline = m_pOffender ? m_pOffender->GetDisciplineStatus() : -1;
    // Inside his own area a booked player gets no second card, as the penalty is punishment
    // already. Outside it a keeper can be sent off for a second booking, while others get at most
    // a first warning, and not even that at level 0.
    if (InOwnPenaltyArea(TeamOf(m_pOffender), GetPosition()))
        m_verdict = booked ? kNoCard : kBooked;
    else if (m_pOffender && m_pOffender->IsKeeper())
        m_verdict = booked ? kSecondBooking : kBooked;
    else if (RefereeOptions::FromMatchData().level == 0)
        m_verdict = kNoCard;
    else
        m_verdict = discipline == -1 ? kWarning : kNoCard;
}

void BallTouchOffenceDecision::Announce(bool cancelled) {
    if (cancelled) {
        if (m_noFoul) SendIncident(6, 0, 0);
        return;
    }
    // Unlike the tackle, an offence that play ran past is not reported.
    if (m_advantagePlayed) return;
    SendIncident(6, GetVerdictOutcome(), IsInOffendersPenaltyArea() ? 1 : 0);
}

// --- Goalkeeper-distribution offence -----------------------------------------

KeeperDistributionOffenceDecision::KeeperDistributionOffenceDecision(Player* offender)
    : IncidentDecision(kKeeperDistributionOffence, nullptr, offender) {}

int32_t KeeperDistributionOffenceDecision::Admit() {
    Game* game = TheGame();
    // As with the ball-touch offence, a restart already due makes this one pointless.
    if (game && game->IsRestartPending()) return kDrop;
    return IncidentDecision::Admit();
}

// The offence is a booking by itself: no rating is made and IsCardPossible is not asked, so a side
// already three short is carded too.
void KeeperDistributionOffenceDecision::Assess() {
    m_noAdvantage = 1;
    m_verdict = IsAlreadyBooked() ? kSecondBooking : kBooked;
}

void KeeperDistributionOffenceDecision::Announce(bool cancelled) {
    if (cancelled) return;
    // The numbers follow GetVerdictOutcome, but any verdict other than the two bookings sends
    // nothing.
    if (m_verdict == kBooked)
        SendIncident(8, 3, 0);
    else if (m_verdict == kSecondBooking)
        SendIncident(8, m_abandon ? 9 : 4, 0);
}

}  // namespace Ai
