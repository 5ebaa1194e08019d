#pragma once
// The players' abilities as the AI sees them. The stats database gives 26
// whole percentages; the AI maps each into a range that depends on the
// match's skill level (ten go through a fixed contrast curve instead) and
// builds 20 derived abilities on top, each a weighted recipe of others read
// from the tuning section "AiAbilityStats". Every ability is asked for by id:
// 0 to 25 base, 26 to 45 derived.
#include <cstdint>

#include "data/StatsRecords.h"

class XmlNode;

namespace Ai {

class Player;

constexpr int32_t kBaseAbilityCount = kNumAbilities;
constexpr int32_t kDerivedAbilityCount = 20;
constexpr int32_t kAbilityCount = kBaseAbilityCount + kDerivedAbilityCount;
constexpr int32_t kFirstDerivedAbility = kBaseAbilityCount;

enum AbilityId : int32_t {
    kAbilityNone = -1,
    kStamina = 0,
    kStrength,
    kSpeed,
    kAcceleration,
    kBallControl,
    kDribbling,
    kKickPower,
    kPassingAccuracy,
    kPassingVision,
    kShootingAccuracy,
    kFinishing,
    kTackling,
    kHeadingJump,
    kHeadingAccuracy,
    kWorkRate,
    kAttackingMindedness,
    kOffensivePositioning,
    kDefensivePositioning,
    kDecisionMaking,
    kAbilityWithOtherFoot,
    kComposure,
    kInjuryResistance,
    kShotStopping,
    kAgility,
    kHandling,
    kCrossCatching,
    kCopingWithMarker = kFirstDerivedAbility,
    kLongDistancePassing,
    kLongDistanceShooting,
    kScoringWithFoot,
    kScoringWithHead,
    kSafeness,
    kMemory,
    kShotTiming,
    kSetPiecePassing,
    kSetPieceShooting,
    kGoalKickPassing,
    kPenaltyFlair,
    kSetPieceAttackingSuitability,
    kSetPieceDefendingSuitability,
    kThrowInPassing,
    kBrainSpeed,
    kLobbing,
    kDribblingPreference,
    kSpecialMoveAbility,
    kKnockAheadAbility,
};

// The range a percentage maps into: low and high at skill level 0, and at
// skill level 3; levels 1 and 2 blend the two.
struct AbilityRange {
    float low0;
    float high0;
    float low3;
    float high3;
};

// The abilities' own records. kContrastRange is recognised by address: it
// maps through the contrast curve whatever the level.
extern const AbilityRange kContrastRange;
extern const AbilityRange kAbilityRangeA;
extern const AbilityRange kAbilityRangeB;
extern const AbilityRange kAbilityRangeC;
extern const AbilityRange kAbilityRangeD;
extern const AbilityRange kAbilityRangeE;
extern const AbilityRange kAbilityRangeF;
// The record of base ability i.
const AbilityRange& GetBaseAbilityRange(int32_t index);

// The skill level single evaluations use when the block asks for the match's
// own: the match data's difficulty (0 to 3).
int32_t GetMatchSkillLevel();

// One player's mapped abilities, over the 26 raw percentages of his ability
// record. The block reads the record where it lies (the player's squad slot
// in the match data), so the record must outlive the block.
class AbilityBlock {
public:
    explicit AbilityBlock(const AbilityStats& record) : m_rawAbilities(record.abilities) {}
    // A record about to vanish would leave the block reading freed bytes.
    explicit AbilityBlock(AbilityStats&&) = delete;
    virtual ~AbilityBlock() = default;

    // Maps all 26 at the match's skill level, or at level 2.
    void ComputeAll(bool useMatchLevel);

    float GetValue(int32_t index) const { return m_values[index]; }
    const uint8_t* GetRawAbilities() const { return m_rawAbilities; }
    bool UsesMatchLevel() const { return m_useMatchLevel; }

private:
    float m_values[kBaseAbilityCount] = {};
    const uint8_t* m_rawAbilities;
    bool m_useMatchLevel = false;
};

// Raw ability index of the block mapped at the level (0 to 3; other levels
// map as 3) through the record.
float InterpolateByAbility(const AbilityBlock& block, int32_t index, int32_t level, const AbilityRange& range);
// As above at the block's level.
float InterpolateByAbilityAuto(const AbilityBlock& block, int32_t index, const AbilityRange& range);

// A base or derived ability; 0 for an id outside 0..45 (kAbilityNone among
// them).
float GetAbility(const AbilityBlock& block, int32_t id);
float GetDerivedAbility(const AbilityBlock& block, int32_t id);
inline float GetBaseAbility(const AbilityBlock& block, int32_t index) { return block.GetValue(index); }
// A player without an ability block (an official, a bare test body) reads as the fallback.
float GetBaseAbility(const Player* player, int32_t index, float fallback);

// Derived names first, then the ability records' display names (exact
// case); kAbilityNone when neither.
int32_t GetAbilityIdByName(const char* name);
const char* GetAbilityName(int32_t id);

// The derived abilities' recipes.
enum AbilityCombination : int32_t {
    kCombineNone = -1,
    kCombineAdd = 0,
    kCombineMultiply = 1,
    kCombineSumMinusProduct = 2,
};
struct AbilityComponent {
    int32_t abilityId;
    float importance;
    int32_t combination;  // kCombineNone for the first component
};
struct DerivedAbilityRecipe {
    AbilityComponent* components;
    int32_t count;
};
const DerivedAbilityRecipe& GetDerivedAbilityRecipe(int32_t id);

// The tuning reader of "AiAbilityStats" (registered before main). A recipe
// that reaches back to its own ability stops the program, naming `file` (the
// document the section came from).
void ReadAbilityStats(XmlNode* section, const char* name = "AiAbilityStats", const char* file = nullptr);
// Gives the recipes' storage back; the AI shut-down calls it.
void ReleaseAbilityStats();

}  // namespace Ai
