#pragma once
// A competition's own screens: tables with a row cursor and a scroll bar,
// opened over the screen that asks for them. A league's table: position,
// club, played, won, drawn, lost, goals for and against, points; the
// career club's row marked and the cursor on it. A cup's ties round by
// round under the rounds' names: the pair, the score (the aggregate of a
// tie over two legs), extra time, penalties, the legs and a replay beside
// it, or the day a tie is still to be played; a round not yet drawn stands
// as its name alone; the club's ties marked and the cursor on its latest.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "menu/TablePopupMenuWithScrollBar.h"

#include "app/modules/ogmenus/ModuleQuestions.h"

namespace ogmenus {

// The career club's rows.
inline constexpr RGBA32 kClubRowColour{250, 210, 60, 128};
// A cup round's name over its ties.
inline constexpr RGBA32 kRoundHeadingColour{140, 190, 250, 128};
// The competition a table shows when none is named: the club's league.
inline constexpr uint16_t kClubsLeague = 0xFFFF;

// A table opened from a screen's line: as it closes the line is the
// screen's choice again (a closing popup leaves itself as its parent's
// choice, which is no line of the screen, so the screen's cursor could not
// move on from it).
class OGMENUS_EXPORT CareerTableMenu : public SimpleTablePopupMenuWithScrollBar {
public:
    using SimpleTablePopupMenuWithScrollBar::SimpleTablePopupMenuWithScrollBar;
    void Close() override;

    MenuItem* m_opener = nullptr;

protected:
    // A read-only table in the look `document`: the cells take their
    // columns' looks, Select leaves it open.
    void UseReadOnlyLook(const char* document);
    // The table's set-up as it opens, the competition's name at its foot.
    void SetupFor(uint16_t compId);
    // Its rows go as it closes.
    void ExitTable();
};

class OGMENUS_EXPORT CareerLeagueTableMenu : public CareerTableMenu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerLeagueTableMenu";
    enum Column : uint8_t { kPosition, kClub, kPlayed, kWon, kDrawn, kLost, kFor, kAgainst, kPoints, kColumns };

    // `logName` heads the rows the log gets as the table opens; `document`
    // names the look.
    CareerLeagueTableMenu(TextID title, MenuItemControl* control, const char* document, uint16_t compId,
                          std::string logName);
    void Setup() override;
    void Exit() override;

    uint16_t GetCompetition() const { return m_compId; }
    // The career club's row; -1 when it is not in the table.
    int ClubRow() const { return m_clubRow; }

private:
    void Fill();

    uint16_t m_compId;
    std::string m_logName;
    int m_clubRow = -1;
};

class OGMENUS_EXPORT CareerCupTiesMenu : public CareerTableMenu {
public:
    static const MenuInfo m_Info;
    static constexpr const char* kDocument = "CareerCupTiesMenu";
    enum Column : uint8_t { kHome, kScore, kAway, kDetail, kColumns };

    CareerCupTiesMenu(TextID title, MenuItemControl* control, uint16_t compId);
    void Setup() override;
    void Exit() override;

    uint16_t GetCompetition() const { return m_compId; }
    // The rows of the club's ties, in round order.
    const std::vector<int>& ClubRows() const { return m_clubRows; }
    // A round's name (the cursor passes over it): its first cell's mark.
    static constexpr int32_t kHeadingRow = 1;
    bool IsHeading(int row) {
        TableMenuItem* cell = row >= 0 && row < GetNumRows() ? GetTableMenuItem(uint16_t(row), 0) : nullptr;
        return cell != nullptr && cell->m_userValue == kHeadingRow;
    }

private:
    void Fill();
    void AddHeading(const UnicodeString& name, const UnicodeString& detail);
    void AddTie(const std::vector<uint16_t>& tie, const std::string& logName);

    uint16_t m_compId;
    std::vector<int> m_clubRows;
};

// Opens the table over the screen (its box hides the screen's lines), the
// slot keeping it; a table the slot held before goes.
void OpenCareerTable(Menu* screen, std::unique_ptr<Menu>& slot, std::unique_ptr<CareerTableMenu> table);

}  // namespace ogmenus
