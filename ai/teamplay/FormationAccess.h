/*
 * Forwards calls to a team formation, its lines and a player's formation position, keeping no
 * state of its own. The line wrappers look the line up by index and pass line and slot on without
 * a range check, so callers bring valid ones. No wrapper calls another: seating a player,
 * compacting a line, recomputing its geometry and renumbering codes are separate requests.
 */
#pragma once
// The few reads and writes of a team formation's seating that the phase
// tracker's line balancer and the re-seater make, in one place.
#include <cstdint>

#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/teamplay/TeamFormation.h"

namespace Ai::seating {

// s: +1 when the team's own goal lies at the positive end of the length.
inline float OwnGoalSign(const Team& team) { return team.GetPitchEnd() == 1 ? 1.0f : -1.0f; }

// 1 the attacking shape (phase modes 0 and 1), 0 the defending one.
inline int32_t CurrentShape(TeamFormation& formation) { return formation.GetCurrentShape(); }
// A signed coordinate along the pitch length, not a distance from goal; multiply by OwnGoalSign
// before comparing depths between teams.
inline float LineDepth(TeamFormation& formation, int32_t line, int32_t shape) {
    return formation.GetLineDepth(line, shape);
}

inline Player* Occupant(TeamFormation& formation, int32_t line, int32_t slot) {
    return formation.GetLine(line).GetOccupant(slot);
}
inline void SetOccupant(TeamFormation& formation, int32_t line, int32_t slot, Player* player) {
    formation.GetLine(line).SetOccupant(slot, player);
}
inline void ClearSlot(TeamFormation& formation, int32_t line, int32_t slot) { formation.GetLine(line).ClearSlot(slot); }
inline int32_t PlayerCount(TeamFormation& formation, int32_t line) { return formation.GetLine(line).GetNumPlayers(); }
inline void CompactLine(TeamFormation& formation, int32_t line) { formation.GetLine(line).CompactSlots(); }
inline void RecomputeLine(TeamFormation& formation, int32_t line) { formation.GetLine(line).ComputeGeometry(); }
// Can come back as kFormationNever or more when the slot has no lateral; BasicTarget turns that
// into 0, the middle.
inline float SlotLateral(TeamFormation& formation, int32_t line, int32_t slot, int32_t shape) {
    return formation.GetLine(line).GetSlotLateral(slot, shape);
}
inline Player* ManagementPlayer(TeamFormation& formation, int32_t line, int32_t slot) {
    return formation.GetLine(line).GetManagementPlayer(slot);
}
inline int32_t ManagementCount(TeamFormation& formation, int32_t line) {
    return formation.GetLine(line).GetManagementCount();
}
inline void RenumberCodes(TeamFormation& formation) { formation.RenumberCodes(); }

inline int32_t CurrentCode(const FormationPosition& p) { return p.GetCurrentCode(); }
inline int32_t DefaultCode(const FormationPosition& p) { return p.GetDefaultCode(); }
inline int32_t CurrentThird(const FormationPosition& p) { return p.GetCurrentThird(); }
inline int32_t CurrentSlot(const FormationPosition& p) { return p.GetCurrentSlot(); }
inline int32_t DefaultThird(const FormationPosition& p) { return p.GetDefaultThird(); }
inline int32_t DefaultSlot(const FormationPosition& p) { return p.GetDefaultSlotInThird(); }
inline int32_t ChosenStacking(const FormationPosition& p) { return p.GetChosenStacking(); }
// Held per player: DecideShape may switch team-mates at different moments, so it can differ from
// CurrentShape during a transition.
inline int32_t Shape(const FormationPosition& p) { return p.GetShape(); }
// With strict set, a player who is clearing a passing lane or has a mark target does not count as
// bound.
inline bool IsBound(const FormationPosition& p, bool strict) { return p.IsFormationBound(strict); }

}  // namespace Ai::seating
