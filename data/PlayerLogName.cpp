/*
 * Builds the log labels from the names in a prepared team, and falls back to the bare id when no
 * name is found. Neither function changes the team.
 */
#include "data/PlayerLogName.h"

#include <cstring>

#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"

std::string PlayerLogName(const StaticTeamData* team, int16_t player) {
    const std::string id = std::to_string(player);
    const StaticPlayerData* self = nullptr;
    // An id of -1 is never looked up, even if a slot holds it.
    if (team != nullptr && player != -1)
        for (const StaticPlayerData& p : team->players)
            if (p.playerId == player) self = &p;
    if (self == nullptr) return "player " + id;
    const std::string first = self->firstNameAscii, surname = self->surnameAscii;
    std::string name = surname;
    if (surname.empty()) name = first;
    else if (const int letters = team->FirstNameLettersToTellApart(*self)) name = first.substr(0, letters) + ". " + surname;
    return name.empty() ? "player " + id : name + " (" + id + ")";
}

std::string TeamLogName(const StaticTeamData* team, int16_t teamId) {
    const std::string id = std::to_string(teamId);
    if (team == nullptr || team->teamId != teamId) return "team " + id;
    NameText text;
    std::memcpy(text.chars, team->fullName, sizeof team->fullName);
    const std::string name = text.Ascii();
    return name.empty() ? "team " + id : name + " (" + id + ")";
}
