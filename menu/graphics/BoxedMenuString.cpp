/*
 * Builds the box-and-text pair, then fits the box round the laid-out text.
 */
#include "menu/graphics/BoxedMenuString.h"

BoxedMenuString::BoxedMenuString() : m_box(new MenuRect()), m_text(new MenuString()) {
    SetGraphicInfo(menu_graphic_id::kBoxedMenuString);
    m_backgroundColour = m_box->m_colour;
    Add(m_box);
    Add(m_text);
}

void BoxedMenuString::Setup() {
    m_text->m_position.x = m_text->m_position.y = 0.0f;
    m_text->Setup();
    const float w = m_autoSize ? m_text->Width() : m_boxWidth;
    const float h = m_autoSize ? m_text->Height() : m_boxHeight;
    // A box 0.10 high on text 0.06 high starts at -0.02, overhanging equally at top and bottom.
    const float y = (m_text->Height() - h) / 2.0f;
    // Centred text 0.4 wide gives -0.2.
    const float x = m_text->m_alignment == MenuString::kRight ? -w : m_text->m_alignment == MenuString::kCentre ? -w / 2.0f : 0.0f;
    m_box->SetPosition(x, y);
    m_box->SetWH(w, h);
}
