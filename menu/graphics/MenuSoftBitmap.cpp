/*
 * Shows one picture as a grid of slightly shifted copies added over a black backing of the same
 * alpha. Draw lays the backing first because each copy adds to what is already there, and the
 * blending register must be set before the copies. Without a store only the backing appears.
 */
#include "menu/graphics/MenuSoftBitmap.h"

#include "menu/graphics/BitMapStore.h"
#include "menu/graphics/MenuShapes.h"
#include "render/DrawList.h"

// The display width is read once, at construction; a width of 0 gives a step of 0 instead of a
// division by zero.
MenuSoftBitmap::MenuSoftBitmap()
    : m_stepAcross(ms_displayWidth > 0 ? 1.0f / float(ms_displayWidth) : 0.0f), m_stepDown(pixelY) {
    SetGraphicInfo(menu_graphic_id::kMenuSoftBitmap);
}

void MenuSoftBitmap::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    const RGBA32 parent = m_parent != nullptr ? m_parent->GetDrawColour() : GetDrawColour();
    const uint8_t alpha = parent.a;

    // The black backing, a step wider and higher, under everything the
    // copies cover.
    MenuRect backing(m_width + m_stepAcross, m_height + m_stepDown);
    backing.SetXYZ(m_position.x + m_corner0.x, m_position.y + m_corner0.y, m_position.z);
    backing.SetDepth(m_depth);
    backing.SetParent(m_parent);
    backing.SetFlag(kPlacementChanged);
    backing.m_colour = RGBA32{0, 0, 0, alpha};
    backing.Draw(viewPort, list, textures);

    if (Store() == nullptr) return;
    Store()->Draw(list, textures);
    // Alpha 128 with 2 x 2 copies gives 128 / 4 = 32 each, full weight together; 3 copies would
    // get 42 each, 126 in all.
    const int32_t copies = m_copiesAcross * m_copiesDown;
    AddRegisterPacket(list, kAddFixBlend | uint64_t(FixWeight(alpha, copies)) << 32, kAlpha1Register);
    const uint32_t colour = RGBA32{128, 128, 128, alpha}.Packed();
    for (int32_t i = 0; i < m_copiesAcross; ++i)
        for (int32_t j = 0; j < m_copiesDown; ++j)
            DrawPicture(viewPort, list, CopyShift(i, m_copiesAcross, m_stepAcross),
                        CopyShift(j, m_copiesDown, m_stepDown), colour);
}
