/*
 * Tests the form model and the retirement and ageing of players. SeasonLink stands in for the
 * running season: it stores each player's form, reports the day and market state, and records
 * removals from the transfer lists. The FormModel tests mostly feed matches to UpdateTeamForm
 * under a small rules document and compare the stored form with the abilities, which carry that
 * form's effect on top of their base values. The Retirement tests use a whole loaded world and
 * compare records before and after the call. The link has to be attached before loading, because
 * the load reads forms through it.
 */
#include <gtest/gtest.h>

#include <map>

#include "StatsWorldFixture.h"
#include "data/FormStats.h"
#include "data/StatsRatings.h"

namespace {

// A season's forms and transfer market, as far as these Parts ask.
struct SeasonLink : ManagementLink {
    std::map<int16_t, int> forms;
    bool marketActive = false;
    int seasonState = 0;
    uint16_t day = 38960;
    std::vector<int16_t> removedFromLists;
    // A player without an entry has form 0, the neutral value. The lookup goes through find
    // because a const method cannot use the map's operator[], which inserts.
    int GetPlayerForm(int16_t p) const override {
        const auto it = forms.find(p);
        return it == forms.end() ? 0 : it->second;
    }
    void SetPlayerForm(int16_t p, int form) override { forms[p] = form; }
    bool IsTransferMarketActive() const override { return marketActive; }
    int SeasonState() const override { return seasonState; }
    uint16_t CurrentDay() const override { return day; }
    void RemoveFromTransferLists(int16_t p) override { removedFromLists.push_back(p); }
};

// One morale level for d in -5..5: a win delights (+2), a draw upsets (-1),
// a loss guts (-3); a win by 3 adds 1, a loss by 3 takes 1. A goal is worth
// 10; 10-19 adds 1 and 20 up adds 2 (the heading entry, which would add 5 to
// any performance of 0, is not a range). Strikers' speed weighs 0.5 and
// finishing 1.0; an unknown key counts as injury resistance.
const char* kFormRules = R"(<FORM>
  <TEAM_PERFORMANCE>
    <MORALE><L><MIN>-5</MIN><MAX>5</MAX><RESULT_WIN TeamMorale="Delighted"/><RESULT_DRAW TeamMorale="Upset"/>
      <RESULT_LOSE TeamMorale="Gutted"/></L></MORALE>
    <BONUS>
      <MORALE_MAP><M Value="Delighted" Change="2"/><M Value="Upset" Change="-1"/><M Value="Gutted" Change="-3"/>
      </MORALE_MAP>
      <MISC><TEAM_WIN Goals="3" Change="1"/><TEAM_LOSE Goals="3" Change="-1"/></MISC>
    </BONUS>
  </TEAM_PERFORMANCE>
  <PLAYER_PERFORMANCE>
    <STAT_MAPS><SCORE_GOAL><KEEPER Value="10"/><DEFENDER Value="10"/><MIDFIELDER Value="10"/><STRIKER Value="10"/>
      </SCORE_GOAL></STAT_MAPS>
    <BONUS_MAPS><H Min="0" Max="0" StatsBoost="5"/><R Min="10" Max="19" StatsBoost="1"/>
      <R Min="20" Max="255" StatsBoost="2"/></BONUS_MAPS>
  </PLAYER_PERFORMANCE>
  <STAT_WEIGHTS><KEEPER/><DEFENDER/><MIDFIELDER/>
    <STRIKER><FINISHING Value="1.0"/><SPEED Value="0.5"/><NOT_A_KEY Value="0.25"/></STRIKER></STAT_WEIGHTS>
</FORM>)";

// form is constructed from db, so db must be declared before it. The constructor attaches the link
// and puts the rules document in the source before Load reads it.
struct FormFixture {
    MemoryFileSource source;
    StatsDatabase db;
    SeasonLink link;
    FormStats form{db};
    FormFixture() {
        AddDocumentText(source.files, "Stats/FormStats.cml", kFormRules);
        db.SetManagementLink(&link);
        form.Load(source);
    }
    // Team A with one striker (player 1) against team B.
    static FormMatchTeam Striker(int finishing, int speed) {
        FormMatchTeam team;
        team.entries[0].player = 1;
        team.entries[0].hasStatistics = true;
        // Position 5 selects the striker rules. Ability 10 is finishing and ability 2 is speed,
        // the two that have known keys in the rules' striker weights.
        team.entries[0].abilities.position = 5;
        team.entries[0].abilities.abilities[10] = static_cast<uint8_t>(finishing);
        team.entries[0].abilities.abilities[2] = static_cast<uint8_t>(speed);
        return team;
    }
};

}  // namespace

TEST(FormModel, RulesAsRead) {
    FormFixture f;
    ASSERT_TRUE(f.form.IsLoaded());
    ASSERT_EQ(f.form.MoraleLevels().size(), 1u);
    ASSERT_EQ(f.form.BonusRanges().size(), 2u);
    // Group 3 is the strikers. The unknown key's weight of 0.25 ends up under ability 21, whereas
    // the midfielders' empty section, group 2, has no weights at all.
    EXPECT_TRUE(f.form.HasAbilityWeight(3, 21));
    EXPECT_FLOAT_EQ(f.form.AbilityWeight(3, 21), 0.25f);
    EXPECT_FALSE(f.form.HasAbilityWeight(2, 10));
    // Unknown keys do not fail; they fall back to a fixed value, kDistraught for moods and 20 for
    // statistics.
    EXPECT_EQ(FormStats::MoodFromKey("Nonsense"), FormStats::kDistraught);
    EXPECT_EQ(FormStats::StatisticFromKey("SAVE_PENALTY"), 10);
    EXPECT_EQ(FormStats::StatisticFromKey("Nonsense"), 20);
    struct Case {
        int result, d, margin, change;
    };
    // Results are 0 for a win, 1 for a draw and 2 for a loss. A win by 3 at d = 5 gives 2 + 1 = 3,
    // and a loss by 4 gives -3 - 1 = -4. At d = -6 no level applies, so the win by 3 keeps only
    // its 1.
    const Case cases[] = {{0, 0, 1, 2}, {0, 5, 3, 3}, {1, 0, 0, -1}, {2, -5, -1, -3}, {2, 0, -4, -4},
                          // No level covers d: morale adds nothing; the margins still count.
                          {1, 9, 0, 0}, {0, -6, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(f.form.TeamChange(c.result, c.d, c.margin), c.change) << c.result << "/" << c.d << "/" << c.margin;
}

TEST(FormModel, UpdatesSaturateAndNeverLower) {
    FormFixture f;
    const FormMatchTeam other;
    struct Case {
        const char* what;
        int form, goalsFor, goalsAgainst, scored, otherScore;
        int finishing, speed;
        int newForm, newFinishing, newSpeed;
    };
    // The form's effect is its value times the weight, with fractions dropped: form 2 adds 2 to
    // finishing and 1 to speed, form 1 adds 1 and 0. The big loss goes from 4 by -3 - 1 to 0, so
    // the 4 and 2 points held in 74 and 42 come off again. If an ability has no room, as with 99 +
    // 2, the whole update is dropped, form included.
    const Case cases[] = {
        {"10 + 2 stays 10", 10, 1, 0, 0, 0, 70, 40, 10, 70, 40},
        {"a win from 0", 0, 1, 0, 0, 0, 70, 40, 2, 72, 41},
        {"a draw outside the levels: the bonus only", 0, 1, 1, 1, 9, 70, 40, 1, 71, 40},
        {"a heading entry is not a range", 0, 1, 1, 0, 9, 70, 40, 0, 70, 40},
        {"a negative form never lowers", 0, 0, 0, 0, 0, 70, 40, -1, 70, 40},
        {"from -3 up: nothing to remove", -3, 1, 0, 0, 0, 70, 40, -1, 70, 40},
        {"99 cannot take 2: the form stays", 0, 1, 0, 0, 0, 99, 40, 0, 99, 40},
        {"a big loss", 4, 0, 3, 0, 0, 74, 42, 0, 70, 40},
    };
    for (const Case& c : cases) {
        FormMatchTeam team = FormFixture::Striker(c.finishing, c.speed);
        team.entries[0].statistics[5] = c.scored;
        FormMatchTeam them = other;
        // The other team's score moves the morale level. A score of 9 against 0 lies outside
        // -5..5, so a draw then costs nothing.
        them.score = c.otherScore;
        f.link.forms[1] = c.form;
        f.form.UpdateTeamForm(team, them, c.goalsFor, c.goalsAgainst, true);
        EXPECT_EQ(f.link.forms[1], c.newForm) << c.what;
        EXPECT_EQ(team.entries[0].abilities.abilities[10], c.newFinishing) << c.what;
        EXPECT_EQ(team.entries[0].abilities.abilities[2], c.newSpeed) << c.what;
    }
}

TEST(FormModel, ASeasonOfChangesLeavesNoTraceOnceFormIsNeutral) {
    FormFixture f;
    // Finishing starts high enough that the larger forms cannot be applied.
    FormMatchTeam team = FormFixture::Striker(95, 50);
    // Taken at form 0, so these are the abilities without any effect.
    const AbilityStats base = team.entries[0].abilities;
    const FormMatchTeam other;
    f.link.forms[1] = 0;
    uint32_t seed = 2024;
    // A generator with a fixed seed, so each run plays the same 400 matches. It uses the upper 16
    // bits, and next(5) gives 0 to 4.
    auto next = [&seed](unsigned n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 16) % n;
    };
    for (int match = 0; match < 400; ++match) {
        const int goalsFor = static_cast<int>(next(5)), goalsAgainst = static_cast<int>(next(5));
        team.entries[0].statistics[5] = static_cast<int32_t>(next(3));
        f.form.UpdateTeamForm(team, other, goalsFor, goalsAgainst, true);
        // At every step the abilities hold the base plus the current form's effect.
        const int form = f.link.forms[1];
        ASSERT_GE(form, -10);
        ASSERT_LE(form, 10);
        // From 95, form 5 reaches 100 while form 6 would need 101. Such an update is refused, and
        // form and abilities must then stay in step. Adding an effect without first removing the
        // old one would drift away from this sum.
        ASSERT_EQ(team.entries[0].abilities.abilities[10], base.abilities[10] + FormStats::FormEffect(1.0f, form))
            << match;
        ASSERT_EQ(team.entries[0].abilities.abilities[2], base.abilities[2] + FormStats::FormEffect(0.5f, form))
            << match;
    }
    // Back to neutral: draws take 1, narrow wins add 2.
    team.entries[0].statistics[5] = 0;
    // A form above 0 gets goalless draws, any other a 1-0 win. From -1 a win leads to 1 and a draw
    // then to 0. Ten draws are enough even from 10, so the guard only prevents an endless loop.
    for (int guard = 0; f.link.forms[1] != 0 && guard < 40; ++guard)
        f.form.UpdateTeamForm(team, other, f.link.forms[1] > 0 ? 0 : 1, 0, true);
    ASSERT_EQ(f.link.forms[1], 0);
    EXPECT_EQ(team.entries[0].abilities, base);
}

TEST(FormModel, TheLoadAppliesFormAndDriftStaysInRange) {
    LoadedWorld world;
    SeasonLink link;
    // Attached before Load, with no forms stored, so the first reading shows the abilities at form
    // 0.
    world.db->SetManagementLink(&link);
    StatsDatabase& plain = world.Load();
    const TeamStats team = plain.GetTeamStats(0);
    const int16_t striker = team.squad[9];
    const AbilityStats before = plain.GetPlayerAbilityStats(striker);
    ASSERT_EQ(before.position, 5);
    ASSERT_NE(plain.Form(), nullptr);
    // With form 10 the sample disc's striker rules lift finishing by 3.
    link.forms[striker] = 10;
    // Setting the form in the link does not touch tables already loaded. Only the reload adds its
    // effect, and unloading also discards the Form object.
    plain.UnloadData();
    EXPECT_EQ(plain.Form(), nullptr);
    plain.LoadDataForOutgame();
    const AbilityStats after = plain.GetPlayerAbilityStats(striker);
    EXPECT_EQ(after.abilities[10], std::min(100, before.abilities[10] + 3));
    // Ability 11 keeps its value, so the load changes only what the rules give weight to.
    EXPECT_EQ(after.abilities[11], before.abilities[11]);

    for (int day = 0; day < 100; ++day) {
        plain.Form()->DriftTeamForm(0, true);
        for (int16_t id : team.squad) {
            // Negative ids are empty squad slots.
            if (id < 0) continue;
            ASSERT_TRUE(link.forms[id] >= -10 && link.forms[id] <= 10);
        }
    }
    // link is declared after world and so is destroyed first. Clearing the pointer keeps the
    // database from holding a dead link during its own destruction.
    world.db->SetManagementLink(nullptr);
}

TEST(FormModelDeathTest, ABadDocumentStopsNamingTheFile) {
    MemoryFileSource source;
    AddDocumentText(source.files, "Stats/FormStats.cml", "<FORM><TEAM_PERFORMANCE/></FORM>");
    StatsDatabase db;
    FormStats form(db);
    // Load ends the process, so the statement runs in a child process that must exit with code 1.
    // The dot after Stats matches any character, so either kind of path separator passes.
    EXPECT_EXIT(form.Load(source), testing::ExitedWithCode(1), "Stats.FormStats.cml: no MORALE");
}

TEST(Retirement, ALonePlayerGetsHisOwnSetBackAsANewYoungPlayer) {
    LoadedWorld world;
    SeasonLink link;
    world.db->SetManagementLink(&link);
    StatsDatabase& db = world.Load();
    const int16_t team = 3;
    const int16_t player = db.GetTeamStats(team).squad[5];
    const PlayerStats old = db.GetPlayerStats(player);
    const int nationality = db.GetPlayerLikenessStats(player).Nationality();

    const std::vector<PlayerToRetire> list = {{player, team}};
    db.RetirePlayers(&list);
    EXPECT_EQ(link.removedFromLists, std::vector<int16_t>{player});
    const PlayerStats young = db.GetPlayerStats(player);
    // With one player on the list, the only ability set to hand out is his own, so the id stays
    // the same while the person changes.
    EXPECT_EQ(young.abilityId, old.abilityId);
    // An original index of -1 together with flag bit 0 marks him as a created player. He keeps the
    // old player's id and squad slot, so the team record still fits.
    EXPECT_EQ(young.originalIndex, -1);
    EXPECT_EQ(young.flags & 1, 1);
    EXPECT_GE(young.GetAge(link.day), 17);
    EXPECT_LE(young.GetAge(link.day), 19);
    EXPECT_EQ(db.GetPlayerLikenessStats(player).Nationality(), nationality);
    EXPECT_EQ(db.GetTeamStats(team).squad[5], player);
    // The reload rebuilt him from his seed, and valued him.
    EXPECT_GT(db.GetPlayerValue(player), 0u);
    EXPECT_TRUE(db.AreCustomisationsApplied());

    // While the market runs, its lists are left alone.
    link.marketActive = true;
    // With the market active in this season state, the retirement still runs but must not call
    // RemoveFromTransferLists.
    link.seasonState = 3;
    link.removedFromLists.clear();
    const std::vector<PlayerToRetire> another = {{db.GetTeamStats(team).squad[6], team}};
    db.RetirePlayers(&another);
    EXPECT_TRUE(link.removedFromLists.empty());
    // A null list is accepted; the test only requires that the call returns.
    db.RetirePlayers(nullptr);
    world.db->SetManagementLink(nullptr);
}

TEST(Retirement, SimilarRatingsArePreferredAndEverySetIsUsedOnce) {
    LoadedWorld world;
    SeasonLink link;
    world.db->SetManagementLink(&link);
    StatsDatabase& db = world.Load();
    std::vector<PlayerToRetire> list;
    // A multiset, because players may share an ability set and the number of uses has to match
    // too.
    std::multiset<uint16_t> sets;
    for (int16_t team = 0; team < 6; ++team) {
        const TeamStats stats = db.GetTeamStats(team);
        // Five slots from each of six teams make a list of 30 players.
        for (int slot = 11; slot < 16; ++slot) {
            list.push_back({stats.squad[slot], team});
            sets.insert(db.GetPlayerStats(stats.squad[slot]).abilityId);
        }
    }
    std::vector<int> positions;
    // Read before retiring, since afterwards the players refer to other sets.
    for (const PlayerToRetire& r : list) positions.push_back(db.GetPlayerAbilityStats(r.player).position);
    db.RetirePlayers(&list);
    std::multiset<uint16_t> after;
    for (size_t i = 0; i < list.size(); ++i) {
        const PlayerStats p = db.GetPlayerStats(list[i].player);
        after.insert(p.abilityId);
        // Each takes a set of his own position.
        EXPECT_EQ(db.GetAbilityStats(p.abilityId).position, positions[i]) << i;
    }
    // The new players share out exactly the sets of those who retired: none is lost, added or used
    // more often than before.
    EXPECT_EQ(after, sets);
    world.db->SetManagementLink(nullptr);
}

TEST(Retirement, AgeingAPlayersDayAgesTheDiscPlayersTwice) {
    LoadedWorld world;
    SeasonLink link;
    world.db->SetManagementLink(&link);
    StatsDatabase& db = world.Load();
    const int16_t player = db.GetTeamStats(0).squad[0];
    const AbilityStats base = db.GetPlayerAbilityStats(player);
    const uint32_t value = db.GetPlayerValue(player);
    // Moves the day on by 3 x 365 + 1 = 1096 days. The expected abilities below use the age on
    // this new day for both adjustments.
    link.day = static_cast<uint16_t>(link.day + 3 * 365 + 1);
    db.AgePlayers(true);
    AbilityStats twice = base;
    const int age = db.GetPlayerStats(player).GetAge(link.day);
    StatsRatings::AdjustStats(twice, age, -1);
    // The second adjustment works on the result of the first, so the expected values are not
    // simply double the change.
    StatsRatings::AdjustStats(twice, age, -1);
    EXPECT_EQ(db.GetPlayerAbilityStats(player), twice);
    // The value has to be worked out again from the aged abilities, not kept from the load.
    EXPECT_NE(db.GetPlayerValue(player), value);
    world.db->SetManagementLink(nullptr);
}
