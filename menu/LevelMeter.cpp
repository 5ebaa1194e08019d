/*
 * Turns a level into a row of star symbols. SetLevel picks each star's label, Setup spaces the
 * stars by the first one's measured width, and Draw moves the whole row to the meter's current
 * place before drawing it.
 */
#include "menu/LevelMeter.h"

namespace {

// Without a known display width 640 is taken, giving 20 / 640 = 0.03125.
float TwentyPixels() { return 20.0f / float(MenuGraphic::ms_displayWidth > 0 ? MenuGraphic::ms_displayWidth : 640); }

}  // namespace

LevelMeter::LevelMeter() : m_meterWidth(TwentyPixels()), m_meterHeight(TwentyPixels()) {
    m_colour = RGBA32{230, 230, 230, 128};
}

StarsLevelMeter::StarsLevelMeter() {
    // The stars are array members, so the list must not delete them.
    m_list.RemoveFlag(kOwnsMembers);
    SetLevel(0.0f);
}

StarsLevelMeter::~StarsLevelMeter() { m_list.Reset(); }

void StarsLevelMeter::SetLevel(float level) {
    m_level = level;
    for (int i = 0; i < kStars; ++i) {
        const float at = 0.2f * float(i);
        // Level 0.45 gives two full stars, a half one (0.45 is above 0.4 but not 0.5) and two
        // empty ones.
        m_stars[i].SetLabel(level > at + 0.1f ? "star" : level > at ? "star_half" : "star_empty");
    }
}

void StarsLevelMeter::Setup() {
    m_list.Reset();
    m_list.SetXY(m_position.x, m_position.y);
    m_stars[0].CalcWH();
    MenuGraphic* first = m_stars[0].GetGraphic();
    float width = first != nullptr ? first->Width() * m_stars[0].m_scale : 0.0f;
    // A symbol that has not measured itself: the meter's own size a star.
    if (width <= 0.0f) width = m_meterWidth;
    for (int i = 0; i < kStars; ++i) {
        m_stars[i].SetXY(float(i) * width, 0.0f);
        m_stars[i].Setup();
        m_list.Add(&m_stars[i]);
    }
    m_list.RemoveFlag(kOwnsMembers);
}

void StarsLevelMeter::SetXY(float x, float y) {
    LevelMeter::SetXY(x, y);
    m_list.SetXY(x, y);
}

void StarsLevelMeter::Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) {
    if (HasFlag(kHidden)) return;
    float x = m_position.x, y = m_position.y;
    if (m_parent != nullptr) x += m_parent->m_position.x, y += m_parent->m_position.y;
    m_list.SetXY(x, y);
    m_list.SetAlpha(m_colour.a);
    m_list.Draw(viewPort, list, textures);
}
