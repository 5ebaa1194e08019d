#pragma once
// The match display's notices of a changed team strategy or formation: the
// side's icon on the score bar for two seconds (when the bar is up), logged
// and counted.
#include <cstdint>

void ShowStrategyNotice(int32_t side, int32_t strategy);
// The formation as its three line counts (defenders, midfielders, forwards).
void ShowFormationNotice(int32_t side, int32_t defenders, int32_t midfielders, int32_t forwards);

// How many notices were shown, for tests.
int32_t GetStrategyNoticeCount();
int32_t GetFormationNoticeCount();
