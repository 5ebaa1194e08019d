#pragma once
// A team's formation: three lines across the pitch (defence, midfield,
// attack) of nine lateral slots each, every outfield player seated in one
// slot; the lines' depths, widths and lateral centres follow the ball each
// frame, and each player's formation position turns his slot into a target
// point on the pitch.
//
// Position codes name a slot: third * 16 + slot (third 0..2, slot 0..8),
// -1 for none. Shapes: 0 defending, 1 attacking. s (GetSideSign) is +1 when
// the team's own goal lies at the positive-x end.
//
// The phase tracker and the line balancer (TeamPhase.h) and the re-seater
// (FormationReseater.h) are owned here and run from Update.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MemMngr.h"
#include "ai/teamplay/LineHeights.h"
#include "core/Vector3.h"

namespace Ai {

class FormationLine;
class FormationReseater;
class LineBalancer;
class Player;
class Team;
class TeamFormation;
class TeamPhase;
class TeamRole;

constexpr int32_t kNoPositionCode = -1;
constexpr int32_t kShapeDefending = 0;
constexpr int32_t kShapeAttacking = 1;
constexpr float kFormationUnset = -9e20f;
constexpr float kFormationNever = 9e20f;

inline int32_t MakePositionCode(int32_t third, int32_t slot) { return third * 16 + slot; }
// The third and slot of a code; -1 for none or out of range (third above 2,
// slot above 8).
inline bool IsValidPositionCode(int32_t code) { return code >= 0 && (code >> 4) <= 2 && (code & 15) <= 8; }
inline int32_t PositionCodeThird(int32_t code) { return IsValidPositionCode(code) ? code >> 4 : -1; }
inline int32_t PositionCodeSlot(int32_t code) { return IsValidPositionCode(code) ? code & 15 : -1; }

// ---- A player's place in the formation and his target ----

class FormationPosition {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    // Stacking values: ahead of the line, on it, behind it.
    enum : int32_t { kAhead = 0, kOnLine = 1, kBehind = 2 };

    // Switches, all on; tests turn them off.
    static bool ms_variation;
    static bool ms_lineBalancing;
    static bool ms_laneClearing;

    explicit FormationPosition(Player* player);

    // Recomputes the target for the current game state.
    void Update();
    // The last computed target (x, 0, z, 1); -9e20 until first computed.
    const Vector3& GetTarget() const { return m_target; }
    // The kick-off taker's role parks the target and the open-play refresh.
    void SetTarget(const Vector3& target) { m_target = target; }
    float GetNextUpdateTime() const { return m_nextUpdateTime; }
    void SetNextUpdateTime(float time) { m_nextUpdateTime = time; }

    void SetDefaultCode(int32_t code) { m_defaultCode = code; }
    void SetDefaultStacking(int32_t stacking) { m_defaultStacking = stacking; }
    // Also sets the stacking: the default one while the slot number is the
    // default slot's, else on the line; -1 with no code.
    void SetCurrentCode(int32_t code);
    int32_t GetDefaultCode() const { return m_defaultCode; }
    int32_t GetCurrentCode() const { return m_currentCode; }
    int32_t GetCurrentThird() const { return PositionCodeThird(m_currentCode); }
    int32_t GetCurrentSlot() const { return PositionCodeSlot(m_currentCode); }
    int32_t GetDefaultThird() const { return PositionCodeThird(m_defaultCode); }
    int32_t GetDefaultSlotInThird() const { return m_defaultCode < 0 ? -1 : m_defaultCode & 15; }
    static int32_t GetDefaultThird(const FormationPosition& position) { return position.GetDefaultThird(); }
    int32_t GetDefaultStacking() const { return m_defaultStacking; }
    int32_t GetStacking() const { return m_stacking; }
    int32_t GetChosenStacking() const { return m_chosenStacking; }
    int32_t GetShape() const { return m_shape; }
    void SetShape(int32_t shape) { m_shape = shape; }
    // The AI time of the last shape decision.
    float GetLastShapeTime() const { return m_lastShapeTime; }
    // The slot's lateral position for a shape, stored when the line loads.
    float GetSlotLateral(int32_t shape) const { return m_slotLateral[shape ? 1 : 0]; }
    void SetSlotLateral(int32_t shape, float z) { m_slotLateral[shape ? 1 : 0] = z; }
    bool IsVisited() const { return m_visited; }
    void SetVisited(bool visited) { m_visited = visited; }
    int32_t GetLaneSide() const { return m_lane.side; }

    // Computer-controlled, in a default role and due for a refresh; strict:
    // also no marking assignment and no lane-clearing side.
    bool IsFormationBound(bool strict) const;

    // The variation factors r1 (depth) and r2 (lateral).
    float GetVariationFactor(int32_t i) const { return m_variation[i]; }
    void SetVariationFactors(float r1, float r2) { m_variation[0] = r1, m_variation[1] = r2; }
    void RedrawVariation();
    void StepVariation();

    // ---- The target rules (public for the formation and the tests) ----
    // Depth of third t with stacking e and fraction f in the player's shape.
    float StackedDepth(int32_t third, int32_t stacking, float fraction) const;
    // The slot's lateral position and the line's (or stacked) depth.
    Vector3 BasicTarget(bool withStacking) const;
    Vector3 OpenPlayTarget();
    Vector3 KickOffTarget();
    Vector3 GoalKickTarget();
    // The offset of the variation for the player's shape and line.
    void ApplyVariation(Vector3& target) const;
    // Keeps x onside of the opposing offside line (or the step towards it
    // straight back when he stands beyond it).
    void ApplyOnsideLimit(Vector3& target) const;
    void ClearLane(Vector3& target);

    Player* GetPlayer() const { return m_pPlayer; }
    TeamFormation* GetFormation() const;

private:
    struct LaneClearing {
        int32_t side = 0;
        float sideChangeTime = kFormationUnset;
        Vector3 reference{0.0f, 0.0f, 0.0f, 1.0f};
        Vector3 referenceAtChange{kFormationNever, kFormationNever, kFormationNever, 1.0f};
    };
    void DecideShape();
    int32_t ChooseStacking() const;

    Player* m_pPlayer;
    float m_variation[2] = {0.0f, 0.0f};
    LaneClearing m_lane;
    Vector3 m_target{kFormationUnset, 0.0f, kFormationUnset, 1.0f};
    float m_nextUpdateTime = kFormationUnset;
    int32_t m_shape = kShapeDefending;
    float m_lastShapeTime = 0.0f;
    float m_slotLateral[2] = {kFormationUnset, kFormationUnset};
    int32_t m_defaultCode = kNoPositionCode;
    int32_t m_currentCode = kNoPositionCode;
    int32_t m_defaultStacking = -1;
    int32_t m_stacking = -1;
    int32_t m_chosenStacking = kOnLine;
    bool m_visited = false;
};

// ---- One line of nine slots ----

class FormationLine {
public:
    static constexpr int32_t kSlots = 9;
    static constexpr int32_t kManagementSlots = 9;

    struct Slot {
        FormationLine* owner = nullptr;
        Player* occupant = nullptr;
        float lateral[2] = {kFormationNever, kFormationNever};
    };

    FormationLine();
    virtual ~FormationLine() = default;
    FormationLine(const FormationLine&) = delete;
    FormationLine& operator=(const FormationLine&) = delete;

    void Bind(TeamFormation* formation, int32_t index);
    int32_t GetIndex() const { return m_index; }
    TeamFormation* GetFormation() const { return m_pFormation; }

    // The slots used by a line of n players (n 0..9), slot numbers in order.
    static int32_t GetSlotPattern(int32_t n, int32_t out[kSlots]);

    // ---- Slots ----
    int32_t GetNumPlayers() const { return m_count; }
    Player* GetOccupant(int32_t slot) const { return slot >= 0 && slot < kSlots ? m_slots[slot].occupant : nullptr; }
    // Seats a player in an empty slot (the count rises); clearing an
    // occupied slot lowers it and unsets both lateral positions.
    void SetOccupant(int32_t slot, Player* player);
    void ClearSlot(int32_t slot);
    void ClearAllSlots();
    int32_t FindSlot(const Player* player) const;
    float GetSlotLateral(int32_t slot, int32_t shape) const { return m_slots[slot].lateral[shape ? 1 : 0]; }

    // ---- Management block ----
    int32_t GetManagementCount() const { return m_managementCount; }
    Player* GetManagementPlayer(int32_t slot) const { return m_pManagement[slot]; }
    void ClearManagement();
    void SetManagementPlayer(int32_t slot, Player* player);
    void SwapManagementPlayers(int32_t a, int32_t b);

    // Empties the slots, seats the management players in the slots of the
    // same numbers, renumbers their current codes, recomputes the geometry
    // and re-applies the stacking shuffle.
    void RefreshSlots();
    // The occupants, in slot order, into the pattern for their number.
    void CompactSlots();
    // Width, centre, spacing, step and the slots' lateral positions.
    void ComputeGeometry();
    // The lateral position of a slot number for a shape from the line's
    // present width and centre, occupied or not.
    float ComputeSlotLateral(int32_t slot, int32_t shape) const;
    // The open-play lateral target of the occupant of the slot.
    float GetLateralTarget(int32_t slot, int32_t shape) const;

    float GetWidth(int32_t shape) const { return m_width[shape ? 1 : 0]; }
    float GetCentre(int32_t shape) const { return m_centre[shape ? 1 : 0]; }
    float GetSpacing(int32_t shape) const { return m_spacing[shape ? 1 : 0]; }
    float GetStep(int32_t shape) const { return m_step[shape ? 1 : 0]; }

    // Outermost occupied slot on a side: no occupied slot beyond it in
    // direction 1 or -1 (0: either side).
    bool IsOutermost(int32_t slot, int32_t direction) const;
    // The n-th occupied slot from the slot in the direction (from outside
    // the line for slot -1 and direction -1); -1 none.
    int32_t GetNthOccupiedSlot(int32_t slot, int32_t direction, int32_t n) const;
    // The outermost player from one end: 1 from slot 8, else from slot 0.
    Player* GetOutermostPlayer(int32_t side) const;
    // Sorts the occupants by the lateral position stored in their formation
    // positions (the ranked player by the given value), s * z decreasing
    // from slot 0 on.
    void SortLaterally(const Player* ranked, float rankedZ, int32_t shape);

private:
    Slot m_slots[kSlots];
    Player* m_pManagement[kManagementSlots] = {};
    int32_t m_managementCount = 0;
    TeamFormation* m_pFormation = nullptr;
    int32_t m_index = 0;
    float m_spacing[2] = {kFormationNever, kFormationNever};
    float m_step[2] = {0.0f, 0.0f};
    int32_t m_count = 0;
    float m_width[2] = {0.0f, 0.0f};
    float m_centre[2] = {0.0f, 0.0f};
};

// ---- The team's formation ----

class TeamFormation {
public:
    static void* operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
    static void operator delete(void* p) { FreeOnAiHeap(p); }

    static constexpr int32_t kLines = 3;

    explicit TeamFormation(Team* team = nullptr);
    ~TeamFormation();
    TeamFormation(const TeamFormation&) = delete;
    TeamFormation& operator=(const TeamFormation&) = delete;

    // Binds the team, resets and updates the phase tracker, loads the lines
    // from the management formation and computes the line heights.
    void Init(Team* team);
    // The line-up or the management formation changed: the management
    // blocks reload, players who left lose their slots, newcomers sit in
    // their default line, and the re-seater rebuilds at its next run.
    void Reload();
    // A routine team role was entered (set pieces, normal play, cut-scenes,
    // dead ball).
    void SetUpForTeamRole(TeamRole* role);
    // The re-seater rebuilds the seating at its next run.
    void Invalidate();
    // The team's pre-update: the formation may update again.
    void BeginFrame() { m_updatedThisFrame = false; }
    // Once a frame: phase, balancer, heights, re-seater, geometry, targets.
    void Update();
    bool IsUpdatedThisFrame() const { return m_updatedThisFrame; }

    // ---- Parts ----
    Team* GetTeam() const { return m_pTeam; }
    FormationLine& GetLine(int32_t line) { return m_lines[line]; }
    const FormationLine& GetLine(int32_t line) const { return m_lines[line]; }
    LineHeights& GetHeights() { return m_heights; }
    const LineHeights& GetHeights() const { return m_heights; }
    TeamPhase* GetPhase() const { return m_pPhase; }
    LineBalancer* GetBalancer() const { return m_pBalancer; }
    FormationReseater* GetReseater() const { return m_pReseater; }
    // 0 normal attack, 1 full attack, 2 normal defend, 3 full defend; -1
    // before the first decision.
    int32_t GetPhaseMode() const { return m_phaseMode; }
    bool IsAttackingPhase() const {
        const int32_t mode = GetPhaseMode();
        return mode == 0 || mode == 1;
    }
    // The shape of the current phase: attacking in modes 0 and 1.
    int32_t GetCurrentShape() const { return IsAttackingPhase() ? kShapeAttacking : kShapeDefending; }
    float GetLineDepth(int32_t line, int32_t shape) const { return m_heights.GetDepth(line, shape); }
    float GetCurrentLineDepth(int32_t line) const { return GetLineDepth(line, GetCurrentShape()); }

    // ---- Team facts ----
    float GetSideSign() const;
    int32_t GetStrategy() const;
    // 1.0 for strategy 1, 0.8 for 2 and 5, 0.9 otherwise.
    float GetStrategyWidthFactor() const;
    int32_t GetRoundRobinIndex() const { return m_roundRobin; }

    // ---- Seating ----
    void LoadFormationSettings(FormationLine& line);
    // Every player of the team -1, then each seated player his slot's code.
    void RenumberCodes();
    // Every line in lateral order, then the codes renumbered.
    void SortLinesLaterally(const Player* ranked, float rankedZ);
    void RecomputeGeometry();
    // Every player's formation position recomputed.
    void UpdateAllPositions();
    // The line heights, afresh.
    void ComputeLineHeights();

    // ---- Neighbours and codes ----
    // Direction 1 / -1 sideways in the line, 2 the line in front, any other
    // value the line behind; none when there is nobody.
    Player* GetNeighbourPlayer(const Player* player, int32_t direction) const;
    Player* GetNeighbourPlayer(const Player* player, int32_t direction, int32_t n) const;
    Player* GetPlayerAtCode(int32_t code) const;
    bool IsOutermostSlot(int32_t code, int32_t direction) const;
    int32_t GetNthOccupiedSlot(int32_t code, int32_t direction, int32_t n) const;
    Player* GetOutermostPlayer(int32_t line, int32_t side) const;
    // The outermost player of the line on the side of the lateral position.
    Player* GetOutermostPlayerOnSide(int32_t line, float z) const;

    // ---- Sides ----
    // s for direction -1, otherwise -s.
    float GetDirectionSign(int32_t direction) const;
    // Which of two lateral values lies further in the team's positive
    // lateral sense: -1 (the first) or 1 (the second).
    int32_t CompareLateral(float a, float b) const;
    // The side of the team a lateral value lies on: -1 or 1.
    int32_t GetLateralSide(float z) const;

private:
    void UpdateRoundRobin();
    // Runs the phase tracker and keeps its mode.
    void UpdatePhase();

    Team* m_pTeam;
    FormationLine m_lines[kLines];
    LineBalancer* m_pBalancer = nullptr;
    LineHeights m_heights;
    FormationReseater* m_pReseater = nullptr;
    TeamPhase* m_pPhase = nullptr;
    int32_t m_phaseMode = -1;
    int32_t m_roundRobin = -1;
    bool m_updatedThisFrame = false;
    // The match time of the next "shape" trace line.
    float m_nextShapeTrace = kFormationUnset;
};

// Set-piece placement: the first n listed outfield players (the taker left
// out) fill the defence (attack) line, the rest split between the others;
// the lines are compacted and sorted laterally and every target refreshed.
void FillFormationFromDefence(Team* team, Player* const* players, int32_t count, Player* taker, int32_t n);
void FillFormationFromAttack(Team* team, Player* const* players, int32_t count, Player* taker, int32_t n);

}  // namespace Ai
