/*
 * Turns a player's raw percentages into the fractions the AI works with. AbilityBlock::ComputeAll
 * maps the base abilities through their range records and stores the results; GetAbility then
 * reads a stored value or evaluates a derived ability's recipe afresh, calling itself for each
 * component. The recipes sit in one table shared by all blocks, filled by ReadAbilityStats and
 * emptied by ReleaseAbilityStats, so derived abilities read 0 until a section is loaded.
 * ComputeAll has to run first: a block's values start at 0, and a later change of difficulty
 * doesn't reach them.
 */
#include "ai/framework/AbilityStats.h"

#include "data/MatchData.h"

#include <cmath>
#include <cstring>

#include "ai/framework/Player.h"
#include "ai/framework/TuningFiles.h"
#include "core/CrashScreen.h"
#include "core/SmallBlockAllocator.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

// The fields run low0, high0, low3, high3. Pass this record by reference: a copy has another
// address, so it would miss the contrast curve and return the plain fraction.
const AbilityRange kContrastRange = {0.0f, 1.0f, 0.0f, 1.0f};
const AbilityRange kAbilityRangeA = {0.0f, 0.3f, 0.7f, 1.0f};
const AbilityRange kAbilityRangeB = {0.0f, 0.4f, 0.6f, 1.0f};
const AbilityRange kAbilityRangeC = {0.0f, 0.6f, 0.4f, 1.0f};
const AbilityRange kAbilityRangeD = {0.0f, 0.5f, 0.8f, 1.0f};
const AbilityRange kAbilityRangeE = {0.0f, 0.2f, 0.5f, 1.0f};
const AbilityRange kAbilityRangeF = {0.0f, 0.3f, 0.75f, 1.0f};

namespace {

static_assert(kCrossCatching + 1 == kBaseAbilityCount, "the base ids follow the ability record's order");

// The range record of each base ability, in record order.
const AbilityRange* const kBaseAbilityRanges[kBaseAbilityCount] = {
    &kContrastRange,  // Stamina
    &kContrastRange,  // Strength
    &kContrastRange,  // Speed
    &kContrastRange,  // Acceleration
    &kAbilityRangeC,  // BallControl
    &kAbilityRangeE,  // Dribbling
    &kContrastRange,  // KickPower
    &kAbilityRangeB,  // PassingAccuracy
    &kAbilityRangeB,  // PassingVision
    &kAbilityRangeB,  // ShootingAccuracy
    &kAbilityRangeB,  // Finishing
    &kAbilityRangeF,  // Tackling
    &kContrastRange,  // HeadingJump
    &kAbilityRangeB,  // HeadingAccuracy
    &kContrastRange,  // WorkRate
    &kContrastRange,  // AttackingMindedness
    &kAbilityRangeE,  // OffensivePositioning
    &kAbilityRangeE,  // DefensivePositioning
    &kAbilityRangeD,  // DecisionMaking
    &kContrastRange,  // AbilityWithOtherFoot
    &kAbilityRangeC,  // Composure
    &kContrastRange,  // InjuryResistance
    &kAbilityRangeD,  // ShotStopping
    &kAbilityRangeD,  // Agility
    &kAbilityRangeA,  // Handling
    &kAbilityRangeA,  // CrossCatching
};

constexpr int32_t kDerivedNameBytes = 34;
// A row's position is its meaning: row i belongs to id kFirstDerivedAbility + i and to the i-th
// record of the tuning section. Reordering the names means reordering the enum and the tuning data
// with them.
const char kDerivedNames[kDerivedAbilityCount][kDerivedNameBytes] = {
    "CopingWithMarker",
    "LongDistancePassing",
    "LongDistanceShooting",
    "ScoringWithFoot",
    "ScoringWithHead",
    "Safeness",
    "Memory",
    "ShotTiming",
    "SetPiecePassing",
    "SetPieceShooting",
    "GoalKickPassing",
    "PenaltyFlair",
    "SetPieceAttackingSuitability",
    "SetPieceDefendingSuitability",
    "ThrowInPassing",
    "BrainSpeed",
    "Lobbing",
    "DribblingPreference",
    "SpecialMoveAbility",
    "KnockAheadAbility",
};

// The position in this list is the AbilityCombination value that CombinationByName returns, so the
// order must follow the enum.
const char* const kCombinationNames[] = {"Add", "Multiply", "SumMinusProduct"};

constexpr float kOneThird = 0.33333334f;
constexpr float kTwoThirds = 0.6666667f;

// Starts zeroed, which reads as no recipe. Each entry owns its component block, and its count is
// also needed to give the block back.
DerivedAbilityRecipe gRecipes[kDerivedAbilityCount];

float ApplyContrast(float f) {
    return f > 0.5f ? f - 0.4f * (1.0f - std::fabs(f)) : f - 0.4f * std::fabs(f);
}

}  // namespace

const AbilityRange& GetBaseAbilityRange(int32_t index) { return *kBaseAbilityRanges[index]; }

int32_t GetMatchSkillLevel() {
    const int32_t level = gMatchData.difficulty;
    return level < 0 ? 0 : level > 3 ? 3 : level;
}

float InterpolateByAbility(const AbilityBlock& block, int32_t index, int32_t level, const AbilityRange& range) {
    const float f = float(block.GetRawAbilities()[index]) * 0.01f;
    if (&range == &kContrastRange) return ApplyContrast(f);
    float low, high;
    if (level == 0) {
        low = range.low0;
        high = range.high0;
    } else if (level == 3) {
        low = range.low3;
        high = range.high3;
    } else {
        // Levels 1 and 2 lie a third and two thirds of the way between the end ranges. Raw 50
        // through kAbilityRangeC gives 0.3 at level 0 and 0.7 at level 3; at level 2 the range is
        // about 0.267 to 0.867, so the result is about 0.567.
        const float t = level == 1 ? kOneThird : level == 2 ? kTwoThirds : 1.0f;
        low = range.low0 + t * (range.low3 - range.low0);
        high = range.high0 + t * (range.high3 - range.high0);
    }
    return low + f * (high - low);
}

// Looks the level up on each call, whereas the values stored by ComputeAll keep the level of the
// time they were mapped.
float InterpolateByAbilityAuto(const AbilityBlock& block, int32_t index, const AbilityRange& range) {
    return InterpolateByAbility(block, index, block.UsesMatchLevel() ? GetMatchSkillLevel() : 2, range);
}

void AbilityBlock::ComputeAll(bool useMatchLevel) {
    m_useMatchLevel = useMatchLevel;
    const int32_t level = useMatchLevel ? GetMatchSkillLevel() : 2;
    for (int32_t i = 0; i < kBaseAbilityCount; ++i)
        m_values[i] = InterpolateByAbility(*this, i, level, *kBaseAbilityRanges[i]);
}

float GetAbility(const AbilityBlock& block, int32_t id) {
    if (id >= 0 && id < kBaseAbilityCount) return block.GetValue(id);
    if (id >= kFirstDerivedAbility && id < kAbilityCount) return GetDerivedAbility(block, id);
    // An unknown name in a recipe or a skill variance: counts as no ability.
    return 0.0f;
}

float GetDerivedAbility(const AbilityBlock& block, int32_t id) {
    if (id < kFirstDerivedAbility || id >= kAbilityCount) return 0.0f;
    const DerivedAbilityRecipe& recipe = gRecipes[id - kFirstDerivedAbility];
    const AbilityComponent* c = recipe.components;
    const int32_t n = recipe.count;
    // A recipe needs two components; the reader reports shorter ones.
    if (n < 2) return 0.0f;
    auto v = [&](int32_t k) { return GetAbility(block, c[k].abilityId); };

    float r = 0.0f;
    int32_t start = 1;
    // A leading run of "Add" is averaged by importance, as far as the fourth.
    // Only the last component of the run is looked at, so an "Add" third or
    // fourth averages everything before it whatever joined those.
    int32_t averaged = 0;
    // The longest run is tested first, because a shorter match would leave later "Add" components
    // out of the average.
    if (n >= 4 && c[3].combination == kCombineAdd)
        averaged = 4;
    else if (n >= 3 && c[2].combination == kCombineAdd)
        averaged = 3;
    else if (c[1].combination == kCombineAdd)
        averaged = 2;
    if (averaged) {
        float sum = 0.0f, weights = 0.0f;
        for (int32_t k = 0; k < averaged; ++k) {
            sum += v(k) * c[k].importance;
            weights += c[k].importance;
        }
        // Dividing by the weights keeps the average within the range of its inputs: 0.8 at
        // importance 1 and 0.6 at 0.5 give 1.1 / 1.5, about 0.73. Importances that sum to 0 give 0
        // instead of a division by zero.
        r = weights != 0.0f ? sum / weights : 0.0f;
        start = averaged;
    }
    for (int32_t k = start; k < n; ++k) {
        if (c[k].combination == kCombineMultiply) {
            // Importance sets how far a factor may fall below 1: a value of 0.5 at importance 0.4
            // multiplies by 0.8, and importance 0 leaves the product as it was.
            auto m = [&](int32_t j) { return v(j) * c[j].importance + 1.0f - c[j].importance; };
            // k is 1 here only when nothing was averaged, so r holds no result yet and component 0
            // has to be folded in as well.
            r = k == 1 ? m(0) * m(1) : r * m(k);
        } else if (c[k].combination == kCombineSumMinusProduct) {
            auto p = [&](int32_t j) { return v(j) * c[j].importance; };
            if (k == 1) {
                const float p0 = p(0), p1 = p(1);
                // Either input can raise the result, yet it stays within 0 to 1 while both inputs
                // do: 0.5 and 0.4 give 0.9 - 0.2 = 0.7.
                r = p0 + p1 - p0 * p1;
            } else {
                const float pk = p(k);
                r = r + pk - r * pk;
            }
        }
    }
    return r;
}

int32_t GetAbilityIdByName(const char* name) {
    if (!name) return kAbilityNone;
    for (int32_t i = 0; i < kDerivedAbilityCount; ++i)
        if (std::strcmp(kDerivedNames[i], name) == 0) return kFirstDerivedAbility + i;
    const int32_t base = AbilityStats::FindDisplayName(name);
    return base >= 0 ? base : kAbilityNone;
}

const char* GetAbilityName(int32_t id) {
    if (id >= 0 && id < kBaseAbilityCount) return AbilityStats::DisplayName(id);
    if (id >= kFirstDerivedAbility && id < kAbilityCount) return kDerivedNames[id - kFirstDerivedAbility];
    return nullptr;
}

// The id must be a derived one. The reference points into the shared table, so its components last
// only until the next read or release.
const DerivedAbilityRecipe& GetDerivedAbilityRecipe(int32_t id) { return gRecipes[id - kFirstDerivedAbility]; }

namespace {

// A missing attribute, one without text and an unknown word all come out as kCombineNone.
int32_t CombinationByName(XmlNode* attribute) {
    const char* text = attribute ? attribute->AttributeValue() : nullptr;
    if (!text) return kCombineNone;
    for (int32_t i = 0; i < 3; ++i)
        if (std::strcmp(kCombinationNames[i], text) == 0) return i;
    return kCombineNone;
}

// Evaluation recurses through the recipes, so a recipe that reaches back to
// its own ability would never end.
enum class Visit : uint8_t { kNotYet, kOnPath, kDone };

// The derived ability (index) at which a walk from index comes back onto its
// own path, or -1.
int32_t FindLoop(int32_t index, Visit* visits) {
    if (visits[index] == Visit::kOnPath) return index;
    if (visits[index] == Visit::kDone) return -1;
    visits[index] = Visit::kOnPath;
    const DerivedAbilityRecipe& recipe = gRecipes[index];
    for (int32_t k = 0; k < recipe.count; ++k) {
        const int32_t id = recipe.components[k].abilityId;
        // Base abilities and unknown names have no recipe to follow.
        if (id < kFirstDerivedAbility || id >= kAbilityCount) continue;
        const int32_t loop = FindLoop(id - kFirstDerivedAbility, visits);
        if (loop >= 0) return loop;
    }
    visits[index] = Visit::kDone;
    return -1;
}

void ReadAbilityStatsSection(XmlNode* section, const char* name, const char* file) {
    ReadAbilityStats(section, name, file);
}

struct AbilityStatsRegistration {
    AbilityStatsRegistration() { RegisterTuningReader("AiAbilityStats", ReadAbilityStatsSection); }
} gAbilityStatsRegistration;

}  // namespace

void ReadAbilityStats(XmlNode* section, const char* name, const char* file) {
    // The reader runs at every match start; last match's recipes go first.
    ReleaseAbilityStats();
    if (!section) return;
    XmlNode* record = section->FirstChild();
    // Records are matched to abilities by position, not by name. Records beyond the table are
    // ignored, and abilities without one keep the empty recipe left by the release above.
    for (int32_t d = 0; d < kDerivedAbilityCount && record; ++d, record = record->NextSibling()) {
        int32_t count = 0;
        for (XmlNode* child = record->FirstChild(); child; child = child->NextSibling()) ++count;
        // A single component is reported but still stored; GetDerivedAbility then returns 0 for
        // it.
        if (count < 2)
            platform::Printf("%s: AI tuning \"%s\": the recipe of \"%s\" has %d components, needs 2\n",
                             TuningFileName(file), name, kDerivedNames[d], count);
        if (count == 0) continue;
        const unsigned bytes = unsigned(count) * sizeof(AbilityComponent);
        auto* components = static_cast<AbilityComponent*>(SmallBlockAllocator::Alloc(bytes));
        int32_t k = 0;
        for (XmlNode* child = record->FirstChild(); child; child = child->NextSibling(), ++k) {
            AbilityComponent& c = components[k];
            c.abilityId = GetAbilityIdByName(child->NodeName());
            if (c.abilityId == kAbilityNone)
                platform::Printf("%s: AI tuning \"%s\": \"%s\" names no ability; it counts as 0\n",
                                 TuningFileName(file), name, child->NodeName());
            XmlNode* importance = child->GetAttribute("imp");
            // Without "imp" a component has no effect on the value: no weight in an average, a
            // factor of 1 in a product, 0 in a sum minus product.
            c.importance = importance ? importance->AttributeFloatValue() : 0.0f;
            c.combination = k == 0 ? kCombineNone : CombinationByName(child->GetAttribute("comb"));
        }
        gRecipes[d] = {components, count};
    }
    // The check waits until all recipes are in, since one may name an ability whose record comes
    // later. The marks start as kNotYet and are kept between starting points, so finished recipes
    // aren't walked again.
    Visit visits[kDerivedAbilityCount] = {};
    for (int32_t d = 0; d < kDerivedAbilityCount; ++d) {
        const int32_t loop = FindLoop(d, visits);
        if (loop >= 0)
            FatalErrorf("%s: AI tuning \"%s\": the recipe of \"%s\" refers back to itself", TuningFileName(file), name,
                        kDerivedNames[loop]);
    }
}

void ReleaseAbilityStats() {
    for (int32_t d = kDerivedAbilityCount - 1; d >= 0; --d) {
        DerivedAbilityRecipe& recipe = gRecipes[d];
        if (recipe.components)
            SmallBlockAllocator::Free(recipe.components, unsigned(recipe.count) * sizeof(AbilityComponent));
        // Clearing the entry lets a second release pass over it and makes the ability read 0 in
        // the meantime.
        recipe = {nullptr, 0};
    }
}

}  // namespace Ai

namespace Ai {

// Gives the mapped value, not the raw percentage; a null player also gets the fallback. The index
// must be a base id, as it goes straight into the block's array.
float GetBaseAbility(const Player* player, int32_t index, float fallback) {
    const AbilityBlock* block = player ? player->GetAbilities() : nullptr;
    return block ? GetBaseAbility(*block, index) : fallback;
}

}  // namespace Ai
