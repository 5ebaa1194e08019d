/*
 * Turns ability scores into ratings, aged scores and money values, using weightings and ageing
 * factors that are read from XML into tables shared by the whole program. CalculateRating sums
 * abilities against the weights of the player's position, AdjustStats scales abilities from one
 * age to another and rates them again, and PlayerValue prices the stored rating, so it belongs
 * after them. Weightings have to be loaded first, since a position without a set is rated 0.
 * Ageing factors count as 1 until loaded, which makes ageing neutral. The tables have no locking.
 */
#include "data/StatsRatings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/Currency.h"
#include "data/StatsFiles.h"

// ---- Ability keys ----

namespace {

// One row per ability. The row number is the ability index shared by the weights, the ageing table
// and AbilityStats::abilities, so moving a row would pair values with the wrong ability.
struct AbilityKey {
    const char* weighting;
    const char* ageing;
    const char* form;
    const char* display;
    int menuText;
};

// The files spell some keys their own way; each column is the file's.
const AbilityKey kKeys[kNumAbilities] = {
    {"STAMINA", "STAMINA", "STAMINA", "Stamina", 557},
    {"STRENGTH", "STRENGTH", "STRENGTH", "Strength", 558},
    {"SPEED", "SPEED", "SPEED", "Speed", 553},
    {"ACCELERATION", "ACCELERATION", "ACCELARATION", "Acceleration", 554},
    {"BALL_CONTROL", "BALL_CONTROL", "BALL_CONTROL", "BallControl", 559},
    {"DRIBBLING", "DRIBBLING", "DRIBBLING", "Dribbling", 560},
    {"KICK_POWER", "KICK_POWER", "KICK_POWER", "KickPower", 561},
    {"PASSING_ACCURACY", "PASSING_ACCURACY", "PASSING_ACCURACY", "PassingAccuracy", 562},
    {"PASSING_VISION", "PASSING_VISION", "PASSING_VISION", "PassingVision", 563},
    {"SHOOTING_ACCURACY", "SHOOTING_ACCURACY", "SHOOTING_ACCURACY", "ShootingAccuracy", 555},
    {"FINISHING", "FINISHING", "FINISHING", "Finishing", 556},
    {"TACKLING", "TACKLING", "TACKLING", "Tackling", 566},
    {"HEADING_JUMP", "HEADING_JUMP", "HEADING_JUMP", "HeadingJump", 567},
    {"HEADING_ACCURACY", "HEADING_ACCURACY", "HEADING_ACCURACY", "HeadingAccuracy", 568},
    {"WORKRATE", "WORK_RATE", "WORK_RATE", "WorkRate", 564},
    {"ATTACKING_MINDEDNESS", "ATTACKING_MINDEDNESS", "ATTACKING_MINDEDNESS", "AttackingMindedness", 573},
    {"OFFENSIVE_POSITIONING", "OFFENSIVE_POSITIONING", "OFFENSIVE_POSITIONING", "OffensivePositioning", 570},
    {"DEFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING", "DEFENSIVE_POSITIONING", "DefensivePositioning", 569},
    {"DECISION_MAKING", "DECISION_MAKING", "DESCISION_MAKING", "DecisionMaking", 571},
    {"ABILITY_WITH_OTHER_FOOT", "ABILITY_WITH_OTHER_FOOT", "OTHER_FOOT", "AbilityWithOtherFoot", 565},
    {"COMPOSURE", "COMPOSURE", "COMPOSURE", "Composure", 572},
    {"INJURY_RESISTANCE", "INJURY_RESISTANCE", "INJURY_RESISTANCE", "InjuryResistance", 574},
    {"SHOT_STOPPING", "SHOT_STOPPING", "SHOT_STOPPING", "ShotStopping", 815},
    {"AGILITY", "AGILITY", "AGILITY", "Agility", 816},
    {"HANDLING", "HANDLING", "HANDLING", "Handling", 817},
    {"CROSS_CATCHING", "CROSS_CATCHING", "CATCHING_CROSSES", "CrossCatching", 818},
};

// A key's place here is the position number used throughout: AgePercentage, CareerFactor and
// PlayerValue test for 0 (KEEPER) and 5 (STRIKER), so the order has to stay.
const char* const kPositionKeys[6] = {"KEEPER",          "CENTRAL_DEFENDER",   "WIDE_DEFENDER",
                                      "WIDE_MIDFIELDER", "CENTRAL_MIDFIELDER", "STRIKER"};
// Roles are numbered separately from positions: STRIKER is 10 here but 5 above, which is why a set
// is looked up by kind as well as index.
const char* const kRoleKeys[12] = {"KEEPER",          "CENTRE_BACK",          "FULL_BACK",         "WING_BACK",
                                   "SWEEPER",         "ATTACKING_MIDFIELDER", "DEFENSIVE_MIDFIELDER",
                                   "CENTRE_MIDFIELDER", "WIDE_MIDFIELDER",    "WINGER",            "STRIKER",
                                   "WITHDRAWN_STRIKER"};

bool ValidAbility(int i) { return i >= 0 && i < kNumAbilities; }

std::vector<StatsWeightingSet> gWeightingSets;

// Curves x abilities x ages 14-48.
constexpr int kAges = AgeingStats::kLastAge - AgeingStats::kFirstAge + 1;
// Starts out as zeros, which AdjustStats would divide by; Factor and SetFactor therefore run
// ResetAgeing before their first access.
float gAgeing[AgeingStats::kCurves][kNumAbilities][kAges];
bool gAgeingLoaded = false;
// Tells a table filled with usable factors from the zeroed one; gAgeingLoaded tells whether the
// factors came from the files.
bool gAgeingInitialised = false;

void ResetAgeing() {
    for (auto& curve : gAgeing)
        for (auto& ability : curve)
            for (float& f : ability) f = 1.0f;
    gAgeingInitialised = true;
}

// Ages outside the table use its nearest end: 12 is read as 14 and 50 as 48.
int ClampAge(int age) { return std::clamp(age, AgeingStats::kFirstAge, AgeingStats::kLastAge); }

// An element's value as a whole number; false when it is not one.
bool IntegerValue(const XmlNode* node, int32_t& value) {
    // strtol skips leading blanks and the loop below skips trailing ones, so " 12 " gives 12,
    // while an empty text or "12.5" fails and leaves value untouched.
    const char* text = node->NodeValue();
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text) return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
    if (*end) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Matches the whole key, case included; -1 means not found, which ReadSets treats as fatal.
int KeyIndex(const char* const* keys, int count, const char* key) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(keys[i], key) == 0) return i;
    return -1;
}

}  // namespace

namespace AbilityKeys {
const char* WeightingKey(int i) { return ValidAbility(i) ? kKeys[i].weighting : ""; }
const char* AgeingKey(int i) { return ValidAbility(i) ? kKeys[i].ageing : ""; }
const char* FormKey(int i) { return ValidAbility(i) ? kKeys[i].form : ""; }
const char* DisplayName(int i) { return ValidAbility(i) ? kKeys[i].display : ""; }
int FindDisplayName(const char* name) {
    if (!name) return -1;
    // Reads at most 24 characters of name. The display names are all shorter than that, so their
    // terminator is compared too and a mere beginning such as "Shot" does not match.
    for (int i = 0; i < kNumAbilities; ++i)
        if (std::strncmp(kKeys[i].display, name, 24) == 0) return i;
    return -1;
}
int MenuTextId(int i) { return ValidAbility(i) ? kKeys[i].menuText : 0; }
}  // namespace AbilityKeys

// ---- Weightings ----

namespace StatsWeightings {

// Replaces all sets with those of the document. The checks rely on FatalErrorf not returning,
// since the pointers they test are used right after.
static void ReadSets(const StatsDocument& doc) {
    gWeightingSets.clear();
    const XmlNode* root = doc.Root();
    if (!root) FatalErrorf("%s: no root element", doc.Name());
    XmlNodeList list;
    root->SelectNodes("WEIGHTINGSET", list);
    while (const XmlNode* node = list.NextNode()) {
        StatsWeightingSet set;
        const char* type = nullptr;
        // The TYPE attribute wins over a TYPE child element. With neither, or with POSITION, the
        // set keeps its default kind.
        if (const XmlNode* attribute = node->GetAttribute("TYPE")) type = attribute->AttributeValue();
        else if (const XmlNode* element = node->SelectSingleNode("TYPE")) type = element->NodeValue();
        if (type && std::strcmp(type, "ROLE") == 0) set.kind = StatsWeightingSet::kRole;
        else if (type && std::strcmp(type, "POSITION") != 0)
            FatalErrorf("%s: a WEIGHTINGSET of TYPE %s, neither POSITION nor ROLE", doc.Name(), type);
        const bool role = set.kind == StatsWeightingSet::kRole;
        const XmlNode* index = node->SelectSingleNode(role ? "ROLE" : "POSITION");
        if (!index) FatalErrorf("%s: a WEIGHTINGSET without its %s", doc.Name(), role ? "ROLE" : "POSITION");
        // The key's place in its list becomes the index that Find compares.
        set.index = role ? KeyIndex(kRoleKeys, 12, index->NodeValue()) : KeyIndex(kPositionKeys, 6, index->NodeValue());
        if (set.index < 0) FatalErrorf("%s: unknown %s %s", doc.Name(), role ? "role" : "position", index->NodeValue());
        // Each weight stays at its ability's place: a set that leaves an
        // ability out weighs it 0 instead of moving the later weights up.
        set.weights.assign(kNumAbilities, 0);
        for (int i = 0; i < kNumAbilities; ++i) {
            const XmlNode* weight = node->SelectSingleNode(kKeys[i].weighting);
            if (!weight) continue;
            int32_t value = 0;
            if (!IntegerValue(weight, value))
                FatalErrorf("%s: %s of %s is not a whole number", doc.Name(), kKeys[i].weighting,
                            index->NodeValue());
            set.weights[i] = value;
        }
        gWeightingSets.push_back(std::move(set));
    }
}

void Load() {
    FileLayerSource files;
    Load(files);
}

// The temporary document lives until ReadSets returns, and the sets take only numbers from it, so
// nothing points into it afterwards. Unlike the ageing tables, weightings are read afresh on each
// call.
void Load(StatsFileSource& files) { ReadSets(StatsDocument(files, "stats\\StatsWeightings.xml")); }

void LoadFromDocument(const uint8_t* bytes, size_t size, const char* name) {
    ReadSets(StatsDocument(bytes, size, name));
}

void Clear() { gWeightingSets.clear(); }

// The first match wins, so a later duplicate set has no effect. The pointer goes stale once the
// sets are loaded again or cleared.
const StatsWeightingSet* Find(int kind, int index) {
    for (const StatsWeightingSet& set : gWeightingSets)
        if (set.kind == kind && set.index == index) return &set;
    return nullptr;
}

const std::vector<StatsWeightingSet>& Sets() { return gWeightingSets; }

}  // namespace StatsWeightings

// ---- Ageing ----

namespace AgeingStats {

// Does nothing once loaded, so factors changed through SetFactor survive a second call; on a first
// load the reset discards earlier changes.
void Load(StatsFileSource& files) {
    if (gAgeingLoaded) return;
    ResetAgeing();
    for (int n = 1; n <= kCurves; ++n) {
        char path[48];
        std::snprintf(path, sizeof path, "Stats\\AgeingStats%i.xml", n);
        const StatsDocument doc(files, path);
        if (!doc.Root()) FatalErrorf("%s: no root element", doc.Name());
        for (int i = 0; i < kNumAbilities; ++i) {
            const XmlNode* ability = doc.Root()->SelectSingleNode(kKeys[i].ageing);
            // A missing ability or age is fatal here, whereas an ability missing from a weighting
            // set just weighs 0.
            if (!ability) FatalErrorf("%s: no %s", doc.Name(), kKeys[i].ageing);
            for (int age = kFirstAge; age <= kLastAge; ++age) {
                char name[16];
                std::snprintf(name, sizeof name, "AGE%i", age);
                const XmlNode* factor = ability->SelectSingleNode(name);
                if (!factor) FatalErrorf("%s: no %s under %s", doc.Name(), name, kKeys[i].ageing);
                const float f = factor->NodeFloatValue();
                // Ageing divides by the factor of the age the values hold for.
                if (!(f > 0.0f) || !std::isfinite(f))
                    FatalErrorf("%s: %s of %s is not a positive factor", doc.Name(), name, kKeys[i].ageing);
                gAgeing[n - 1][i][age - kFirstAge] = f;
            }
        }
    }
    gAgeingLoaded = true;
}

bool IsLoaded() { return gAgeingLoaded; }

// Puts the factors back to 1 rather than 0, so Factor stays usable, and lets the next Load read
// the files again.
void Unload() {
    ResetAgeing();
    gAgeingLoaded = false;
}

float Factor(int curve, int ability, int age) {
    if (!gAgeingInitialised) ResetAgeing();
    if (curve < 0 || curve >= kCurves || !ValidAbility(ability)) return 1.0f;
    return gAgeing[curve][ability][ClampAge(age) - kFirstAge];
}

void SetFactor(int curve, int ability, int age, float factor) {
    if (!gAgeingInitialised) ResetAgeing();
    // Written as !(factor > 0) so that NaN is refused along with zero and negatives, because
    // AdjustStats divides by these factors.
    if (curve < 0 || curve >= kCurves || !ValidAbility(ability) || !(factor > 0.0f)) return;
    gAgeing[curve][ability][ClampAge(age) - kFirstAge] = factor;
}

}  // namespace AgeingStats

// ---- Ratings, ageing and values ----

namespace StatsRatings {

// Weights adding up to 100 give 10000 for abilities all at 100, the rating at which PlayerValue
// reaches its last table step. The sum is 64-bit and clamped, so it cannot wrap in the 16-bit
// result.
uint16_t CalculateRating(const AbilityStats& stats) {
    const StatsWeightingSet* set = StatsWeightings::Find(StatsWeightingSet::kPosition, stats.position);
    if (!set) return 0;
    int64_t sum = 0;
    for (int i = 0; i < kNumAbilities; ++i) sum += static_cast<int64_t>(set->GetWeight(i)) * stats.abilities[i];
    return static_cast<uint16_t>(std::clamp<int64_t>(sum, 0, 0xFFFF));
}

void AdjustStats(AbilityStats& stats, int newAge, int curve) {
    // With curve -1 the abilities hold for the player's own age and curve 0 is used; with any
    // other curve they are taken as values for age 25.
    const int oldAge = ClampAge(curve == -1 ? stats.age : 25);
    newAge = ClampAge(newAge);
    // The double remainder brings any other number, negative ones included, into 0 to kCurves - 1.
    const int c = curve == -1 ? 0 : ((curve % AgeingStats::kCurves) + AgeingStats::kCurves) % AgeingStats::kCurves;
    if (oldAge != newAge) {
        for (int i = 0; i < kNumAbilities; ++i) {
            // Dividing by the old age's factor and multiplying by the new one's moves the value
            // along the curve: 70 with factors 1.0 and 0.75 gives 52.5, stored as 52 because the
            // cast drops the fraction.
            const float v = static_cast<float>(stats.abilities[i]) / AgeingStats::Factor(c, i, oldAge) *
                            AgeingStats::Factor(c, i, newAge);
            stats.abilities[i] = static_cast<uint8_t>(std::clamp(v, 0.0f, 100.0f));
        }
    }
    // Done even when the age is unchanged, so the rating matches the abilities on return.
    // stats.age is not written here.
    stats.rating = CalculateRating(stats);
}

// Percentage added to or taken off a value for age, with a flat stretch of 0 from 27 up to the
// position's peak. A midfielder of 32 is four years past 28 and gets -1.5 * 16 = -24.
float AgePercentage(int position, int age) {
    const int peak = position == 0 ? 30 : position == 5 ? 27 : 28;
    if (age > peak) {
        const int d = age - peak;
        return d >= 7 ? -30.0f : -1.5f * static_cast<float>(d * d);
    }
    if (age <= 26) {
        // The bonus grows faster the younger the player: 1.25 at 26, but 7 + 12.25 = 19.25 at 20.
        const float p = static_cast<float>(27 - age);
        return p + 0.25f * p * p;
    }
    return 0.0f;
}

// Percentage of the value left at the exact age y. The pieces meet at their borders, so the value
// falls without jumps: a keeper has 100 at 31, 60 at 35 and 20 from 39 on.
float CareerFactor(int position, float y) {
    if (position == 0) {
        if (y < 31.0f) return 100.0f;
        if (y < 39.0f) return 410.0f - 10.0f * y;
        return 20.0f;
    }
    if (position == 5) {
        if (y < 29.0f) return 100.0f;
        if (y < 38.0f) return 390.0f - 10.0f * y;
        if (y < 39.0f) return 200.0f - 5.0f * y;
        return 5.0f;
    }
    if (y < 30.0f) return 100.0f;
    if (y < 39.0f) return 400.0f - 10.0f * y;
    return 10.0f;
}

// Each step works on the result of the one before and cuts it to whole units, so changing their
// order can change the amount.
uint32_t PlayerValue(const AbilityStats& stats, const PlayerStats& player, uint16_t day, uint8_t headIndexByte) {
    const int position = stats.position;
    // Amounts reach tens of millions: the steps are worked in double so that
    // no amount loses its units.
    // 1. The table entry of the rating's step, interpolated; a rating past
    // the table's top takes its last entry.
    const double h = static_cast<double>(stats.rating / 100 * 15) / 100.0;
    // The whole part picks the entry and the rest blends towards the next. Rating 7350 becomes 73
    // * 15 / 100 = 10.95, so step 10 and fraction 0.95. At step 15 the fraction is 0, which keeps
    // step + 1 from going past 15.
    const int step = std::min(static_cast<int>(h), 15);
    const double fraction = step < 15 ? h - step : 0.0;
    int64_t value = CurrencyLogic::GetPlayerValueEntry(position, step);
    if (fraction > 0.0) {
        const int64_t next = CurrencyLogic::GetPlayerValueEntry(position, step + 1);
        value += static_cast<int64_t>(static_cast<double>(next - value) * fraction);
    }

    // 2. Age.
    const double percentage = AgePercentage(position, player.GetAge(day));
    if (percentage != 0.0) value += static_cast<int64_t>(static_cast<double>(value) * percentage / 100.0);

    // 3. A player with his own head.
    if (player.originalIndex != -1 && headIndexByte == 1) value += value / 4;

    // 4. Early in the data's first season everybody but the strikers is
    // dearer.
    if (day <= 38988 && position != 5) {
        // The surcharge shrinks evenly as day nears 38989: 365 days before, it is 365 / 1460 * 0.4
        // = 10 percent, and from 1460 days before or earlier it stays at 40 percent.
        const double extra = std::min(0.4, std::max(0.0, (38989.0 - day) / 1460.0 * 0.4));
        value = static_cast<int64_t>(static_cast<double>(value) * (1.0 + extra));
    }

    // 5. Career length.
    value = static_cast<int64_t>(static_cast<double>(value) * CareerFactor(position, player.GetAgeReal(day)) / 100.0);
    // Clamped while still 64-bit, since a plain cast would wrap an amount too large for the
    // result.
    return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, 0xFFFFFFFFll));
}

}  // namespace StatsRatings
