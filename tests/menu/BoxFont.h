#pragma once
// A font whose every character is an 8 x 8 box drawn 10 pixels apart, on a
// 640 x 512 screen at scale 1, so that the menu tests measure text in
// characters.
#include <cstdint>
#include <vector>

#include "menu/graphics/MenuGraphic.h"
#include "menu/text/Fonts.h"
#include "tools/mkfont/MkFont.h"

namespace test {

inline std::vector<uint8_t> BoxFont() {
    std::vector<mkfont::Glyph> glyphs(256);
    for (int c = 33; c < 256; ++c) glyphs[size_t(c)] = {8, 8, 0, 8, 10, std::vector<uint8_t>(64, 15)};
    glyphs[32].advance = 10;
    return mkfont::BuildFontFile(glyphs, 64, 0x1234, false, {});
}

// The screen the box font's widths are measured on.
inline void SetBoxFontScreen() {
    FontManager::SetScreenSize(640, 512);
    FontManager::PAL_SCALER = 1.0f;
    MenuGraphic::ms_displayWidth = 640;
    MenuGraphic::ms_displayHeight = 512;
}

}  // namespace test
