#pragma once
// A team's formation and line layouts: numbers the ten outfield places
// across the pitch, and tells the squad code what each place wants (slot
// kind, foot weight, side) and the match AI each player's flag.
#include <cstdint>

#include "ai/teamplay/FormationCatalogue.h"

class TeamManager;
struct StaticTeamData;

class FormationSettings {
public:
    explicit FormationSettings(TeamManager* owner) : m_owner(owner) {}

    // Re-reads the owner's team data. Counts that name no formation of the
    // catalogue take the catalogue's first.
    void UpdateSettings();
    // The formation and each line's default layout; out of game written
    // through to the team data.
    void SetFormation(const FormationDetail* formation);
    // One line's layout; out of game written through. False when the layouts
    // no longer fit the formation (kept all the same).
    bool SetThirdFlags(const LineLayout* layout, int32_t third);
    bool IsConsistent() const;
    bool HasFormation(int32_t d, int32_t m, int32_t a) const { return m_formation && m_formation->Is(d, m, a); }

    int32_t GetSlotKind(int32_t place) const;
    int32_t GetPlayerFlag(int32_t place) const;
    int32_t GetFlagAtCell(int32_t third, int32_t column) const;
    // Advances column (start at -1) to the next occupied cell of the line;
    // the id of the player there, -1 when the line is exhausted.
    int32_t NextPlayerInLine(int32_t third, int32_t& column) const;
    // The cell (line * 5 + column) holding the place, -1 for none.
    int32_t FindSlotCell(int32_t place) const;
    float GetSlotWeight(int32_t place) const;
    int32_t GetSlotSide(int32_t place) const;
    bool ShiftFormation(bool towardsAttack);
    bool ShiftTowardsAttack() { return ShiftFormation(true); }
    bool ShiftTowardsDefence() { return ShiftFormation(false); }

    const FormationDetail* GetFormation() const { return m_formation; }
    const LineLayout* GetLineLayout(int32_t third) const { return m_layouts[third]; }
    int32_t GetPlaceNumber(int32_t third, int32_t column) const { return m_places[third][column]; }
    // The formation's count of a line, 0 without a formation.
    int32_t GetLineCount(int32_t third) const { return m_formation ? m_formation->lines[third] : 0; }

    static bool IsColumnOccupied(int32_t size, int32_t column);

private:
    void BuildSlotNumbers();
    void WriteThroughFormation() const;
    void WriteThroughFlags(int32_t third) const;
    StaticTeamData* TeamData() const;

    TeamManager* m_owner;
    int8_t m_places[3][5] = {{-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1}};
    const LineLayout* m_layouts[3] = {nullptr, nullptr, nullptr};
    const FormationDetail* m_formation = nullptr;
};
