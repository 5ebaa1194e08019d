// The stadium and trophy catalogues, read from compiled documents.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/MemPool.h"
#include "core/Xml.h"
#include "data/Stadiums.h"
#include "data/Trophies.h"
#include "data/UserProfile.h"
#include "tests/common/CompiledDocument.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

using test::Document;

// Each entry serves a case: 1 has most fields set, 2 is night-only through HASNIGHT 2, 3 is a
// school without a long name, 4 is semi-professional and has no long name either, and 265 does not
// fit in a byte. Only 1 and 4 are random-selectable. Ids and indexes differ: ids 1 and 4 are the
// indexes 0 and 3 that the tests expect.
const char* kStadiums = R"(<STADIUMS>
  <STADIUM><ID>1</ID><PATH>stadiums/alpha</PATH><LONGNAME>Alpha Park</LONGNAME><HASNIGHT>1</HASNIGHT>
    <ISRANDOMSELECTABLE>1</ISRANDOMSELECTABLE><FLOOD_LIGHTING_TYPE>END</FLOOD_LIGHTING_TYPE>
    <CROWD_SEAT>RED</CROWD_SEAT><TUNNEL_POSITION>FAR</TUNNEL_POSITION><EUROPE>2</EUROPE><CUTSCENEID>7</CUTSCENEID></STADIUM>
  <STADIUM><ID>2</ID><PATH>stadiums/beta</PATH><HASNIGHT>2</HASNIGHT><ASIA/><LONGNAME>Beta</LONGNAME></STADIUM>
  <STADIUM><ID>3</ID><PATH>stadiums/gamma</PATH><SCHOOL>1</SCHOOL></STADIUM>
  <STADIUM><ID>4</ID><PATH>stadiums/delta</PATH><AMATEUR>3</AMATEUR><MUNICIPAL/><ISRANDOMSELECTABLE>1</ISRANDOMSELECTABLE></STADIUM>
  <STADIUM><ID>265</ID><PATH>stadiums/epsilon</PATH><HASNIGHT>1</HASNIGHT></STADIUM>
</STADIUMS>)";

// Cuts each UTF-16 unit down to a char, which is right only for ASCII text such as these labels.
// It lets gtest compare and print them as ordinary strings.
std::string Ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

TEST(Stadiums, FieldsLabelsAndLookups) {
    Document doc(kStadiums);
    Stadiums s;
    s.LoadFromDocument(doc.Root());
    ASSERT_EQ(s.Count(), 5);
    const Stadium& a = s.At(0);
    // Words in the document become numbers: END gives 3, RED gives 2 and FAR gives 2.
    EXPECT_EQ(a.floodLighting, 3);
    EXPECT_EQ(a.crowdSeat, 2);
    EXPECT_EQ(a.tunnelPosition, 2);
    // The entry has no element for the bench, the sun or the pitch wear, so -1, 0 and 1 are what a
    // stadium has without them.
    EXPECT_EQ(a.benchPosition, -1);
    EXPECT_EQ(a.sunDirection, 0);
    EXPECT_EQ(a.pitchWearType, 1);
    EXPECT_EQ(a.region, 4);
    // The 2 at the end is the number in EUROPE, as the 1 in the school's label below is the one in
    // SCHOOL.
    EXPECT_EQ(Ascii(a.categoryLabel), "Text 883 2");
    EXPECT_EQ(Ascii(a.GetLongName()), "Alpha Park");
    // HASNIGHT 2 sets both flags, so a caller that looks only at hasNight takes a night-only
    // stadium as well.
    EXPECT_TRUE(s.At(1).nightOnly && s.At(1).hasNight);
    EXPECT_EQ(Ascii(s.At(2).categoryLabel), "Text 888 1");
    // Without a LONGNAME a fixed text is used, and the school gets a different one from the
    // semi-professional ground.
    EXPECT_EQ(Ascii(s.At(2).longName), "Text 924");
    EXPECT_EQ(Ascii(s.At(3).longName), "Text 922");
    // Ids compare as bytes: 265 is 9, which has a fixed name.
    EXPECT_EQ(Ascii(s.At(4).GetLongName()), "Text 1320");
    EXPECT_EQ(s.GetStadiumIndexFromId(9), 4);

    EXPECT_EQ(s.GetStadiumIndexFromId(3), 2);
    // An unknown id gives index 0, the same answer as the first stadium's own id, so a caller
    // cannot tell a miss from a hit.
    EXPECT_EQ(s.GetStadiumIndexFromId(99), 0);
    // The index one past the last, here 5, stands for a random stadium. It is no entry of its own,
    // so it counts as neither available nor having night.
    EXPECT_TRUE(s.IsRandom(5));
    EXPECT_EQ(s.GetIsStadiumAvailable(5), 0);
    EXPECT_EQ(s.GetIsStadiumHasNight(5), 0);
    EXPECT_EQ(s.GetIsSchool(2), 1);
    EXPECT_EQ(s.GetIsSemiPro(3), 1);
    EXPECT_EQ(s.GetNumberOfBasicRandomStadiums(), 2);
    EXPECT_EQ(s.GetOtherSchoolStadium(2), 0);  // no other school stadium
    EXPECT_EQ(s.GetOtherSemiproStadium(0), 3);
    // Unlocking an id no stadium has unlocks the first.
    s.LockStadium(1);
    // Locking goes by id but this query by index: id 1 is index 0.
    EXPECT_EQ(s.GetIsStadiumAvailable(0), 0);
    s.UnlockStadium(77);
    EXPECT_EQ(s.GetIsStadiumAvailable(0), 1);

    // GetNextStadium moves a position kept in the object, so the walk has to start with a reset.
    // It ends when no stadium is left.
    s.ResetList();
    int n = 0;
    while (s.GetNextStadium()) ++n;
    EXPECT_EQ(n, 5);
}

// The resource name is the PATH with _n_c added for night or _d_c for day. Even when night is
// chosen, the night suffix needs a stadium that has night and is not night-only.
TEST(Stadiums, PickedStadiumNightSuffix) {
    Document doc(kStadiums);
    Stadiums s;
    s.LoadFromDocument(doc.Root());
    const struct {
        int index, chosen, current;
        const char* name;
    } cases[] = {
        {0, 0, 0, "stadiums/alpha_d_c"},
        {0, 1, 1, "stadiums/alpha_n_c"},
        {1, 1, 1, "stadiums/beta_d_c"},   // night-only: the day suffix
        {2, 1, 1, "stadiums/gamma_d_c"},  // no night scenery
    };
    for (const auto& c : cases) {
        MatchSettings::TimeOfDayType time;
        time.chosen = c.chosen;
        time.current = c.current;
        s.SavePickedStadium(c.index, time);
        // The picked stadium is a static member: each pick replaces the one before, whichever
        // Stadiums object made it.
        EXPECT_STREQ(Stadiums::m_PickedStadium.resourceName, c.name);
        // The base name is what follows the last slash, with the suffix kept: alpha_d_c.
        EXPECT_STREQ(Stadiums::m_PickedStadium.baseName, std::strrchr(c.name, '/') + 1);
    }
    // The loop ended on index 2, whose entry has no CUTSCENEID, so the id is 0 and not one left
    // over from an earlier pick.
    EXPECT_EQ(Stadiums::GetPickedStadiumCutsceneId(), 0);
    s.SavePickedStadium(0, gMatchData.settings.timeOfDay);
    EXPECT_EQ(Stadiums::GetPickedStadiumCutsceneId(), 7);
    // The random index picks an available stadium (0 or 3).
    s.SavePickedStadium(s.Count(), gMatchData.settings.timeOfDay);
    // The pick is random, so the test accepts both ids that can come up.
    const int id = Stadiums::m_PickedStadium.id;
    EXPECT_TRUE(id == 1 || id == 4) << id;
}

// Passed to SetSeasonMode as the function that tells the season mode. Passing null puts the object
// back outside a season.
int SeasonMode3() { return 3; }

TEST(Stadiums, RandomPicksAndTeamStadiums) {
    Document doc(kStadiums);
    Stadiums s;
    s.LoadFromDocument(doc.Root());
    // Available: 0 and 3 (random-selectable at load), plus 2 once unlocked.
    EXPECT_EQ(s.PickWith(0), 0);
    // The number is taken modulo the count of eligible stadiums: 1 mod 2 = 1 gives the second of 0
    // and 3.
    EXPECT_EQ(s.PickWith(1), 3);
    s.UnlockStadium(3);
    EXPECT_EQ(s.PickWith(1), 2);
    // Now 0, 2 and 3 are eligible, and 5 mod 3 = 2 gives the last of them.
    EXPECT_EQ(s.PickWith(5), 3);
    // In a season the random-selectable flag counts instead.
    s.SetSeasonMode(&SeasonMode3);
    EXPECT_EQ(s.PickWith(1), 3);
    // Index 2 was unlocked above but is not random-selectable, so during a season it does not
    // count as available.
    EXPECT_EQ(s.GetIsStadiumAvailable(2), 0);
    s.SetSeasonMode(nullptr);
    // Nothing eligible: the first stadium, never the raw value.
    for (int id : {1, 3, 4}) s.LockStadium(id);
    EXPECT_EQ(s.PickWith(0xFFFFFFF0u), 0);

    Document map(R"(<MAP><E><TeamId>7</TeamId><StadiumId>4</StadiumId></E>
      <E><TeamId>7</TeamId><StadiumId>3</StadiumId></E><E><TeamId>8</TeamId></E></MAP>)");
    EXPECT_EQ(Stadiums::TeamToStadiumId(map.Root(), 7), 3);  // the last entry
    // The entry for team 8 has no StadiumId and gives 0, which is no stadium's id here.
    EXPECT_EQ(Stadiums::TeamToStadiumId(map.Root(), 8), 0);
    // The map holds ids while the result is an index: id 3 stands at index 2.
    EXPECT_EQ(s.GetTeamsStadium(7, map.Root()), 2);
    // Team 5 is not in the map. Ids 1 and 4 are still locked from above, so this fallback goes by
    // the random-selectable flag and not by what is available.
    EXPECT_EQ(s.GetTeamsStadium(5, map.Root()), 3);  // 5 mod 2 = 1: the second random-selectable
    // In C++ -5 % 2 is -1, which could not be used as an index, so a negative team needs care.
    EXPECT_EQ(s.GetTeamsStadium(-5, map.Root()), 0);
    Stadiums none;
    Document empty("<STADIUMS><STADIUM><ID>1</ID></STADIUM></STADIUMS>");
    none.LoadFromDocument(empty.Root());
    EXPECT_EQ(none.GetTeamsStadium(5, map.Root()), 0);  // no random-selectable: no division by 0
}

// The next match's trophy: its competition's model and size (the type the
// cut-scenes compare, 1 to 3), 89 and 91 standing for 90 and 92; no
// competition, or one without a trophy, leaves none and the type as it was.
TEST(Trophies, TheNextMatchTakesItsCompetitionsTrophy) {
    Document doc(R"(<TROPHIES>
      <TROPHY><COMPID>10</COMPID><TROPHYMODEL>cup</TROPHYMODEL><MODELSIZE>large</MODELSIZE></TROPHY>
      <TROPHY><COMPID>90</COMPID><TROPHYMODEL>shield</TROPHYMODEL><MODELSIZE>small</MODELSIZE></TROPHY>
      <TROPHY><COMPID>92</COMPID><TROPHYMODEL>plate</TROPHYMODEL><MODELSIZE>medium</MODELSIZE></TROPHY>
    </TROPHIES>)");
    auto store = std::make_unique<TrophyStore>();
    store->LoadFromDocument(doc.Root(), "test.xml");
    // The order of the cases matters: 11 and -1 expect type 2 because the case before them left it
    // there.
    const struct {
        int competition;
        const char* model;
        int32_t type;
    } cases[] = {{10, "cup", 3}, {89, "shield", 1}, {91, "plate", 2}, {92, "plate", 2}, {11, "", 2}, {-1, "", 2}};
    for (const auto& c : cases) {
        store->ChooseMatchTrophy(c.competition);
        EXPECT_STREQ(TrophyStore::ms_matchTrophy.model, c.model) << c.competition;
        EXPECT_EQ(TrophyStore::ms_matchTrophy.type, c.type) << c.competition;
    }
    // The match trophy is static, so without this it would carry over into tests that run later.
    TrophyStore::ms_matchTrophy = TrophyStore::MatchTrophy();
}

TEST(Trophies, CatalogueAndAwards) {
    Document doc(R"(<TROPHIES>
      <TROPHY><COMPID>10</COMPID><TROPHYCATEGORY>1</TROPHYCATEGORY><TROPHYMODEL>cup</TROPHYMODEL>
        <MODELSIZE>large</MODELSIZE><TOKENAWARD>50</TOKENAWARD><CUSTOM_COMP_BONUS/></TROPHY>
      <TROPHY><COMPID>11</COMPID><TROPHYCATEGORY>2</TROPHYCATEGORY><MODELSIZE>medium</MODELSIZE>
        <TOKENAWARD>9</TOKENAWARD><TOKENAWARD_SUBTRACT_TEAMRATING/></TROPHY>
    </TROPHIES>)");
    auto owned = std::make_unique<TrophyStore>();
    TrophyStore& store = *owned;
    store.LoadFromDocument(doc.Root(), "test.xml");
    ASSERT_EQ(store.Count(), 2);
    const TrophyInfo* cup = store.GetTrophyInfo(10);
    ASSERT_NE(cup, nullptr);
    EXPECT_STREQ(cup->GetModel(), "cup");
    // Sizes count from 0 here, so large is 2, while the type of the match trophy counts from 1 and
    // makes it 3.
    EXPECT_EQ(cup->GetModelSize(), 2);
    EXPECT_TRUE(cup->HasCustomCompetitionBonus());
    EXPECT_FALSE(cup->SubtractsTeamRating());
    EXPECT_EQ(store.GetTrophyInfo(12), nullptr);
    EXPECT_EQ(store.GetTrophyInfo(-1), nullptr);  // a free slot is no trophy
    EXPECT_EQ(store.GetTrophies(2).size(), 1u);
    // Only two trophies were loaded, so the 85 entries under category -1 are unfilled slots.
    // Unlike GetTrophyInfo, this call does return them.
    EXPECT_EQ(store.GetTrophies(-1).size(), 85u);

    auto profile = std::make_unique<UserProfile>();
    TrophyRewardTerms terms;
    terms.difficultyFactor = 1.5f;
    terms.customCompetitionBonus = 3;
    // Competition 12 has no trophy in the catalogue, so nothing is awarded and the result is 0.
    EXPECT_EQ(profile->AwardTrophy(2, 12, 1, -1, terms, store), 0);
    EXPECT_EQ(profile->AwardTrophy(2, 10, 1, -1, terms, store), 1);
    EXPECT_EQ(profile->Tokens(), 80);  // ceil((50 + 3) x 1.5)
    EXPECT_EQ(profile->AwardTrophy(2, 10, 1, -1, terms, store), 1);
    EXPECT_EQ(profile->AwardTrophy(2, 10, 2, -1, terms, store), 1);
    // Three awards made only two saves. A repeat with the same competition and third argument
    // raises the count of its save, while 2 in place of 1 opens another.
    EXPECT_EQ(profile->Record(2).numTrophies, 2);
    EXPECT_EQ(profile->Record(2).GetTrophySave(10, 1)->count, 2);
    EXPECT_EQ(profile->AwardTrophy(9, 10, 1, -1, terms, store), 0);
}

// A trophy save holds its competition in 16 signed bits: an id beyond them
// would be saved wrapped (16,777,164 as -52) and the whole profile refused at
// the next start.
TEST(TrophiesDeathTest, IdsTheProfileCannotHoldAreRefusedNamingTheFile) {
    // One id far beyond the range, one just past its top and one negative. -1 is not among them,
    // as it marks a free slot.
    for (const char* id : {"16777164", "32768", "-2"}) {
        Document doc(std::string("<TROPHIES><TROPHY><COMPID>") + id + "</COMPID></TROPHY></TROPHIES>");
        TrophyStore store;
        EXPECT_DEATH(store.LoadFromDocument(doc.Root(), "Trophies/Trophies.xml"),
                     std::string("Trophies/Trophies.xml: trophy COMPID ") + id + " is not 0 to 32767")
            << id;
    }
    // 32767 is the largest id that fits. The second entry has no COMPID at all and has to load
    // without being refused.
    Document edge("<TROPHIES><TROPHY><COMPID>32767</COMPID></TROPHY><TROPHY/></TROPHIES>");
    auto store = std::make_unique<TrophyStore>();
    store->LoadFromDocument(edge.Root(), "Trophies/Trophies.xml");
    ASSERT_NE(store->GetTrophyInfo(32767), nullptr);
    // A save's count stops at its largest value rather than wrapping.
    auto profile = std::make_unique<UserProfile>();
    EXPECT_EQ(profile->AwardTrophy(0, 32767, 0, -1, TrophyRewardTerms(), *store), 1);
    // Sets the count directly instead of making 32766 more awards. The award above has to come
    // first, because it creates the save that is changed here.
    profile->Record(0).GetTrophySave(32767, 0)->count = INT16_MAX;
    // The award still reports success, although the count can no longer show it.
    EXPECT_EQ(profile->AwardTrophy(0, 32767, 0, -1, TrophyRewardTerms(), *store), 1);
    EXPECT_EQ(profile->Record(0).GetTrophySave(32767, 0)->count, INT16_MAX);
}

}  // namespace
