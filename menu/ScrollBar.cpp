/*
 * Sizes and moves the thumb of a scrolling list. Construct derives the track length from the row
 * spacing and the visible rows, and Setup turns that into a thumb length and a step. SetXY fixes
 * the track's start, which the move methods clamp against, so place the bar before moving it.
 */
#include "menu/ScrollBar.h"

#include <algorithm>

#include "menu/Menu.h"

float ScrollBar::m_defaultVerticalWidth = 0.023f;
float ScrollBar::m_defaultHorizontalHeight = 0.023f;

ScrollBar::ScrollBar(Menu* menu, int32_t count, int32_t visible)
    : MenuRect(0.0f, 0.0f), m_count(count), m_visible(visible), m_spacing(menu != nullptr ? menu->m_lineSpacing : 0.0f) {
    Construct();
}

ScrollBar::ScrollBar(float spacing, int32_t count, int32_t visible)
    : MenuRect(0.0f, 0.0f), m_count(count), m_visible(visible), m_spacing(spacing) {
    Construct();
}

void ScrollBar::Construct() {
    m_trackLength = m_spacing * float(m_visible) - 0.014f;
    m_colour = RGBA32{230, 230, 230, 128};
    Setup();
}

void ScrollBar::Setup() {
    const bool vertical = m_orientation == kVertical;
    const float thickness = vertical ? m_defaultVerticalWidth : m_defaultHorizontalHeight;
    float length = kMinimumLength;
    m_step = 0.0f;
    if (m_count > 0) {
        // With 20 positions and 5 visible rows there are 4 pages: the thumb takes a quarter of the
        // track, and a step is the other three quarters divided by 20.
        const int32_t pages = std::max(1, m_visible > 0 ? m_count / m_visible : 1);
        length = m_trackLength / float(pages);
        m_step = (m_trackLength - length) / float(m_count);
    }
    length = std::max(length, kMinimumLength);
    if (vertical) {
        SetWH(thickness, length);
    } else {
        SetWH(length, thickness);
    }
}

void ScrollBar::SetXY(float x, float y) {
    MenuRect::SetXY(x, y);
    m_trackStartX = x;
    m_trackStartY = y;
}

void ScrollBar::MoveDown(int n) {
    if (m_orientation == kVertical) {
        const float y = std::min(m_position.y + m_step * float(n), m_trackStartY + float(m_count) * m_step);
        // Calls the base SetXY because the override would also move the track's start to the
        // thumb's new place.
        MenuRect::SetXY(m_position.x, y);
    } else {
        const float x = std::min(m_position.x + m_step * float(n), m_trackStartX + float(m_count) * m_step);
        MenuRect::SetXY(x, m_position.y);
    }
}

void ScrollBar::MoveUp(int n) {
    if (m_orientation == kVertical) {
        MenuRect::SetXY(m_position.x, std::max(m_position.y - m_step * float(n), m_trackStartY));
    } else {
        MenuRect::SetXY(std::max(m_position.x - m_step * float(n), m_trackStartX), m_position.y);
    }
}
