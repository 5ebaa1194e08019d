#pragma once
// How the logs name a player and a team: a person reads "Gilsen (10044)",
// the id kept for the tools that look him up. A player whose surname another
// player of his squad shares is told apart by his first name's initial (two
// letters when the initial is shared too), as the game's own lists do:
// "J. Gilsen (10044)", "Jo. Gilsen (10045)".
#include <cstdint>
#include <string>

struct StaticTeamData;

// The player of the team's squad (a team prepared for a match); "player N"
// when the team is null or no slot of it holds him.
std::string PlayerLogName(const StaticTeamData* team, int16_t player);

// The team's full name and id, "Mirkmark (718)"; "team N" when the team is
// null, is another team or has no name.
std::string TeamLogName(const StaticTeamData* team, int16_t teamId);
