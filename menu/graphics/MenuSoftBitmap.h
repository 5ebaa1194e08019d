#pragma once
// The picture through which a menu player's rendered figure is shown: the
// texture drawn several times, each copy shifted by a fraction of a screen
// pixel and added at an equal share of the weight over a black backing, so
// that the figure's edges are softened by a small box filter.
#include <cstdint>

#include "menu/graphics/MenuBitmap.h"

class MenuSoftBitmap : public MenuBitmap {
public:
    // Fixed-weight addition: source x FIX / 128 + destination (the chip's
    // first alpha-blending register, A = source, B = 0, C = FIX, D = dest).
    static constexpr uint64_t kAddFixBlend = 0x68;
    // The menus' own blending, (source - dest) x source alpha + dest, which
    // an owner puts back after the picture.
    static constexpr uint64_t kMenuBlend = 0x44;
    static constexpr uint32_t kAlpha1Register = 0x42;

    MenuSoftBitmap();

    // The backing, then the copies with the fixed-weight blending, which
    // stays in force: the owner sets the menu's drawing state again after
    // the picture.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;

    // FIX for a parent alpha and a number of copies (integer division).
    static uint32_t FixWeight(uint32_t alpha, int32_t copies) { return copies > 0 ? alpha / uint32_t(copies) : 0; }
    // The shift of copy i of n across a step: 0 for fewer than two copies.
    static float CopyShift(int32_t i, int32_t copies, float step) {
        return copies < 2 ? 0.0f : float(i) / float(copies - 1) * step;
    }

    float m_stepAcross;
    float m_stepDown;
    int32_t m_copiesAcross = 2;
    int32_t m_copiesDown = 2;
};
