#pragma once
// The commentary's triggers: the match's events turned into speech
// requests. One object holds the commentary's picture of the play (who has
// the ball, what kind of play is under way, which restart is pending,
// whether a referee's decision is being commented) and thirteen handlers;
// each reads its event, updates the picture and asks the speech director
// for phrase lists by number, choosing among them with the match queries
// (sound/commentary/Commentary.h). The commentary module makes it at the
// match's start and lets it go at the end.
//
// Handler 4 (the attack kind) hears `AttackKindEvent`, which the
// triggers' own reading of the kicks (sound/commentary/AttackWatch.h) sends
// just after the kick that ends or reaches an attack kind.
#include <cstdint>

#include "sound/commentary/AttackWatch.h"

struct BallControlEvent;
struct BallKickedEvent;
struct CutsceneEvent;
struct KeeperActionEvent;
struct MatchPhaseEvent;
struct PlayerStrikeEvent;
struct RefereeIncidentEvent;
struct ShotEvent;
struct SpecialMoveEvent;
struct SquadChangeEvent;
struct SubstitutionEvent;
struct TackleEvent;

class CommentaryTriggers {
public:
    // Play states.
    enum : int32_t {
        kNone = 0, kKick = 1, kIncident = 3, kTackle = 4, kRun = 5, kCorner = 6, kThrowIn = 7, kGoalKick = 8,
        kOffside = 9, kAirPassStrike = 10, kPassStrike = 11, kGoal = 12, kBallOutcome = 13, kSave = 14,
        kTackleRemark = 15, kSpecialMove = 16, kNearMiss = 17, kAttack3 = 18, kAttack2 = 19, kAttack1 = 20,
        kRestartPlay = 21,
    };
    // Restarts.
    enum : int32_t {
        kNoRestart = 0, kPenalty = 1, kShootout = 2, kCornerKick = 3, kFreeKick = 4, kAwaitedKick = 5, kThrow = 6,
        kGoalKickRestart = 8,
    };

    struct State {
        int32_t play = kNone;
        int32_t previousPlay = kNone;
        int32_t lastKickKind = -1;
        int32_t holderSide = -1, holder = -1;
        int32_t striker = -1, strikerSide = -1;
        int32_t tackler = -1, tacklerSide = -1, tackleResult = 0, tackleZone = 0;
        float tackleTime = -100.0f;
        int32_t touches = 0;
        int32_t attackZoneNote = 0;
        float firstTouchX = 0.0f, firstTouchY = 0.0f;
        int32_t lastChallenger = -1, challengers = 0, challenged = 0;
        float holderSince = 0.0f;
        int32_t moveKind = -1, movePlayer = -1;
        int32_t incidentPending = 0;
        int32_t incidentSide = 0, incidentPlayer = -1;
        int32_t afterCutscene = -1, afterCutsceneAlternative = -1;
        int32_t restart = kNoRestart;
        int32_t goalKickNote = 0, outcomeSixNote = 0, clearanceNote = 0;
        int32_t fallback = -1, fallbackAlternative = -1;
        int32_t nameAfterPass = 0;
        int32_t strikerNamed = 0;
        float strikerNamedTime = 0.0f;
        float lastKickTime = -100.0f, lastPassComment = -100.0f, lastRunRemark = -100.0f;
        int32_t levelGoal[2] = {0, 0};
        int32_t lateEqualiser = 0;
        int32_t lateRemark = 0, halfSummary = 0, firstSubstitution = 1, extraTimeNote = 0;
        float namedShare = 0.0f;
        // The last kick's ends as fractions of the half length and width.
        float kickStartX = 0.0f, kickStartY = 0.0f, kickEndX = 0.0f, kickEndY = 0.0f;
    };

    CommentaryTriggers() = default;
    ~CommentaryTriggers();

    void Connect();
    void Disconnect();

    // The thirteen handlers in table order (4 has no event: its fields).
    void OnKick(const BallKickedEvent& e);
    void OnStrike(const PlayerStrikeEvent& e);
    void OnRefereeIncident(const RefereeIncidentEvent& e);
    void OnBallControl(const BallControlEvent& e);
    void OnAttackKind(int kind, int32_t value);
    void OnAttackKindEvent(const AttackKindEvent& e) { OnAttackKind(e.kind, e.value); }
    // Reads each kick for the attack kinds (connected after `OnKick`, so the
    // kind's play state follows the kick's).
    void WatchAttack(const BallKickedEvent& e);
    void OnShot(const ShotEvent& e);
    void OnMatchPhase(const MatchPhaseEvent& e);
    void OnCutscene(const CutsceneEvent& e);
    void OnSpecialMove(const SpecialMoveEvent& e);
    void OnTackle(const TackleEvent& e);
    void OnSubstitution(const SubstitutionEvent& e);
    void OnBallOutcome(const KeeperActionEvent& e);
    void OnInjury(const SquadChangeEvent& e);

    State& GetState() { return m_State; }
    bool GetGoalFlag() const { return m_Goal != 0; }
    bool IsBetweenPeriods() const { return m_BetweenPeriods != 0; }

    // The direction class 0..9 of a kick from (sx, sy) to (ex, ey) (pitch
    // fractions) by a kicker whose team has side value `teamSide`.
    static int DirectionClass(int kickKind, float sx, float sy, float ex, float ey, int teamSide, bool receiverOut);
    static int LongBallClass(float sx, float ex, float ey, int teamSide);
    // The goal-time list of a goal in this minute, -1 after 120.
    static int GoalTimeList(int minute);

private:
    void NameRemark();
    void PassComment();
    void RunRemark(int side, int player);
    void PositionRemark(int side, int player);
    void TackleKindRemark(int kind);
    void TacklerRemark();
    void CardRemark();
    void FoulRemark();
    bool SeasonCardsRemark();
    void PenaltyRemark(int list);
    void Later(int list, int alternative);
    void GoalRemark();
    void ScorerRemarks(const ShotEvent& e, bool afterPenalty);
    void KickKindRemark(const ShotEvent& e);
    void ScorerGoalCount();
    void NearMissRemark(const ShotEvent& e, int shooterClass);
    void KeeperRemark(int side, int keeper);
    bool DistanceRemark(int distance);
    void CompetitionRemark();
    void EndOfMatch();
    bool FinalsRemark();
    void ResultRemark();
    void Introduction();
    // The crowd's size, else (in a long introduction) the teams' strengths.
    void CrowdRemark();
    // Where the season stands for its one human team, and the competition's
    // stage.
    void SeasonContext();
    // The shoot-out's next taker: his standing in the side, a kick that
    // could decide it, or his shirt.
    void ShootoutTakerRemark();
    bool Occasion();
    bool InAttackingHalf(int side, float x) const;

    State m_State;
    uint8_t m_Goal = 0;
    uint8_t m_BetweenPeriods = 0;
    bool m_Connected = false;
    AttackWatch m_Attack;
};
