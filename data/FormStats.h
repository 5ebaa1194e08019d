#pragma once
// The form model: how a match's result (the team's morale) and each
// player's performance move his form (-10..10), and how form raises chosen
// abilities of his position group. The rules come from "Stats\\FormStats.xml";
// the form values themselves live in the season (ManagementLink).
#include <cstdint>
#include <vector>

#include "data/StatsRecords.h"

class StatsDatabase;
class StatsFileSource;

inline constexpr int kNumFormStatistics = 21;
inline constexpr int kNumFormGroups = 4;
inline constexpr int kMatchSquadEntries = 16;

// One of a team's 16 squad entries of a match: the player, his statistics of
// the match (in the order of the statistic keys: PASS_COMPLETE … MISS_CROSS,
// already turned into counts and the 0/1 flags) and the match team's copy of
// his abilities, which the update changes.
struct FormMatchEntry {
    int16_t player = -1;
    bool hasStatistics = false;
    int32_t statistics[kNumFormStatistics] = {};
    AbilityStats abilities;
};

struct FormMatchTeam {
    int score = 0;  // the team manager's score
    FormMatchEntry entries[kMatchSquadEntries];
};

class FormStats {
public:
    enum Mood { kDelighted, kHappy, kPleased, kAcceptant, kUpset, kGutted, kDistraught, kNumMoods };
    struct MoraleLevel {
        int8_t min = 0, max = 0;
        int32_t onWin = kDistraught, onLoss = kDistraught, onDraw = kDistraught;
    };
    struct BonusRange {
        uint8_t min = 0, max = 0;
        int8_t change = 0;
    };

    explicit FormStats(StatsDatabase& db) : m_db(db) {}

    // Reads "Stats\\<name>" unless already loaded; a document that is not
    // what the model needs stops the program naming it.
    void Load(StatsFileSource& files, const char* name = "FormStats.xml");
    void Unload();
    bool IsLoaded() const { return m_loaded; }

    static int PositionGroup(int position);
    static int MoodFromKey(const char* key);
    static int StatisticFromKey(const char* key);

    // What a form adds to an ability of the weight: the weight times the form,
    // truncated; a negative product adds nothing.
    static int FormEffect(float weight, int form);
    // Adds the effect of `form` to the group's abilities, each only where
    // it keeps the ability at most 100.
    void ApplyForm(AbilityStats& stats, int form) const;
    // The database's current ability record of the player, with his form.
    void ApplyFormToPlayer(int16_t player) const;

    // The team change of form for a result (0 win, 1 draw, 2 loss) with the
    // score difference d and the goal margin (own minus other).
    int TeamChange(int result, int d, int margin) const;
    int Performance(const FormMatchEntry& entry) const;

    void UpdateAfterMatch(FormMatchTeam& home, FormMatchTeam& away, int homeGoals, int awayGoals, bool removeOld);
    void UpdateTeamForm(FormMatchTeam& a, const FormMatchTeam& b, int goalsA, int goalsB, bool removeOld);
    // Random drift of a team's forms, for a match not played in full.
    void DriftTeamForm(int16_t team, bool removeOld);

    // The rules as read.
    const std::vector<MoraleLevel>& MoraleLevels() const { return m_levels; }
    const std::vector<BonusRange>& BonusRanges() const { return m_bonus; }
    float AbilityWeight(int group, int ability) const { return m_abilityWeight[group][ability]; }
    bool HasAbilityWeight(int group, int ability) const { return m_hasWeight[group][ability]; }

private:
    // Moves the player's form from `oldForm` to `newForm` on the abilities:
    // all of them take the new effect, or, when one would pass 100, none
    // does and the form stays `oldForm`. Answers the form kept.
    int ChangeForm(AbilityStats& stats, int oldForm, int newForm, bool removeOld) const;

    StatsDatabase& m_db;
    bool m_loaded = false;
    std::vector<MoraleLevel> m_levels;
    int8_t m_moraleChange[kNumMoods] = {};
    bool m_hasMoraleChange[kNumMoods] = {};
    int8_t m_winGoals = 0, m_winChange = 0, m_lossGoals = 0, m_lossChange = 0;
    int8_t m_statWeight[kNumFormStatistics][kNumFormGroups] = {};
    std::vector<BonusRange> m_bonus;
    float m_abilityWeight[kNumFormGroups][kNumAbilities] = {};
    bool m_hasWeight[kNumFormGroups][kNumAbilities] = {};
};
