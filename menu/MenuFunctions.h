#pragma once
// Small functions the front-end screens call.
#include <cstdint>

// first x 100 / second, truncated toward zero; 0 when second is 0.
int GetPercentage(unsigned int first, unsigned int second);
