#pragma once
// A line of text over a coloured box: the box takes the text's measured size
// (or a fixed size) and lies under the text whatever its justification.
#include "menu/graphics/MenuGraphicList.h"
#include "menu/graphics/MenuShapes.h"
#include "menu/graphics/MenuString.h"

class BoxedMenuString : public MenuGraphicList {
public:
    // The box, then the text, both owned; the box sizes itself to the text.
    BoxedMenuString();

    // Lays the text out at the list's origin, then sizes and places the box:
    // centred on the text's height, and from the text's anchor by its
    // justification (right: ending there; centred: about it).
    void Setup() override;

    void SetBackgroundColour(RGBA32 colour) {
        m_backgroundColour = colour;
        m_box->m_colour = colour;
    }
    // A fixed box from now on, whatever the text.
    void SetBackgroundWH(float width, float height) {
        m_boxWidth = width;
        m_boxHeight = height;
        m_autoSize = false;
    }
    MenuString* GetString() { return m_text; }
    MenuRect* GetBox() { return m_box; }

private:
    bool m_autoSize = true;
    float m_boxWidth = 0.0f;
    float m_boxHeight = 0.0f;
    MenuRect* m_box;
    RGBA32 m_backgroundColour;
    MenuString* m_text;
};
