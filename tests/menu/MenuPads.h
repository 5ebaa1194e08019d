#pragma once
// Eight pad slots for the menu tests, the first plugged in, with the buttons
// pad 0 holds set frame by frame.
#include <cstdint>

#include "core/Controller.h"

namespace test {

struct MenuPads {
    Controller pads[kControllerCount];
    Controller* slots[kControllerCount];
    MenuPads() {
        for (int i = 0; i < kControllerCount; ++i) {
            pads[i].Reset();
            slots[i] = &pads[i];
        }
        pads[0].SetMode(kControllerModeDigital);
    }
    // One frame with pad 0 holding the buttons.
    Controller** Frame(uint32_t held) {
        for (Controller& pad : pads) {
            pad.BeginFrame();
            pad.SetHeld(&pad == &pads[0] ? uint16_t(held) : 0);
            pad.EndFrame();
        }
        return slots;
    }
};

}  // namespace test
