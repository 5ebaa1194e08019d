/*
 * Lays a team's ten outfield places out on a grid of three lines by five columns and answers
 * questions about a place from that grid, the chosen formation and one layout per line.
 * UpdateSettings takes the choice from the owner's team data; SetFormation and SetThirdFlags
 * change it and write it back when out of game. The grid is derived from m_formation, so whatever
 * changes the formation must rebuild it before places are looked up. Places are numbered from 1,
 * line by line, and -1 marks an empty cell.
 */
#include "manage/match/FormationSettings.h"

#include "data/StaticTeamData.h"
#include "manage/match/MatchManager.h"
#include "menu/Menu.h"

namespace {

// Indexed by the line's player count: 3 gives 0x0E, so columns 1, 2 and 3, and 4 gives 0x1B, which
// leaves the centre free. Each mask has as many bits set as its index, which is what makes the
// place numbers agree with the formation's counts.
const uint8_t kOccupied[6] = {0x00, 0x04, 0x0A, 0x0E, 0x1B, 0x1F};  // bit c: column c

// Indexed by line, then the player's flag (0-2), then column.
const int8_t kSlotKinds[3][3][5] = {
    {{3, 1, 1, 1, 3}, {2, 1, 1, 1, 2}, {2, 1, 4, 4, 2}},
    {{8, 5, 5, 5, 8}, {8, 7, 7, 7, 8}, {8, 6, 6, 6, 8}},
    {{9, 10, 10, 10, 9}, {9, 10, 10, 10, 9}, {9, 11, 11, 11, 9}},
};

// Indexed by line size less one, then column. Values in columns that a size leaves empty are not
// reached, since GetSlotWeight starts from an occupied cell.
const float kWeights[5][5] = {
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f},     {0.95f, 0.95f, 0.95f, 0.95f, 0.95f}, {1.0f, 0.9f, 1.0f, 0.9f, 1.0f},
    {0.9f, 0.95f, 1.0f, 0.95f, 0.9f}, {0.9f, 0.95f, 1.0f, 0.95f, 0.9f},
};

// Any third other than 0 and 1 gives the forwards, so the range must be checked before the call.
uint8_t* StoredFlags(StaticTeamData& team, int32_t third) {
    return third == 0 ? team.defenderFlags : third == 1 ? team.midfielderFlags : team.forwardFlags;
}

}  // namespace

bool FormationSettings::IsColumnOccupied(int32_t size, int32_t column) {
    if (size < 0 || size > 5 || column < 0 || column > 4) return false;
    return (kOccupied[size] >> column) & 1;
}

StaticTeamData* FormationSettings::TeamData() const { return m_owner ? m_owner->GetTeamData() : nullptr; }

void FormationSettings::BuildSlotNumbers() {
    // The number runs on across lines. In a 4-4-2 the defenders get 1-4 in columns 0, 1, 3 and 4,
    // the midfielders 5-8 in the same columns, and the forwards 9 and 10 in columns 1 and 3.
    // Without a formation every cell is -1.
    int32_t running = 0;
    for (int32_t line = 0; line < 3; ++line)
        for (int32_t column = 0; column < 5; ++column)
            m_places[line][column] = IsColumnOccupied(GetLineCount(line), column) ? int8_t(++running) : int8_t(-1);
}

void FormationSettings::UpdateSettings() {
    const StaticTeamData* team = TeamData();
    // Cleared first, so that the previous formation does not survive when there is no team or its
    // counts match nothing.
    m_formation = nullptr;
    if (team) m_formation = gFormationCatalogue.FindFormation(team->numDefenders, team->numMidfielders, team->numForwards);
    // A team whose counts name no formation plays the catalogue's first.
    if (!m_formation && gFormationCatalogue.GetFormationCount() > 0) m_formation = &gFormationCatalogue.GetFormation(0);
    // Must follow the choice of formation, whose line counts it reads.
    BuildSlotNumbers();
    for (int32_t third = 0; third < 3; ++third) {
        const LineLayout* layout = nullptr;
        if (team) {
            ThirdFlags flags;
            const uint8_t* stored = third == 0 ? team->defenderFlags : third == 1 ? team->midfielderFlags : team->forwardFlags;
            // The stored flags are unsigned bytes: 0xFF becomes -1 here, the reverse of the cast
            // in WriteThroughFlags.
            for (int32_t i = 0; i < 5; ++i) flags.flags[i] = int8_t(stored[i]);
            layout = gFormationCatalogue.FindLineLayoutByFlags(third, flags);
        }
        if (!layout) layout = gFormationCatalogue.FindDefaultLineLayout(third, GetLineCount(third));
        m_layouts[third] = layout;
    }
}

// During a game the choice stays in this object, and a later UpdateSettings returns to what the
// team data holds.
void FormationSettings::WriteThroughFormation() const {
    StaticTeamData* team = TeamData();
    if (!team || !Menu::m_IsOutGame || !m_formation) return;
    team->numDefenders = uint8_t(m_formation->lines[0]);
    team->numMidfielders = uint8_t(m_formation->lines[1]);
    team->numForwards = uint8_t(m_formation->lines[2]);
    for (int32_t third = 0; third < 3; ++third) WriteThroughFlags(third);
}

void FormationSettings::WriteThroughFlags(int32_t third) const {
    StaticTeamData* team = TeamData();
    if (!team || !Menu::m_IsOutGame) return;
    uint8_t* stored = StoredFlags(*team, third);
    // A line without a layout is stored as five 0xFF bytes, which read back as flags of -1.
    for (int32_t i = 0; i < 5; ++i) stored[i] = m_layouts[third] ? uint8_t(m_layouts[third]->flags.flags[i]) : uint8_t(0xFF);
}

void FormationSettings::SetFormation(const FormationDetail* formation) {
    if (!formation) return;
    m_formation = formation;
    BuildSlotNumbers();
    // Layouts chosen earlier for a line are given up here, even where its player count stays the
    // same.
    for (int32_t third = 0; third < 3; ++third)
        m_layouts[third] = gFormationCatalogue.FindDefaultLineLayout(third, formation->lines[third]);
    WriteThroughFormation();
}

bool FormationSettings::SetThirdFlags(const LineLayout* layout, int32_t third) {
    if (third < 0 || third > 2) return false;
    m_layouts[third] = layout;
    WriteThroughFlags(third);
    return IsConsistent();
}

bool FormationSettings::IsConsistent() const {
    if (!m_formation) return false;
    for (int32_t third = 0; third < 3; ++third)
        if (!m_layouts[third] || m_layouts[third]->size != m_formation->lines[third]) return false;
    return true;
}

int32_t FormationSettings::FindSlotCell(int32_t place) const {
    // Without this test, asking for -1 would match the first empty cell.
    if (place < 1) return -1;
    for (int32_t cell = 0; cell < 15; ++cell)
        if (m_places[cell / 5][cell % 5] == place) return cell;
    return -1;
}

int32_t FormationSettings::GetPlayerFlag(int32_t place) const {
    if (!m_formation || place < 1) return -1;
    // Flags are indexed by position within the line, not by column. In a 4-4-2, place 7 is
    // position 7 - 5 = 2 of the midfield although it stands in column 3.
    int32_t first = 1;
    for (int32_t line = 0; line < 3; ++line) {
        const int32_t count = m_formation->lines[line];
        if (place < first + count) {
            const int32_t position = place - first;
            return m_layouts[line] && position < 5 ? m_layouts[line]->flags.flags[position] : -1;
        }
        first += count;
    }
    return -1;
}

int32_t FormationSettings::GetSlotKind(int32_t place) const {
    // Place 0 is not on the grid, so it is answered before the cell lookup.
    if (place == 0) return 0;
    const int32_t cell = FindSlotCell(place);
    if (cell < 0) return -1;
    const int32_t flag = GetPlayerFlag(place);
    if (flag < 0 || flag > 2) return -1;
    return kSlotKinds[cell / 5][flag][cell % 5];
}

int32_t FormationSettings::GetFlagAtCell(int32_t third, int32_t column) const {
    if (third < 0 || third > 2 || column < 0 || column > 4 || m_places[third][column] < 0) return -1;
    return GetPlayerFlag(m_places[third][column]);
}

int32_t FormationSettings::NextPlayerInLine(int32_t third, int32_t& column) const {
    if (third < 0 || third > 2) return -1;
    while (++column < 5) {
        if (m_places[third][column] < 0) continue;
        const StaticPlayerData* player = m_owner ? m_owner->GetPlayer(m_places[third][column], false) : nullptr;
        // An occupied cell without a player also gives -1, but leaves column below 5. Only column
        // reaching 5 means the line is exhausted, so a loop should test the column.
        return player ? player->playerId : -1;
    }
    return -1;
}

float FormationSettings::GetSlotWeight(int32_t place) const {
    const int32_t cell = FindSlotCell(place);
    if (cell < 0) return 1.0f;
    const int32_t size = GetLineCount(cell / 5);
    return size >= 1 && size <= 5 ? kWeights[size - 1][cell % 5] : 1.0f;
}

int32_t FormationSettings::GetSlotSide(int32_t place) const {
    const int32_t cell = FindSlotCell(place);
    // A place that is not on the grid counts as central, like column 2.
    if (cell < 0) return 1;
    const int32_t column = cell % 5;
    return column < 2 ? 0 : column == 2 ? 1 : 2;
}

bool FormationSettings::ShiftFormation(bool towardsAttack) {
    if (!m_formation) return false;
    const int32_t d = m_formation->lines[0], m = m_formation->lines[1], a = m_formation->lines[2];
    // Tried in this order, and the first one in the catalogue wins: from 4-4-2 towards attack that
    // is 3-4-3, then 3-5-2, then 4-3-3. Counts that fall below 0 or rise above 5 need no check, as
    // the catalogue has no such formation.
    const int32_t attack[3][3] = {{d - 1, m, a + 1}, {d - 1, m + 1, a}, {d, m - 1, a + 1}};
    const int32_t defence[3][3] = {{d + 1, m, a - 1}, {d + 1, m - 1, a}, {d, m + 1, a - 1}};
    const int32_t (*tries)[3] = towardsAttack ? attack : defence;
    for (int32_t i = 0; i < 3; ++i)
        if (const FormationDetail* next = gFormationCatalogue.FindFormation(tries[i][0], tries[i][1], tries[i][2])) {
            SetFormation(next);
            return true;
        }
    return false;
}
