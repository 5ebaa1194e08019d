#pragma once
// A manual camera input as the camera components read it: seven axes and the
// special buttons. The pads' mappings come with the manual camera inputs;
// until then every component reads the all-zero input.
#include <cstdint>

struct ManualInput {
    enum Axis { kHorizontalStrafe, kVerticalStrafe, kForwardMovement, kPitch, kYaw, kRoll, kZoom, kAxisCount };
    static constexpr int kSpecials = 4;

    int32_t name = 0;
    float axes[kAxisCount] = {};
    bool specials[kSpecials] = {};

    float Value(Axis axis) const { return axes[axis]; }
    bool Special(int i) const { return i >= 0 && i < kSpecials && specials[i]; }
    // The axis of that name ("HorizontalStrafe" ... "Zoom"); an unknown name
    // selects HorizontalStrafe.
    static Axis AxisNamed(const char* name);
    // The mapping of that name (the first when none has it); the all-zero
    // input while there are no mappings.
    static const ManualInput* Find(int32_t name);
};
