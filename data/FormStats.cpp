/*
 * Moves players' form between -10 and 10 and keeps its effect inside their ability values. Load
 * reads the rules from XML into tables, and they must be there before forms are updated. After a
 * match, UpdateAfterMatch runs UpdateTeamForm for each side: a change for the whole team from
 * TeamChange, then bonuses by the player's own performance. DriftTeamForm moves a squad's form at
 * random instead. Both end in ChangeForm, which swaps the old form's effect on the abilities for
 * the new one, and store the form it returns.
 */
#include "data/FormStats.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"

namespace {

// The place in the list is the mood number that MoodFromKey returns, and m_moraleChange is indexed
// by it.
const char* const kMoodKeys[FormStats::kNumMoods] = {"Delighted", "Happy",  "Pleased",   "Acceptant",
                                                     "Upset",     "Gutted", "Distraught"};
// The order is that of a match entry's statistics and of the rows of m_statWeight.
const char* const kStatisticKeys[kNumFormStatistics] = {
    "PASS_COMPLETE",    "TACKLE_WON",    "DRIBBLE_COMPLETE", "SHOT_ON_TARGET",     "ASSIST_GOAL",
    "SCORE_GOAL",       "NO_YELLOW_CARDS", "NO_RED_CARDS",   "CLEAN_SHEET",        "SAVE_SHOT",
    "SAVE_PENALTY",     "CATCH_CROSS",   "PASS_INCOMPLETE",  "TACKLE_MISSED",      "DRIBBLE_INCOMPLETE",
    "SHOT_WIDE",        "SCORE_OWN_GOAL", "YELLOW_CARD",     "RED_CARD",           "CONCEDE_GOAL",
    "MISS_CROSS"};
// Same order as the groups of PositionGroup.
const char* const kGroupKeys[kNumFormGroups] = {"KEEPER", "DEFENDER", "MIDFIELDER", "STRIKER"};

constexpr int kMinForm = -10;
constexpr int kMaxForm = 10;

bool InRange(int form) { return form >= kMinForm && form <= kMaxForm; }

// Null when the attribute is absent: WholeNumber then stops the program, while MoodFromKey takes
// it as kDistraught.
const char* AttributeText(const XmlNode* node, const char* name) {
    const XmlNode* attribute = node->GetAttribute(name);
    return attribute ? attribute->AttributeValue() : nullptr;
}

// A whole number from text; stops the program naming the file and what.
int32_t WholeNumber(const char* file, const char* text, const char* what) {
    char* end = nullptr;
    const long v = text ? std::strtol(text, &end, 10) : 0;
    // When no digits were read, strtol leaves `end` at the start of the text. Text after a number
    // is accepted, so "12abc" gives 12.
    if (!text || end == text) FatalErrorf("%s: %s is not a whole number", file, what);
    return static_cast<int32_t>(v);
}

// Limits instead of wrapping: 300 becomes 127.
int8_t SignedByte(int32_t v) { return static_cast<int8_t>(std::clamp(v, -128, 127)); }

// The whole number an element carries: its own text, or, since a compiled
// element with attributes holds no text of its own, its "Change" attribute.
int32_t CarriedNumber(const char* file, const XmlNode* node, const char* what) {
    const char* text = node->NodeValue();
    if (!text || !*text) text = AttributeText(node, "Change");
    return WholeNumber(file, text, what);
}

const XmlNode* Require(const char* file, const XmlNode* parent, const char* name) {
    const XmlNode* node = parent ? parent->SelectSingleNode(name) : nullptr;
    if (!node) FatalErrorf("%s: no %s", file, name);
    return node;
}

}  // namespace

// Anything outside 0-4 counts as a striker, so the result is always a valid table index.
int FormStats::PositionGroup(int position) {
    if (position == 0) return 0;
    if (position == 1 || position == 2) return 1;
    if (position == 3 || position == 4) return 2;
    return 3;
}

// A null or unknown key gives kDistraught, so a misspelt mood in the file is not reported.
int FormStats::MoodFromKey(const char* key) {
    for (int i = 0; i < kNumMoods; ++i)
        if (key && std::strcmp(kMoodKeys[i], key) == 0) return i;
    return kDistraught;
}

// A null or unknown key counts as the last statistic.
int FormStats::StatisticFromKey(const char* key) {
    for (int i = 0; i < kNumFormStatistics; ++i)
        if (key && std::strcmp(kStatisticKeys[i], key) == 0) return i;
    return kNumFormStatistics - 1;
}

void FormStats::Load(StatsFileSource& files, const char* name) {
    // Once loaded, later calls do nothing, even with another name; call Unload first to read new
    // rules.
    if (m_loaded) return;
    char path[64];
    std::snprintf(path, sizeof path, "Stats\\%s", name);
    const StatsDocument doc(files, path);
    const char* file = doc.Name();
    const XmlNode* root = doc.Root();
    if (!root) FatalErrorf("%s: no root element", file);

    const XmlNode* team = Require(file, root, "TEAM_PERFORMANCE");
    XmlNodeList levels;
    Require(file, team, "MORALE")->ChildNodes(levels);
    m_levels.clear();
    while (const XmlNode* node = levels.NextNode()) {
        // The levels keep the file's order, which matters where they overlap, because TeamChange
        // takes the first that fits.
        MoraleLevel level;
        level.min = SignedByte(WholeNumber(file, Require(file, node, "MIN")->NodeValue(), "a morale MIN"));
        level.max = SignedByte(WholeNumber(file, Require(file, node, "MAX")->NodeValue(), "a morale MAX"));
        level.onWin = MoodFromKey(AttributeText(Require(file, node, "RESULT_WIN"), "TeamMorale"));
        level.onDraw = MoodFromKey(AttributeText(Require(file, node, "RESULT_DRAW"), "TeamMorale"));
        level.onLoss = MoodFromKey(AttributeText(Require(file, node, "RESULT_LOSE"), "TeamMorale"));
        m_levels.push_back(level);
    }

    const XmlNode* bonus = Require(file, team, "BONUS");
    XmlNodeList map;
    Require(file, bonus, "MORALE_MAP")->ChildNodes(map);
    // A mood the map does not list keeps a false flag and later changes nothing.
    std::fill(std::begin(m_hasMoraleChange), std::end(m_hasMoraleChange), false);
    while (const XmlNode* node = map.NextNode()) {
        const int mood = MoodFromKey(AttributeText(node, "Value"));
        m_moraleChange[mood] = SignedByte(CarriedNumber(file, node, "a MORALE_MAP change"));
        m_hasMoraleChange[mood] = true;
    }
    const XmlNode* misc = Require(file, bonus, "MISC");
    const XmlNode* win = Require(file, misc, "TEAM_WIN");
    const XmlNode* lose = Require(file, misc, "TEAM_LOSE");
    m_winGoals = SignedByte(WholeNumber(file, AttributeText(win, "Goals"), "TEAM_WIN Goals"));
    m_winChange = SignedByte(CarriedNumber(file, win, "TEAM_WIN"));
    m_lossGoals = SignedByte(WholeNumber(file, AttributeText(lose, "Goals"), "TEAM_LOSE Goals"));
    m_lossChange = SignedByte(CarriedNumber(file, lose, "TEAM_LOSE"));

    const XmlNode* player = Require(file, root, "PLAYER_PERFORMANCE");
    XmlNodeList stats;
    Require(file, player, "STAT_MAPS")->ChildNodes(stats);
    // Groups and statistics that are not listed keep the weight 0 and add nothing to a
    // performance.
    std::memset(m_statWeight, 0, sizeof m_statWeight);
    while (const XmlNode* node = stats.NextNode()) {
        const int statistic = StatisticFromKey(node->NodeName());
        for (int g = 0; g < kNumFormGroups; ++g)
            if (const XmlNode* weight = node->SelectSingleNode(kGroupKeys[g]))
                m_statWeight[statistic][g] =
                    SignedByte(WholeNumber(file, AttributeText(weight, "Value"), "a STAT_MAPS weight"));
    }
    XmlNodeList ranges;
    Require(file, player, "BONUS_MAPS")->ChildNodes(ranges);
    m_bonus.clear();
    ranges.NextNode();  // the first entry is a heading, not a range
    while (const XmlNode* node = ranges.NextNode()) {
        BonusRange range;
        // The limits are held as bytes from 0 up, so a negative performance falls in no range.
        range.min = static_cast<uint8_t>(WholeNumber(file, AttributeText(node, "Min"), "a bonus Min"));
        range.max = static_cast<uint8_t>(WholeNumber(file, AttributeText(node, "Max"), "a bonus Max"));
        range.change = SignedByte(WholeNumber(file, AttributeText(node, "StatsBoost"), "a bonus StatsBoost"));
        m_bonus.push_back(range);
    }

    const XmlNode* weights = Require(file, root, "STAT_WEIGHTS");
    // The flags tell which weights were read for a group; abilities without one are passed over by
    // ApplyForm and ChangeForm.
    std::memset(m_hasWeight, 0, sizeof m_hasWeight);
    for (int g = 0; g < kNumFormGroups; ++g) {
        XmlNodeList list;
        Require(file, weights, kGroupKeys[g])->ChildNodes(list);
        while (const XmlNode* node = list.NextNode()) {
            int ability = 21;  // an unknown key counts as injury resistance
            for (int i = 0; i < kNumAbilities; ++i)
                if (std::strcmp(AbilityKeys::FormKey(i), node->NodeName()) == 0) ability = i;
            const XmlNode* value = node->GetAttribute("Value");
            if (!value) FatalErrorf("%s: %s under %s has no Value", file, node->NodeName(), kGroupKeys[g]);
            m_abilityWeight[g][ability] = value->AttributeFloatValue();
            m_hasWeight[g][ability] = true;
        }
    }
    // Set last, after all tables are filled.
    m_loaded = true;
}

// The morale changes and ability weights stay in memory, but with their flags cleared they are no
// longer used.
void FormStats::Unload() {
    m_levels.clear();
    m_bonus.clear();
    std::memset(m_hasWeight, 0, sizeof m_hasWeight);
    std::fill(std::begin(m_hasMoraleChange), std::end(m_hasMoraleChange), false);
    m_loaded = false;
}

// The points a form adds to one ability, cut to a whole number: weight 0.35 at form 10 gives 3,
// and weight 0.5 at form 1 gives 0. With a positive weight a negative form adds nothing, so poor
// form takes no points away.
int FormStats::FormEffect(float weight, int form) {
    const float product = weight * static_cast<float>(form);
    // The negated test also sends a NaN weight to 0.
    if (!(product >= 1.0f)) return 0;
    return product >= 255.0f ? 255 : static_cast<int>(product);
}

// Adds to the values as they stand, so a second call on the same record adds the effect again.
void FormStats::ApplyForm(AbilityStats& stats, int form) const {
    const int group = PositionGroup(stats.position);
    for (int k = 0; k < kNumAbilities; ++k) {
        if (!m_hasWeight[group][k]) continue;
        const int n = stats.abilities[k] + FormEffect(m_abilityWeight[group][k], form);
        // An ability that would pass 100 is left as it was, not raised to 100: 98 with an effect
        // of 3 stays 98.
        if (n <= 100) stats.abilities[k] = static_cast<uint8_t>(n);
    }
}

void FormStats::ApplyFormToPlayer(int16_t player) const {
    AbilityStats* stats = m_db.MutableAbilityStats(m_db.GetPlayerStats(player).abilityId);
    if (stats) ApplyForm(*stats, m_db.Link().GetPlayerForm(player));
}

// `result` is 0 for a win, 1 for a draw and 2 for a loss. `d` is the opponent's score less the
// team's own, so a win over a stronger side has a positive `d`. `margin` is the team's goals less
// the opponent's.
int FormStats::TeamChange(int result, int d, int margin) const {
    int change = 0;
    for (const MoraleLevel& level : m_levels) {
        if (level.min > d || d > level.max) continue;
        const int mood = result == 0 ? level.onWin : result == 1 ? level.onDraw : level.onLoss;
        if (mood >= 0 && mood < kNumMoods && m_hasMoraleChange[mood]) change = m_moraleChange[mood];
        // Just the first fitting level counts. If none fits, the morale part of the change is 0.
        break;
    }
    if (result == 0 && margin >= m_winGoals) change += m_winChange;
    // The margin of a loss is negative and is turned round for the comparison: a 0-3 defeat has
    // margin -3 and counts as 3 goals.
    if (result == 2 && -margin >= m_lossGoals) change += m_lossChange;
    return change;
}

// The sum of each statistic times its weight for the player's position group.
int FormStats::Performance(const FormMatchEntry& entry) const {
    const int group = PositionGroup(entry.abilities.position);
    int sum = 0;
    for (int j = 0; j < kNumFormStatistics; ++j) sum += entry.statistics[j] * m_statWeight[j][group];
    return sum;
}

// Returns the form now in effect, which callers must store in place of the one they asked for.
// `removeOld` says that the abilities still contain the old form's effect. With weight 0.5, an
// ability of 70 going from form 4 to 8 loses 2, gains 4 and ends at 72.
int FormStats::ChangeForm(AbilityStats& stats, int oldForm, int newForm, bool removeOld) const {
    const int group = PositionGroup(stats.position);
    // The work is done on a copy, so a refusal halfway leaves `stats` unchanged.
    AbilityStats changed = stats;
    for (int k = 0; k < kNumAbilities; ++k) {
        if (!m_hasWeight[group][k]) continue;
        const float weight = m_abilityWeight[group][k];
        int v = changed.abilities[k];
        if (removeOld) {
            const int removed = v - FormEffect(weight, oldForm);
            // A removal that would leave 0-100 is skipped, and the new effect goes on top of the
            // value as it is.
            if (removed >= 0 && removed <= 100) v = removed;
        }
        const int n = v + FormEffect(weight, newForm);
        // One ability that cannot take the new form keeps the old form on
        // all of them, so that its effect is still there to be removed.
        if (n > 100) return oldForm;
        changed.abilities[k] = static_cast<uint8_t>(n);
    }
    stats = changed;
    return newForm;
}

// Each side is worked out from its own view, with the teams and goals swapped. Neither call
// changes a score, so their order does not alter the difference they read.
void FormStats::UpdateAfterMatch(FormMatchTeam& home, FormMatchTeam& away, int homeGoals, int awayGoals,
                                 bool removeOld) {
    UpdateTeamForm(home, away, homeGoals, awayGoals, removeOld);
    UpdateTeamForm(away, home, awayGoals, homeGoals, removeOld);
}

void FormStats::UpdateTeamForm(FormMatchTeam& a, const FormMatchTeam& b, int goalsA, int goalsB, bool removeOld) {
    const int result = goalsB < goalsA ? 0 : goalsA == goalsB ? 1 : 2;
    // Narrowed to a signed byte, the type of range in which the levels' limits are held too.
    const int d = static_cast<int8_t>(b.score - a.score);
    const int change = TeamChange(result, d, goalsA - goalsB);
    ManagementLink& link = m_db.Link();
    for (FormMatchEntry& entry : a.entries) {
        if (entry.player < 0) continue;
        // A player without statistics has performance 0, which can still fall in a bonus range.
        const int performance = entry.hasStatistics ? Performance(entry) : 0;
        const int old = link.GetPlayerForm(entry.player);
        // A change that would leave -10 to 10 is dropped whole, not cut to the limit: form 9 with
        // a change of 3 stays 9.
        int form = InRange(old + change) ? old + change : old;
        // All ranges are tried, so overlapping ones add up. Each is checked against the form
        // reached so far, and their order can decide which still fits.
        for (const BonusRange& range : m_bonus)
            if (range.min <= performance && performance <= range.max && InRange(form + range.change))
                form += range.change;
        // The abilities changed are those in the match entry, while the form goes to the
        // management data.
        link.SetPlayerForm(entry.player, ChangeForm(entry.abilities, old, form, removeOld));
    }
}

void FormStats::DriftTeamForm(int16_t team, bool removeOld) {
    ManagementLink& link = m_db.Link();
    const TeamStats stats = m_db.GetTeamStats(team);
    for (int16_t player : stats.squad) {
        // Negative ids are empty places in the squad.
        if (player < 0) continue;
        const int old = link.GetPlayerForm(player);
        // The draw less 2 is the drift: a draw of 0 lowers the form by two, and a draw of 2 leaves
        // it as it is.
        const int drifted = old + static_cast<int>(MathUtil::IntFastRand(4)) - 2;
        // As after a match, a step past the limits is dropped and the old form kept.
        const int form = InRange(drifted) ? drifted : old;
        AbilityStats* abilities = m_db.MutableAbilityStats(m_db.GetPlayerStats(player).abilityId);
        // Without an ability record there is no effect to swap, so the drifted form is stored
        // directly.
        if (abilities) link.SetPlayerForm(player, ChangeForm(*abilities, old, form, removeOld));
        else link.SetPlayerForm(player, form);
    }
}
