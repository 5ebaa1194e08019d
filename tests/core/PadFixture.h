#pragma once
// The pad tests' common start: no script, every controller unplugged and
// settled, then the real pad devices over the host pads.
#include "core/Controller.h"
#include "core/PadDevice.h"
#include "platform/Pad.h"

inline void ResetPadsForTest() {
    platform::GetPadHost().Reset();
    for (Controller* c : gController) {
        c->Reset();
        c->SetMode(kControllerModeNone);
        c->SetDevice(nullptr);
        c->EndFrame();  // settle the hold counters of earlier tests
    }
    InitPads();
}
