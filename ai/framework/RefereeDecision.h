#pragma once
// Referee decisions: everything the referee and the linesmen decide is a
// small object that the code noticing an incident makes. Its constructor puts
// it on the match's one decision list, which owns it from then on: the list
// admits or drops it against the other pending decisions, watches it, and
// judges it after its delay, at most one judgement every second AI frame.
// Judging records what happened and moves the match into the state that
// follows; every decision tells the rest of the program about itself through
// the referee-incident event.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class Player;
class Team;
class GameState;

// The match options the referee reads, from the next match's settings.
struct RefereeOptions {
    bool fouls = true;
    bool offside = true;
    bool bookings = false;
    // 0 to 2; the tables exist for those three only, so a stored value
    // outside them is clamped.
    int32_t level = 1;
    static RefereeOptions FromMatchData();
};

// The forced-card switch: every foul that reaches judgement gets a card.
// Off unless a tester sets it.
extern int32_t gForceCards;

class RefereeDecision {
public:
    enum Kind : int32_t {
        kAny = 0,
        kDive = 1,
        kTackle = 2,
        kOffside = 3,
        kBallTouchOffence = 4,
        kKeeperDistributionOffence = 5,
        kGoal = 6,
        kEndOfPeriod = 7,
        kOutOfPlay = 8,
    };
    // Answers of Admit and Watch.
    enum : int32_t { kGoOn = 0, kKeepWaiting = 1, kDrop = 2 };

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Stores the kind and the ball's position and appends the decision to the
    // decision list, which owns it (without a list it is deleted at once, so
    // the maker must never keep the pointer).
    static RefereeDecision* Make(RefereeDecision* decision);

    virtual ~RefereeDecision() = default;
    RefereeDecision(const RefereeDecision&) = delete;
    RefereeDecision& operator=(const RefereeDecision&) = delete;

    // The common admission rules.
    virtual int32_t Admit();
    virtual int32_t Watch() { return kGoOn; }
    // 1 while the delay has not run out.
    virtual int32_t IsWaiting();
    virtual void Judge() = 0;
    virtual void Announce(bool cancelled) { (void)cancelled; }
    virtual float GetDelay() { return 0.0f; }

    int32_t GetKind() const { return m_kind; }
    const Vector3& GetPosition() const { return m_position; }
    void SetPosition(const Vector3& position) { m_position = position; }
    float GetReadyTime() const { return m_readyTime; }
    void SetReadyTime(float time) { m_readyTime = time; }
    bool IsReady() const { return m_readyTime > 0.0f; }

protected:
    explicit RefereeDecision(int32_t kind);

private:
    int32_t m_kind;
    Vector3 m_position;
    float m_readyTime = -1.0f;
};

// Fouls and offences by a player: dives, tackles, ball-touch and
// goalkeeper-distribution offences.
class IncidentDecision : public RefereeDecision {
public:
    // -1 nothing recorded, 0 warned, 1 booked, 2 sent off for a second
    // booking, 3 sent off.
    enum Verdict : int32_t { kNoCard = -1, kWarning = 0, kBooked = 1, kSecondBooking = 2, kSentOff = 3 };

    int32_t Admit() override;
    void Judge() override;
    float GetDelay() override { return 0.75f; }
    // Also waits while a shot the fouled side struck just before the foul
    // is on its way, so that its outcome is known.
    int32_t IsWaiting() override;
    virtual int32_t PlayAdvantage() { return 0; }
    virtual void Assess() = 0;
    // The incident event's cause for the offence.
    virtual int32_t GetIncidentCause() const = 0;
    // Play went on past the foul (advantage, or the fouled side scored while
    // it waited): its card, if it earns one, is recorded now and shown at
    // the next stoppage.
    void KeepCardWhilePlayGoesOn();
    // The longest wait for a shot's outcome, from the foul.
    static constexpr float kShotOutcomeWait = 3.0f;

    Player* GetVictim() const { return m_pVictim; }
    Player* GetOffender() const { return m_pOffender; }
    // The victim's team, or the offender's opponents without a victim.
    Team* GetFouledTeam() const;
    Team* GetOffendingTeam() const;
    int32_t GetVerdict() const { return m_verdict; }
    void SetVerdict(int32_t verdict) { m_verdict = verdict; }
    bool IsNoFoul() const { return m_noFoul != 0; }
    bool IsAdvantagePlayed() const { return m_advantagePlayed != 0; }
    bool IsNoAdvantage() const { return m_noAdvantage != 0; }
    void SetNoAdvantage() { m_noAdvantage = 1; }
    bool IsAbandoned() const { return m_abandon != 0; }
    // Whether the offending team's own penalty area holds the incident.
    bool IsInOffendersPenaltyArea() const;
    // A card is possible for a human side, or while the side has lost fewer
    // than 3 of the players it started with.
    bool IsCardPossible() const;
    // The incident event's outcome for a verdict.
    int32_t GetVerdictOutcome() const;
    // The state the judgement moved to (booking or dead ball), for tests.
    int32_t GetJudgedStateId() const { return m_judgedStateId; }

protected:
    IncidentDecision(int32_t kind, Player* victim, Player* offender);
    void SendIncident(int32_t cause, int32_t outcome, int32_t flag) const;
    bool IsAlreadyBooked() const;

    Player* m_pVictim;
    Player* m_pOffender;
    int32_t m_offenderWord = 0;
    int32_t m_verdict = kNoCard;
    int32_t m_noFoul = 0;
    int32_t m_advantagePlayed = 0;
    int32_t m_noAdvantage = 0;
    int32_t m_abandon = 0;
    int32_t m_judgedStateId = 0;
    // The release time of the fouled side's shot the foul followed, and when
    // the foul was made; -1 without one.
    float m_shotRelease = -1.0f;
    float m_madeAt = 0.0f;

private:
    bool IsAwaitedShotOnItsWay() const;
};

class DiveDecision : public IncidentDecision {
public:
    // victim: the opponent nearest the diver; offender: the diver.
    DiveDecision(Player* defender, Player* diver, bool diveKind46);
    int32_t Watch() override;
    void Assess() override;
    void Announce(bool cancelled) override;
    int32_t GetIncidentCause() const override { return 3; }
    float GetRating() const { return m_rating; }
    // The dive of the other kind (kind 46), which the booking shows apart.
    bool IsDiveKind() const { return m_diveKind != 0; }
    // For tests: the rating the watch would compute is given instead.
    void SetRatingOverride(float rating) { m_ratingOverride = rating; }

private:
    float ComputeRating();

    float m_rating = 0.0f;
    float m_watchStart = -1.0f;
    float m_closest = 9.0e20f;
    int32_t m_defenderInTackle = 0;
    int32_t m_diveKind = 0;
    int32_t m_defenderNearer = 0;
    float m_ratingOverride = -1.0f;
};

class TackleDecision : public IncidentDecision {
public:
    TackleDecision(Player* victim, Player* offender, const Vector3& position, int32_t aimedTackleCode,
                   float contact, float secondContact, bool fromDive);
    int32_t Admit() override;
    int32_t Watch() override;
    void Assess() override;
    int32_t PlayAdvantage() override;
    void Announce(bool cancelled) override;
    int32_t GetIncidentCause() const override;
    bool IsFromDive() const { return m_fromDive != 0; }
    float GetRating() const { return m_rating; }
    void SetRatingOverride(float rating) { m_ratingOverride = rating; }

private:
    float ComputeRating();
    float GoalChanceFactor() const;

    float m_rating = 0.0f;
    int32_t m_fromDive;
    int32_t m_offenderActionId = 0;
    float m_contact;
    float m_secondContact;
    int32_t m_aimedTackleCode;
    float m_ratingOverride = -1.0f;
    // The assessment's inputs at the last rating, for the log.
    float m_inputs[4] = {};
};

class BallTouchOffenceDecision : public IncidentDecision {
public:
    BallTouchOffenceDecision(Player* offender, float reactionTime);
    int32_t Admit() override;
    int32_t Watch() override;
    void Assess() override;
    void Announce(bool cancelled) override;
    int32_t GetIncidentCause() const override { return 6; }

private:
    float m_reactionTime;
};

class KeeperDistributionOffenceDecision : public IncidentDecision {
public:
    explicit KeeperDistributionOffenceDecision(Player* offender);
    int32_t Admit() override;
    void Assess() override;
    void Announce(bool cancelled) override;
    int32_t GetIncidentCause() const override { return 8; }
};

class OffsideDecision : public RefereeDecision {
public:
    static constexpr int32_t kMaxCandidates = 10;
    struct Candidate {
        Player* player = nullptr;
        float distance = 0.0f;
        Vector3 position;
    };

    OffsideDecision(Player* passer, int32_t attackingSide);
    int32_t Admit() override;
    int32_t Watch() override;
    float GetDelay() override;
    void Judge() override;
    void Announce(bool cancelled) override;
    Player* GetInvolvedPlayer() const { return m_involved.player; }
    float GetWait() const { return m_wait; }
    int32_t GetCandidateCount() const { return m_candidateCount; }
    // The tolerance a level allows beyond the line, with its random part.
    static float Tolerance(int32_t level, float draw01);

private:
    int32_t m_attackingSide;
    float m_wait = 0.0f;
    Candidate m_candidates[kMaxCandidates];
    int32_t m_candidateCount = 0;
    Candidate m_involved;
    int32_t m_touchFlag = 0;
    Player* m_pPasser;
    float m_kickTime = 0.0f;
    float m_creationTime;
};

class GoalDecision : public RefereeDecision {
public:
    explicit GoalDecision(Player* credited);
    int32_t Admit() override;
    float GetDelay() override { return 0.2f; }
    void Judge() override;
    void Announce(bool cancelled) override;
    Player* GetCreditedPlayer() const { return m_pCredited; }
    bool IsOwnGoal() const;
    Team* GetScoringTeam() const;
    // The side the goal counts for.
    int32_t GetScoringSide() const;

private:
    bool IsPenalty() const;

    Player* m_pCredited;
    float m_ballSpeed = 0.0f;
    Vector3 m_ballPosition;
};

class EndOfPeriodDecision : public RefereeDecision {
public:
    explicit EndOfPeriodDecision(void* maker = nullptr);
    int32_t Admit() override;
    void Judge() override;
    void Announce(bool cancelled) override;
    // The phase kind the end of a period announces, by the period just
    // played.
    static int32_t PhaseForPeriod(int32_t periodCode);

private:
    void* m_pMaker;
    bool m_decided = false;
    int32_t m_periodPlayed = 1;
};

class OutOfPlayDecision : public RefereeDecision {
public:
    OutOfPlayDecision();
    int32_t Admit() override;
    float GetDelay() override { return 0.5f; }
    void Judge() override;
    int32_t GetLine() const { return m_line; }
    int32_t GetRestartStateId() const { return m_restartId; }
    Player* GetLastToucher() const { return m_pLastToucher; }

private:
    int32_t m_line;
    float m_ballSpeed = 0.0f;
    Vector3 m_ballPosition;
    Player* m_pLastToucher = nullptr;
    int32_t m_restartId = 0;
    Team* m_pRestartTeam = nullptr;
};

class DecisionList {
public:
    // A judged decision with the AI time of its judgement.
    struct JudgedRecord {
        RefereeDecision* decision = nullptr;
        float judgeTime = 0.0f;
    };

    static DecisionList* m_pInstance;
    static void Create();
    static void Destroy();

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Owns the decision from here on.
    void Add(RefereeDecision* decision);
    // Called once per AI frame; works on every second call.
    void Process();
    // Deletes every judged record with its decision, then every pending one.
    void Reset();
    // Leaving normal play or the shoot-out drops every pending decision (at
    // the end of the pass when a judgement made the change).
    void OnStateChanged(int32_t previousId, int32_t newId);

    // The first pending ready decision of the kind (0: any), or null.
    RefereeDecision* FindReady(int32_t kind) const;
    // Deletes the first pending ready decision of the kind, unannounced.
    void CancelReady(int32_t kind);
    // The judged record of the kind (0: the newest), or null.
    const JudgedRecord* Find(int32_t kind) const;

    int32_t GetCount() const;
    bool HasPending(int32_t kind) const;
    bool IsProcessing() const { return m_processing != 0; }

    // A card given while play went on, shown at the next stoppage: the
    // booking goes in front of the restart (none follows the end of a
    // period), and the incident that counts it is sent then.
    struct HeldCard {
        Player* offender = nullptr;
        Player* victim = nullptr;
        int32_t kind = 0;
        int32_t fromDive = 0;
        int32_t cause = 0;
        int32_t verdict = 0;
    };
    static constexpr int32_t kMaxHeldCards = 4;
    void HoldCard(const HeldCard& card);
    int32_t GetHeldCardCount() const { return m_heldCards; }

private:
    struct Node {
        Node* next;
        Node* previous;
        RefereeDecision* decision;
        JudgedRecord record;
        static void* operator new(size_t bytes);
        static void operator delete(void* p);
    };

    DecisionList() = default;
    ~DecisionList();
    static void Unlink(Node*& head, Node* node);
    void DeletePending();
    void MoveToJudged(Node* node);
    void ShowHeldCards();

    Node* m_pPending = nullptr;
    Node* m_pJudged = nullptr;
    int32_t m_processing = 0;
    int32_t m_clearRequested = 0;
    int32_t m_passCounter = 0;
    int32_t m_spare = 0;
    HeldCard m_held[kMaxHeldCards];
    int32_t m_heldCards = 0;
};

}  // namespace Ai
