/*
 * Works out at which x a team's defence, midfield and attack lines stand, and stores three depths
 * for each of two shapes. Compute chooses the rule by game state: normal play refreshes both sets,
 * while other states keep or fill the current set and may unset the other. The defence depth comes
 * first, interpolated from tables by the ball's distance from the own goal, and the other lines
 * are placed from it. In normal play the rules also read the depths stored by the opponents'
 * formation, so the result depends on what that last held. The tables are shared by all teams.
 */
#include "ai/teamplay/LineHeights.h"

#include <cmath>
#include <cstdio>

#include "ai/framework/AiBall.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "ai/framework/TeamRole.h"
#include "ai/framework/TuningFiles.h"
#include "ai/teamplay/FormationQueries.h"
#include "ai/teamplay/TeamFormation.h"
#include "core/CrashScreen.h"
#include "core/Xml.h"

namespace Ai {

using namespace formation;

namespace {

constexpr float kUnset = LineHeights::kUnset;
// Indexed by strategy index and then shape, in the same order as the tables. The loader joins a
// suffix to a numbered stem, giving keys such as DefLine0_Defend_Balanced.
constexpr const char* kSuffixes[3][2] = {
    {"Defend_Balanced", "Attack_Balanced"},
    {"Defend_AllOutAttack", "Attack_AllOutAttack"},
    {"Defend_AllOutDefend", "Attack_AllOutDefend"},
};

// The sample disc's values, kept for a match whose documents lack the
// section: the defence line's distance from its goal (fractions of the
// length) at the zone bounds of the ball's distance.
constexpr float kDefaultDefLine[3][2][5] = {
    {{0.06f, 0.12f, 0.22f, 0.30f, 0.36f}, {0.10f, 0.18f, 0.30f, 0.40f, 0.45f}},
    {{0.08f, 0.15f, 0.26f, 0.34f, 0.40f}, {0.12f, 0.22f, 0.35f, 0.45f, 0.50f}},
    {{0.05f, 0.09f, 0.16f, 0.22f, 0.28f}, {0.08f, 0.13f, 0.22f, 0.30f, 0.35f}},
};
// Only the three inner bounds; MakeDefaults adds 0 and 1 at the ends to make the five that match
// the five line values.
constexpr float kDefaultZones[3][2][3] = {
    {{0.25f, 0.50f, 0.75f}, {0.25f, 0.50f, 0.75f}},
    {{0.20f, 0.45f, 0.70f}, {0.20f, 0.45f, 0.70f}},
    {{0.30f, 0.55f, 0.80f}, {0.30f, 0.55f, 0.80f}},
};

// Must run after the zone bounds are final, since the lookup relies on these factors agreeing with
// them.
void BuildReciprocals(DefensiveLineTables& tables) {
    for (int32_t strategy = 0; strategy < 3; ++strategy)
        for (int32_t shape = 0; shape < 2; ++shape)
            for (int32_t z = 0; z < 4; ++z) {
                const float width = tables.zone[strategy][shape][z + 1] - tables.zone[strategy][shape][z];
                // A zone from 0.25 to 0.50 gives 4. A zone of almost no width gets a huge finite
                // factor instead of a division by zero, and the lookup clamps the product.
                tables.reciprocal[strategy][shape][z] = width > 1e-5f ? 1.0f / width : 9e20f;
            }
}

DefensiveLineTables MakeDefaults() {
    DefensiveLineTables tables{};
    for (int32_t strategy = 0; strategy < 3; ++strategy)
        for (int32_t shape = 0; shape < 2; ++shape) {
            for (int32_t i = 0; i < 5; ++i) tables.defLine[strategy][shape][i] = kDefaultDefLine[strategy][shape][i];
            tables.zone[strategy][shape][0] = 0.0f;
            for (int32_t i = 0; i < 3; ++i) tables.zone[strategy][shape][i + 1] = kDefaultZones[strategy][shape][i];
            tables.zone[strategy][shape][4] = 1.0f;
        }
    BuildReciprocals(tables);
    tables.loaded = false;
    return tables;
}

DefensiveLineTables gTables = MakeDefaults();

float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

// A threshold far below any pitch position, so the test does not hang on exact equality with
// kUnset.
bool IsUnset(float depth) { return depth <= -1e20f; }

}  // namespace

DefensiveLineTables& GetDefensiveLineTables() { return gTables; }

float ReadTuningFraction(XmlNode* section, const char* name, const char* key, const char* file) {
    const XmlNode* node = section->SelectSingleNode(key);
    if (!node) FatalErrorf("%s: AI tuning section \"%s\" has no %s", TuningFileName(file), name, key);
    const float value = node->NodeFloatValue();
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 0.0f && value <= 1.0f))
        FatalErrorf("%s: AI tuning section \"%s\": %s is not within 0..1", TuningFileName(file), name, key);
    return value;
}

void ReadDefensiveLineUtil(XmlNode* section, const char* name, const char* file) {
    // Starting from the defaults means that a null section drops values read earlier and leaves
    // loaded false.
    gTables = MakeDefaults();
    if (!section) return;
    if (!name) name = "DefensiveLineUtil";
    char key[64];
    for (int32_t strategy = 0; strategy < 3; ++strategy)
        for (int32_t shape = 0; shape < 2; ++shape) {
            const char* suffix = kSuffixes[strategy][shape];
            for (int32_t i = 0; i < 5; ++i) {
                std::snprintf(key, sizeof key, "DefLine%d_%s", int(i), suffix);
                gTables.defLine[strategy][shape][i] = ReadTuningFraction(section, name, key, file);
            }
            float* zone = gTables.zone[strategy][shape];
            zone[0] = 0.0f;
            for (int32_t i = 1; i <= 3; ++i) {
                std::snprintf(key, sizeof key, "ZoneLine%d_%s", int(i), suffix);
                zone[i] = ReadTuningFraction(section, name, key, file);
                // The lookup takes the first bound at or above the ball's fraction, so the bounds
                // may not fall. Equal neighbours are allowed and make a zone of no width.
                if (zone[i] < zone[i - 1])
                    FatalErrorf("%s: AI tuning section \"%s\": %s lies below the zone before it", TuningFileName(file),
                                name, key);
            }
            zone[4] = 1.0f;
        }
    BuildReciprocals(gTables);
    gTables.loaded = true;
}

int32_t DefensiveLineStrategyIndex(int32_t strategy) { return strategy == 4 ? 1 : strategy == 5 ? 2 : 0; }

// Finds the zone holding the ball's distance from the own goal and interpolates between the line
// values at its two bounds. With the default balanced defending values, a 100 m pitch, the goal at
// x = 50 and the ball at 12.5, f is 0.375, in the zone 0.25..0.50; t is 0.5, so the line stands at
// 0.17 of the length, 17 m out.
float DefenceLineDistance(const Vector3& ball, float ownGoalX, int32_t strategy, int32_t shape) {
    const float length = PitchLength(), width = PitchWidth();
    const int32_t index = DefensiveLineStrategyIndex(strategy);
    const int32_t k = shape ? 1 : 0;
    const float* bound = gTables.zone[index][k];
    const float* line = gTables.defLine[index][k];
    // The ball's x is held within half the pitch's width of the centre line.
    const float b = Clamp(ball.x, -width * 0.5f, width * 0.5f);
    const float f = std::fabs(b - ownGoalX) / length;
    // The last zone is the fallback when f lies beyond every bound.
    int32_t z = 3;
    for (int32_t i = 0; i < 4; ++i)
        if (f <= bound[i + 1]) {
            z = i;
            break;
        }
    // A zone of no width gives a fraction within 0..1 all the same.
    const float t = Clamp((Clamp(f, bound[z], bound[z + 1]) - bound[z]) * gTables.reciprocal[index][k][z], 0.0f, 1.0f);
    return (line[z] + t * (line[z + 1] - line[z])) * length;
}

void LineHeights::SetDepth(int32_t line, int32_t shape, float depth) {
    if (line < 0 || line > 2) return;
    const float half = PitchLength() * 0.5f;
    // The unset mark must skip the clamp, which would turn it into a real depth on a goal line.
    if (!IsUnset(depth)) depth = Clamp(depth, -half, half);
    m_depth[shape ? 1 : 0][line] = depth;
}

void LineHeights::UnsetShape(int32_t shape) {
    for (int32_t line = 0; line < 3; ++line) m_depth[shape ? 1 : 0][line] = kUnset;
}

// Keeps a latch: once the last toucher is a keeper seen in the possessor activity, the flag stays
// set after that activity ends. Another toucher or leaving normal play clears it.
void LineHeights::UpdateKeeperHeld() {
    if (CurrentStateId() != CLASS_GSNORMALPLAY || !Game::m_pInstance) {
        m_keeperHeld = false;
        return;
    }
    const Player* toucher = Game::m_pInstance->GetLastToucher();
    // Stored for comparison only; the pointer is never followed later, so it may outlive the
    // player.
    if (toucher != m_pLastToucher) {
        m_pLastToucher = toucher;
        m_keeperHeld = false;
    }
    if (toucher && toucher->IsKeeper()) {
        const PlayerBehaviour* activity = toucher->GetActivity();
        if (activity && activity->IsA(CLASS_PRKEEPERPOSSESSOR)) m_keeperHeld = true;
    }
}

// Turns a distance from the own goal into an x. Here s is the sign of the own goal's side, so with
// half = 50 and d = 17 the depth is 33 for s = 1 and -33 for s = -1.
float LineHeights::ComputeDefenceDepth(int32_t shape, const Vector3& reference) const {
    const Team* team = m_pFormation ? m_pFormation->GetTeam() : nullptr;
    const float s = SideSign(team);
    const float half = PitchLength() * 0.5f;
    const float ownGoalX = s * half;
    float d = DefenceLineDistance(reference, ownGoalX, team ? team->GetStrategy() : 0, shape);
    if (shape == kShapeAttacking) {
        // The line stays at least 7.5 m behind its own ball player, never
        // closer than 14 m to its goal for it.
        const Player* holder = BallPlayer();
        // A keeper holding the ball is left out, otherwise the line would be pulled back towards
        // him. For another holder 30 m out, e is 22.5; at 18 m it would be 10.5 and is raised to
        // 14. It can only bring the line nearer the goal, never push it up.
        if (holder && holder->GetTeam() == team && (!holder->IsKeeper() || !m_keeperHeld)) {
            float e = std::fabs(holder->GetPosition().x - ownGoalX) - 7.5f;
            if (e < 14.0f) e = 14.0f;
            if (e < d) d = e;
        }
    }
    return s * (half - d);
}

// Multiplying an x by n measures how far forward it is, by s how far back, so one set of
// comparisons serves both directions of play.
void LineHeights::ComputeAttackingSet(const Vector3& reference) {
    Team* team = m_pFormation->GetTeam();
    const float s = SideSign(team), n = -s;
    const float a0 = ComputeDefenceDepth(kShapeAttacking, reference);
    // Attack: 2.5 m onside of the opponents' deeper of defence and offside
    // line; never behind the own defence.
    Team* opponents = team ? team->GetOpponent() : nullptr;
    const TeamFormation* theirs = opponents ? opponents->GetFormation() : nullptr;
    // Without opponents the far goal line stands in for their offside line.
    float v = opponents ? OffsideLine(opponents) : -s * PitchLength() * 0.5f;
    if (theirs) {
        const float depth = theirs->GetLineDepth(0, kShapeDefending);
        // Takes whichever of the two is less far forward, seen from this team. With n = -1, an
        // offside line at -30 and their defence at -25, v becomes -25 and the attack goes to
        // -22.5.
        if (!IsUnset(depth) && n * depth < n * v) v = depth;
    }
    float a2 = v - 2.5f * n;
    if (n * a2 < n * a0) a2 = a0;
    // Midfield: between m and M in front of the defence, further forward the
    // further the ball is beyond a point 5 m in front of it.
    const float g = std::fabs(a0 - a2);
    float a1 = a0;
    // With the attack level with the defence the midfield joins them, and the division by g is
    // avoided.
    if (g > 0.0f) {
        const float t = Clamp(((a0 - (reference.x + 5.0f * s)) * s) / g, 0.0f, 1.0f);
        const float m = g * 0.5f < 17.0f ? g * 0.5f : 17.0f;
        // The ball only matters once the gap exceeds 37 m; below that both limits are equal. For
        // a0 = 20, a2 = -22.5, s = 1 and the ball at x = 0, g is 42.5, the limits are 17 and 22.5
        // and t is about 0.35, which puts the midfield near x = 1.
        const float big = g - 20.0f > m ? g - 20.0f : m;
        a1 = a0 - s * (m + t * (big - m));
    }
    SetDepth(0, kShapeAttacking, a0);
    SetDepth(1, kShapeAttacking, a1);
    SetDepth(2, kShapeAttacking, a2);
}

void LineHeights::ComputeDefendingSet(const Vector3& reference) {
    Team* team = m_pFormation->GetTeam();
    const float s = SideSign(team), n = -s;
    float b0 = ComputeDefenceDepth(kShapeDefending, reference);
    // The gap between line and ball, less 2 m, scaled by the rating. With b0 = 33, the ball at
    // -10, s = 1 and a rating of 1, q is 41: the midfield is held to 25 m ahead of the defence, at
    // 8, and the attack raised to 45 m, at -12.
    const float q = (std::fabs(b0 - reference.x) - 2.0f) * DefensiveRating(team);
    float b1 = b0 - s * Clamp(q, 15.0f, 25.0f);
    float b2 = b0 - s * Clamp(q, 45.0f, 80.0f);
    Team* opponents = team ? team->GetOpponent() : nullptr;
    const TeamFormation* theirs = opponents ? opponents->GetFormation() : nullptr;
    // An opposing depth that is unset says nothing about where they stand.
    if (theirs) {
        const float midfield = theirs->GetLineDepth(1, kShapeAttacking);
        // Keeps the midfield at least 2 m goal-side of the opponents' attacking midfield: if that
        // stands at 10 with s = 1, a midfield at 8 drops to 12.
        if (!IsUnset(midfield) && s * b1 < s * (midfield + 2.0f * s)) b1 = midfield + 2.0f * s;
    }
    if (opponents) {
        float v = SecondDeepestX(opponents);
        const float defence = theirs ? theirs->GetLineDepth(0, kShapeAttacking) : kUnset;
        if (!IsUnset(defence) && n * defence < n * v) v = defence;
        const float c = v - 2.5f * n;
        // Only ever pulls the attack back, to 2.5 m short of the less advanced of their second
        // deepest man and their defence.
        if (n * c < n * b2) b2 = c;
    }
    // Restores the order of the lines from front to back. The midfield must be settled first,
    // because the defence is then compared with the corrected value.
    if (s * b1 < s * b2) b1 = b2;
    if (s * b0 < s * b1) b0 = b1;
    SetDepth(0, kShapeDefending, b0);
    SetDepth(1, kShapeDefending, b1);
    SetDepth(2, kShapeDefending, b2);
}

void LineHeights::Compute() {
    if (!m_pFormation || !m_pFormation->GetTeam()) return;
    // Has to come before any defence depth, because ComputeDefenceDepth reads the flag.
    UpdateKeeperHeld();
    Team* team = m_pFormation->GetTeam();
    const float s = SideSign(team);
    const int32_t state = EffectiveStateId(true);
    const int32_t current = m_pFormation->IsAttackingPhase() ? kShapeAttacking : kShapeDefending;
    const Vector3 reference = ReferencePoint();
    switch (state) {
        case CLASS_GSNORMALPLAY:
            ComputeAttackingSet(reference);
            ComputeDefendingSet(reference);
            return;
        case CLASS_GSFREEKICK:
            if (current == kShapeDefending) {
                // Against a free kick the defence stands 2.5 m goal-side of
                // the most advanced opponent, at least 10 m from the ball.
                Team* opponents = team->GetOpponent();
                float x = opponents ? MostAdvancedX(opponents) : reference.x;
                if ((x - reference.x) * s < 10.0f) x = reference.x + 10.0f * s;
                SetDepth(0, kShapeDefending, x + 2.5f * s);
                UnsetShape(kShapeAttacking);
            } else {
                UnsetShape(kShapeDefending);
            }
            break;
        case 0:
            break;
        default:
            // Restarts and other stoppages keep the current set as it was and drop the other, so
            // nobody reads stale depths from it.
            UnsetShape(1 - current);
            break;
    }
    // No state, or a kept set that was never computed: the defence from the
    // tables, the midfield halfway to the centre, the attack a metre into
    // the own half.
    bool unset = false;
    for (int32_t line = 0; line < 3; ++line) unset |= IsUnset(GetDepth(line, current));
    // A complete set from before is kept; without a state everything is computed anew.
    if (!unset && state != 0) return;
    const float defence = ComputeDefenceDepth(current, reference);
    // The centre line is x = 0, so half the defence's x is halfway to it: a defence at 33 gives a
    // midfield at 16.5.
    const float fresh[3] = {defence, defence * 0.5f, s * 1.0f};
    // In a known state only the gaps are filled, so a free-kick defence depth set above survives.
    for (int32_t line = 0; line < 3; ++line)
        if (state == 0 || IsUnset(GetDepth(line, current))) SetDepth(line, current, fresh[line]);
    if (state == 0) UnsetShape(1 - current);
}

void LineHeights::SetSetPieceHeights(TeamRole* role) {
    float depths[3] = {kUnset, kUnset, kUnset};
    const Team* team = m_pFormation ? m_pFormation->GetTeam() : nullptr;
    if (!role || !team || !role->GetSetPieceLineDepths(depths)) {
        // The play data gives none: the heights of the state's own rules.
        Compute();
        return;
    }
    const int32_t state = team->GetPossessionState();
    // The set is chosen by possession, whereas Compute goes by the formation's phase. The other
    // set is left untouched.
    const int32_t shape = state == Team::kInPossession || state == Team::kContested ? kShapeAttacking : kShapeDefending;
    for (int32_t line = 0; line < 3; ++line) SetDepth(line, shape, depths[line]);
}

}  // namespace Ai
