#include "menu/MenuFunctions.h"

int GetPercentage(unsigned int first, unsigned int second) {
    if (second == 0) return 0;
    return static_cast<int>(float(first) * 100.0f / float(second));
}
