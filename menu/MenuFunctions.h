#pragma once
// Small functions the front-end screens call.
#include <cstdint>

#include "scene/GenericHeadTables.h"

// first x 100 / second, truncated toward zero; 0 when second is 0.
int GetPercentage(unsigned int first, unsigned int second);

// The hair colours the race's generic heads offer: 5 for hair kinds 0, 1
// and 2, -1 for any other.
int GetNumHairColours(Race race);
