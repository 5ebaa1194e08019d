#pragma once
// The arbitration of who receives a loose ball. `ReceiverCore` is what other
// code sees (one instance made at AI start-up, destroyed at match end);
// `ReceiverPrivateCore` is its one implementation and holds the reception's
// state: the three receiver entries, the header candidates, the winner, the
// reception mode and window, the two reception trajectories and the state
// words of the arbitration.
//
// Each frame of a reception the core plans the entries from the team
// reception plans, lets every entry's role and entry update, compares the
// entries and names the winner, serves the winner's request with a contact
// action and decides whether a ball leaving the pitch is let run out.
// The planning of entries lives in ReceiverEntryPlanning.cpp, the serving of
// requests in ReceiverServing.cpp and the out-of-play decisions in
// OutOfPlayDecisions.cpp.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class BallTrajectory;
class Character;
class ActionRequest;
class BallUseRequest;
class HeaderCandidate;
class PaOneTime;
class PlayerRole;
class Player;
class PlayerAction;
class Receiver;
class ReceiverPrivateCore;
class ReceiverRequest;
class ReceptionCandidate;
class ReceptionPlan;

class ReceiverCore {
public:
    // Reception modes.
    enum : int32_t { kGroundReception = 0, kAirReception = 1, kUndecided = 2 };
    // Entry slots: one per team, the third for a goalkeeper who comes out.
    static constexpr int32_t kEntrySlots = 3;
    static constexpr int32_t kThirdSlot = 2;

    static ReceiverCore* m_pInstance;
    // The one instance, for the loadable modules.
    static ReceiverCore* Instance();
    static void Create();
    static void Destroy();

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    virtual ~ReceiverCore() = default;

    // A reception begins (the AI ball's loose ball) or ends.
    virtual void Start() = 0;
    // The per-frame update; the game calls it only while the core is active.
    virtual void Update() = 0;
    virtual void Stop() = 0;
    // The ball was played by the player (strike flag: a first-time strike).
    virtual void OnBallPlayed(Character* character, bool strikeFlag) = 0;
    virtual void ReleaseHeaderCandidate(Player* player, bool refresh) = 0;
    virtual void ReleaseReceiver(Character* character, bool refresh) = 0;
    virtual bool HasEntry(const Character* character) const = 0;
    virtual int32_t AnswerZero() const { return 0; }
    // A player is about to run into an opposing receiver: non-zero ends the
    // run-in test with "no run-in".
    virtual int32_t OnCharacterContact(Character* a, Character* b) = 0;

    // ---- Queries ----
    // The character of entry 0 or 1 (side masked to 0/1), or null.
    Character* GetReceiver(int32_t side) const;
    Character* GetWinner() const;
    // The winner while his entry is not lost.
    Character* GetActiveWinner() const;
    // 9e20 without a winner or when his entry is lost.
    float GetPredictedInterceptTime() const;
    // 1 and the winner's intercept point when it has a fresh prediction.
    int32_t GetPredictedInterceptPos(Vector3& position) const;
    // A pass in flight whose interception is predicted.
    int32_t HasPassInFlight() const;
    int32_t IsReceiver(const Character* character) const;
    // 0..2, or -1.
    int32_t FindReceiverIndex(const Character* character) const;
    // The stand-in name of ReleaseReceiver, kept for the framework's calls.
    void Release(Character* character, int32_t flag) { ReleaseReceiver(character, flag != 0); }
    // Non-zero when the pair must not collide (the character contact).
    int32_t TestPair(const Character* mover, const Character* other) const;
    // A role is going: every entry and header candidate that holds it lets
    // go of it (a role made later at the same address is not theirs).
    void ForgetRole(const PlayerRole* role);

    void Reset();
    void MatchStart();
    // A reception waits until this AI time (9e20: no wait).
    float GetSuspensionTime() const;
    void SetSuspensionTime(float time);
    bool IsActive() const;
    void SetActive(bool active);

    // The reception mode and window: start A, middle B, end C (-1 unset).
    int32_t GetReceptionMode() const;
    float GetWindowStart() const;
    float GetWindowMiddle() const;
    float GetWindowEnd() const;
    void SetReception(int32_t mode, float start, float middle, float end);

    int32_t GetUpdateCount() const;
    int32_t GetResetCount() const;
    int32_t GetStartCount() const;
    int32_t GetStopCount() const;
    int32_t GetPlayedCount() const;

    // What a match's log ends with: per side, receptions won, balls let run
    // out and loose balls won from the other side.
    struct SideCounts {
        int32_t won = 0;
        int32_t letRunOut = 0;
        int32_t wonFromOther = 0;
    };
    const SideCounts& GetSideCounts(int32_t side) const;
    void ClearSideCounts();
    // A player played the ball during an active reception: the side's
    // receptions won (and won from the other side) count up.
    void NoteReceptionTouch(Character* player);

protected:
    ReceiverCore() = default;

private:
    const ReceiverPrivateCore& Self() const;
    ReceiverPrivateCore& Self();
};

class ReceiverPrivateCore : public ReceiverCore {
public:
    // The state words of the arbitration.
    struct StateWords {
        int32_t winnerFixed = 0;     // an air-reception winner that no longer changes
        int32_t yieldRequested = 0;  // a contact action was made this frame
        int32_t duelFlag = 0;        // handed to yielding contact actions
        int32_t forecastDone = 0;
        int32_t updateDone = 0;
        int32_t letRunOut = 0;       // the out-of-play decision gave the ball up
        int32_t noChange = 0;        // 1 unless an entry carries its own-action mark
        int32_t released = 0;        // an own-motion entry was released this frame
        int32_t preferred[2] = {-1, -1};
        int32_t rotatingIndex = 0;
    };

    static constexpr float kUnset = -9e20f;
    static constexpr float kNever = 9e20f;
    // The highest point that still makes a ground reception.
    static constexpr float kGroundHeight = 0.35f;
    // The falling ball's height that names the target point.
    static constexpr float kTargetHeight = 1.4f;

    ReceiverPrivateCore();
    ~ReceiverPrivateCore() override;
    ReceiverPrivateCore(const ReceiverPrivateCore&) = delete;
    ReceiverPrivateCore& operator=(const ReceiverPrivateCore&) = delete;

    void Start() override;
    void Update() override;
    void Stop() override;
    void OnBallPlayed(Character* character, bool strikeFlag) override;
    void ReleaseHeaderCandidate(Player* player, bool refresh) override;
    void ReleaseReceiver(Character* character, bool refresh) override;
    bool HasEntry(const Character* character) const override { return FindReceiverIndex(character) >= 0; }
    int32_t OnCharacterContact(Character* a, Character* b) override;

    // The entry's player stops a ball that reaches his feet (within
    // kFeetReach on the ground, no higher than kFeetHeight) with an
    // immediate touch (true when he did).
    static constexpr float kFeetReach = 0.9f;
    static constexpr float kFeetHeight = 0.5f;
    bool TouchAtTheFeet(Receiver* entry);
    // The winner whose contact action is still waiting when the ball reaches
    // his feet, or whose served touch runs with its contact more than a frame
    // away, drops it and touches the ball there (true when he did).
    bool MeetAtTheFeet(Receiver* winner);
    // The winner's served touch runs, not yet struck, and its contact comes
    // more than a frame from now.
    static bool IsTouchTooLate(const Receiver& winner, const PlayerAction& current);
    // The ball at rest away from the winner: he drops any action still
    // waiting and runs to the ball (true when the touch ended the reception).
    bool FetchRestingBall(Receiver* winner);
    // A ball running away from a locked winner who has not played it, this
    // far beyond both him and the point where he was to meet it, has gone by
    // him: the race for it starts again at once rather than once the ball
    // has run on for a second and more. A winner chasing the ball from
    // behind meets it ahead of him, and it has not gone by him until it
    // passes that point too.
    static constexpr float kGoneByDistance = 1.5f;
    static constexpr float kGoneBySpeed = 1.0f;
    static bool BallGoneBy(const Receiver& winner);
    // A keeper entry whose contact action is his save.
    static bool IsKeeperSaving(const Receiver& entry);
    // The action is launching the ball: it is playing it (a release under
    // its strike must not cut it off).
    static bool IsPlayingTheBall(const PlayerAction& action);
    // A player played the ball during the reception: the counts.
    void CountTouch(Character* player);

    // ---- The update's steps (each true when the frame ends there) ----
    // 1-2: after a play; stops once the lock has timed out, restarts after
    // a plain play.
    bool UpdateAfterPlay();
    // 3: the phase from the game state, then the mode, window, trajectories.
    void RefreshPhase();
    // 4: entries due for release and entries whose followed motion ended;
    // true when one of the latter was released.
    bool ReleaseDueEntries();
    // 5: planning when something is to be planned, then the roles'
    // reception steps.
    bool PlanAndUpdateRoles(bool released);
    // 6: the entries' own updates.
    bool UpdateEntries();
    void UpdateSingleEntry(int32_t index);
    void UpdateEntryPairs();
    // 7: the winner (or the locked winner's service) and the human blocker.
    bool ArbitrateWinner();
    // 8: a goalkeeper entry whose role has claimed the ball goes.
    void ReleaseClaimedKeeperEntry();
    // 9: the first frame ends; the rotating index moves on.
    void AdvanceRotation();

    // ---- The winner ----
    void ChooseWinner();
    void LockWinner();
    void YieldToWinner(int32_t index);
    // The better of two slots, or -1 when neither holds an entry.
    int32_t CompareEntries(int32_t a, int32_t b);
    void ServeWinner(int32_t index);
    void ReopenLoserWindows();
    void HoldBackComputer();
    void UpdatePossessionForecast();
    // A human player whose foot is at the loose ball; null when none.
    Player* FindHumanBlocker(int32_t skipTeam);
    // Ends the reception and gives the blocker an immediate touch.
    void StartBlockerTouch(Player* blocker);
    void StartDeliberateDive(Player* player);

    // ---- Entry planning (ReceiverEntryPlanning.cpp) ----
    void SetParticipants(bool onStart);
    void Plan();
    void SetEntryFromCandidate(int32_t index, ReceptionCandidate* candidate);
    Receiver* MakeEntry(ReceptionCandidate& candidate);
    ReceptionCandidate* ChooseTeamCandidate(ReceptionCandidate* chosen, ReceptionCandidate* extra,
                                            const Receiver* opposing);
    bool Replan(int32_t team, float timeLimit);
    void PruneEntries(bool planning);
    void HandOverControl(int32_t index);
    void ChoosePreferredEntry();
    void AssignRoles();
    // The reaction time of a new entry from the last touch and the state's
    // age.
    float ComputeReactionTime(const Receiver& entry) const;


    // ---- The reception: mode, window, trajectories ----
    // The per-frame decision between a ground and an air reception.
    void UpdateMode();
    // On a change of mode or bounce segment: entries without a control
    // action whose intercept time has passed go.
    void DropOverdueEntries();
    // The window for the landing sample (a physical sample index).
    void ComputeAirWindow(int32_t sample);
    void UpdateTrajectories();
    // After a goal kick or a kick-off pass, the time after the release from
    // which a reception may begin; else the fallback.
    float ComputeRestartClearTime(float fallback);
    // The header-duel claim chances of the two team entries.
    void ComputeClaimChances();

    // ---- Entries ----
    Receiver* GetEntry(int32_t index) const { return index >= 0 && index < kEntrySlots ? m_pEntries[index] : nullptr; }
    // Puts an entry into a slot (the planning of entries does it); the old
    // one is released.
    void SetEntry(int32_t index, Receiver* entry);
    Receiver* GetReceiver(const Player* player) const;
    void ReleaseEntry(int32_t index, int32_t mode, bool refresh);
    void ReleaseByEntry(Receiver* entry, bool refresh);
    int32_t CountEntries() const;
    int32_t GetEntryTeam(int32_t index) const;
    int32_t FindEntryIndex(const Receiver* entry) const;
    // Releases both team entries.
    void ReleaseTeamEntry();
    void SetWinner(int32_t index);
    int32_t GetWinnerIndex() const { return m_winnerIndex; }

    // ---- Entry operations ----
    // The entry leaves the race at now + delay.
    void Commit(Receiver* entry, float delay);
    void GiveUp(Receiver* entry, bool forced);
    // The role's previous request becomes current again.
    void ReinstateRequest(Receiver* entry);
    Vector3 GetRunDirection(const Receiver* entry) const;
    void OnEntryMotionEnded(Receiver* entry, int32_t flag);
    void RefreshEntry(Receiver* entry);
    // Serving requests with contact actions comes later: the entry runs to
    // its intercept.
    void PlanEntryContact(Receiver* entry);

    // ==== Serving requests with contact actions (ReceiverServing.cpp) and
    // ==== out-of-play decisions (OutOfPlayDecisions.cpp) ====
    // How the entry's player runs to his contact.
    struct Approach {
        float speedScale = 1.0f;
        bool sprint = false;
    };
    // Serves the ball user's current request of the entry's role with a
    // contact action; true when one was made (or the request counts as
    // served). With retry a failed try is tried again in the same call on a
    // reopened window; a reaction time of 0 or more stands in for the
    // entry's own when the action's delay is worked out.
    bool ServeRequest(Receiver* entry, bool retry, float reactionTime);
    // Whether the request may be served now; a request meant for the air in
    // a ground reception is made a ground request here.
    bool IsRequestAllowed(Receiver* entry, ReceiverRequest& request, const ReceiverRequest* previous);
    // The contact action for the request, made the entry's control action;
    // null when no try got its contact motion.
    PaOneTime* MakeContactAction(Receiver* entry, ReceiverRequest& request);
    // The action's approach, window, contact mode, flags and delay from the
    // entry.
    void FillActionWindow(Receiver* entry, const ReceiverRequest& request, PaOneTime* action);
    Approach ComputeApproach(const Receiver* entry, const ReceiverRequest& request) const;
    // After a contact action was made: a winner who cannot quite reach a
    // ball that goes out in his team's favour is committed.
    void CheckWinnerCommit();
    // A ball that will leave the pitch: who lets it run out, who chases on.
    void DecideLetItRunOut();
    // The entry's player keeps the ball in with a hook tackle; false when he
    // will not or cannot.
    bool TryKeepInPlay(int32_t index);
    // How much a receiver wants to chase a ball that goes out over a goal
    // line after his own team's touch: his reaction factor weighted by the
    // exit kind as his team sees it, 0..1.
    static float ComputeLeaveValue(int32_t exitKind, float reactionFactor);
    // The time before the exit under which a receiver gives the ball up:
    // from his intercept's lateness after the exit, his leave value, his
    // WorkRate (0..1) and the ball's speed.
    static float ComputeLeaveThreshold(float lateness, float leave, float workRate, float ballSpeed);
    // ==== end of serving and out-of-play decisions ====

    // ---- Header candidates ----
    void SetHeaderCandidate(int32_t team, HeaderCandidate* candidate);
    HeaderCandidate* GetHeaderCandidate(int32_t team) const { return m_pHeaderCandidates[team & 1]; }

    // ---- State ----
    ReceptionPlan* GetPlan() const { return m_pPlan; }
    ReceptionPlan* EnsurePlan();
    void DeletePlan();
    BallTrajectory* GetAirTrajectory() const { return m_pAirTrajectory; }
    BallTrajectory* GetGroundTrajectory() const { return m_pGroundTrajectory; }
    void DropTrajectories();
    int32_t GetMode() const { return m_mode; }
    int32_t GetPreviousMode() const { return m_previousMode; }
    int32_t GetFirstMode() const { return m_firstMode; }
    int32_t GetBounceSegment() const { return m_bounceSegment; }
    const Vector3& GetTargetPoint() const { return m_targetPoint; }
    const Vector3& GetPathStart() const { return m_pathStart; }
    const Vector3& GetPathPoint() const { return m_pathPoint; }
    const Vector3& GetReceptionDirection() const { return m_receptionDirection; }
    float GetRestartClearTime() const { return m_restartClearTime; }
    float GetLandingTime() const { return m_landingTime; }
    int32_t IsWinnerLocked() const { return m_winnerLocked; }
    void SetWinnerLocked(int32_t locked) { m_winnerLocked = locked; }
    int32_t GetPhase() const { return m_phase; }
    int32_t IsFirstFrame() const { return m_firstFrame; }
    void SetFirstFrame(int32_t first) { m_firstFrame = first; }
    // The ball came to rest during the reception, and the copy taken one
    // update later.
    void SetBallRested(int32_t rested) { m_ballRested = rested; }
    void CopyBallRested() { m_ballRestedDelayed = m_ballRested; }
    StateWords& GetStateWords() { return m_state; }
    const StateWords& GetStateWords() const { return m_state; }

private:
    friend class ReceiverCore;
    // Mode 0: the trajectories refreshed, overdue entries dropped when the
    // mode changed.
    void BecomeGround();
    // The height that decides the mode between the current sample and the
    // next bounce.
    float DecidingHeight(int32_t segment) const;
    void FindTargetPoint(int32_t landing);
    void ResetStateWords();

    Receiver* m_pEntries[kEntrySlots] = {};
    HeaderCandidate* m_pHeaderCandidates[2] = {};
    int32_t m_winnerIndex = -1;
    uint8_t m_active = 0;
    uint8_t m_ballPlayed = 0;
    float m_suspensionTime = kNever;
    ReceptionPlan* m_pPlan = nullptr;
    uint8_t m_entryCount = 0;
    uint32_t m_newMarks[kEntrySlots] = {};
    uint32_t m_emptySlotMarks[kEntrySlots] = {1, 1, 1};
    int32_t m_winnerLocked = 0;
    int32_t m_ballRested = 0;
    int32_t m_ballRestedDelayed = 0;
    int32_t m_ballPlayedValue = 0;
    int32_t m_firstFrame = 0;
    BallTrajectory* m_pAirTrajectory = nullptr;
    BallTrajectory* m_pGroundTrajectory = nullptr;
    int32_t m_phase = 3;
    int32_t m_mode = kUndecided;
    int32_t m_previousMode = kUndecided;
    int32_t m_firstMode = kUndecided;
    int32_t m_bounceSegment = -1;
    Vector3 m_targetPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_pathStart{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_pathPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 m_receptionDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_windowMiddle = -1.0f;
    float m_windowStart = -1.0f;
    float m_windowEnd = -1.0f;
    float m_restartClearTime = -1.0f;
    float m_landingTime = -1.0f;
    StateWords m_state;
    float m_lockTimeout = kUnset;
    float m_lastContactTime = -1.0f;
    int32_t m_swapDone = 0;

    // Frames of the first-frame air planning: the second pass plans on the
    // other trajectory.
    int32_t m_planPasses = 0;
    // The winner's team when the reception started (-1 none), for the
    // counts of balls won from the other side.
    int32_t m_lastTouchTeam = -1;
    int32_t m_countedWinner = -1;
    SideCounts m_sideCounts[2];
    // Releases in progress by slot: a release that re-enters through the
    // finished action completes there, and the outer one stops.
    Receiver* m_pReleasing[kEntrySlots] = {};
    // While set, a release that empties the core does not stop it (a stop
    // or a play in progress does the rest).
    int32_t m_holdStop = 0;
    int32_t m_letRunOutCounted = 0;

    // What the reception counts, for tests and the tool.
    int32_t m_updates = 0;
    int32_t m_resets = 0;
    int32_t m_starts = 0;
    int32_t m_stops = 0;
    int32_t m_plays = 0;
};

}  // namespace Ai
