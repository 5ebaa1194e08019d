// The decisions on the ball and the clock: goal, time up, out of play and
// offside.
#include <cmath>

#include "ai/framework/IncidentalActions.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/AiMaths.h"
#include "ai/framework/Character.h"
#include "ai/framework/Player.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/GameState.h"
#include "ai/framework/IncidentalActions.h"
#include "ai/framework/MatchFlowStates.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/RefereeDecision.h"
#include "ai/framework/RefereeSupport.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/GsSetPiece.h"
#include "platform/Print.h"
#include "sound/SoundInterface.h"

namespace Ai {

using namespace referee;

namespace {

// Without a game the origin is returned, so the decisions can be constructed without one.
Vector3 BallPosition() {
    Game* game = TheGame();
    if (!game) return Vector3(0.0f, 0.0f, 0.0f, 1.0f);
    const BallVec p = game->GetBall().GetPhysics().GetPosition();
    return Vector3(p.x, p.y, p.z, 1.0f);
}

// Includes the vertical part of the velocity.
float BallSpeed() {
    Game* game = TheGame();
    if (!game) return 0.0f;
    const BallVec v = game->GetBall().GetPhysics().GetVelocity();
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Codes 8 and 9 are outside the range, so they are not handled as extra time.
bool IsExtraTime(int32_t code) { return code >= 3 && code <= 7; }

// The previous state a penalty and the current one young: the goal came
// from the spot.
bool FromThePenaltySpot() {
    Game* game = TheGame();
    if (!game || !game->GetCurrentState()) return false;
    return game->GetPreviousStateId() == CLASS_GSPENALTY &&
           game->GetCurrentState()->GetElapsedTime(Now()) < 2.0f;
}

}  // namespace

// --- Goal ---------------------------------------------------------------------

GoalDecision::GoalDecision(Player* credited)
    : RefereeDecision(kGoal), m_pCredited(credited), m_ballSpeed(BallSpeed()), m_ballPosition(BallPosition()) {}

// Compares the end the credited player's team defends with the half the ball was in when the
// decision was made. A team at end 0 with the ball at x = -52 has scored an own goal. The ball
// position is the one kept by the constructor, so later movement of the ball does not matter. In a
// shoot-out, or for a player without a team, the answer is false.
bool GoalDecision::IsOwnGoal() const {
    if (InShootout()) return false;
    const Team* team = TeamOf(m_pCredited);
    if (!team) return false;
    return team->GetPitchEnd() == 0 ? m_ballPosition.x < 0.0f : m_ballPosition.x > 0.0f;
}

Team* GoalDecision::GetScoringTeam() const {
    Team* team = TeamOf(m_pCredited);
    if (!team) return nullptr;
    return IsOwnGoal() ? team->GetOpponent() : team;
}

// The index form of GetScoringTeam: an own goal by side 0 counts for side 1. A player without a
// team is never an own-goal scorer here, so whatever SideOf gives is passed through unflipped.
int32_t GoalDecision::GetScoringSide() const {
    const int32_t side = SideOf(m_pCredited);
    return IsOwnGoal() ? 1 - side : side;
}

bool GoalDecision::IsPenalty() const { return FromThePenaltySpot(); }

// Waiting and dropping pass through from the base class; every other answer becomes kGoOn.
int32_t GoalDecision::Admit() {
    const int32_t answer = RefereeDecision::Admit();
    return answer == kKeepWaiting || answer == kDrop ? answer : kGoOn;
}

void GoalDecision::Announce(bool cancelled) {
    if (cancelled) return;
    // Shoot-out goals carry the same flag as goals from a penalty in play.
    const int32_t flag = IsPenalty() || InShootout() ? 1 : 0;
    SendIncident(IdOf(m_pCredited), GetScoringSide(), 7, 10, flag, 0);
}

// Works in three steps: reports the shot's outcome, books the goal, and, in normal play, starts
// the goal presentation with the state to follow attached. The order matters, because the outcome
// depends on the score before the goal is booked, and the golden-goal decision on the score after
// it.
void GoalDecision::Judge() {
    ManagementServices& admin = GameServices::Management();
    const bool own = IsOwnGoal();
    // Read before DecideMatchOutcome is called; the golden-goal branch below asks for the period
    // again afterwards instead of using this value.
    const int32_t period = admin.GetPeriodFacts().periodCode;
    int32_t outcome = 9;
    // An own goal takes 1 even in extra time, since this test comes first.
    if (own) {
        outcome = 1;
    } else if (IsExtraTime(period)) {
        // RecordGoal has not run yet, so equal goals here means the sides were level before this
        // one.
        const MatchResultFacts facts = admin.GetResultFacts();
        if (admin.IsSilverGoalPeriod() && facts.homeGoals == facts.awayGoals)
            outcome = 8;
        else if (admin.IsGoldenGoalPeriod())
            outcome = 2;
    }
    GameServices::BallPlay().ReportShotOutcome(outcome, m_pCredited, own, m_ballPosition, m_ballSpeed);

    const int32_t side = SideOf(m_pCredited);
    if (InShootout()) {
        // A shoot-out goal is the kicking team's, whoever touched the ball
        // last (a keeper's fumble over his line among them).
        const GameState* state = TheGame() ? TheGame()->GetCurrentState() : nullptr;
        const Team* kicking =
            state && state->IsA(CLASS_GSSETPIECE) ? static_cast<const GsSetPiece*>(state)->GetTakingTeam() : nullptr;
        admin.AddShootoutGoal(kicking ? kicking->GetIndex() : side);
    } else {
        // An own goal is booked to the other side: a side 1 player putting it into his own net
        // counts for home. The player's id is still passed below, together with the own-goal flag.
        const bool home = (side == 0 && !own) || (side == 1 && own);
        // Without a clock the goal is booked at minute 0.
        const int32_t minute = Clock::m_pInstance ? Clock::m_pInstance->GetMinutes() : 0;
        admin.RecordGoal(home, IdOf(m_pCredited), minute, own, IsPenalty());
    }
    // In any other state, a shoot-out's included, the goal is booked but no presentation or
    // restart is started from here.
    if (StateId() != CLASS_GSNORMALPLAY) return;

    Game* game = TheGame();
    // The kick-off stands unless the golden-goal branch below replaces it.
    int32_t nextId = CLASS_GSKICKOFF;
    if (IsExtraTime(period) && admin.IsGoldenGoalPeriod()) {
        // Has to follow RecordGoal, so that this goal is part of the result being decided.
        game->DecideMatchOutcome();
        admin.ClearCompletedSubstitutions(0);
        admin.ClearCompletedSubstitutions(1);
        // A non-negative outcome means the match is decided. If it is not, a current code of 6
        // reached from 3 or 5 leads to the end of a period, and anything else keeps the kick-off.
        if (game->GetMatchOutcome() >= 0) {
            SendPhase(14);
            nextId = CLASS_GSENDOFMATCH;
        } else if (admin.GetPeriodFacts().periodCode == 6 &&
                   (admin.GetPreviousPeriodCode() == 3 || admin.GetPreviousPeriodCode() == 5)) {
            nextId = CLASS_GSENDOFPERIOD;
        }
    }
    // Towards the end of the conceding team.
    Team* credited = TeamOf(m_pCredited);
    // For an own goal the credited player's own team concedes; otherwise its opponent does. It
    // stays null when the player has no team.
    Team* conceding = own ? credited : (credited ? credited->GetOpponent() : nullptr);
    RefereeSignal(17, -1, GetPosition(), EndOf(conceding));

    GameState* next = MakeState(nextId);
    // The conceding team is given to the restart as the side that takes it, the same use
    // OutOfPlayDecision makes of SetIncident.
    if (next && next->IsA(CLASS_GSSETPIECE)) static_cast<GsSetPiece*>(next)->SetIncident(conceding);
    GameState* presentation = MakeState(CLASS_GSGOALSCORED);
    // If the presentation cannot be made, the next state starts directly, so play still moves on.
    if (!presentation) {
        if (next) next->Activate();
        return;
    }
    // Attached before activation, so the presentation already holds its successor when it starts.
    presentation->AttachNextState(next);
    static_cast<GsGoalScored*>(presentation)->SetScorer(m_pCredited, own);
    presentation->Activate();
}

// --- Time up ------------------------------------------------------------------

EndOfPeriodDecision::EndOfPeriodDecision(void* maker) : RefereeDecision(kEndOfPeriod), m_pMaker(maker) {}

// Several periods share a phase: 3, 4 and 6 give 5, while 5 and 7 give 7. An unknown code is
// treated like 8 and gives 14, the phase Announce also sends for a decided match.
int32_t EndOfPeriodDecision::PhaseForPeriod(int32_t periodCode) {
    switch (periodCode) {
        case 1: return 1;
        case 2: return 3;
        case 3:
        case 4:
        case 6: return 5;
        case 5:
        case 7: return 7;
        case 8: return 14;
        case 9: return 9;
        default: return 14;
    }
}

// Just a drop is taken over from the base class. After any other answer, waiting included, the
// state decides: normal play or a shoot-out goes on, and everything else is dropped.
int32_t EndOfPeriodDecision::Admit() {
    const int32_t answer = RefereeDecision::Admit();
    if (answer == kDrop) return kDrop;
    return StateId() == CLASS_GSNORMALPLAY || InShootout() ? kGoOn : kDrop;
}

void EndOfPeriodDecision::Judge() {
    Game* game = TheGame();
    // Saved before DecideMatchOutcome, because Announce must name the period that was played and
    // not the one that follows.
    m_periodPlayed = GameServices::Management().GetPeriodFacts().periodCode;
    // The return value is the period to come; 9 leads to the shoot-out below. Whether the match is
    // over is read separately from the outcome, where a negative value means undecided.
    const int32_t next = game->DecideMatchOutcome();
    m_decided = game->GetMatchOutcome() >= 0;
    RefereeSignal(17, -1, GetPosition(), -1);
    GameState* state;
    if (!m_decided) {
        state = MakeState(CLASS_GSENDOFPERIOD);
        if (state && next == 9) {
            // The teams' shoot-out counters start with the shoot-out.
            SendPhase(8);
            // The end-of-period state comes first and leads on to the shoot-out.
            state->AttachNextState(MakeState(CLASS_GSPENALTYSHOOTOUT));
        }
    } else {
        state = MakeState(CLASS_GSENDOFMATCH);
        if (state) static_cast<GsEndOfMatch*>(state)->SetMaker(m_pMaker);
    }
    if (state) state->Activate();
}

// Uses m_decided and m_periodPlayed, which Judge sets, so it has to run after Judge to send the
// right phase.
void EndOfPeriodDecision::Announce(bool cancelled) {
    if (cancelled) return;
    SendPhase(m_decided ? 14 : PhaseForPeriod(m_periodPlayed));
}

// --- Out of play ----------------------------------------------------------------

OutOfPlayDecision::OutOfPlayDecision() : RefereeDecision(kOutOfPlay), m_ballSpeed(BallSpeed()), m_ballPosition(BallPosition()) {
    const float halfLength = Pitch::m_pInstance ? 0.5f * Pitch::m_pInstance->GetLength() : 52.5f;
    // 0 stands for a goal line and 1 for a touchline. With the 51.90185 half length, a ball at x =
    // 52.3 gives 0 whatever its z, so leaving over the corner counts as the goal line; x = 40
    // gives 1.
    m_line = std::fabs(m_ballPosition.x) > halfLength ? 0 : 1;
    if (Game* game = TheGame()) m_pLastToucher = game->GetLastToucher();
}

// Settles which restart follows and who takes it, and raises the flag; Judge then builds the
// states from m_restartId and m_pRestartTeam.
int32_t OutOfPlayDecision::Admit() {
    if (RefereeDecision::Admit() == kDrop) return kDrop;
    Game* game = TheGame();
    // The touch count is checked here because the code below reads touch 0, which needs at least
    // one recorded touch.
    if (!(StateId() == CLASS_GSNORMALPLAY || InShootout()) || !game || game->GetBall().GetTouchCount() == 0)
        return kDrop;
    const Ball::TouchRecord& touch = game->GetBall().GetTouch(0);
    // The constructor's last toucher has priority; the touch record fills in when there was none.
    if (!m_pLastToucher) m_pLastToucher = touch.player;
    // When the latest touch was a shot, its outcome is reported now as 3, with no player credited.
    if (touch.action && touch.action->IsA(CLASS_PASHOT))
        GameServices::BallPlay().ReportShotOutcome(3, nullptr, false, m_ballPosition, m_ballSpeed);
    Sound::Interface::Update();
    Team* toucher = TeamOf(m_pLastToucher);
    // The opponents of the last toucher restart. If his team is unknown this is null, and Judge
    // passes it on like that.
    m_pRestartTeam = toucher ? toucher->GetOpponent() : nullptr;
    int32_t code;
    if (m_line == 1) {
        m_restartId = CLASS_GSTHROWIN;
        code = 3;
    } else {
        const int32_t end = EndOf(m_pRestartTeam);
        // The ball went out at the end the restarting team attacks. For a team at end 0, x = 52.3
        // gives a corner and x = -52.3 a goal kick. An end other than 0 or 1 also falls to the
        // goal kick.
        const bool attacking = (end == 0 && m_ballPosition.x > 0.0f) || (end == 1 && m_ballPosition.x < 0.0f);
        m_restartId = attacking ? CLASS_GSCORNER : CLASS_GSGOALKICK;
        code = attacking ? 2 : 4;
    }
    // A shoot-out sends no incident, though the linesman still signals.
    if (!InShootout()) {
        const int32_t outcome = m_restartId == CLASS_GSGOALKICK ? 8 : m_restartId == CLASS_GSCORNER ? 6 : 7;
        SendIncident(IdOf(m_pLastToucher), SideOf(m_pLastToucher), 0, outcome, 0, 0);
    }
    LinesmanSignal(code, GetPosition(), EndOf(m_pRestartTeam));
    return kGoOn;
}

// Expects Admit to have chosen the restart. A shoot-out needs none, so it returns at once.
void OutOfPlayDecision::Judge() {
    if (InShootout()) return;
    // Comes before the state check, so the reactions start even if play has meanwhile left the
    // normal state.
    if (m_restartId == CLASS_GSGOALKICK || m_restartId == CLASS_GSCORNER) StartIncidentalReactions(*this, m_restartId);
    if (StateId() != CLASS_GSNORMALPLAY) return;
    const int32_t signal = m_restartId == CLASS_GSGOALKICK ? 12 : m_restartId == CLASS_GSCORNER ? 13 : 15;
    RefereeSignal(signal, -1, GetPosition(), EndOf(TeamOf(m_pLastToucher)));
    GameState* restart = MakeState(m_restartId);
    // Set while the restart is still waiting behind the dead ball, so the taking team is known
    // before it begins.
    if (restart && restart->IsA(CLASS_GSSETPIECE)) static_cast<GsSetPiece*>(restart)->SetIncident(m_pRestartTeam);
    GameState* deadBall = MakeState(CLASS_GSDEADBALL);
    // Without a dead-ball state the restart is activated straight away instead of being lost.
    if (!deadBall) {
        if (restart) restart->Activate();
        return;
    }
    deadBall->AttachNextState(restart);
    deadBall->Activate();
}

// --- Offside --------------------------------------------------------------------

OffsideDecision::OffsideDecision(Player* passer, int32_t attackingSide)
    : RefereeDecision(kOffside), m_attackingSide(attackingSide), m_pPasser(passer), m_creationTime(Now()) {}

float OffsideDecision::Tolerance(int32_t level, float draw01) {
    static const float kBase[3] = {0.3f, 0.25f, 0.2f};
    static const float kRange[3] = {0.3f, 0.2f, 0.15f};
    const int32_t l = level < 0 ? 0 : level > 2 ? 2 : level;
    return kBase[l] + kRange[l] * draw01;
}

// Lists the passer's team-mates who are offside at this moment; Watch later finds out whether one
// of them becomes involved.
int32_t OffsideDecision::Admit() {
    if (RefereeDecision::Admit() == kDrop) return kDrop;
    const int32_t state = StateId();
    // A receiver cannot be offside from the taker's own goal kick, corner
    // or throw-in; a pass played on from it in the same state can.
    if (state == CLASS_GSGOALKICK || state == CLASS_GSCORNER || state == CLASS_GSTHROWIN)
        if (const PlayerRole* role = m_pPasser ? m_pPasser->GetCurrentRole() : nullptr)
            if (role->IsA(CLASS_PRSETPIECETAKER)) return kDrop;
    // Starting from zero keeps a repeated call from adding to an earlier list.
    m_candidateCount = 0;
    if (const Team* team = TeamOf(m_pPasser)) {
        for (int32_t i = 0; i < team->GetPlayerCount() && m_candidateCount < kMaxCandidates; ++i) {
            Player* mate = team->GetPlayer(i);
            float distance = 0.0f;
            if (!mate || mate == m_pPasser || !mate->IsInOffsidePosition(&distance)) continue;
            // The distance and position are frozen here, since players move on before Watch judges
            // them.
            m_candidates[m_candidateCount++] = Candidate{mate, distance, mate->GetPosition()};
        }
    }
    // With nobody offside there is nothing to watch, so the decision ends here.
    if (m_candidateCount == 0) return kDrop;
    if (GameServices::Program().IsLoggingSteps()) {
        platform::Printf("AI offside: %d plays the ball with team-mates offside:",
                         m_pPasser ? int(m_pPasser->GetPlayerId()) : -1);
        for (int32_t i = 0; i < m_candidateCount; ++i)
            platform::Printf(" %d by %.1f m", int(m_candidates[i].player->GetPlayerId()),
                             double(m_candidates[i].distance));
        platform::Printf("\n");
    }
    // The total wait counted from the kick; GetDelay subtracts the time already gone.
    m_wait = 2.5f + Draw(1.0f);
    if (Game* game = TheGame()) m_kickTime = game->GetBall().GetLastEventTime();
    return kGoOn;
}

// Can be asked repeatedly while it answers kKeepWaiting. A kGoOn leaves the offender in
// m_involved, which Judge and Announce rely on.
int32_t OffsideDecision::Watch() {
    // Cleared on every call, so a player found earlier cannot carry over.
    m_involved = Candidate{};
    Game* game = TheGame();
    if (!game || game->IsRestartPending()) return kDrop;
    // A player offside when the ball was played is involved when he is the
    // next to play it, or, half a second on with nobody having played it,
    // when the reception has made him the one who goes to it (he plays for
    // the ball: the linesman does not wait for his touch). Anyone else's
    // touch (an opponent's, an onside team-mate's, the passer's own next
    // touch, which is judged as a pass of its own) ends the question: a
    // player standing offside near where the ball passed, or reaching it
    // after the defenders had won it, is not offside.
    const Ball& ball = game->GetBall();
    // No release later than this decision means the ball has not been played since the pass.
    if (ball.GetReleaseTime() <= m_creationTime) {
        if (Now() - m_creationTime <= 0.5f) return kKeepWaiting;
        const Character* winner = GameServices::BallPlay().GetReceptionWinner();
        for (int32_t i = 0; i < m_candidateCount; ++i)
            if (winner && m_candidates[i].player != m_pPasser &&
                static_cast<const Character*>(m_candidates[i].player) == winner)
                m_involved = m_candidates[i];
        // Past the half second it goes on waiting as long as the reception winner is not a
        // candidate, until the ball is played again or a restart is pending.
        if (!m_involved.player) return kKeepWaiting;
    } else {
        // Once the ball has been played again, whoever played it last settles the question in this
        // call, either way.
        const Character* next = ball.GetLastPlayedBy();
        for (int32_t i = 0; i < m_candidateCount; ++i)
            if (m_candidates[i].player != m_pPasser && static_cast<const Character*>(m_candidates[i].player) == next)
                m_involved = m_candidates[i];
        if (!m_involved.player) return kDrop;
    }
    // Uses the distance frozen in Admit, not where the player is now. The tolerance is drawn once
    // per decision, because both results below end the watch. With a tolerance of 0.45 m, 0.6 m is
    // flagged and 0.4 m is let go.
    const bool flagged = std::fabs(m_involved.distance) > Tolerance(RefereeOptions::FromMatchData().level, Draw(1.0f));
    if (GameServices::Program().IsLoggingSteps())
        platform::Printf("AI offside: %d, %.1f m beyond the line, plays for the ball: %s\n",
                         int(m_involved.player->GetPlayerId()), double(m_involved.distance),
                         flagged ? "flagged" : "within the linesman's tolerance");
    if (flagged) {
        Vector3 position = m_involved.player->GetPosition();
        // Both triggers are 0, so just a player beyond a line is moved, to 3.5 m inside it: at
        // scale 1, z = 36.5 becomes 32.6356. Without a pitch the position is used as it is.
        if (Pitch::m_pInstance) Pitch::m_pInstance->PullInside(position, 3.5f, 0.0f, 0.0f);
        // Stored before Judge runs, because its referee signal reads the position back.
        SetPosition(position);
        LinesmanSignal(0, position, EndOf(TeamOf(m_involved.player)));
        return kGoOn;
    }
    return kDrop;
}

// The rest of the wait since the kick: a wait of 3.0 s, kicked at 10.0 and asked at 11.2, leaves
// 1.8 s. It turns negative once the wait is over.
float OffsideDecision::GetDelay() { return m_wait - (Now() - m_kickTime); }

// The free kick goes to the opponents of the player Watch found, and follows a dead ball as in
// OutOfPlayDecision::Judge.
void OffsideDecision::Judge() {
    Team* involved = TeamOf(m_involved.player);
    RefereeSignal(17, 11, GetPosition(), EndOf(involved));
    GameState* freeKick = MakeState(CLASS_GSFREEKICK);
    // Skipped when the offender has no team, which leaves the free kick without an assigned side.
    if (freeKick && involved) static_cast<GsSetPiece*>(freeKick)->SetIncident(involved->GetOpponent());
    GameState* deadBall = MakeState(CLASS_GSDEADBALL);
    if (!deadBall) {
        if (freeKick) freeKick->Activate();
        return;
    }
    deadBall->AttachNextState(freeKick);
    deadBall->Activate();
}

// Names the offender and his own side, not the side that gets the free kick.
void OffsideDecision::Announce(bool cancelled) {
    if (cancelled) return;
    SendIncident(IdOf(m_involved.player), SideOf(m_involved.player), 1, 2, 0, 0);
}

}  // namespace Ai
