// The front end's Edit, Memory card and Extras screens, from the menu
// module loaded as the front end loads it, each opened as the menus' root
// and driven with pad 0 (and the USB keyboard for names): an edited player
// saved and found again after a restart, a reward bought with tokens and
// the balance on the card, a delete only behind its yes, and nothing left
// pointing into the module once it is unloaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/FileTypeLoaders.h"
#include "app/GameSettings.h"
#include "app/MatchKits.h"
#include "app/ProfileCard.h"
#include "core/ChunkFile.h"
#include "core/DllManager.h"
#include "core/FileSystem.h"
#include "data/MatchData.h"
#include "core/MemPool.h"
#include "gfx/LayerTemplate.h"
#include "gfx/PictureLists.h"
#include "gfx/TexManager.h"
#include "core/Keyboard.h"
#include "data/StatsDatabase.h"
#include "data/StatsFiles.h"
#include "data/StatsRatings.h"
#include "data/UserProfile.h"
#include "manage/rewards/RewardHandler.h"
#include "manage/rewards/RewardStartUp.h"
#include "menu/EditPlayerStats.h"
#include "menu/Menu.h"
#include "menu/MenuItemControl.h"
#include "menu/graphics/MenuAnim.h"
#include "menu/text/TextTable.h"
#include "platform/MemCard.h"
#include "platform/UsbKeyboard.h"
#include "manage/match/MatchManager.h"
#include "menu/TablePopupMenu.h"
#include "screens/LineupEditors.h"
#include "screens/ModuleMenus.h"
#include "scene/GenericHeadTables.h"
#include "scene/PlayerEntity.h"
#include "screens/TeamManagementMenu.h"
#include "menu/ChunkLoaders.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/SampleDisc.h"
#include "tests/menu/MenuPads.h"
#include "tests/menu/MenuTexts.h"

namespace front_end_edit_screens_test {

using Creator = Menu* (*)(MenuItemControl*);

const uint32_t& kSelect = MenuItemControl::MenuKeySelect;
const uint32_t& kDown = MenuItemControl::MenuKeyDown;
const uint32_t& kLeft = MenuItemControl::MenuKeyLeft;
const uint32_t& kRight = MenuItemControl::MenuKeyRight;

std::string Ascii(const NameText& name) { return name.Ascii(); }

class FrontEndEditScreens : public ::testing::Test {
protected:
    void SetUp() override {
        m_card = ::testing::TempDir() + "football-edit.XXXXXX";
        ASSERT_NE(mkdtemp(m_card.data()), nullptr);
        SetMemCardDirectory(m_card);
        m_savedProfile = std::make_unique<UserProfile>(gUserProfile);
        test::SampleDisc::Mount();
        static FileLayerSource files;
        gStatsDatabase.SetFileSource(&files);
        StatsWeightings::Load();
        gStatsDatabase.SelectDataSet(0, 1);
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.LoadAgeingStats();
        gStatsDatabase.LoadDataForOutgame();
        TextTable::LoadFile("text/english.dat");
        gRewardHandler.Clear();
        gRewardHandler.LoadRewards();
        InstallRewardHooks();
        m_wasOutGame = Menu::m_IsOutGame;
        Menu::m_IsOutGame = false;
        DllManager::LoadDll(DllManager::kOgMenus);
    }
    void TearDown() override {
        CloseRoot();
        DllManager::UnloadDll(DllManager::kOgMenus);
        Menu::m_IsOutGame = m_wasOutGame;
        platform::GetHostKeyboard().Reset();
        UserProfile::SetPrepareForSaveHook(nullptr);
        gRewardHandler.Clear();
        TextTable::Clear();
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.UnloadData();
        gUserProfile = *m_savedProfile;
        SetMemCardDirectory("");
        std::system(("rm -rf '" + m_card + "'").c_str());
    }

    void Open(const char* creator) {
        auto make = DllManager::FunctionAs<Creator>(DllManager::kOgMenus, creator);
        ASSERT_NE(make, nullptr) << creator;
        m_root = make(&m_control);
        Menu::SetRootMenu(m_root);
        m_root->Setup();
        Frames(0, 20);
    }
    void CloseRoot() {
        for (int s = 0; s < Menu::kStreamCount; ++s) Menu::ClearStream(s);
        Menu::mStaticAnimManager.KillAll();
        MenuCommandSeam::Instance().SetHandler(nullptr);
        Menu::SetRootMenu(nullptr);
        delete m_root;
        m_root = nullptr;
    }
    // One press of pad 0, then the frames the screens take to open, close
    // and answer.
    void Frames(uint32_t held, int idle = 20) {
        Menu::Process(m_pads.Frame(held));
        for (int i = 0; i < idle; ++i) {
            m_keyboard.Update();
            Menu::Process(m_pads.Frame(0));
        }
    }
    void Press(uint32_t key, int times = 1) {
        for (int i = 0; i < times; ++i) Frames(key);
    }
    void Key(uint8_t usage, int times = 1) {
        for (int i = 0; i < times; ++i) {
            platform::GetHostKeyboard().PressKey(usage, 0);
            Frames(0, 3);
        }
    }
    void Type(const char* text) {
        platform::GetHostKeyboard().TypeText(text);
        Frames(0, 30);
    }
    // A yes or no to the question the selected line opens.
    void Answer(bool yes) {
        Press(kSelect);
        if (yes) Press(kRight);
        Press(kSelect);
    }
    // The texts the screens on stream 0 draw this frame.
    std::vector<std::string> Shown() {
        Menu::DisplayAll();
        std::vector<std::string> shown;
        for (int i = 0; i < Menu::DisplayListCount(0); ++i)
            test::CollectMenuTexts(&Menu::DisplayListEntry(0, i)->m_graphicList, shown);
        return shown;
    }
    static bool Has(const std::vector<std::string>& shown, const std::string& text) {
        for (const std::string& s : shown)
            if (s == text) return true;
        return false;
    }
    bool OnCard(const char* name) const { return std::ifstream(m_card + "/" + name).good(); }
    std::unique_ptr<UserProfile> SavedProfile() const {
        auto loaded = std::make_unique<UserProfile>();
        EXPECT_EQ(loaded->Load(platform::MemCard(m_card)), McLoadResult::Loaded);
        return loaded;
    }
    void Restart() {
        // What a new run has: the disc's records, then the card's edits.
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.UnloadData();
        gStatsDatabase.LoadDataForOutgame();
        LoadCustomisationsFromCard();
        gStatsDatabase.UnloadData();
        gStatsDatabase.LoadDataForOutgame();
    }

    std::string m_card;
    std::unique_ptr<UserProfile> m_savedProfile;
    bool m_wasOutGame = false;
    test::MenuPads m_pads;
    USBKeyboard m_keyboard;
    MenuControl m_control;
    Menu* m_root = nullptr;
};

TEST_F(FrontEndEditScreens, AnEditedPlayersNameAndRatingSurviveASaveAndARestart) {
    const int16_t player = gStatsDatabase.GetTeamStats(0).squad[0];
    ASSERT_GE(player, 0);
    const AbilityStats before = gStatsDatabase.GetPlayerAbilityStats(player);
    ASSERT_GE(before.abilities[0], 3);
    ASSERT_LE(before.abilities[1], 97);
    const std::string firstName = Ascii(gStatsDatabase.GetPlayerFirstName(player));

    Open("OgMenusCreateEditMenu");
    Press(kDown);    // the player line
    Press(kSelect);  // the squad
    Press(kSelect);  // its first player, and back
    Press(kDown);    // the editor
    Press(kSelect);
    Press(kDown);    // the surname, typed on the USB keyboard
    Press(kSelect);
    platform::GetHostKeyboard().SetPlugged(true);
    Frames(0, 5);
    Key(kKbdUsageBackspace, 25);  // more than the field holds
    Type("Quartley");
    Key(kKbdUsageEnter);
    Frames(0, 30);
    // The budget is what he had: a raise first is refused, a raise after a
    // cut spends what the cut freed and no more.
    Press(kDown, 2);  // the first ability
    Press(kRight);
    Press(kLeft, 2);
    Press(kDown);
    Press(kRight, 3);
    int32_t remaining = -1;
    ASSERT_TRUE(edit_player_stats::CalcSkillRemaining(&remaining));
    EXPECT_EQ(remaining, 0);
    Press(kDown, kNumAbilities - 1);  // the save line
    Press(kSelect);
    Press(kSelect);  // the message
    EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerSurname(player)), "Quartley");
    EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerFirstName(player)), firstName);
    AbilityStats edited = gStatsDatabase.GetPlayerAbilityStats(player);
    EXPECT_EQ(edited.abilities[0], before.abilities[0] - 2);
    EXPECT_EQ(edited.abilities[1], before.abilities[1] + 2);
    EXPECT_EQ(edited.rating, StatsRatings::CalculateRating(edited));
    CloseRoot();

    // Saved from the Memory card screen: its first question after the
    // users' names.
    Open("OgMenusCreateMemoryCardMenu");
    Press(kDown);
    Answer(true);
    Press(kSelect);  // the message
    EXPECT_TRUE(OnCard(kUserProfileFileName));
    EXPECT_TRUE(OnCard(kCustomisationFileName));

    Restart();
    EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerSurname(player)), "Quartley");
    EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerFirstName(player)), firstName);
    edited = gStatsDatabase.GetPlayerAbilityStats(player);
    EXPECT_EQ(edited.abilities[0], before.abilities[0] - 2);
    EXPECT_EQ(edited.abilities[1], before.abilities[1] + 2);
    EXPECT_EQ(edited.rating, StatsRatings::CalculateRating(edited));
}

TEST_F(FrontEndEditScreens, ABoughtRewardLowersTheTokensInTheSavedProfile) {
    const Reward* first = gRewardHandler.GetReward(0);
    const Reward* second = gRewardHandler.GetReward(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first->GetType(), kTemporary);
    ASSERT_NE(second->GetType(), kTemporary);
    gRewardHandler.AddTokens(first->GetCost() + 10 - gRewardHandler.GetCurrentAmountOfZELTokens());
    ASSERT_FALSE(first->IsPurchased());
    gRewardHandler.StoreInUserProfile(gUserProfile);
    const int boughtBefore = gUserProfile.NumBoughtRewards();

    Open("OgMenusCreateExtrasMenu");
    Press(kSelect);  // the rewards, the first of them chosen
    Answer(false);
    EXPECT_FALSE(first->IsPurchased());
    EXPECT_FALSE(OnCard(kUserProfileFileName));
    Answer(true);
    Press(kSelect);  // the message
    EXPECT_TRUE(first->IsPurchased());
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfZELTokens(), 10);
    std::unique_ptr<UserProfile> saved = SavedProfile();
    EXPECT_EQ(saved->Tokens(), 10);
    ASSERT_EQ(saved->NumBoughtRewards(), boughtBefore + 1);
    bool listed = false;
    for (int i = 0; i < saved->NumBoughtRewards(); ++i) listed = listed || saved->BoughtReward(i) == first->GetId();
    EXPECT_TRUE(listed);

    // Too dear: nothing bought, nothing spent, nothing saved.
    ASSERT_GT(second->GetCost(), 10);
    Press(kDown);
    Answer(true);
    Press(kSelect);
    EXPECT_FALSE(second->IsPurchased());
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfZELTokens(), 10);
    EXPECT_EQ(SavedProfile()->Tokens(), 10);
}

TEST_F(FrontEndEditScreens, TheSavesAreDeletedOnlyBehindTheirYes) {
    ASSERT_TRUE(SaveUserProfileToCard());
    ASSERT_TRUE(SaveCustomisationsToCard());
    Open("OgMenusCreateMemoryCardMenu");
    Press(kDown, 3);  // past save and load: the profile's delete
    Answer(false);
    EXPECT_TRUE(OnCard(kUserProfileFileName));
    Answer(true);
    Press(kSelect);  // the message
    EXPECT_FALSE(OnCard(kUserProfileFileName));
    EXPECT_TRUE(OnCard(kCustomisationFileName));
    Press(kDown);  // the edits' delete
    Answer(true);
    Press(kSelect);
    EXPECT_FALSE(OnCard(kCustomisationFileName));
    EXPECT_EQ(Menu::CurrentMenu[0], m_root);
}

// A player exchanged for one of his position group and rating band from
// another squad: each takes the other's slot, and the search finds players
// of the chosen group.
TEST_F(FrontEndEditScreens, ReplacingAPlayerExchangesTheTwoSquadPlaces) {
    const int16_t player = gStatsDatabase.GetTeamStats(0).squad[0];
    const AbilityStats stats = gStatsDatabase.GetPlayerAbilityStats(player);
    Open("OgMenusCreateEditMenu");
    Press(kDown);
    Press(kSelect);
    Press(kSelect);
    Press(kDown, 2);  // replace
    Press(kSelect);
    Press(kSelect);   // the first player found
    const int16_t incoming = gStatsDatabase.GetTeamStats(0).squad[0];
    ASSERT_NE(incoming, player);
    const int16_t other = gStatsDatabase.GetPlayersTeam(player);
    ASSERT_GT(other, 0);
    const AbilityStats found = gStatsDatabase.GetPlayerAbilityStats(incoming);
    EXPECT_EQ(StatsDatabase::PositionGroup(found.position), StatsDatabase::PositionGroup(stats.position));
    EXPECT_EQ(StatsDatabase::RatingBand(found.rating), StatsDatabase::RatingBand(stats.rating));
    const TeamStats theirs = gStatsDatabase.GetTeamStats(other);
    int in = 0;
    for (int16_t id : theirs.squad) in += id == player ? 1 : id == incoming ? 100 : 0;
    EXPECT_EQ(in, 1);
    // The Player line now names the newcomer.
    const std::string name = Ascii(gStatsDatabase.GetPlayerFirstName(incoming)) + " " +
                             Ascii(gStatsDatabase.GetPlayerSurname(incoming));
    EXPECT_TRUE(Has(Shown(), "Player: " + name));
}

// Loading puts back the card's profile and edits over what was changed
// since, and edits not saved leave nothing behind in the tables.
TEST_F(FrontEndEditScreens, LoadingPutsBackWhatTheCardHolds) {
    const int16_t player = gStatsDatabase.GetTeamStats(0).squad[0];
    const int16_t other = gStatsDatabase.GetTeamStats(0).squad[1];
    const std::string otherSurname = Ascii(gStatsDatabase.GetPlayerSurname(other));
    ASSERT_TRUE(gStatsDatabase.CustomiseSurname(0, player, NameText::FromAscii("Quartley").c_str()));
    gRewardHandler.AddTokens(77 - gRewardHandler.GetCurrentAmountOfZELTokens());
    ASSERT_TRUE(SaveUserProfileToCard());
    ASSERT_TRUE(SaveCustomisationsToCard());
    gRewardHandler.AddTokens(-70);
    ASSERT_TRUE(gStatsDatabase.CustomiseSurname(0, other, NameText::FromAscii("Unsaved").c_str()));
    Open("OgMenusCreateMemoryCardMenu");
    Press(kDown, 2);  // load
    Answer(true);
    Press(kSelect);
    EXPECT_EQ(gRewardHandler.GetCurrentAmountOfZELTokens(), 77);
    EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerSurname(player)), "Quartley");
    EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerSurname(other)), otherSurname);
}

// The career's card operations come from the career screens: without them
// the screen has no career lines, with them each line calls its own.
struct CareerHooks {
    bool (*save)();
    bool (*load)();
    bool (*remove)();
};
int gCareerCalls[3] = {};

TEST_F(FrontEndEditScreens, TheCareerLinesCallTheCareersOwnHooks) {
    auto* hooks = static_cast<CareerHooks*>(DllManager::Function(DllManager::kOgMenus, "_ZN14MemoryCardMenu9ms_careerE"));
    ASSERT_NE(hooks, nullptr);
    Open("OgMenusCreateMemoryCardMenu");
    EXPECT_EQ(m_root->ItemCount(), 5);
    CloseRoot();
    *hooks = {[] { return ++gCareerCalls[0] > 0; }, [] { return ++gCareerCalls[1] > 0; },
              [] { return ++gCareerCalls[2] < 0; }};
    Open("OgMenusCreateMemoryCardMenu");
    EXPECT_EQ(m_root->ItemCount(), 8);
    Press(kDown, 6);  // the career's load
    Answer(true);
    Press(kSelect);
    Press(kDown);  // its delete, which the card refuses
    Answer(true);
    Press(kSelect);
    EXPECT_EQ(gCareerCalls[0], 0);
    EXPECT_EQ(gCareerCalls[1], 1);
    EXPECT_EQ(gCareerCalls[2], 1);
    *hooks = {nullptr, nullptr, nullptr};
}

TEST_F(FrontEndEditScreens, UnloadingTheModuleLeavesNothingPointingIntoIt) {
    Open("OgMenusCreateEditMenu");
    Press(kDown);
    Press(kSelect);
    Press(kSelect);
    Press(kDown);
    Press(kSelect);  // the editor, its sliders asking the module for the budget
    int32_t remaining = -1;
    ASSERT_TRUE(edit_player_stats::CalcSkillRemaining(&remaining));
    EXPECT_NE(edit_player_stats::Record(), nullptr);
    CloseRoot();
    DllManager::UnloadDll(DllManager::kOgMenus);
    EXPECT_EQ(edit_player_stats::Record(), nullptr);
    EXPECT_FALSE(edit_player_stats::CalcSkillRemaining(&remaining));
    // The framework goes on without it: nothing of the module is reached.
    for (int i = 0; i < 10; ++i) {
        Menu::Process(m_pads.Frame(i % 2 ? kSelect : 0));
        Menu::DisplayAll();
    }
    EXPECT_EQ(Menu::CurrentMenu[0], nullptr);
}

// Each screen draws its own lines from the text table, with the values
// filled in: the editor's budget and names, the balance, the users.
TEST_F(FrontEndEditScreens, TheScreensShowTheirLines) {
    const int16_t player = gStatsDatabase.GetTeamStats(0).squad[0];
    const std::string name = Ascii(gStatsDatabase.GetPlayerFirstName(player)) + " " +
                             Ascii(gStatsDatabase.GetPlayerSurname(player));
    Open("OgMenusCreateEditMenu");
    std::vector<std::string> shown = Shown();
    for (const char* line : {"Team", "Player", "Edit Player", "Replace Player", "Player Search"})
        EXPECT_TRUE(Has(shown, line)) << line;
    Press(kDown);
    Press(kSelect);
    Press(kSelect);
    EXPECT_TRUE(Has(Shown(), "Player: " + name));
    Press(kDown);
    Press(kSelect);
    shown = Shown();
    for (const std::string& line : {name, std::string("First Name"), std::string("Surname"),
                                    std::string("Skill Left: 0"), std::string("Stamina")})
        EXPECT_TRUE(Has(shown, line)) << line;
    CloseRoot();

    gRewardHandler.AddTokens(55 - gRewardHandler.GetCurrentAmountOfZELTokens());
    Open("OgMenusCreateExtrasMenu");
    shown = Shown();
    for (const char* line : {"Tokens: 55", "Rewards", "Cheats", "Trophies", "Challenge High Scores"})
        EXPECT_TRUE(Has(shown, line)) << line;
    CloseRoot();

    Open("OgMenusCreateMemoryCardMenu");
    Press(kSelect);
    shown = Shown();
    UnicodeString first;
    first.BuildFromZelString(gUserProfile.Record(0).name);
    EXPECT_TRUE(Has(shown, "User 1: " + first.ToAscii() + "  (played " + std::to_string(gUserProfile.Record(0).played) +
                               ", won " + std::to_string(gUserProfile.Record(0).won) + ")"));
}

// The search's nationalities are those the database names, by name; one
// chosen, every player found is of it.
TEST_F(FrontEndEditScreens, TheSearchByNationalityFindsThatNationsPlayersOnly) {
    using Hook = void (*)();
    const auto made = DllManager::FunctionAs<Hook>(DllManager::kOgMenus, "_ZN16PlayerSearchMenu25InitialiseNationalityDataEv");
    const auto released =
        DllManager::FunctionAs<Hook>(DllManager::kOgMenus, "_ZN16PlayerSearchMenu27UninitialiseNationalityDataEv");
    ASSERT_NE(made, nullptr);
    ASSERT_NE(released, nullptr);
    made();
    // The first by name of the nationalities the players have and the
    // database names.
    std::string first;
    int nationality = -1;
    for (int16_t player = 0; player < gStatsDatabase.NumPlayers(); ++player) {
        const int id = gStatsDatabase.GetPlayerLikenessStats(player).Nationality();
        UnicodeString name;
        gStatsDatabase.GetNationalityString(name, id);
        if (name == GetText(StatsDatabase::kUnknownNationalityText)) continue;
        if (nationality < 0 || name.ToAscii() < first) first = name.ToAscii(), nationality = id;
    }
    ASSERT_GE(nationality, 0) << "the sample disc names no nationality";

    Open("OgMenusCreateEditMenu");
    // Past the player line: the editors wait for a player.
    Press(kDown, 2);
    Press(kSelect);  // the player search
    Press(kDown, 2);
    EXPECT_TRUE(Has(Shown(), "Nationality"));
    Press(kRight);
    EXPECT_TRUE(Has(Shown(), first)) << first;
    Press(kDown);
    Press(kSelect);
    std::set<std::string> ofTheNation;
    for (int16_t player = 0; player < gStatsDatabase.NumPlayers(); ++player)
        if (gStatsDatabase.GetPlayerLikenessStats(player).Nationality() == nationality)
            ofTheNation.insert(Ascii(gStatsDatabase.GetPlayerFirstName(player)) + " " +
                               Ascii(gStatsDatabase.GetPlayerSurname(player)));
    int rows = 0;
    bool counted = false;
    for (const std::string& line : Shown()) {
        counted = counted || line.rfind("Players found: ", 0) == 0;
        // A row: the name, two blanks and the rating.
        const size_t gap = line.rfind("  ");
        if (gap == std::string::npos || line.find_first_not_of("0123456789", gap + 2) != std::string::npos) continue;
        ++rows;
        EXPECT_EQ(ofTheNation.count(line.substr(0, gap)), 1u) << line;
    }
    EXPECT_TRUE(counted);
    EXPECT_GT(rows, 0);
    CloseRoot();
    released();
}

// The edits' card file is outside input: a file of the wrong size, magic or
// checksum, or edits the database refuses, is reported naming the file and
// the disc's records stay.
TEST_F(FrontEndEditScreens, ABadEditsFileIsRefusedWholeNamingTheFile) {
    const int16_t player = gStatsDatabase.GetTeamStats(0).squad[0];
    const std::string surname = Ascii(gStatsDatabase.GetPlayerSurname(player));
    ASSERT_TRUE(gStatsDatabase.CustomiseSurname(0, player, NameText::FromAscii("Quartley").c_str()));
    ASSERT_TRUE(SaveCustomisationsToCard());
    std::vector<uint8_t> good;
    {
        std::ifstream in(m_card + "/" + kCustomisationFileName, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_EQ(good.size(), kMcHeaderSize + Customisation::kBufferSize);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"short", std::vector<uint8_t>(good.begin(), good.end() - 1), "rejected"});
    std::vector<uint8_t> magic = good;
    magic[0] = 'X';
    cases.push_back({"magic", magic, "rejected"});
    std::vector<uint8_t> sum = good;
    sum[kMcHeaderSize + 10] ^= 1;
    cases.push_back({"checksum", sum, "rejected"});
    // A sealed file whose first entry names a team the database lacks.
    std::vector<uint8_t> entry = good;
    uint8_t* area = entry.data() + kMcHeaderSize + Customisation::kEntryAreaStart;
    area[0] = Customisation::kTeam, area[1] = 0, area[2] = 0xFF, area[3] = 0x7F;
    McChecksumFile header;
    header.Seal(entry.data(), entry.size());
    cases.push_back({"entry", entry, "do not fit the database"});
    for (const Case& c : cases) {
        {
            std::ofstream out(m_card + "/" + kCustomisationFileName, std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.bytes.data()), std::streamsize(c.bytes.size()));
        }
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.UnloadData();
        gStatsDatabase.LoadDataForOutgame();
        testing::internal::CaptureStderr();
        LoadCustomisationsFromCard();
        const std::string said = testing::internal::GetCapturedStderr();
        gStatsDatabase.UnloadData();
        gStatsDatabase.LoadDataForOutgame();
        EXPECT_NE(said.find(kCustomisationFileName), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << c.what << ": " << said;
        EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerSurname(player)), surname) << c.what;
    }
    // The good file again: the edit is back.
    {
        std::ofstream out(m_card + "/" + kCustomisationFileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(good.data()), std::streamsize(good.size()));
    }
    Restart();
    EXPECT_EQ(Ascii(gStatsDatabase.GetPlayerSurname(player)), "Quartley");
}

// The replace-player screen's last line: a team, a player of its squad,
// the question, and the two change places; the module hears of the answer
// through the player select.
TEST_F(FrontEndEditScreens, APlayerChosenFromAnotherSquadIsExchangedAfterTheQuestion) {
    const int16_t player = gStatsDatabase.GetTeamStats(0).squad[0];
    const int16_t incoming = gStatsDatabase.GetTeamStats(1).squad[1];
    Open("OgMenusCreateEditMenu");
    Press(kDown);
    Press(kSelect);
    Press(kSelect);
    Press(kDown, 2);  // replace
    Press(kSelect);
    ASSERT_NE(module_menus::CurrentReplacePlayerMenu(), nullptr);
    EXPECT_EQ(module_menus::PlayerToReplace(), player);
    Press(MenuItemControl::MenuKeyUp);  // round to the last line: a squad
    Press(kSelect);
    ASSERT_NE(Menu::CurrentMenu[0], nullptr);
    EXPECT_STREQ(Menu::CurrentMenu[0]->m_documentName, "TeamSelectPopupMenu");
    Press(kSelect);  // the first other team
    EXPECT_STREQ(Menu::CurrentMenu[0]->m_documentName, "PlayerSelectPopupMenu");
    // The screen's own choose and browse entries are dimmed while the
    // squad's list has the keys; its BACK lights them again.
    Menu* replace = module_menus::CurrentReplacePlayerMenu();
    const auto drawType = [replace](int text) {
        MenuGraphicLegendItem* entry = replace->m_legend.FindItem(TextID(text));
        return entry != nullptr ? int(entry->m_drawType) : -1;
    };
    for (int text : {915, 916}) EXPECT_EQ(drawType(text), MenuGraphicLegendItem::kDimmed) << text;
    Press(MenuItemControl::MenuKeyBack);
    EXPECT_STREQ(Menu::CurrentMenu[0]->m_documentName, "TeamSelectPopupMenu");
    for (int text : {915, 916}) EXPECT_EQ(drawType(text), MenuGraphicLegendItem::kNormal) << text;
    Press(kSelect);  // the same team again
    EXPECT_STREQ(Menu::CurrentMenu[0]->m_documentName, "PlayerSelectPopupMenu");
    Press(kDown);
    Press(kSelect);  // the question; no keeps everyone where he is
    Press(kSelect);
    EXPECT_EQ(gStatsDatabase.GetTeamStats(0).squad[0], player);
    EXPECT_STREQ(Menu::CurrentMenu[0]->m_documentName, "PlayerSelectPopupMenu");
    Press(kSelect);
    Press(kRight);  // yes
    Press(kSelect);
    Frames(0, 40);
    EXPECT_EQ(gStatsDatabase.GetTeamStats(0).squad[0], incoming);
    int in = 0;
    for (int16_t id : gStatsDatabase.GetTeamStats(1).squad) in += id == player ? 1 : id == incoming ? 100 : 0;
    EXPECT_EQ(in, 1);
    EXPECT_EQ(Menu::CurrentMenu[0], m_root);
    EXPECT_EQ(module_menus::CurrentReplacePlayerMenu(), nullptr);
}

// The editor's figure wears his team's kit as the match composes it: the
// shirt of a team's home slot and of its goalkeeper's slot in the menus has
// the colour the match's own composition of that team gives; a team is
// composed once (the same textures while it stays), another team's kit
// replaces it, no team leaves nothing registered, and the front end's end
// lets it go.
TEST_F(FrontEndEditScreens, TheFiguresKitIsTheTeamsAsTheMatchComposesIt) {
    using Compose = bool (*)(int16_t, bool, uint32_t*);
    const auto compose = DllManager::FunctionAs<Compose>(DllManager::kOgMenus, "_ZN8MenuKits14ComposeTeamKitEsbPj");
    const auto reset = DllManager::FunctionAs<void (*)()>(DllManager::kOgMenus, "_ZN8MenuKits23ResetMenuPlayerTexturesEv");
    ASSERT_NE(compose, nullptr);
    ASSERT_NE(reset, nullptr);
    uint32_t shirt = 0;
    EXPECT_FALSE(compose(-1, false, &shirt));
    EXPECT_EQ(TexManager::GetTexId("_menukit_shirt.pim"), -1);

    // The match's composition of team 1 at home (slots 0 and 1).
    auto home = std::make_unique<StaticTeamData>(), away = std::make_unique<StaticTeamData>();
    gStatsDatabase.LoadTeamFullData(1, *home);
    gStatsDatabase.LoadTeamFullData(0, *away);
    std::vector<void*> files;
    auto read = [&](const char* path) {
        int size = 0;
        void* file = LoadFile_func(nullptr, path, &size);
        files.push_back(file);
        return LayerTemplate::Read(file, uint32_t(size), path);
    };
    const LayerTemplate shirtTemplate = read(MatchKits::kShirtTemplate);
    const LayerTemplate sleeveTemplate = read(MatchKits::kSleeveTemplate);
    // The goalkeepers' own templates where the disc has them, as the match.
    LayerTemplate keeperTemplates[2];
    const LayerTemplate* keepers[2] = {nullptr, nullptr};
    const char* keeperPaths[2] = {MatchKits::kKeeperShirtTemplate, MatchKits::kKeeperSleeveTemplate};
    for (int i = 0; i < 2; ++i)
        if (FileSystem::FileExists(keeperPaths[i])) {
            keeperTemplates[i] = read(keeperPaths[i]);
            keepers[i] = &keeperTemplates[i];
        }
    const SingleKitData officials{};
    ASSERT_GT(MatchKits::ComposeKitTextures(*home, *away, officials, shirtTemplate, sleeveTemplate, keepers[0],
                                            keepers[1], KzGameSettings::m_GameVersion),
              0);
    auto matchShirt = [](const char* name) {
        const Texture* t = TexManager::GetNamedTexture(name);
        return t != nullptr && t->Bitmap() != nullptr ? MatchKits::ShirtColour(*t->Bitmap()) : 0xFFFFFFFFu;
    };
    const uint32_t outfield = matchShirt("_kit0_shirt.pim"), keeper = matchShirt("_kit1_shirt.pim");
    for (int slot = 0; slot < MatchKits::kSlots; ++slot)
        for (const char* part : {"shirt", "socks"})
            TexManager::RemoveTex(TexManager::GetTexId(("_kit" + std::to_string(slot) + "_" + part + ".pim").c_str()));
    for (void* file : files) Free(file);

    ASSERT_TRUE(compose(1, false, &shirt));
    EXPECT_EQ(shirt, outfield);
    const int first = TexManager::GetTexId("_menukit_shirt.pim");
    ASSERT_GE(first, 0);
    EXPECT_EQ(MatchKits::ShirtColour(*TexManager::GetTexture(first)->Bitmap()), outfield);
    ASSERT_TRUE(compose(1, false, &shirt));
    EXPECT_EQ(TexManager::GetTexId("_menukit_shirt.pim"), first);
    ASSERT_TRUE(compose(1, true, &shirt));
    EXPECT_EQ(shirt, keeper);
    ASSERT_TRUE(compose(0, false, &shirt));
    EXPECT_GE(TexManager::GetTexId("_menukit_socks.pim"), 0);
    reset();
    EXPECT_EQ(TexManager::GetTexId("_menukit_shirt.pim"), -1);
    EXPECT_EQ(TexManager::GetTexId("_menukit_socks.pim"), -1);
}

// The editor's figure wears the player's own face, composed from his
// likeness as the match composes it: the same texels the match's
// composition gives him, another player's face replacing it, the generic
// heads' pictures let go again after each, and the front end's end taking
// the face with it.
TEST_F(FrontEndEditScreens, TheFiguresFaceIsThePlayersOwnAsTheMatchComposesIt) {
    using ComposeFace = bool (*)(int16_t);
    const auto composeFace = DllManager::FunctionAs<ComposeFace>(DllManager::kOgMenus, "_ZN8MenuKits17ComposePlayerFaceEs");
    const auto reset = DllManager::FunctionAs<void (*)()>(DllManager::kOgMenus, "_ZN8MenuKits23ResetMenuPlayerTexturesEv");
    ASSERT_NE(composeFace, nullptr);
    ASSERT_NE(reset, nullptr);
    // The picture lists and the generic heads' chunk loaders, as start-up
    // makes them.
    if (gPictureList == nullptr) gPictureList = new PictureList();
    if (gAnimationList == nullptr) gAnimationList = new AnimationList();
    RegisterStartUpFileTypeLoaders();
    EXPECT_FALSE(composeFace(-1));
    EXPECT_EQ(TexManager::GetTexId("_menukit_face.pim"), -1);
    // The match's composition of a player's face from the same pictures.
    auto matchFace = [](int16_t player) {
        void* chunk = ChunkFile::Load("genericheadtextures");
        StaticPlayerData record;
        record.playerId = player;
        record.likeness = gStatsDatabase.GetPlayerLikenessStats(player);
        GenericHeadInfo info = PlayerEntity::HeadInfoOf(record);
        BitMap face;
        GenericHeadTables::CreatePlayerFace(info, face);
        std::vector<uint8_t> texels;
        if (face.m_texels != nullptr) texels.assign(face.m_texels, face.m_texels + face.m_texelSize);
        gPictureList->RemoveLabel("GenericHeadBitmaps");
        gAnimationList->RemoveLabel("GenericHeadPalettes");
        Free(chunk);
        return texels;
    };
    auto menuFace = [] {
        const Texture* t = TexManager::GetPotentiallyNullNamedTexture("_menukit_face.pim");
        std::vector<uint8_t> texels;
        if (t != nullptr && t->Bitmap() != nullptr && t->Bitmap()->m_texels != nullptr)
            texels.assign(t->Bitmap()->m_texels, t->Bitmap()->m_texels + t->Bitmap()->m_texelSize);
        return texels;
    };
    // Two players whose faces differ.
    const int16_t first = gStatsDatabase.GetTeamStats(1).squad[0];
    ASSERT_GE(first, 0);
    const std::vector<uint8_t> firstFace = matchFace(first);
    ASSERT_FALSE(firstFace.empty());
    int16_t second = -1;
    std::vector<uint8_t> secondFace;
    for (int16_t player = int16_t(first + 1); player < gStatsDatabase.NumPlayers() && second < 0; ++player) {
        secondFace = matchFace(player);
        if (secondFace != firstFace) second = player;
    }
    ASSERT_GE(second, 0);
    const char* const kTemplate = "/Resources/Generic_Head_Textures/B/Templates/B_TEMPLATE.BMP";
    for (const auto& [player, face] : {std::pair{first, firstFace}, std::pair{second, secondFace}}) {
        ASSERT_TRUE(composeFace(player)) << player;
        EXPECT_EQ(menuFace(), face) << player;
        EXPECT_EQ(gPictureList->FindBitmap(kTemplate), nullptr);
    }
    reset();
    EXPECT_EQ(TexManager::GetTexId("_menukit_face.pim"), -1);
}

// The sample's first team as the front end's squads hold it: its own data,
// under a team manager.
struct OwnSquad {
    StaticTeamData team;
    TeamManager manager;
    OwnSquad() {
        gStatsDatabase.LoadTeamFullData(0, team);
        manager.Reset(false);
        manager.SetTeam(&team);
    }
};

// In a season's context a team-management list keeps the module's player
// information and season figures beside it, following the cursor.
TEST_F(FrontEndEditScreens, ASeasonListKeepsThePlayersInformationAndFiguresBesideIt) {
    // Their looks as the front end's chunk set registers them (each entry
    // read in place).
    std::vector<std::unique_ptr<test::CompiledEntry>> looks;
    for (const char* name : {"PlayerInfoPopupMenu", "PlayerSeasonStatsPopupMenu"}) {
        std::ifstream in(test::SourceDir() + "/content/menus/looks/" + name + ".xml");
        ASSERT_TRUE(in.good()) << name;
        looks.push_back(std::make_unique<test::CompiledEntry>(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())));
        LoadMenuXmlChunk(looks.back()->bytes, name, looks.back()->size, nullptr);
    }
    // The front end's squads: the team's own data.
    Menu::m_IsOutGame = true;
    OwnSquad squad;
    const StaticTeamData& team = squad.team;
    TeamManager& manager = squad.manager;
    TeamManagementMenu half(TextID{7}, &m_control, TrueFunc);
    half.SetTeamManager(&manager);
    TeamManagementMenu::m_Context = 1;
    StartingLineupPopupMenu list(TextID{5}, &m_control, TrueFunc, &manager);
    list.SetParent(&half);
    list.Setup();
    TeamManagementMenu::m_Context = 0;
    ASSERT_NE(list.InfoPopup(), nullptr);
    ASSERT_NE(list.SeasonStatsPopup(), nullptr);
    EXPECT_STREQ(list.InfoPopup()->m_documentName, "PlayerInfoPopupMenu");
    EXPECT_STREQ(list.SeasonStatsPopup()->m_documentName, "PlayerSeasonStatsPopupMenu");
    list.Open();
    auto* info = static_cast<TablePopupMenu*>(list.InfoPopup());
    auto* figures = static_cast<TablePopupMenu*>(list.SeasonStatsPopup());
    EXPECT_TRUE(info->IsAlwaysDisplayed());
    ASSERT_EQ(info->GetNumRows(), 4);
    EXPECT_EQ(figures->GetNumRows(), 5);
    auto name = [&] { return info->GetTableMenuItem(0, 1)->CellString()->m_text.ToAscii(); };
    auto fullName = [&](int index) {
        uint16_t text[StaticPlayerData::kNameChars * 2 + 2] = {};
        team.players[index].GetFullName(text, sizeof text / sizeof text[0]);
        UnicodeString s;
        s.BuildFromZelString(text);
        return s.ToAscii();
    };
    EXPECT_EQ(name(), fullName(0));
    // Their looks: the information's columns from "INFOCOLUMNPOS…", its rows
    // from its corner, the figures' from "STATSCOLUMNPOS…" and the first
    // column's height; each draws its look's box.
    EXPECT_STREQ(info->m_keyPrefix, "INFO");
    EXPECT_EQ(info->m_noMargin, 1);
    EXPECT_STREQ(figures->m_keyPrefix, "STATS");
    EXPECT_EQ(figures->m_originFromFirstCol, 1);
    // The look's columns survive the rows made for the player: the value
    // 0.065 right of the label, the figure against the box's right edge.
    ASSERT_EQ(info->ColumnFormatCount(), 2u);
    EXPECT_NEAR(info->GetColX(1), 0.065f, 1e-5f);
    ASSERT_EQ(figures->ColumnFormatCount(), 2u);
    EXPECT_EQ(figures->ColumnFormat(1)->m_alignment, MenuString::kRight);
    EXPECT_NEAR(figures->GetColX(1) + figures->GetColWidth(1), 0.2f, 1e-5f);
    EXPECT_GT(info->m_symbols.Count(), 0);
    EXPECT_GT(figures->m_symbols.Count(), 0);
    ASSERT_GT(list.ItemCount(), 1);
    ASSERT_EQ(list.GetSelected(), list.FirstItem());
    list.CursorDown();
    ASSERT_EQ(list.GetSelected(), list.FirstItem()->m_next);
    EXPECT_EQ(name(), fullName(1));
    list.Close();
    list.Exit();
    EXPECT_EQ(list.InfoPopup(), nullptr);
    Menu::m_IsOutGame = false;
    Menu::FreeMenuDocuments();
}

// A friendly with an edited team and the challenge keep each player's
// information beside the lists in its wide look, without season figures; a
// friendly of unedited teams shows neither, a season fixture both.
TEST_F(FrontEndEditScreens, AnEditedTeamAndTheChallengeKeepTheWideInformationOnly) {
    const int32_t matchType = gMatchData.matchType;
    const int16_t ids[2] = {gMatchData.Team(0).teamId, gMatchData.Team(1).teamId};
    gMatchData.Team(0).teamId = 2;
    gMatchData.Team(1).teamId = 3;
    struct Case {
        int32_t matchType;
        bool edited;
        int32_t context;
    };
    const Case cases[] = {{1, false, 0}, {2, false, 1}, {4, false, 3}, {1, true, 2}, {2, true, 1}, {4, true, 3}};
    for (const Case& c : cases) {
        gStatsDatabase.ClearCustomisations();
        // The away team's edit counts as much as the home team's.
        if (c.edited) {
            ASSERT_TRUE(gStatsDatabase.CustomiseSurname(3, gStatsDatabase.GetTeamStats(3).squad[0],
                                                        NameText::FromAscii("Quartley").c_str()));
        }
        gMatchData.matchType = c.matchType;
        EXPECT_EQ(TeamManagementMenu::ContextOfMatch(), c.context) << c.matchType << " " << c.edited;
    }
    gStatsDatabase.ClearCustomisations();
    gMatchData.matchType = matchType;
    gMatchData.Team(0).teamId = ids[0];
    gMatchData.Team(1).teamId = ids[1];

    std::ifstream in(test::SourceDir() + "/content/menus/looks/CustomPlayerInfoPopupMenu.xml");
    ASSERT_TRUE(in.good());
    test::CompiledEntry look(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    LoadMenuXmlChunk(look.bytes, "CustomPlayerInfoPopupMenu", look.size, nullptr);
    Menu::m_IsOutGame = true;
    OwnSquad squad;
    TeamManager& manager = squad.manager;
    for (int context : {2, 3}) {
        TeamManagementMenu half(TextID{7}, &m_control, TrueFunc);
        half.SetTeamManager(&manager);
        TeamManagementMenu::m_Context = context;
        StartingLineupPopupMenu list(TextID{5}, &m_control, TrueFunc, &manager);
        list.SetParent(&half);
        list.Setup();
        TeamManagementMenu::m_Context = 0;
        ASSERT_NE(list.InfoPopup(), nullptr) << context;
        EXPECT_EQ(list.SeasonStatsPopup(), nullptr) << context;
        EXPECT_STREQ(list.InfoPopup()->m_documentName, "CustomPlayerInfoPopupMenu");
        list.Open();
        auto* info = static_cast<TablePopupMenu*>(list.InfoPopup());
        EXPECT_TRUE(info->IsAlwaysDisplayed());
        ASSERT_EQ(info->GetNumRows(), 4);
        // The wide look's columns: the value 0.09 right of the label, the
        // box across the half.
        ASSERT_EQ(info->ColumnFormatCount(), 2u) << context;
        EXPECT_NEAR(info->GetColX(1), 0.09f, 1e-5f);
        EXPECT_GT(info->m_symbols.Count(), 0);
        const std::string first = info->GetTableMenuItem(0, 1)->CellString()->m_text.ToAscii();
        list.CursorDown();
        EXPECT_NE(info->GetTableMenuItem(0, 1)->CellString()->m_text.ToAscii(), first) << context;
        list.Close();
        list.Exit();
        EXPECT_EQ(list.InfoPopup(), nullptr);
    }
    Menu::m_IsOutGame = false;
    Menu::FreeMenuDocuments();
}

}  // namespace front_end_edit_screens_test
