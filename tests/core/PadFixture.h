#pragma once
// The pad tests' common start and end. The pad devices outlive a test unless
// they are shut down: a device that stays keeps the kind it last read, so the
// next test's pads would never attach, and its controllers would stay plugged
// into matches of tests that use no pads.
#include "core/Controller.h"
#include "core/PadDevice.h"
#include "platform/Pad.h"

// No pad devices, no script, every controller unplugged and settled: the
// state a test binary starts in.
inline void ReleasePadsAfterTest() {
    ShutdownPads();
    platform::GetPadHost().Reset();
    for (Controller* c : gController) {
        c->Reset();
        c->SetMode(kControllerModeNone);
        c->SetDevice(nullptr);
        c->EndFrame();  // settle the hold counters of earlier tests
    }
}

// From that state, fresh pad devices over the host pads.
inline void ResetPadsForTest() {
    ReleasePadsAfterTest();
    InitPads();
}
