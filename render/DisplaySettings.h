#pragma once
// The display settings the rendering core reads: the display size and the
// default display position of the video mode. Start-up sets them from its
// application settings before it builds the view; until then they are those
// of a 640 x 512 display at the display origin.
#include <cstdint>

struct DisplaySettings {
    uint32_t displayWidth = 640;
    uint32_t displayHeight = 512;
    // Where the graphics library's default display environment puts the
    // picture, in display-register units.
    int32_t defaultDisplayX = 636;
    int32_t defaultDisplayY = 50;
};

const DisplaySettings& GetDisplaySettings();
void SetDisplaySettings(const DisplaySettings& settings);
