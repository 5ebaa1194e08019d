/*
 * Loads the divisions file into a string and parses it line by line into a list in file order,
 * checking team ids against the stats database's team count, so that database must be loaded
 * first.
 */
#include "app/WorldDivisions.h"

#include <cstdlib>
#include <sstream>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "data/StatsDatabase.h"

bool ParseWorldDivisions(const std::string& text, int numTeams, std::vector<WorldDivision>* out, std::string* error) {
    out->clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Empties the list on any error, so a caller never sees the divisions read before the bad
    // line.
    auto fail = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        out->clear();
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // With CRLF line ends a blank line would otherwise still hold '\r' and fail for want of a
        // '|'.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
        const size_t bar = line.find('|');
        if (bar == std::string::npos) return fail("no '|' between the name and the teams");
        WorldDivision d;
        d.name = line.substr(0, bar);
        while (!d.name.empty() && (d.name.back() == ' ' || d.name.back() == '\t')) d.name.pop_back();
        if (d.name.empty()) return fail("a division without a name");
        std::istringstream ids(line.substr(bar + 1));
        std::string word;
        while (ids >> word) {
            char* end = nullptr;
            const long team = std::strtol(word.c_str(), &end, 10);
            // "12x" stops at 'x' and is refused; a number too big for long is clamped by strtol
            // and fails the range check.
            if (*end != '\0' || team < 0 || team >= numTeams)
                return fail("team \"" + word + "\" is not one of 0 to " + std::to_string(numTeams - 1));
            d.teams.push_back(int(team));
        }
        if (d.teams.empty()) return fail("division \"" + d.name + "\" has no teams");
        out->push_back(std::move(d));
    }
    return true;
}

std::vector<WorldDivision> LoadWorldDivisions() {
    int size = 0;
    void* bytes = LoadFile_func(nullptr, kWorldDivisionsFile, &size);
    // Copied so the buffer can be freed before parsing; a size of zero or less gives an empty
    // text, which parses to no divisions.
    const std::string text(static_cast<const char*>(bytes), size_t(size > 0 ? size : 0));
    Free(bytes);
    std::vector<WorldDivision> divisions;
    std::string error;
    if (!ParseWorldDivisions(text, gStatsDatabase.NumTeams(), &divisions, &error))
        FatalErrorf("%s: %s", kWorldDivisionsFile, error.c_str());
    return divisions;
}
