/*
 * Stateless helpers: a ratio and a table-backed count, each with a fallback value.
 */
#include "menu/MenuFunctions.h"

int GetPercentage(unsigned int first, unsigned int second) {
    if (second == 0) return 0;
    // Converting before multiplying keeps first x 100 from wrapping; 1 of 3 gives 33.
    return static_cast<int>(float(first) * 100.0f / float(second));
}

int GetNumHairColours(Race race) {
    const int32_t kind = GenericHeadTables::GetHairKind(race);
    return kind >= 0 && kind <= 2 ? GenericHeadTables::kHairColoursPerSet : -1;
}
