/*
 * Searches a fixed list of team ids from front to back; an unlisted id gives false.
 */
#include "data/ShirtOptions.h"

#include <algorithm>
#include <iterator>

bool ShirtOptions::HasFrontShirtNumber(int16_t teamId) {
    static constexpr int16_t kTeams[] = {0, 9, 40, 700, 712, 718, 731, 750, 785, 790, 802, 819, 831, 847};
    return std::find(std::begin(kTeams), std::end(kTeams), teamId) != std::end(kTeams);
}
