#pragma once
// A menu picture: a rectangle showing a whole texture of the menu pictures,
// placed, scaled and rotated like any graphic, between its two corners.
#include <cstddef>

#include "menu/graphics/MenuShapes.h"

class BitMapStore;

class MenuBitmap : public MenuRect {
public:
    // Labels are shorter than this; a longer one stops naming it.
    static constexpr size_t kLabelSize = 28;

    MenuBitmap();

    // A textured strip of the corners A, B, D, C (or, in sprite mode, one
    // sprite) in the draw colour; nothing, reported once, when the label
    // names no picture.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // The label's texture and picture store; the size from the corners; the
    // colour's red, green and blue at 128 so that the texture shows as it is.
    void Setup() override;
    void CalcWH() override;
    // The rectangle's keys (WH spans the corners from the position), then
    // LABEL.
    void Read(XmlNode* node) override;
    // A bitmap box of a vector symbol: its corners, and its picture's name
    // with "pim" after it.
    void ReadSwf(XML_DRAW_SHAPE* node) override;

    void SetBitmapLabel(const char* label);
    const char* BitmapLabel() const { return m_bitmapLabel; }
    BitMapStore* Store() const { return m_store; }
    // A picture whose texture is not a menu picture (a rendered target)
    // brings its own store; the bitmap does not own it.
    void SetStore(BitMapStore* store) { m_store = store; }

    NDCPoint m_corner0{0.0f, 0.0f, 0.5f, 1.0f};
    NDCPoint m_corner1{0.0f, 0.0f, 0.5f, 1.0f};
    int m_texId = -1;
    bool m_spriteMode = false;

protected:
    // One copy of the picture, its anchor moved by (dx, dy) display
    // fractions, in the colour given, as a packet of its own.
    void DrawPicture(ViewPort* viewPort, DrawList& list, float dx, float dy, uint32_t colour);

private:
    char m_bitmapLabel[kLabelSize] = {};
    BitMapStore* m_store = nullptr;
    bool m_reported = false;
};
