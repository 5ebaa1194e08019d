#include "camera/camera/ManualInput.h"

#include <strings.h>

ManualInput::Axis ManualInput::AxisNamed(const char* name) {
    static const char* const kNames[kAxisCount] = {"HorizontalStrafe", "VerticalStrafe", "ForwardMovement", "Pitch",
                                                   "Yaw", "Roll", "Zoom"};
    for (int i = 0; name && i < kAxisCount; ++i)
        if (strcasecmp(name, kNames[i]) == 0) return Axis(i);
    return kHorizontalStrafe;
}

const ManualInput* ManualInput::Find(int32_t) {
    static const ManualInput kStill;
    return &kStill;
}
