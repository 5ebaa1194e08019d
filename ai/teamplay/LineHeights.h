#pragma once
// The depths (x positions) of a team formation's three lines, one set for
// the attacking shape and one for the defending shape. The defence line
// comes from the "DefensiveLineUtil" tables keyed by the ball's distance
// from the own goal; the other lines follow the defence, the ball and the
// opponents' shape; set pieces take their depths from the play data.
#include <cstdint>

#include "core/Vector3.h"

class XmlNode;

namespace Ai {

class TeamFormation;
class TeamRole;

// The "DefensiveLineUtil" tables, by strategy index (0 balanced, 1 all-out
// attack, 2 all-out defend) and shape (0 defend, 1 attack).
struct DefensiveLineTables {
    float defLine[3][2][5];
    float zone[3][2][5];
    float reciprocal[3][2][4];
    bool loaded;
};

DefensiveLineTables& GetDefensiveLineTables();
// The section reader; a missing section or key stops naming it.
void ReadDefensiveLineUtil(XmlNode* section, const char* name, const char* file = nullptr);
// A tuning key holding a fraction 0..1; a missing key or a value outside
// stops naming the section and the key.
float ReadTuningFraction(XmlNode* section, const char* name, const char* key, const char* file = nullptr);
// Strategy 4 -> 1, 5 -> 2, anything else 0.
int32_t DefensiveLineStrategyIndex(int32_t strategy);
// The defence line's distance from its own goal line (metres): ball point,
// the own goal line's x, the strategy value and the shape.
float DefenceLineDistance(const Vector3& ball, float ownGoalX, int32_t strategy, int32_t shape);

class LineHeights {
public:
    static constexpr float kUnset = -9e20f;

    void Bind(TeamFormation* formation) { m_pFormation = formation; }

    // Depth of line 0..2 in a shape (0 defending, 1 attacking).
    float GetDepth(int32_t line, int32_t shape) const { return m_depth[shape ? 1 : 0][line]; }
    // Stored clamped to the pitch's length (an unset value stays unset).
    void SetDepth(int32_t line, int32_t shape, float depth);
    void UnsetShape(int32_t shape);

    // The heights for the current game state.
    void Compute();
    // The set-piece team role's three depths into the attacking set when
    // the team has or contests the ball, else into the defending set.
    void SetSetPieceHeights(TeamRole* role);

    bool IsKeeperHeld() const { return m_keeperHeld; }
    void UpdateKeeperHeld();
    // The defence depth of one set for the reference point.
    float ComputeDefenceDepth(int32_t shape, const Vector3& reference) const;

private:
    void ComputeAttackingSet(const Vector3& reference);
    void ComputeDefendingSet(const Vector3& reference);

    TeamFormation* m_pFormation = nullptr;
    bool m_keeperHeld = false;
    const void* m_pLastToucher = nullptr;
    // [shape][line]: shape 0 defending, 1 attacking.
    float m_depth[2][3] = {{kUnset, kUnset, kUnset}, {kUnset, kUnset, kUnset}};
};

}  // namespace Ai
