#pragma once
// The invented world of the sample disc: a small readable description
// (content/stats/world.txt, format in content/stats/README.md) and the
// generator that turns it, with its fixed seed, into every stats file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct WorldColour {
    uint8_t r = 0, g = 0, b = 0;
};

struct WorldStyle {
    std::string id;
    std::vector<std::string> firstA, firstB, lastA, lastB;
};

struct WorldCountry {
    int nationality = 0;
    std::string style;
    std::string name, shortName;
    WorldColour colours[2];
};

struct WorldClub {
    int team = 0;
    int nationality = 0;
    int quality = 60;  // 1-99: the squad's average ability
    std::string pattern = "plain";
    std::string name, shortName;
    WorldColour colours[2];
    std::string uniqueKit;  // "", "BADGE", "SPONSOR" or "BADGE_AND_SPONSOR"
    bool kitMaker = false;
};

struct WorldDivision {
    std::string name;
    std::vector<int> teams;
};

struct WorldDescription {
    uint32_t seed = 1;
    uint16_t day = 38960;
    // club, international, semi-professional, school, time-warp, super,
    // secret and custom teams.
    int ranges[8] = {};
    int clubCountries = 1;
    std::vector<std::string> townA, townB, clubSuffixes;
    std::vector<WorldStyle> styles;
    std::vector<WorldCountry> countries;
    std::vector<WorldClub> clubs;
    std::vector<WorldDivision> divisions;
    // Teams whose strategy (0-3) is written, not drawn: team id, strategy.
    std::map<int, int> strategies;
};

// False with a message naming the line when the text is not a description.
bool ParseWorld(const std::string& text, WorldDescription& world, std::string& error);

// Every stats file by its path on the disc ("stats/teams_eng.dat", …).
using WorldFiles = std::map<std::string, std::vector<uint8_t>>;
// False with a message when the description cannot fill its teams.
bool GenerateWorld(const WorldDescription& world, WorldFiles& files, std::string& error);
