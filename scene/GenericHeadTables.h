#pragma once
// The generic heads' constant tables: what each race draws its heads from.
// Only the race table so far; the hair styles, colours and name composition
// come with the generic heads themselves. Header-only, so that the menus can
// read it without the scene library.
#include <cstdint>

enum Race : int32_t {
    kRaceW = 0, kRaceM = 1, kRaceB = 2, kRaceDB = 3, kRaceME = 4, kRaceO = 5, kRaceJ = 6, kRaceA = 7, kRaceSA = 8,
};

struct GenericHeadRace {
    const char* code;        // in directory and file names
    int32_t hairSet;         // the hair styles and the hair colours
    const char* shapeGroup;  // the head-shape group
    int32_t headShapes;
    int32_t faces;
};

class GenericHeadTables {
public:
    static constexpr int kRaces = 9;
    static constexpr int kHairColoursPerSet = 5;

    // The race's row; null for a value outside the table.
    static constexpr const GenericHeadRace* GetRace(int32_t race) {
        return race >= 0 && race < kRaces ? &kRaceTable[race] : nullptr;
    }
    // The race's hair kind (its hair and colour set); -1 outside the table.
    static constexpr int32_t GetHairKind(int32_t race) {
        const GenericHeadRace* r = GetRace(race);
        return r != nullptr ? r->hairSet : -1;
    }

private:
    static constexpr GenericHeadRace kRaceTable[kRaces] = {
        {"W", 0, "G1", 30, 12}, {"M", 0, "G1", 30, 11},  {"B", 1, "G2", 15, 12},
        {"DB", 1, "G2", 15, 9}, {"ME", 0, "G4", 15, 12}, {"O", 2, "G3", 18, 12},
        {"J", 2, "G3", 18, 12}, {"A", 0, "G4", 15, 12},  {"SA", 0, "G1", 30, 12},
    };
};
