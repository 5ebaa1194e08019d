// Editions, game versions, languages, menu keys, the competition-text table
// and the match's token award and head-to-head results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameSettings.h"
#include "app/Languages.h"
#include "core/Controller.h"
#include "core/XmlWriter.h"
#include "data/MatchData.h"
#include "menu/MenuItemControl.h"
#include "menu/text/UnicodeString.h"
#include "platform/Disc.h"
#include "tests/app/ScratchDisc.h"
#include "tests/common/TestPaths.h"
#include "tests/common/TextFixture.h"

namespace {

namespace fs = std::filesystem;

// Goes through the shared CSkuManager, and SetSku also overwrites KzGameSettings::m_GameVersion. A
// test that wants another version must therefore assign it after this call, not before.
void SetEdition(Edition e) { CSkuManager::m_Instance.SetSku(kEditionNumbers[e]); }

// Editions A to D share version 0, while E, F, G and H give 1, 2, 3 and 5, so an edition's index
// can't stand in for its version. The loop also holds the edition numbers to five digits in
// strictly rising order, which rules out duplicates.
TEST(Editions, NumbersSetTheGameVersionAndUnknownNumbersCountAsA) {
    const int32_t versions[kEditionCount] = {0, 0, 0, 0, 1, 2, 3, 5};
    for (int e = 0; e < kEditionCount; ++e) {
        SetEdition(static_cast<Edition>(e));
        EXPECT_EQ(CSkuManager::m_Instance.GetEdition(), e);
        EXPECT_EQ(KzGameSettings::m_GameVersion, versions[e]) << "edition " << e;
        if (e > 0) {
            EXPECT_GT(kEditionNumbers[e], kEditionNumbers[e - 1]);
        }
        EXPECT_GE(kEditionNumbers[e], 10000);
        EXPECT_LE(kEditionNumbers[e], 99999);
    }
    // Seeded with 7 so that the 0 expected below must have been written by SetSku. 12345 has five
    // digits like a real edition number, so it is turned down for not being in the table, not for
    // its size.
    KzGameSettings::m_GameVersion = 7;
    CSkuManager::m_Instance.SetSku(12345);
    EXPECT_EQ(CSkuManager::m_Instance.Sku(), kEditionNumbers[kEditionA]);
    EXPECT_EQ(KzGameSettings::m_GameVersion, 0);
}

// Every way the file can fail to name an edition ends at A: no file, no digits, a number outside
// the table, or digits that begin after the part that is read. The line ending after 40186 does
// not disturb the match.
TEST(Editions, SkuFileMissingGarbledOrGiven) {
    const struct {
        const char* name;
        const char* content;  // null: no file
        Edition expected;
    } cases[] = {
        {"missing", nullptr, kEditionA},
        {"edition G", "40186\r\n", kEditionG},
        {"unknown number", "777", kEditionA},
        {"no number", "edition", kEditionA},
        // Only the first 32 bytes are read.
        {"number past byte 32", "                                40197", kEditionA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDisc disc;
        // A null content leaves the mounted disc without a SKU.TXT, which is different from an
        // empty file.
        if (c.content != nullptr) disc.AddText("SKU.TXT", c.content);
        disc.Mount();
        // Starts from H, which no case expects, so a ReadSkuFile that changed nothing would fail
        // each row.
        SetEdition(kEditionH);
        CSkuManager::m_Instance.ReadSkuFile();
        EXPECT_EQ(CSkuManager::m_Instance.GetEdition(), c.expected);
        EXPECT_FALSE(CSkuManager::m_Instance.LanguageSelection());
    }
}

TEST(Editions, SampleDiscIsEditionA) {
    ScratchDisc::MountSampleDisc();
    CSkuManager::m_Instance.ReadSkuFile();
    EXPECT_EQ(CSkuManager::m_Instance.GetEdition(), kEditionA);
}

// The fourth letter follows the game version and not the edition: E stays set throughout while the
// version is written directly, and the name goes from FBLE to FBLU to FBLJ. DiscExecutableName
// then gives the same name as the latest build.
TEST(Editions, DiscExecutableName) {
    SetEdition(kEditionE);  // version 1
    EXPECT_STREQ(BuildDiscExecutableName(), "FBLE_401.64");
    KzGameSettings::m_GameVersion = 9;
    EXPECT_STREQ(BuildDiscExecutableName(), "FBLU_401.64");
    KzGameSettings::m_GameVersion = 11;
    EXPECT_STREQ(BuildDiscExecutableName(), "FBLJ_401.64");
    EXPECT_STREQ(DiscExecutableName(), "FBLJ_401.64");
}

// Versions 1, 5, 6, 7, 9, 10 and 11 impose a language whatever the launcher chose: version 7 turns
// 2 into 5. Elsewhere the edition decides. B keeps 5 but turns 3 into 4, and G keeps 6 but turns 5
// into 2. The version can change too: edition A keeps language 17 and moves from version 0 to 8,
// and languages 12, 13 and 15 move it to 12.
TEST(Editions, LanguageAndVersionFromEditionVersionAndLauncherLanguage) {
    const struct {
        int version;
        Edition edition;
        int launcherLanguage;
        int language;
        int versionAfter;
    } cases[] = {
        {1, kEditionA, 7, 2, 1},   {5, kEditionA, 7, 4, 5},   {6, kEditionA, 7, 5, 6},   {7, kEditionB, 2, 5, 7},
        {9, kEditionA, 7, 1, 9},   {10, kEditionA, 7, 0, 10}, {11, kEditionA, 7, 16, 11},
        {0, kEditionA, 17, 17, 8}, {0, kEditionA, 13, 13, 12}, {0, kEditionA, 12, 12, 12}, {0, kEditionA, 15, 15, 12},
        {0, kEditionA, 16, 16, 0}, {0, kEditionA, 3, 3, 0},
        {0, kEditionB, 5, 5, 0},   {0, kEditionB, 3, 4, 0},   {0, kEditionC, 7, 1, 4},   {0, kEditionD, 7, 12, 0},
        {2, kEditionF, 7, 1, 2},   {3, kEditionG, 6, 6, 3},   {3, kEditionG, 5, 2, 3},   {4, kEditionE, 7, 7, 4},
        {8, kEditionH, 7, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " edition " << c.edition << " language "
                                        << c.launcherLanguage);
        SetEdition(c.edition);
        // Must follow SetEdition, which would replace the row's version with the edition's own.
        // Rows such as version 9 with edition A exist only because of this order.
        KzGameSettings::m_GameVersion = c.version;
        KzGameSettings::m_Language = static_cast<uint8_t>(c.launcherLanguage);
        ApplyEditionSettings();
        EXPECT_EQ(KzGameSettings::GetLanguage(), c.language);
        EXPECT_EQ(KzGameSettings::m_GameVersion, c.versionAfter);
    }
    // As start-up reaches them: edition E takes language 2, H language 4.
    for (Edition e : {kEditionE, kEditionH}) {
        // Here the version is left as SetEdition wrote it, 1 for E and 5 for H, so language 1 is
        // replaced by way of the same version rules as in the table above.
        SetEdition(e);
        KzGameSettings::m_Language = 1;
        ApplyEditionSettings();
        EXPECT_EQ(KzGameSettings::GetLanguage(), e == kEditionE ? 2 : 4);
    }
}

// Select, go-to-next-menu and accept must stay one button. In versions 10 and 11 the other roles
// move with them: CROSS goes back and TRIANGLE takes the special function, so no button serves
// both select and back.
TEST(Editions, MenuKeysSwapInVersionsTenAndEleven) {
    for (int version = 0; version <= 12; ++version) {
        SCOPED_TRACE(version);
        SetLanguageAndVersion(1, version);
        const bool swapped = version == 10 || version == 11;
        EXPECT_EQ(MenuItemControl::MenuKeySelect, swapped ? kPadCircle : kPadCross);
        EXPECT_EQ(MenuItemControl::MenuKeyGotoNextMenu, MenuItemControl::MenuKeySelect);
        EXPECT_EQ(MenuItemControl::MenuKeyAccept, MenuItemControl::MenuKeySelect);
        EXPECT_EQ(MenuItemControl::MenuKeyBack, swapped ? kPadCross : kPadTriangle);
        EXPECT_EQ(MenuItemControl::MenuKeySpecialFunction, swapped ? kPadTriangle : kPadCircle);
    }
    // Edition A with language 13: version 12, CROSS selects.
    SetEdition(kEditionA);
    // Language 13 moves edition A to version 12, just past the swapped pair, so the keys must come
    // out in the ordinary layout.
    KzGameSettings::m_Language = 13;
    ApplyEditionSettings();
    EXPECT_EQ(KzGameSettings::m_GameVersion, 12);
    EXPECT_EQ(MenuItemControl::MenuKeySelect, kPadCross);
}

// The launcher's codes are numbered differently from the game's languages, for example code 2 is
// language 4 and code 7 is language 0. From code 13 upwards everything falls back to language 1.
TEST(Editions, LauncherAndCommandLineLanguages) {
    const uint8_t launcher[] = {1, 2, 4, 3, 5, 6, 7, 0, 14, 12, 15, 13, 16};
    for (uint16_t code = 0; code < 13; ++code) EXPECT_EQ(LauncherLanguageToLanguage(code), launcher[code]) << code;
    EXPECT_EQ(LauncherLanguageToLanguage(13), 1);
    EXPECT_EQ(LauncherLanguageToLanguage(0xFFFF), 1);

    // Codes 9 and 10 both give language 2 and differ in the version, 1 against 3. The other codes
    // here are language numbers kept as they are, with 12 and 15 also setting version 12.
    const struct {
        int code, language, version;
    } commandLine[] = {{9, 2, 1}, {10, 2, 3}, {12, 12, 12}, {15, 15, 12}, {11, 11, 0}, {16, 16, 0}, {3, 3, 0}};
    for (const auto& c : commandLine) {
        ApplyCommandLineLanguage(c.code);
        EXPECT_EQ(KzGameSettings::GetLanguage(), c.language) << c.code;
        EXPECT_EQ(KzGameSettings::m_GameVersion, c.version) << c.code;
    }
    ApplyCommandLineLanguage(10);
    EXPECT_EQ(MenuItemControl::MenuKeySelect, kPadCross);
}

// In version 0 the language picks the name's text: 3, 7 and 1 give 1294, 1295 and 1291. Version 12
// gives 1291 even for language 7. Of the versions tried, 9 alone puts the away team first.
TEST(Editions, TeamOrderAndGameNameTexts) {
    const struct {
        int version, language, textId;
        bool homeFirst;
    } cases[] = {{0, 3, 1294, true}, {0, 7, 1295, true}, {0, 1, 1291, true}, {1, 3, 1296, true},
                 {2, 1, 1292, true}, {9, 1, 1293, false}, {12, 7, 1291, true}};
    for (const auto& c : cases) {
        SetLanguageAndVersion(static_cast<uint8_t>(c.language), c.version);
        EXPECT_EQ(KzGameSettings::GameNameTextId(), c.textId) << c.version << "/" << c.language;
        EXPECT_EQ(KzGameSettings::GetIsHomeTeamFirst(), c.homeFirst) << c.version;
    }
}

TEST(Editions, ReplaceGameNameFillsBothNamesOfTheVersion) {
    // The short name's id lies six above the full one's in both pairs, 1292 with 1298 and 1291
    // with 1297. Different words for each id show which text was fetched.
    test::InstallTexts({{1292, "Full Two"}, {1298, "Short Two"}, {1291, "Full"}, {1297, "Short"}});
    const struct {
        int version;
        const char* result;
    } cases[] = {{2, "Play Full Two (Short Two), %gameNameShort"}, {12, "Play Full (Short), %gameNameShort"}};
    for (const auto& c : cases) {
        SetLanguageAndVersion(1, c.version);
        UnicodeString text;
        // The short placeholder appears twice on purpose: one call replaces its first occurrence
        // and leaves the second in the text, as the expected results show.
        text.BuildFromAsciiString("Play %gameNameFull (%gameNameShort), %gameNameShort");
        KzGameSettings::ReplaceGameName(text);
        EXPECT_EQ(text.ToAscii(), c.result) << c.version;
    }
    // The text table and the language settings are shared by the whole test program, so they are
    // put back for the tests that follow.
    TextTable::Clear();
    SetLanguageAndVersion(1, 0);
}

TEST(Languages, VersionsTwoAndEightReadTheEnglishTextFile) {
    EXPECT_STREQ(TextTableFile(2, 4), "text/english.dat");
    EXPECT_STREQ(TextTableFile(8, 4), "text/english.dat");
}

// Builds a language document in memory, each inner list being ID, NAME and LABEL in that order.
// The ID is written as text, which lets a test pass a value out of range. An empty list gives a
// document with no LANGUAGE at all.
std::vector<uint8_t> LanguageDocument(const std::vector<std::vector<std::string>>& languages) {
    XmlWriterNode root = XmlWriterNode::Element("LANGUAGECONFIG");
    root.Child(XmlWriterNode::Text("TEXTPATH", "text"));
    root.Child(XmlWriterNode::Text("TEXTEXT", "dat"));
    for (const auto& l : languages) {
        XmlWriterNode language = XmlWriterNode::Element("LANGUAGE");
        language.Child(XmlWriterNode::Text("ID", l[0]));
        language.Child(XmlWriterNode::Text("NAME", l[1]));
        language.Child(XmlWriterNode::Text("LABEL", l[2]));
        root.Child(language);
    }
    std::vector<uint8_t> out;
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_TRUE(XmlWriteDocument(root, out, error)) << error;
    return out;
}

TEST(Languages, SampleDiscListsEnglish) {
    ScratchDisc::MountSampleDisc();
    const Languages& languages = Languages::Instance();
    ASSERT_GE(languages.Count(), 1);
    const Language* english = languages.GetLanguage(1);
    ASSERT_NE(english, nullptr);
    EXPECT_STREQ(english->name, "English");
    EXPECT_STREQ(english->TextLabel(), "english");
    EXPECT_STREQ(languages.TextFilePath(*english), "text\\english.dat");
}

// English is looked up by its id, 1, and not by place: it stands second in the first document, yet
// unknown id 99 finds it. The second document has no id 1, so asking for 1 gives its first entry,
// Francais.
TEST(Languages, LookUpFallsBackToEnglishThenTheFirst) {
    ScratchDisc disc;
    disc.Add("with.cml", LanguageDocument({{"3", "Deutsch", "german"}, {"1", "English", "english"},
                                            {"17", "Cymraeg", "welsh"}, {"8", "Gaeilge", "irish"}}));
    disc.Add("without.cml", LanguageDocument({{"4", "Francais", "french"}, {"5", "Italiano", "italian"}}));
    disc.Mount();
    Languages with;
    // Load is given the .xml name although the disc holds with.cml; the loader finds the document
    // under the other extension.
    with.Load("with.xml");
    ASSERT_EQ(with.Count(), 4);
    EXPECT_STREQ(with.GetLanguage(3)->label, "german");
    EXPECT_STREQ(with.GetLanguage(99)->name, "English");
    // Ids 8 and 17 use the English texts and pictures whatever their label.
    EXPECT_STREQ(with.GetLanguage(17)->TextLabel(), "english");
    EXPECT_STREQ(with.GetLanguage(8)->TextLabel(), "english");
    EXPECT_STREQ(with.GetLanguage(3)->TextLabel(), "german");
    Languages without;
    without.Load("without.xml");
    EXPECT_STREQ(without.GetLanguage(1)->name, "Francais");
    EXPECT_STREQ(without.TextFilePath(*without.GetLanguage(5)), "text\\italian.dat");
}

// Found by fuzzing: a TEXTPATH stored as a float was copied from its four
// raw bytes, reading on past them for a NUL.
TEST(Languages, NumbersWhereTextBelongsReadAsTheirDecimalForm) {
    // Written by hand because LanguageDocument stores every value as text. The float 2.5 and the
    // integer -7 must both come through as text, giving the path 2.5\-7.dat.
    XmlWriterNode root = XmlWriterNode::Element("LANGUAGECONFIG");
    root.Child(XmlWriterNode::Float("TEXTPATH", 2.5f));
    root.Child(XmlWriterNode::Text("TEXTEXT", "dat"));
    XmlWriterNode language = XmlWriterNode::Element("LANGUAGE");
    language.Child(XmlWriterNode::Int("ID", 1));
    language.Child(XmlWriterNode::Text("NAME", "English"));
    language.Child(XmlWriterNode::Int("LABEL", -7));
    root.Child(language);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(XmlWriteDocument(root, bytes, error)) << error;
    ScratchDisc disc;
    disc.Add("numbers.cml", bytes);
    disc.Mount();
    Languages languages;
    languages.Load("numbers.xml");
    EXPECT_STREQ(languages.TextPath(), "2.5");
    EXPECT_STREQ(languages.TextFilePath(*languages.GetLanguage(1)), "2.5\\-7.dat");
}

// EXPECT_EXIT runs each Load in a child process, so the exit does not end the test run. Its last
// argument is a regular expression matched against the error output, hence x+ for the forty
// letters.
TEST(LanguagesDeathTest, BadDocumentsStopNamingTheFile) {
    ScratchDisc disc;
    disc.Add("none.cml", LanguageDocument({}));
    disc.Add("long.cml", LanguageDocument({{"1", "English", std::string(40, 'x')}}));
    disc.Add("id.cml", LanguageDocument({{"300", "English", "english"}}));
    disc.Mount();
    EXPECT_EXIT(Languages().Load("none.xml"), testing::ExitedWithCode(1), "none.xml: no LANGUAGE");
    EXPECT_EXIT(Languages().Load("long.xml"), testing::ExitedWithCode(1), "long.xml: LABEL \"x+\" is too long");
    EXPECT_EXIT(Languages().Load("id.xml"), testing::ExitedWithCode(1), "id.xml: language ID 300 is not 0 to 255");
}

// Writes '|' as the 0 character, since a real NUL inside a literal would end the std::string built
// from it. Each char is widened as it stands, so this suits plain ASCII.
std::vector<uint16_t> Utf16(const std::string& text) {
    std::vector<uint16_t> out;
    for (char c : text) out.push_back(c == '|' ? 0 : static_cast<uint16_t>(c));
    return out;
}

// Keeps the low byte of each character, which is enough for the ASCII that Utf16 puts in.
std::string Narrow(const UnicodeString& s) {
    std::string out;
    for (size_t i = 0; i < s.Length(); ++i) out += static_cast<char>(s.At(i));
    return out;
}

// A '#' ends the table when it starts a string. Inside a string it does not cut that string short,
// but nothing after it is read: "Lea#gue|Cup|#" keeps "Lea#gue" and drops "Cup". An empty string
// takes an entry of its own and does not end the list.
TEST(CompTextTable, StringsUntilTheHashRefilledInPlace) {
    const struct {
        const char* name;
        std::string text;  // '|' is the 0 character
        std::vector<std::string> entries;
    } cases[] = {
        {"three strings", "League|Cup|Shield|#", {"League", "Cup", "Shield"}},
        {"starts with #", "#League|", {}},
        {"# inside a string ends after it", "Lea#gue|Cup|#", {"Lea#gue"}},
        {"empty string kept", "A||B|#", {"A", "", "B"}},
    };
    // Fills four entries first, more than any case below has, so that a rebuild which left old
    // strings behind would show up as X, Y, Z or W.
    UnicodeString* first = BuildCompTextTable(Utf16("X|Y|Z|W|#").data());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The character vector is a temporary that is gone after this statement, so the entries
        // read below must be the table's own copies.
        UnicodeString* table = BuildCompTextTable(Utf16(c.text).data());
        EXPECT_EQ(table, first);
        EXPECT_EQ(GetCompTextTable(), first);
        // Runs over the whole table and not just the expected strings, since the entries past the
        // last one must read as empty.
        for (int k = 0; k < kCompTextEntries; ++k)
            EXPECT_EQ(Narrow(table[k]), k < int(c.entries.size()) ? c.entries[size_t(k)] : "") << k;
    }
}

TEST(CompTextTable, MoreThanFortySevenStringsAreNotRead) {
    std::string text;
    for (int k = 0; k < 60; ++k) text.append("s").append(std::to_string(k)).append("|");
    // No '#' at all: nothing past the 47th string may be touched.
    std::vector<uint16_t> chars = Utf16(text);
    // Becomes the length up to and including the 47th terminator. "s0|" to "s9|" take 3 characters
    // each and "s10|" to "s46|" take 4, so it is 30 + 148 = 178.
    size_t cut = 0;
    for (int k = 0, seen = 0; k < int(chars.size()); ++k)
        if (chars[size_t(k)] == 0 && ++seen == kCompTextEntries) cut = size_t(k) + 1;
    chars.resize(cut);  // the buffer ends right after string 46
    UnicodeString* table = BuildCompTextTable(chars.data());
    EXPECT_EQ(Narrow(table[0]), "s0");
    EXPECT_EQ(Narrow(table[kCompTextEntries - 1]), "s46");
}

// Stands in for the award table, with values chosen so that sums tell the awards apart. A name not
// listed is worth 0, so an award missing here adds nothing to a case.
float Award(const char* name) {
    const struct {
        const char* name;
        float value;
    } awards[] = {{"WIN", 10}, {"DRAW", 4}, {"LOSE", 1}, {"RANGE_0", 0.5f}, {"RANGE_2", 3},
                  {"SCORE_GREATER_THAN_3_GOALS", 2}, {"SCORE_GREATER_THAN_5_GOALS", 5},
                  {"SCORE_GREATER_THAN_10_GOALS", 9}, {"GREATER_THAN_80PC_POSESSION", 7}};
    for (const auto& a : awards)
        if (std::string(a.name) == name) return a.value;
    return 0;
}

TEST(MatchTokens, AwardsByResultGoalsPossessionAndRating) {
    MatchTokenInputs base;
    base.exhibition = true;
    base.homeHuman = true;
    // An even share stays below the 80% award, so possession counts in a case only when that case
    // changes it.
    base.homePossession = base.awayPossession = 50;
    // Gives half tokens, which brings the rounding into play: the 4-0 underdog win is (10 + 3 + 2)
    // x 1.5 = 22.5, expected as 23.
    base.difficultyMultiplier = 1.5f;
    // Each row changes one thing about a home human's exhibition match. The goal awards do not add
    // up: six goals bring the above-5 award and not the above-3 one too. Being rated higher adds
    // nothing to a win, 10 x 1.5 = 15. With two humans the multiplier is left out, so a draw pays
    // exactly 4 and a win 10, whichever side won.
    const struct {
        const char* name;
        void (*change)(MatchTokenInputs&);
        int tokens;
    } cases[] = {
        // Won 2-1 rated 20 below: (WIN + RANGE_2) x 1.5 = 19.5, rounded up.
        {"underdog win", [](MatchTokenInputs& m) { m.homeGoals = 2; m.awayGoals = 1; m.homeRating = 60; m.awayRating = 80; }, 20},
        {"4-0 underdog win", [](MatchTokenInputs& m) { m.homeGoals = 4; m.homeRating = 60; m.awayRating = 80; }, 23},
        {"favourite win", [](MatchTokenInputs& m) { m.homeGoals = 1; m.homeRating = 80; m.awayRating = 60; }, 15},
        {"six goals, lost", [](MatchTokenInputs& m) { m.homeGoals = 6; m.awayGoals = 7; }, 9},
        {"eleven away goals count only for a human away side", [](MatchTokenInputs& m) { m.awayGoals = 11; }, 1},
        {"draw of two humans", [](MatchTokenInputs& m) { m.awayHuman = true; m.homeGoals = m.awayGoals = 1; }, 4},
        {"two humans, away wins", [](MatchTokenInputs& m) { m.awayHuman = true; m.awayGoals = 1; }, 10},
        {"possession above 80%", [](MatchTokenInputs& m) { m.homePossession = 81; m.awayPossession = 19; m.awayGoals = 1; }, 12},
        {"no possession counted", [](MatchTokenInputs& m) { m.homePossession = m.awayPossession = 0; m.awayGoals = 1; }, 1},
        {"not an exhibition", [](MatchTokenInputs& m) { m.exhibition = false; m.homeGoals = 2; }, 0},
        {"nobody human", [](MatchTokenInputs& m) { m.homeHuman = false; m.homeGoals = 12; }, 0},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row, so one case's goals or ratings do not carry into the next.
        MatchTokenInputs m = base;
        c.change(m);
        EXPECT_EQ(ComputeMatchTokens(m, Award), c.tokens) << c.name;
    }
}

// A link is a user's number plus one, with 0 for no user. Each home controller is paired with each
// away controller, and a pair is dropped when either link is invalid or both name the same user.
TEST(MatchTokens, HeadToHeadPairsSkipControllersWithoutAValidUser) {
    constexpr int H = MatchData::kSideHome, A = MatchData::kSideAway, N = MatchData::kSideNotPlaying;
    HeadToHeadResult out[kMaxHeadToHeadResults];
    {
        // Two home and two away controllers: four results.
        const int sides[8] = {H, A, H, A, N, N, N, N};
        const int links[8] = {1, 2, 3, 4, 0, 0, 0, 0};
        // Level at 2-2 with side 1, the away side, winning the shoot-out, so the result is
        // recorded as 2-3. The other blocks pass -1 for no shoot-out. ASSERT guards the reads of
        // out[3] below.
        ASSERT_EQ(HeadToHeadResults(sides, links, 2, 2, 1, out), 4);
        EXPECT_EQ(out[0].homeUser, 0);
        EXPECT_EQ(out[0].awayUser, 1);
        EXPECT_EQ(out[3].homeUser, 2);
        EXPECT_EQ(out[3].awayUser, 3);
        // The shoot-out winner's goals count one more.
        EXPECT_EQ(out[0].homeGoals, 2);
        EXPECT_EQ(out[0].awayGoals, 3);
    }
    {
        // No user (link 0), a link past the eight users, and one user on both
        // sides: only controller 0 against controller 5 is a pair.
        const int sides[8] = {H, A, H, A, H, A, N, N};
        const int links[8] = {1, 0, 9, 1, 0, 4, 0, 0};
        // Of the home controllers 0, 2 and 4, only 0 has a valid link. Against it, away controller
        // 1 has no user and 3 is user 0 again, which leaves controller 5 with link 4, user 3.
        ASSERT_EQ(HeadToHeadResults(sides, links, 1, 0, -1, out), 1);
        EXPECT_EQ(out[0].homeUser, 0);
        EXPECT_EQ(out[0].awayUser, 3);
        EXPECT_EQ(out[0].homeGoals, 1);
        EXPECT_EQ(out[0].awayGoals, 0);
    }
    {
        // Four against four fills the table exactly.
        const int sides[8] = {H, H, H, H, A, A, A, A};
        const int links[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        // Eight controllers split four and four give 4 x 4 = 16 pairs, the most any split can
        // give, so a table of this size can't be overrun.
        EXPECT_EQ(HeadToHeadResults(sides, links, 0, 0, -1, out), kMaxHeadToHeadResults);
    }
}

}  // namespace
