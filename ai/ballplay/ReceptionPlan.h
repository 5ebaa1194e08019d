#pragma once
// Who goes for a loose ball. For each team a team plan names up to four
// candidates (or the obvious one: the pass's receiver, the player who just
// played the ball, a blocker), solves a contact request for each against the
// reception trajectory, chooses one, and offers the team's goalkeeper as an
// extra candidate when the ball comes into his area. The reception plan runs
// both team plans, alternating the air and the ground trajectory, and the
// header duel picks the players who go up for a cross.
#include <cstddef>
#include <cstdint>

#include "ai/ballplay/ActionRequest.h"
#include "core/Vector3.h"

namespace Ai {

class Ball;
class BallTrajectory;
class PitchPenaltyArea;
class PrEffect;
class Team;
class Trajectory;

// One candidate: his contact request and the 32 flag bytes his receiver
// entry takes over. The candidate is the request's client while it is
// solved.
class ReceptionCandidate : public ContactClient {
public:
    static constexpr int32_t kFlagBytes = 32;

    ReceptionCandidate();
    ~ReceptionCandidate() override;
    ReceptionCandidate(const ReceptionCandidate&) = delete;
    ReceptionCandidate& operator=(const ReceptionCandidate&) = delete;

    void PrimePlan(MotionUnit::CServerSidePlan& plan) override;
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override;

    // A fresh request for the player (plans dropped, flags cleared).
    void SetPlayer(Player* player);
    Player* GetPlayer() const { return m_request.GetPlayer(); }
    // Plans dropped, player and flags cleared.
    void Clear();
    ActionRequest& GetRequest() { return m_request; }
    const ActionRequest& GetRequest() const { return m_request; }
    bool HasPlan() const { return m_request.GetFoundPlan() != nullptr; }
    // Seconds from now to the contact of the found plan.
    float GetTimeToContact() const { return m_request.GetTimeToContact(); }
    Vector3 GetContactPoint() const { return m_request.GetContactPoint(); }

    bool HasFlag(int32_t flag) const { return m_flags[flag] != 0; }
    void SetFlag(int32_t flag, bool on = true) { m_flags[flag] = on ? 1 : 0; }
    const uint8_t* GetFlags() const { return m_flags; }

private:
    ActionRequest m_request;
    uint8_t m_flags[kFlagBytes] = {};
};

class TeamReceptionPlan {
public:
    static constexpr int32_t kMaxCandidates = 11;
    static constexpr int32_t kSearchCandidates = 4;
    static constexpr uint8_t kNone = 255;

    // One slot of the candidate search.
    struct Slot {
        Player* player = nullptr;
        float time = 9e20f;
        float distance = 9e20f;
    };

    TeamReceptionPlan() = default;
    ~TeamReceptionPlan();
    TeamReceptionPlan(const TeamReceptionPlan&) = delete;
    TeamReceptionPlan& operator=(const TeamReceptionPlan&) = delete;

    // A moving ball whose predicted exit goes into the team's own goal, or
    // just wide of a post: the keeper's concern whoever else goes for it.
    static bool IntoOwnGoalMouth(const Ball& ball, const Team& team);

    void Reset(Team* team);
    void Clear();
    void Build(bool first, bool firstFrame, Player* excluded, Trajectory* trajectory);
    void Step(bool first);
    void Update(bool mark);
    void SetTrajectory(Trajectory* trajectory);
    void SetCandidates(int32_t n, Player* const* players);
    void MarkFlags();
    bool FindObviousCandidate();
    bool FindBlockerCandidate();
    bool FindKeeperCandidate();
    // The extra candidate's request solved against the ball's own trajectory
    // (at the ball, for a ball at rest).
    void SolveExtra();
    // The ball's predicted exit crosses this side's goal line within
    // `halfWidth` of its centre.
    static bool IntoOwnGoal(const Ball& ball, const PitchPenaltyArea& area, float halfWidth);
    bool ChooseNearest();

    // The search: at most four players of the team, earliest first.
    int32_t FindCandidates(Team* team, Player** out, bool restart);
    static bool CompareArrival(const Slot& a, const Slot& b);
    bool EstimateArrival(Slot& slot, const Vector3& point, float ballTime) const;
    bool IsCandidate(Player* player) const;

    Team* GetTeam() const { return m_pTeam; }
    int32_t GetCandidateCount() const { return m_count; }
    ReceptionCandidate& GetCandidate(int32_t i) { return m_candidates[i]; }
    const ReceptionCandidate& GetCandidate(int32_t i) const { return m_candidates[i]; }
    // The chosen candidate, or null.
    ReceptionCandidate* GetChosen() { return m_chosen == kNone ? nullptr : &m_candidates[m_chosen]; }
    int32_t GetChosenIndex() const { return m_chosen == kNone ? -1 : m_chosen; }
    bool IsBallMoving() const { return m_movingBall != 0; }
    ReceptionCandidate& GetExtraCandidate() { return m_extra; }
    bool IsExtraActive() const { return m_extraActive != 0; }
    // The keeper is offered beside the chosen candidate, not instead of him:
    // the ball is going into his goal.
    bool IsExtraBesideChosen() const { return m_extraBesideChosen != 0; }
    // The core weighs the extra candidate against the chosen one by their
    // contact times.
    bool IsExtraWeighed() const { return m_chosen != kNone && !m_extraBesideChosen; }
    const Vector3& GetExtraTarget() const { return m_extraTarget; }
    Trajectory* GetTrajectory() const { return m_pTrajectory; }
    // The arrival estimates of the last search, for the tool.
    int32_t GetSearchCount() const { return m_searchCount; }
    const Slot& GetSearchSlot(int32_t i) const { return m_search[i]; }

    int32_t m_useAir = 0;
    int32_t m_replan = 0;
    int32_t m_allowKeeper = 0;
    int32_t m_keeperCheck = 1;
    float m_timeLimit = 9e20f;

private:
    // A candidate of the obvious kind: the single candidate with the
    // primary and goalkeeper marks.
    ReceptionCandidate& MakeSingle(Player* player);
    void DropTrajectory();

    Team* m_pTeam = nullptr;
    ReceptionCandidate m_candidates[kMaxCandidates];
    uint8_t m_count = 0;
    uint8_t m_chosen = kNone;
    int32_t m_movingBall = 0;
    ReceptionCandidate m_extra;
    int32_t m_extraActive = 0;
    int32_t m_extraBesideChosen = 0;
    Player* m_pExcluded = nullptr;
    Trajectory* m_pTrajectory = nullptr;
    Vector3 m_extraTarget{0.0f, 0.0f, 0.0f, 1.0f};
    Slot m_search[kSearchCandidates];
    int32_t m_searchCount = 0;
    // The last toucher's extra time while the search looks at him.
    float m_handicap = 0.0f;
};

// A player who goes up for a header, held until his motion runs.
class HeaderCandidate {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    HeaderCandidate() = default;
    virtual ~HeaderCandidate();
    HeaderCandidate(const HeaderCandidate&) = delete;
    HeaderCandidate& operator=(const HeaderCandidate&) = delete;

    void Clear();
    void SetPlan(MotionUnit::CServerSidePlan* plan);
    // Validated and, when valid, submitted.
    bool SubmitPlan();

    Player* m_pPlayer = nullptr;
    PrEffect* m_pRole = nullptr;
    float m_times[2] = {9e20f, 9e20f};
    float m_value = -9e20f;
    // The contact time of the plan's request (seconds from now).
    float m_contactTime = 9e20f;
    MotionUnit::CServerSidePlan* GetPlan() const { return m_pPlan; }

private:
    MotionUnit::CServerSidePlan* m_pPlan = nullptr;
};

class HeaderDuelSet {
public:
    HeaderDuelSet() = default;
    ~HeaderDuelSet() { Clear(); }
    HeaderDuelSet(const HeaderDuelSet&) = delete;
    HeaderDuelSet& operator=(const HeaderDuelSet&) = delete;

    void Clear();
    bool IsDue() const;
    // Picks each team's header candidate; false when nobody was picked.
    bool Choose();
    static int32_t CountMarkers(const Team* team);
    // The chance that the defending team of a cross joins the duel.
    static float JoinChance(int32_t markers);
    bool IsHeaderCandidate(Player* player) const;
    // Hands the team's candidate over and forgets it.
    HeaderCandidate* TakeCandidate(int32_t team);
    HeaderCandidate* GetCandidate(int32_t team) const { return m_pCandidates[team & 1]; }

    float m_startTime = 9e20f;
    float m_endTime = 9e20f;

private:
    HeaderCandidate* m_pCandidates[2] = {};
};

class ReceptionPlan {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    ReceptionPlan();
    ~ReceptionPlan();
    ReceptionPlan(const ReceptionPlan&) = delete;
    ReceptionPlan& operator=(const ReceptionPlan&) = delete;

    void Plan(bool firstFrame);
    void Finish();
    void SetTrajectories(BallTrajectory* air, BallTrajectory* ground);
    HeaderCandidate* TakeCandidate(int32_t team) { return m_headerDuel.TakeCandidate(team); }

    TeamReceptionPlan& GetTeamPlan(int32_t team) { return m_teams[team & 1]; }
    HeaderDuelSet& GetHeaderDuel() { return m_headerDuel; }
    int32_t GetPlanningCount() const { return m_planning; }
    bool UsedAir() const { return m_useAir != 0; }
    BallTrajectory* GetAirTrajectory() const { return m_pAir; }
    BallTrajectory* GetGroundTrajectory() const { return m_pGround; }

    int32_t m_takesPart[2] = {1, 1};
    int32_t m_firstStep[2] = {1, 1};
    int32_t m_updateOnly[2] = {0, 0};
    Player* m_pCurrentReceiver[2] = {};
    int32_t m_replan = 0;
    int32_t m_thirdEntry = 0;
    float m_timeLimit[2] = {9e20f, 9e20f};

private:
    BallTrajectory* m_pAir = nullptr;
    BallTrajectory* m_pGround = nullptr;
    TeamReceptionPlan m_teams[2];
    HeaderDuelSet m_headerDuel;
    int16_t m_teamCount = 2;
    int16_t m_planning = 0;
    int32_t m_useAir = 0;
};

}  // namespace Ai
