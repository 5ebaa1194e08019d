/*
 * Raises and lowers one shared count of panels, which OsdRadar::Shown reads through
 * OsdPanelsOnScreen, and hands out one program link built on first use.
 */
#include "screens/OsdResources.h"

namespace {
int32_t gPanelCount = 0;
}  // namespace

int32_t OsdPanelCount(bool lower, bool reset) {
    if (!lower) return ++gPanelCount;
    if (reset) {
        const int32_t old = gPanelCount;
        gPanelCount = 0;
        return old;
    }
    const int32_t lowered = gPanelCount - 1;
    if (gPanelCount > 0) gPanelCount = lowered;
    return lowered;
}

int32_t OsdPanelsOnScreen() { return gPanelCount; }

OsdProgramLink& GetOsdProgramLink() {
    static OsdProgramLink link;
    return link;
}
