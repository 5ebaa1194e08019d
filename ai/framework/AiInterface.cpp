#include "ai/framework/AiInterface.h"

#include "ai/framework/GameServices.h"

namespace Ai {

namespace {
constexpr int32_t kMinutesPerHalf = 45;
}

int32_t Interface::GetPeriodMinuteMark(int32_t periodCode, int32_t firstExtraTime, int32_t secondExtraTime) {
    switch (periodCode) {
        case 1:
        case 2: return 90;
        case 3:
        case 5:
        case 7:
        case 8:
        case 9: return kMinutesPerHalf;
        case 4: return kMinutesPerHalf + firstExtraTime;
        case 6: return kMinutesPerHalf + 90 + secondExtraTime;
        default: return 0;
    }
}

int32_t Interface::GetPeriodMinuteMark() {
    const MatchPeriodFacts period = GameServices::Management().GetPeriodFacts();
    return GetPeriodMinuteMark(period.periodCode, period.extraTimeHalfMinutes, period.finalLegExtraTimeHalfMinutes);
}

}  // namespace Ai
