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
    // The 2D drawing area in GS primitive coordinates (12.4): its half width
    // and half height about the centre (2048, 2048), and its top and left.
    uint32_t gsDrawWidth = 320 * 16;
    uint32_t gsDrawHeight = 256 * 16;
    uint32_t gsDrawTop = 0x8000 - 256 * 16;
    uint32_t gsDrawLeft = 0x8000 - 320 * 16;
};

const DisplaySettings& GetDisplaySettings();
void SetDisplaySettings(const DisplaySettings& settings);
