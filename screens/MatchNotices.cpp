/*
 * Counts and logs each strategy or formation change, then passes it to the current score bar.
 * Counting comes first and does not depend on the bar, so a notice given while no bar is up still
 * raises its counter.
 */
#include "screens/MatchNotices.h"

#include "platform/Print.h"
#include "screens/ScoreBar.h"

namespace {
int32_t gStrategyNotices = 0;
int32_t gFormationNotices = 0;
}  // namespace

void ShowStrategyNotice(int32_t side, int32_t strategy) {
    ++gStrategyNotices;
    platform::Printf("Display: side %d strategy %d\n", side, strategy);
    if (ScoreBar* bar = ScoreBar::Current()) bar->ShowStrategy(side, strategy);
}

void ShowFormationNotice(int32_t side, int32_t defenders, int32_t midfielders, int32_t forwards) {
    ++gFormationNotices;
    platform::Printf("Display: side %d formation %d-%d-%d\n", side, defenders, midfielders, forwards);
    if (ScoreBar* bar = ScoreBar::Current()) bar->ShowFormation(side, defenders, midfielders, forwards);
}

int32_t GetStrategyNoticeCount() { return gStrategyNotices; }
int32_t GetFormationNoticeCount() { return gFormationNotices; }
