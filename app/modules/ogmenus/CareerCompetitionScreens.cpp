/*
 * Builds the table popups a career opens over its screens: a league table, or a cup's ties listed
 * round by round. OpenCareerTable hands a new table to the caller's slot and posts it; the table's
 * Setup then names the competition, fills the rows and recreates the scroll bar, and Exit drops
 * the rows again. Both tables share CareerTableMenu's look and its opening and closing steps, and
 * differ in their Fill. Fill reads the global season and fixtures afresh each time, so a reopened
 * table shows the present state. The helpers ahead of the classes turn the fixtures of one tie
 * into the texts of one row.
 */
#include "app/modules/ogmenus/CareerCompetitionScreens.h"

#include <cstdio>

#include "app/CommandLine.h"
#include "app/Log.h"
#include "app/modules/ogmenus/CareerMenus.h"
#include "manage/competitions/CompDesc.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/transfers/HumanManagerMarket.h"
#include "menu/text/TextTable.h"

namespace ogmenus {

const MenuInfo CareerLeagueTableMenu::m_Info(262, &menu_records::SimpleTablePopupMenuWithScrollBar);
const MenuInfo CareerCupTiesMenu::m_Info(263, &menu_records::SimpleTablePopupMenuWithScrollBar);

namespace {

// The texts of the tables.
enum : int {
    // The nine headings follow the league table's Column order, but Fill names each of them in its
    // own array, so a text that gets another number needs changing only here.
    kPositionHeading = 2761,
    kClubHeading = 2762,
    kPlayedHeading = 2763,
    kWonHeading = 2764,
    kDrawnHeading = 2765,
    kLostHeading = 2766,
    kForHeading = 2767,
    kAgainstHeading = 2768,
    kPointsHeading = 2769,
    kVersus = 2770,
    kAfterExtraTime = 2771,
    kOnPenalties = 2772,  // "%s": the shoot-out's score
    kLegs = 2773,         // "%s": each leg's score
    kReplay = 2774,       // "%s": the replay's score or day
    kToBeDrawn = 2775,
};

// The tables' window: the whole display, their looks placing the box, the
// columns and the scroll bar.
constexpr float kWindowX = 0.0f, kWindowY = 0.0f, kWindowWidth = 1.0f, kWindowHeight = 1.0f;
// Rows shown at once (a league's header and ten clubs).
constexpr uint16_t kRowsShown = 11;
// The row filter both tables give their base. Any mark other than kHeadingRow lets the cursor in,
// which is why the cup's Fill overwrites the mark when a table holds headings alone.
bool SelectableRow(MenuItem* cell) { return cell->m_userValue != CareerCupTiesMenu::kHeadingRow; }

std::string Score(int a, int b) { return std::to_string(a) + "-" + std::to_string(b); }

// A team that is not the home side gets the away goals, so callers must pass one of the match's
// two teams. Asking by team keeps a row's order when a later fixture swaps the grounds.
int GoalsOf(const Match& m, uint16_t team) { return m.GetHomeTeam() == team ? m.GetHomeGoals() : m.GetAwayGoals(); }

int ShootoutGoalsOf(const Match& m, uint16_t team) {
    return m.GetHomeTeam() == team ? m.GetHomeShootoutGoals() : m.GetAwayShootoutGoals();
}

// Extra time and the shoot-out of a played fixture, the row's first team's
// figures first.
void AddFinish(std::vector<std::string>& parts, const Match& m, uint16_t first, uint16_t second) {
    // The two marks are asked separately: a match with both gives two parts, extra time before
    // penalties.
    if (m.IsExtraTime()) parts.push_back(GetText(TextID{kAfterExtraTime}).ToAscii());
    if (m.IsShootout())
        parts.push_back(CareerTextWith(kOnPenalties, Score(ShootoutGoalsOf(m, first), ShootoutGoalsOf(m, second))).ToAscii());
}

// The separator goes in only once there is text before it: "1-0" and "2-2" give "1-0, 2-2", one
// part stays bare and no parts give an empty string, which AddTie takes to mean no detail cell.
std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += ", ";
        text += part;
    }
    return text;
}

// A tie's row: its teams as its first fixture has them, the score (over
// two legs, the aggregate) and what else decided it or is still to come.
struct TieRow {
    // Team ids of the first fixture. Each score in the row is given in this order, also for a leg
    // or replay played on the other ground.
    uint16_t home = 0, away = 0;
    std::string score, detail;
};

// Expects at least one fixture, in the order they are played, since front() is read unasked. A tie
// over legs is summed up; in other ties the first match gives the score and a second fixture
// counts as its replay, told in the detail.
TieRow MakeTieRow(const std::vector<uint16_t>& tie) {
    const Match& first = gAllMatches[tie.front()];
    TieRow row;
    row.home = first.GetHomeTeam();
    row.away = first.GetAwayTeam();
    std::vector<std::string> parts;
    // A leg number alone is not enough: a tie with a single fixture has nothing to add up and is
    // shown as a plain match.
    if (first.GetLeg() != 0 && tie.size() > 1) {
        const Match* next = nullptr;  // the first leg still to play
        int a = 0, b = 0;
        std::vector<std::string> legs;
        const Match* last = nullptr;
        // Suppose A beats B 2-1 at home and wins 3-1 away. The row's home is A, so the first leg
        // adds 2 and 1, the second 3 and 1: the score reads 5-2 and the legs 2-1, 3-1.
        for (uint16_t f : tie) {
            const Match& leg = gAllMatches[f];
            if (!leg.IsPlayed()) {
                // Only the first unplayed leg is kept; its day is the one the detail names.
                if (next == nullptr) next = &leg;
                continue;
            }
            a += GoalsOf(leg, row.home);
            b += GoalsOf(leg, row.away);
            legs.push_back(Score(GoalsOf(leg, row.home), GoalsOf(leg, row.away)));
            last = &leg;
        }
        // No played leg means last is still null, and the row shows the versus text rather than a
        // 0-0 nobody played.
        row.score = last != nullptr ? Score(a, b) : GetText(TextID{kVersus}).ToAscii();
        if (!legs.empty()) parts.push_back(CareerTextWith(kLegs, Joined(legs)).ToAscii());
        // How the tie finished is read from its last leg, and only when no leg is still to come.
        if (last != nullptr && next == nullptr) AddFinish(parts, *last, row.home, row.away);
        if (next != nullptr) parts.push_back(CareerDateText(gSeason.GetDateOfMatch(next->Index())));
    } else {
        if (first.IsPlayed()) {
            row.score = Score(GoalsOf(first, row.home), GoalsOf(first, row.away));
            AddFinish(parts, first, row.home, row.away);
        } else {
            row.score = GetText(TextID{kVersus}).ToAscii();
            parts.push_back(CareerDateText(gSeason.GetDateOfMatch(tie.front())));
        }
        // The replay is mentioned only after the first match has been played; the row's score
        // remains that of the first match.
        if (tie.size() > 1 && first.IsPlayed()) {
            const Match& replay = gAllMatches[tie[1]];
            if (replay.IsPlayed()) {
                // Collected apart from parts because it belongs inside the replay's own text, next
                // to the replay's score.
                std::vector<std::string> finish;
                AddFinish(finish, replay, row.home, row.away);
                std::string text = Score(GoalsOf(replay, row.home), GoalsOf(replay, row.away));
                if (!finish.empty()) {
                    // Appended piece by piece: GCC 12 takes " " + string for an
                    // overlapping copy in the release build.
                    text += ' ';
                    text += Joined(finish);
                }
                parts.push_back(CareerTextWith(kReplay, text).ToAscii());
            } else {
                parts.push_back(CareerTextWith(kReplay, CareerDateText(gSeason.GetDateOfMatch(tie[1]))).ToAscii());
            }
        }
    }
    row.detail = Joined(parts);
    return row;
}

// A round's ties hold its teams once its draw has placed them: before, its
// fixtures hold the slots' numbers.
bool IsDrawn(const CompHuman& cup, unsigned round) {
    const CompRoundBase& r = cup.GetRound(round);
    if (r.Fixtures().empty() || !cup.HasRoundStarted(round)) return false;
    // A single fixture naming a team the round does not hold keeps the whole round undrawn, so
    // Fill shows its heading without ties instead of taking slot numbers for clubs.
    for (uint16_t f : r.Fixtures())
        if (!r.HasTeam(gAllMatches[f].GetHomeTeam()) || !r.HasTeam(gAllMatches[f].GetAwayTeam())) return false;
    return true;
}

// kClubsLeague is a marker and no competition's id, so it is caught before the lookup. Callers
// check the answer for null.
Competition* FindCompetition(uint16_t compId) {
    return compId == kClubsLeague ? gSeason.GetHumansLeagueDivision() : gSeason.GetCompetition(compId);
}

}  // namespace

void OpenCareerTable(Menu* screen, std::unique_ptr<Menu>& slot, std::unique_ptr<CareerTableMenu> table) {
    // Noted before the table is posted, while the line that asked for it is still the screen's
    // choice.
    table->m_opener = screen->m_selected;
    table->SetParent(screen);
    table->SetWindow(kWindowX, kWindowY, kWindowWidth, kWindowHeight);
    // The slot owns the table from here, and one it held before is destroyed by the move. The
    // parameter is empty afterwards, hence slot.get() below.
    slot = std::move(table);
    screen->PostOpen(slot.get(), false, true);
}

void CareerTableMenu::Close() {
    // Both pointers are copied before the base closes the table, so the restoring below does not
    // depend on what closing does to the members.
    Menu* screen = m_parent;
    MenuItem* opener = m_opener;
    SimpleTablePopupMenuWithScrollBar::Close();
    // A table that was not opened through OpenCareerTable has no opener and simply closes.
    if (screen == nullptr || opener == nullptr) return;
    screen->ResetSelected();
    screen->SetSelected(opener);
}

// ---- CareerLeagueTableMenu ----

void CareerTableMenu::UseReadOnlyLook(const char* document) {
    // Called from both constructors, so the look is settled before the first Setup.
    m_documentName = document;
    m_readSymbols = 1;
    m_noMargin = 1;
    m_originFromFirstCol = 1;
    // The cells take their columns' looks; a row is only read here.
    m_useMenuItemFormat = 0;
    m_closeOnSelect = 0;
    SetInTransition("fade_in_transition");
    SetOutTransition("fade_out_transition");
}

void CareerTableMenu::SetupFor(uint16_t compId) {
    SimpleTablePopupMenuWithScrollBar::Setup();
    ms_CurrentMenuSection = kCareerSection;
    // A competition that is not found leaves the line at the foot as the base's set-up made it.
    if (const Competition* competition = FindCompetition(compId))
        SetInfoString2(AsciiText(CareerCompetitionName(*competition)));
}

void CareerTableMenu::ExitTable() {
    SimpleTablePopupMenuWithScrollBar::Exit();
    DeleteAllRows();
    // The selection may point at a cell just deleted, so it must not survive the rows.
    m_selected = nullptr;
}

CareerLeagueTableMenu::CareerLeagueTableMenu(TextID title, MenuItemControl* control, const char* document,
                                             uint16_t compId, std::string logName)
    : MenuBase(&m_Info), CareerTableMenu(title, control, SelectableRow, true, 0, kColumns),
      m_compId(compId), m_logName(std::move(logName)) {
    UseReadOnlyLook(document);
}

// Fill comes before the scroll bar is recreated, so the bar is made for the rows and the window
// height that Fill has set. The cup table keeps the same order.
void CareerLeagueTableMenu::Setup() {
    SetupFor(m_compId);
    Fill();
    RecreateScrollBar();
}

void CareerLeagueTableMenu::Exit() { ExitTable(); }

void CareerLeagueTableMenu::Fill() {
    DeleteAllRows();
    m_clubRow = -1;
    AddRow();
    static constexpr TextID kHeadings[kColumns] = {kPositionHeading, kClubHeading, kPlayedHeading,
                                                   kWonHeading,      kDrawnHeading, kLostHeading,
                                                   kForHeading,      kAgainstHeading, kPointsHeading};
    // AddString names only a column and writes into the row AddRow made last, so each row has to
    // be finished before the next is added.
    for (uint8_t c = 0; c < kColumns; ++c) AddString(c, kHeadings[c]);
    Competition* competition = FindCompetition(m_compId);
    // Only the competitions the season plays out (those with fixtures) keep
    // tables.
    auto* league = competition != nullptr && competition->HasFixtures() ? static_cast<CompHuman*>(competition) : nullptr;
    std::vector<TableTeam> rows;
    // A missing league and a refused table end the same way, with no rows, and so with the single
    // line added below.
    if (league == nullptr || !league->GetLeagueTable(rows, 0)) rows.clear();
    const int16_t club = HumanManagerMarket::Club();
    int place = 0;
    for (const TableTeam& row : rows) {
        // 0xFFFF marks an entry without a team. It is skipped before place goes up, so the
        // positions run 1, 2, 3 without a gap.
        if (row.teamId == 0xFFFF) continue;
        ++place;
        // Ten wins, four draws and six defeats make 20 played.
        const int played = row.AllWins() + row.draws + row.losses;
        AddRow();
        const int figures[] = {place, played, row.AllWins(), row.draws, row.losses, row.goalsFor, row.goalsAgainst,
                               row.points};
        AddString(kPosition, NumberText(figures[0]));
        AddString(kClub, AsciiText(CareerTeamName(row.teamId)));
        // figures leaves out the club's name, so it runs one behind the columns: kPlayed (2) reads
        // figures[1] and kPoints (8) reads figures[7], the last.
        for (uint8_t c = kPlayed; c < kColumns; ++c) AddString(c, NumberText(figures[c - 1]));
        // A club of -1 becomes 0xFFFF here, which the skip above has ruled out, so no row is
        // marked then.
        const bool isClub = row.teamId == uint16_t(club);
        if (isClub) {
            // The heading is row 0, so a club in first place has row 1, and the test for > 0 below
            // holds whenever the club was found.
            m_clubRow = GetNumRows() - 1;
            SetRowColour(uint16_t(m_clubRow), kClubRowColour);
        }
        char line[160];
        std::snprintf(line, sizeof line, "%2d %s  P%d W%d D%d L%d  %d-%d  %d pts", place,
                      CareerTeamName(row.teamId).c_str(), played, row.AllWins(), row.draws, row.losses, row.goalsFor,
                      row.goalsAgainst, row.points);
        LogPrintf(kLogInfo, "Career: %s%s %s\n", m_logName.c_str(), isClub ? " (the career's club)" : "", line);
    }
    // place counts the rows really added, so a table whose entries were all skipped gets this line
    // too.
    if (place == 0) {
        AddRow();
        AddString(kClub, TextID{career_texts::kNothingYet});
    }
    SetNumDisplayRows(kRowsShown);
    // The cursor starts on the club.
    m_selectedRow = uint16_t(m_clubRow > 0 ? m_clubRow : m_firstDataRow);
}

// ---- CareerCupTiesMenu ----

CareerCupTiesMenu::CareerCupTiesMenu(TextID title, MenuItemControl* control, uint16_t compId)
    : MenuBase(&m_Info), CareerTableMenu(title, control, SelectableRow, false, 0, kColumns),
      m_compId(compId) {
    UseReadOnlyLook(kDocument);
}

void CareerCupTiesMenu::Setup() {
    SetupFor(m_compId);
    Fill();
    RecreateScrollBar();
}

void CareerCupTiesMenu::Exit() { ExitTable(); }

void CareerCupTiesMenu::AddHeading(const UnicodeString& name, const UnicodeString& detail) {
    AddRow();
    TableMenuItem* cell = AddString(kHome, name);
    // The mark sits on the first column's cell because that is the cell IsHeading looks at.
    cell->m_userValue = CareerCupTiesMenu::kHeadingRow;
    if (detail.Length() != 0) AddString(kDetail, detail);
    SetRowColour(uint16_t(GetNumRows() - 1), kRoundHeadingColour);
}

void CareerCupTiesMenu::AddTie(const std::vector<uint16_t>& tie, const std::string& logName) {
    const TieRow row = MakeTieRow(tie);
    AddRow();
    AddString(kHome, AsciiText(CareerTeamName(row.home)));
    AddString(kScore, AsciiText(row.score));
    AddString(kAway, AsciiText(CareerTeamName(row.away)));
    if (!row.detail.empty()) AddString(kDetail, AsciiText(row.detail));
    const int16_t club = HumanManagerMarket::Club();
    // The sign is tested before the cast, because -1 would otherwise turn into 0xFFFF and could be
    // compared as if it were a team.
    const bool isClub = club >= 0 && (row.home == uint16_t(club) || row.away == uint16_t(club));
    if (isClub) {
        // Fill adds ties round by round, so the last entry is the club's latest tie, where the
        // cursor starts.
        m_clubRows.push_back(GetNumRows() - 1);
        SetRowColour(uint16_t(GetNumRows() - 1), kClubRowColour);
    }
    LogPrintf(kLogInfo, "Career: %s%s: %s %s %s%s%s\n", logName.c_str(), isClub ? " (the career's club)" : "",
              CareerTeamName(row.home).c_str(), row.score.c_str(), CareerTeamName(row.away).c_str(),
              row.detail.empty() ? "" : ", ", row.detail.c_str());
}

void CareerCupTiesMenu::Fill() {
    DeleteAllRows();
    m_clubRows.clear();
    Competition* competition = FindCompetition(m_compId);
    int ties = 0;
    // The cast below is unchecked, so this test has to stand before it: only competitions with
    // fixtures are taken as CompHuman.
    if (competition != nullptr && competition->HasFixtures()) {
        auto* cup = static_cast<CompHuman*>(competition);
        const std::string name = CareerCompetitionName(*cup);
        for (unsigned r = 0; r < cup->GetNumRounds(); ++r) {
            const RoundDesc* desc = cup->GetRound(r).GetDesc();
            const UnicodeString roundName = desc != nullptr
                                                ? UnicodeString(GetText(GetRoundNameTextIDFromOffset(desc->roundPhase)))
                                                : CareerTextWith(career_texts::kRound, std::to_string(r + 1));
            if (!IsDrawn(*cup, r)) {
                // An undrawn round keeps its heading, and the loop goes on, since each round is
                // tested by itself.
                AddHeading(roundName, GetText(TextID{kToBeDrawn}));
                continue;
            }
            AddHeading(roundName, UnicodeString());
            const std::string logName = name + ", " + roundName.ToAscii();
            for (const std::vector<uint16_t>& tie : KnockoutTies(cup->GetRound(r).Fixtures())) {
                AddTie(tie, logName);
                ++ties;
            }
        }
    }
    if (ties == 0) {
        // Nothing drawn yet: the rounds' names take the cursor.
        for (int row = 0; row < GetNumRows(); ++row) GetTableMenuItem(uint16_t(row), kHome)->m_userValue = -1;
        // No heading either means no competition, no fixtures or no rounds; one line keeps the
        // table from being empty.
        if (GetNumRows() == 0) {
            AddRow();
            AddString(kHome, TextID{career_texts::kNothingYet});
        }
    }
    SetNumDisplayRows(kRowsShown);
    // The cursor starts on the club's latest tie.
    m_selectedRow = uint16_t(!m_clubRows.empty() ? m_clubRows.back() : 0);
}

}  // namespace ogmenus
