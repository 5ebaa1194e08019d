#pragma once
// The season's screens: the main menu's Season line opens the career's hub.
// Without a career it offers a new one (the club picked from the world's
// divisions); with one it shows the date and the next match and leads to
// the day's play (through the controller and team-management screens, a
// season fixture's match), a day left to the computer, the squad, the
// transfer market, fixtures, tables, news, statistics, finances and the
// career saved to the card. The career itself is gCareer
// (manage/season/Career.h); its card is the program's (app/CareerSession.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/ogmenus/FriendlyMenus.h"
#include "app/modules/ogmenus/ModuleQuestions.h"
#include "menu/Menu.h"
#include "menu/MenuVariable.h"

namespace career_texts {
enum : int {
    kCareer = 2650,
    kNewCareer = 2651,
    kClubGroup = 2652,
    kClub = 2653,
    kStart = 2654,
    kPlayNext = 2655,
    kSimulateDay = 2656,
    kSquad = 2657,
    kTransfers = 2658,
    kFixtures = 2659,
    kTables = 2660,
    kNews = 2661,
    kStatistics = 2662,
    kFinances = 2663,
    kSaveCareer = 2664,
    kHalfLength = 2665,
    kToday = 2666,         // "%s": the date
    kNextMatch = 2667,     // "%s": the fixture
    kNoMatchLeft = 2668,
    kSearch = 2669,
    kShortList = 2670,
    kBidsForPlayers = 2671,
    kListings = 2672,
    kBidAmount = 2673,
    kPlaceBid = 2674,
    kAddToShortList = 2675,
    kBidPlaced = 2676,
    kRefused = 2677,       // "%s": why
    kCareerSaved = 2678,
    kCardRefused = 2679,
    kBalance = 2680,
    kAccept = 2681,
    kRefuse = 2682,
    kEndOfSeason = 2683,
    kSeasonOver = 2684,
    kNothingYet = 2685,
    kSortBy = 2686,
    kSortRating = 2687,
    kSortValue = 2688,
    kSortAge = 2689,
    kDone = 2690,
    kListed = 2691,
    kNotListed = 2692,
    kTakeOffShortList = 2693,
    kSeasonEnded = 2694,   // "%s": the next season or the career's end
    kNextSeason = 2695,
    kCareerOver = 2696,
    kTransferDay = 2697,   // "%d": days to the next transfer day
    kMedals = 2698,
    kSeasonReport = 2699,
    kSquadTable = 2700,
    kNoWinner = 2701,
    kCompetitions = 2702,
    kRound = 2703,         // "%s": the round's number
    kMinutes = 1736,
};
}  // namespace career_texts

// The section whose background the season's screens show.
inline constexpr int32_t kCareerSection = 2;

class Competition;
class Date;

namespace ogmenus {

// The career's card hooks for the Memory card screen.
void InstallCareerCardHooks();

// A player's line in the career's lists: position, name, age, rating and
// value, and his club when asked.
std::string CareerPlayerLine(int16_t player, bool withClub);
// A club's name, a day, a competition's name as the career's screens show
// them; a text with its "%s" filled.
std::string CareerTeamName(int team);
std::string CareerDateText(const Date& date);
std::string CareerCompetitionName(const Competition& competition);
UnicodeString CareerTextWith(TextID text, const std::string& value);

// The hub.
class OGMENUS_EXPORT CareerMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerMenu";

    CareerMenu(TextID title, MenuItemControl* control, Predicate predicate);
    ~CareerMenu() override;
    void Setup() override;
    void Exit() override;
    void ReOpen() override;

    // The hub's lines for the career as it stands (the club chooser without
    // one).
    void Refresh();

private:
    static constexpr int kInfoLines = 3;
    // The club and its money, today, the next fixture.
    static std::string InfoText(int line);
    void RefreshInfo();
    void BuildClubChooser();
    void BuildHub();
    static void StartCareer(FunctionItem* item);
    static void PlayNext(FunctionItem* item);
    static void SimulateDay(FunctionItem* item);
    static void EndSeason(FunctionItem* item);
    static void Save(FunctionItem* item);
    static void OpenTable(FunctionItem* item);
    static void ClubGroupChanged(SelectionItem* item);

    TeamGroups m_groups;
    int32_t m_group = 0;
    int32_t m_club = 0;
    int32_t m_halfIndex = 0;
    std::vector<std::unique_ptr<MenuVariable>> m_variables;
    std::vector<UnicodeString> m_halfNames;
    SelectionItem* m_clubItem = nullptr;
    MenuItem* m_infoLines[kInfoLines] = {};
    std::unique_ptr<Menu> m_kickOffScreens;
    // The club's league's table.
    std::unique_ptr<Menu> m_table;
    // What the last season to end left.
    std::unique_ptr<Menu> m_seasonEnd;
};

// A screen of lines the career fills as it opens (fixtures, news,
// statistics, finances, the market's lists, the club's competitions, each
// of which opens its own table): each line a title, and selecting one runs
// the screen's action for its value.
class OGMENUS_EXPORT CareerListMenu : public Menu {
public:
    static const MenuInfo m_Info;
    enum Kind : int {
        kFixtureList,
        kNewsList,
        kStatisticsList,
        kFinanceList,
        kSearchList,
        kShortListList,
        kBidsList,
        kListingsList,
        kCompetitionsList,
        kKinds
    };
    static const char* DocumentOf(Kind kind);

    CareerListMenu(TextID title, MenuItemControl* control, Predicate predicate, Kind kind);
    ~CareerListMenu() override;
    void Setup() override;
    void Exit() override;
    void ReOpen() override;

    Kind GetKind() const { return m_kind; }
    // The players of the market search, in the order shown.
    const std::vector<int16_t>& Players() const { return m_players; }
    // The market search over every position of the world, open.
    bool ShowsWholeWorld() const { return IsOpen() && m_kind == kSearchList && m_positionGroup == 4; }
    // The player's figures and his season so far in a box (the item's
    // argument is the player); the squad's lines take it too.
    static void PlayerInfo(FunctionItem* item);

private:
    void Fill();
    void FillFixtures();
    void FillNews();
    void FillStatistics();
    void FillFinances();
    void FillSearch();
    void FillSearchPlayers();
    void FillShortList();
    void FillBids();
    void FillListings();
    void FillCompetitions();
    void AddLine(const std::string& text, FunctionItem::Callback callback = nullptr, int64_t argument = 0);
    static void OpenBid(FunctionItem* item);
    static void ToggleListing(FunctionItem* item);
    static void SearchChanged(SelectionItem* item);
    static void OpenCompetition(FunctionItem* item);

    Kind m_kind;
    int32_t m_positionGroup = 4;
    int32_t m_sortKey = 0;
    std::vector<std::unique_ptr<MenuVariable>> m_variables;
    std::vector<int16_t> m_players;
    std::unique_ptr<Menu> m_next;
};

// The transfer market's screen: the search, the short list, the bids for
// his players and his listings.
class OGMENUS_EXPORT CareerTransfersMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerTransfersMenu";
    CareerTransfersMenu(TextID title, MenuItemControl* control, Predicate predicate);
    void Setup() override;
    void Exit() override;
};

// One player of another club: his figures, a bid (the amount in the game's
// currency) and the short list. A bid for one of the human's players opens
// it answering instead: accept or refuse.
class OGMENUS_EXPORT CareerBidMenu : public Menu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerBidMenu";
    CareerBidMenu(MenuItemControl* control, int16_t player, int16_t biddingClub);
    void Setup() override;
    void Exit() override;

    int16_t Player() const { return m_player; }

private:
    static void PlaceBid(FunctionItem* item);
    static void ShortList(FunctionItem* item);
    static void Answer(FunctionItem* item);

    int16_t m_player;
    int16_t m_biddingClub;  // -1: a bid of the human's
    uint32_t m_amount = 0;
    std::unique_ptr<MenuVariable> m_amountVariable;
};

}  // namespace ogmenus
