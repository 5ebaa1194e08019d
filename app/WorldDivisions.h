#pragma once
// The world's divisions as the disc lists them ("stats/divisions.txt", made
// with the stats files): a division a line, "NAME | TEAM TEAM ...", team ids
// of the stats database. The friendly's team select offers them in this
// order.
#include <string>
#include <vector>

struct WorldDivision {
    std::string name;
    std::vector<int> teams;
};

inline constexpr const char* kWorldDivisionsFile = "stats/divisions.txt";

// Reads the text; false with a message naming the line for a line without
// '|', an empty name, a division without teams, or a team that is not a
// number from 0 to numTeams - 1. Blank lines and lines starting with '#'
// are passed over.
bool ParseWorldDivisions(const std::string& text, int numTeams, std::vector<WorldDivision>* out, std::string* error);

// The disc's divisions over the loaded stats database; a missing or
// malformed file stops the program naming it.
std::vector<WorldDivision> LoadWorldDivisions();
