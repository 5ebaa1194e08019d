#pragma once
// The thumb that shows where a scrolling list stands: a rectangle that moves
// along a track as long as the visible rows, one step per scroll position.
#include <cstdint>

#include "menu/graphics/MenuShapes.h"

class Menu;

class ScrollBar : public MenuRect {
public:
    enum Orientation : int32_t { kVertical = 0, kHorizontal = 1 };
    // The thumb's thickness (table popups overwrite it from their look).
    static float m_defaultVerticalWidth;
    static float m_defaultHorizontalHeight;
    static constexpr float kMinimumLength = 0.01f;

    // The menu's item spacing as the row spacing.
    ScrollBar(Menu* menu, int32_t count, int32_t visible);
    ScrollBar(float spacing, int32_t count, int32_t visible);

    // The thumb's size and the step: one page is the visible rows (none
    // visible counts as one page); no positions, no step.
    void Setup() override;
    // Places the thumb and makes the place the track's start.
    void SetXY(float x, float y) override;
    void MoveDown(int n);
    void MoveUp(int n);
    void MoveRight(int n) { MoveDown(n); }
    void MoveLeft(int n) { MoveUp(n); }

    int32_t m_count;
    int32_t m_visible;
    float m_step = 0.0f;
    float m_trackLength;
    float m_trackStartX = 0.0f;
    float m_trackStartY = 0.0f;
    float m_spacing;
    int32_t m_orientation = kVertical;

private:
    void Construct();
};
