#pragma once
// The set-piece takers' roles: the taker waits, starts both teams' phases
// and kicks (the computer's kick; a human taker's default choice once his
// time is up until the target selectors land); the aim record the aim
// indicator reads and the targets the target markers read.
#include <cstdint>

#include "ai/framework/PlayerRole.h"
#include "core/Vector3.h"

namespace Ai {

// Where a human taker aims and how much power he has built up. The aim
// indicator is shown only while the flag is 0.
struct AimRecord {
    int32_t flag = 0;
    Vector3 direction{1.0f, 0.0f, 0.0f, 0.0f};
    float value = 0.0f;
    float maximum = 1.0f;
};

// One of the four targets a taker offers while he chooses by icons: a
// team-mate (the target is taken by him) or a free point of the pitch, which
// counts only while the kick can reach it.
struct SetPieceTarget {
    uint8_t used = 0;
    uint8_t reachable = 0;
    Player* player = nullptr;
    Vector3 position{0.0f, 0.0f, 0.0f, 1.0f};
};

class IconTargetSelector;
class PlayerAction;
class SetPieceTargetSelector;
class TrSetPiece;

class PrSetPieceTaker : public PlayerRole {
public:
    static constexpr int32_t kTargetSlots = 4;
    // The longest kick a free target may lie away from the ball (metres).
    static constexpr float kTargetReach = 60.0f;
    // A computer taker kicks this long after he took the role.
    static constexpr float kComputerWait = 0.8f;
    // A human taker's default choice is kicked after this long (the shorter
    // time when he has no controller).
    static constexpr float kHumanDefaultAfter = 12.0f;
    static constexpr float kNoControllerDefaultAfter = 2.0f;
    // The computer kick looks for a long pass beyond this distance from goal.
    static constexpr float kLongPassFrom = 38.0f;
    // How far behind the ball the taker stands.
    static constexpr float kStandBack = 0.6f;

    explicit PrSetPieceTaker(Player* player, int32_t classId = CLASS_PRSETPIECETAKER);
    ~PrSetPieceTaker() override;

    // Stands behind the ball facing the goal his team attacks, takes the
    // targets on and holds a ball-use context.
    void Enter() override;
    void Exit() override;
    // The human taker: kicks his default choice once the time is up.
    int32_t UpdateUserControlled() override;
    // The computer taker: kicks once his wait is over.
    void Update() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override {
        (void)teamRole;
        return 0;
    }
    // The ball in a thrower's hands leaves him the taker (no possessor).
    void OnPossessionChanged(bool gained) override { (void)gained; }
    // Binds "SWITCHMODE", "CYCLEICONS", "SELECTICON1" .. "SELECTICON4",
    // "GROUNDPASS", "AIRPASS", "THROUGHBALL" and "SHOT" besides the role's
    // own events.
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnSwitchModeInput(InputTrigger* trigger);
    int32_t OnCycleIconsInput(InputTrigger* trigger);
    int32_t OnSelectIcon1Input(InputTrigger* trigger) { return SelectIcon(0, trigger); }
    int32_t OnSelectIcon2Input(InputTrigger* trigger) { return SelectIcon(1, trigger); }
    int32_t OnSelectIcon3Input(InputTrigger* trigger) { return SelectIcon(2, trigger); }
    int32_t OnSelectIcon4Input(InputTrigger* trigger) { return SelectIcon(3, trigger); }
    int32_t OnGroundPassInput(InputTrigger* trigger);
    int32_t OnAirPassInput(InputTrigger* trigger);
    int32_t OnThroughBallInput(InputTrigger* trigger);
    int32_t OnShotInput(InputTrigger* trigger) { return OnShot(trigger); }

    // The selector: 1 icons, 0 the arrow. The old one goes (an arrow's aim
    // is kept for the next arrow).
    void SetSelectionMode(int32_t mode);
    SetPieceTargetSelector* GetSelector() const { return m_pSelector; }
    void DropSelector();
    // A choice: the first press only selects unless now; a fixed choice
    // then makes the selector's action and starts it. True when started.
    bool Choose(int32_t choice, bool now, const Vector3& aim);
    // The arrow's aim kept while the selector is replaced (x 9e20 none).
    const Vector3& GetStoredAim() const { return m_storedAim; }
    void SetStoredAim(const Vector3& aim) { m_storedAim = aim; }
    int32_t GetChosenChoice() const { return m_chosenChoice; }

    virtual int32_t IsReadyToKick() const { return 0; }
    virtual void OnAimChanged() {}
    virtual float GetKickDelay() const { return 0.0f; }
    virtual void OnKickTaken() {}
    // How many of the four icons show team-mates; the others show zones.
    virtual int32_t GetChoiceCount() const { return 2; }
    // 0.4 + 0.2 of the passing accuracy for choice 1, of the shooting
    // accuracy for choice 3, else 0.
    virtual float GetKickSkill(int32_t choice) const;
    // The target selectors' hooks. AddZones fills the icon selector's zone
    // candidates (base: none); ScoreTeamMate ranks a team-mate for an icon
    // (base: the nearer the better; -9e20 or less never); CanRun: may he run
    // into a zone (base: not injured); GetArrowLimits: the arrow's left and
    // right limits (base: 1.05 rad either side of the attacking direction).
    virtual void AddZones(IconTargetSelector& selector) { (void)selector; }
    virtual float ScoreTeamMate(const Player* mate) const;
    virtual bool CanRun(Player* player) const;
    virtual void GetArrowLimits(Vector3& left, Vector3& right) const;
    // "SHOT": nothing for most takers.
    virtual int32_t OnShot(InputTrigger* trigger) {
        (void)trigger;
        return 0;
    }
    // Sets the phase of both teams to 1.
    virtual void StartRunUp() { SetPhase(1); }
    virtual float GetMinimumWait() const { return kComputerWait; }
    // The concrete takers' kick: the computer's kick for a computer taker;
    // a human taker waits for his choice (a taker with a selector makes it
    // here through SetSelectionMode).
    virtual void TakeKick(int32_t computer) {
        if (computer) ComputerKick();
    }
    // Whether the taker shows his targets on the pitch: only the takers that
    // choose from zones, and only while they choose by icons.
    virtual int32_t MarksTargets() const { return 0; }

    // The phase of the taker's team role and of the other team's, stamped
    // now; phase 2 tells both the kick has started.
    void SetPhase(int32_t phase);
    // Writes the set piece's direction: the team role's until the selectors
    // aim.
    void UpdateDirection();
    // The computer's kick: a long air pass to the best-placed team-mate when
    // the ball lies far from goal, else what the ball-use tactics decide
    // (asked even while the side's chosen action acts), else a ground pass
    // along the facing. True when an action was started.
    bool ComputerKick();
    bool IsStarted() const { return m_started != 0; }
    TrSetPiece* GetSetPieceRole() const;

    // The aim record, null when the taker has none.
    AimRecord* GetAimRecord() { return m_hasAim ? &m_aim : nullptr; }
    void SetHasAimRecord(bool has) { m_hasAim = has ? 1 : 0; }
    bool IsZoneSelectionMode() const { return m_zoneSelection != 0; }
    // Icons or the arrow: the arrow's aim is shown only while not choosing
    // by icons.
    void SetZoneSelectionMode(bool on);

    // Fills the targets from the icon selector: its team-mates on their
    // icons, the centres of its shown zones on the zone icons (reachable
    // within the kick's reach of the ball). Empty without an icon selector.
    void RefreshTargets();
    const SetPieceTarget& GetTarget(int32_t slot) const { return m_targets[slot]; }

    bool IsKicked() const { return m_kicked != 0; }

protected:
    // Once the wait is over and no wipe runs: both phases to 0, then
    // TakeKick.
    void StartOnce(int32_t computer);
    void SetKicked() { m_kicked = 1; }
    void SetStarted() { m_started = 1; }
    // The choice the time-out kicks (1 unless a taker says otherwise).
    void SetDefaultChoice(int32_t choice) { m_defaultChoice = choice; }
    // A computer frame ends before the taker's own work while his side has
    // human controllers and none on him (he is given one), and once the kick
    // has started. True when it ends there.
    bool EndsFrameEarly();
    // A side with human controllers hands its taker the next of its
    // set-piece controllers, unless he has one.
    void TakeSetPieceController();
    // Called once a choice is to be kicked, before its action is made: a
    // taker standing back from the ball steps up to it.
    virtual void PrepareKick() {}

private:
    bool StartPass(PlayerAction* action);
    int32_t SelectIcon(int32_t button, InputTrigger* trigger);
    // The stick of the event (x, z), or none.
    static Vector3 EventAim(const InputTrigger* trigger);

    SetPieceTargetSelector* m_pSelector = nullptr;
    Vector3 m_storedAim{9e20f, 0.0f, 0.0f, 1.0f};
    AimRecord m_aim;
    int32_t m_hasAim = 0;
    int32_t m_zoneSelection = 0;
    SetPieceTarget m_targets[kTargetSlots];
    uint8_t m_started = 0;
    int32_t m_armed = 0;
    int32_t m_defaultChoice = 1;
    int32_t m_chosenChoice = -1;
    int32_t m_kicked = 0;
};

// The kick-off's taker: placed beside the ball on the halfway line, he plays
// the kick-off pass (ball play's kick-off pass, a set-piece ground pass) to
// his team's kick-off receiver, into the space 1.6 m into the other half and
// 2 m across. The pass brings its own motion and strike; its touch of the
// ball takes the kick-off. A computer taker starts 1 s in; a human one on
// "KICKOFF" or after 12 s. The icon and pass inputs do nothing.
class PrKickOffTaker : public PrSetPieceTaker {
public:
    static constexpr float kComputerStart = 1.0f;
    static constexpr float kComputerWaitOver = 2.0f;
    static constexpr float kPassPower = 1.0f;
    static constexpr int32_t kStartMotion = 9;

    explicit PrKickOffTaker(Player* player);

    void Enter() override;
    int32_t UpdateUserControlled() override;
    void Update() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    void TakeKick(int32_t computer) override { (void)computer; }
    void RegisterInputHandlers(InputSet& set) override;
    int32_t OnKickOffInput(InputTrigger* trigger);
    int32_t IgnoreInput(InputTrigger* trigger) {
        (void)trigger;
        return 0;
    }

    // 2 s in the role, 12 s with a human controller.
    bool IsWaitOver() const;
    // Plays the kick-off pass while the team role waits in phase 0.
    void TakeKickOff();
    Vector3 GetTargetPosition() const;

    // What the kick-off tests and the log read.
    bool IsPassStarted() const { return m_passStarted != 0; }
    Player* GetPassReceiver() const { return m_pReceiver; }
    // The point the pass was set up to.
    const Vector3& GetPassTarget() const { return m_target; }

private:
    void StartKickOff();

    Player* m_pReceiver = nullptr;
    Vector3 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    uint8_t m_kickOffStarted = 0;
    int32_t m_passStarted = 0;
};

// The computer kick's long-pass score of a team-mate: the cosine between
// the way to goal and the way to him, whole from 30 to 60 m, growing from 0
// at 10 m to 0.9 at 30 m, else 0.
float LongPassScore(const Vector3& ball, const Vector3& toGoal, const Vector3& mate);

// The set pieces' rankings (true when a ranks before b): keepers last, the
// injured after the others; attackers by their third's weight (defence
// 0.7, midfield 0.9, attack 1.0) times their set-piece attacking
// suitability at a corner or shooting accuracy otherwise; defenders by
// their set-piece defending suitability at a corner or defensive
// positioning otherwise.
bool CompareSetPieceAttackers(const Player* a, const Player* b, bool corner);
bool CompareSetPieceDefenders(const Player* a, const Player* b, bool corner);

// A human-aimed kick from a dead ball: carries an aim record.
class PrAimedTaker : public PrSetPieceTaker {
public:
    PrAimedTaker(Player* player, int32_t classId) : PrSetPieceTaker(player, classId) { SetHasAimRecord(true); }
};

// The takers that also offer target zones.
class PrZoneTaker : public PrAimedTaker {
public:
    using PrAimedTaker::PrAimedTaker;
    int32_t MarksTargets() const override { return IsZoneSelectionMode() ? 1 : 0; }
    // Whether a team-mate may be offered: not injured, not offside.
    bool CanRun(Player* player) const override;
    // Nearer team-mates rank higher: L^2 - d^2 (every team-mate on the pitch
    // counts as on screen); 0 for one of the other side.
    float ScoreTeamMate(const Player* player) const override;
};

// The corner's and the goal kick's takers: placed at a stand spot on entry,
// a computer taker comes up to the ball over his wait and kicks once it is
// over; a human one aims with the arrow, the restart's zones on the icons.
class PrRunUpTaker : public PrZoneTaker {
public:
    // The computer taker runs up once the role is this old.
    static constexpr float kComputerRunUp = 1.5f;
    // Not at the ball this long before he kicks, he is put there.
    static constexpr float kPlaceBefore = 0.3f;

    // The restart's team role (the class it keeps him for), its zone
    // table's kind and the motion that places him at his stand spot.
    PrRunUpTaker(Player* player, int32_t classId, int32_t teamRoleClassId, int32_t zoneKind, int32_t placeMotion);

    void Enter() override;
    void Update() override;
    int32_t OnTeamRoleChange(TeamRole* teamRole) override;
    void TakeKick(int32_t computer) override;
    void AddZones(IconTargetSelector& selector) override;
    // A human's choice is kicked from the ball: he steps up to it.
    void PrepareKick() override;
    bool HasRunUp() const { return m_runUp != 0; }

protected:
    // Where he stands on entry (drawn or worked out once).
    virtual Vector3 TakeStandSpot() = 0;
    // The way he kicks the ball; he stands behind it against this way.
    virtual Vector3 KickDirection() const = 0;
    void MarkRunUp() { m_runUp = 1; }

private:
    int32_t m_teamRoleClassId;
    int32_t m_zoneKind;
    int32_t m_placeMotion;
    int32_t m_runUp = 0;
};


}  // namespace Ai
