#pragma once
// A level from 0 to 1 shown as a graphic; `StarsLevelMeter` shows it as five
// stars, each full, half or empty.
#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicList.h"

class LevelMeter : public MenuGraphic {
public:
    // 20 pixels of the screen's width both ways.
    LevelMeter();
    // A plain meter draws nothing.
    void Draw(ViewPort*, DrawList&, TextureList*) override {}
    virtual void SetLevel(float level) { m_level = level; }
    float Level() const { return m_level; }

    float m_level = 0.0f;
    float m_meterWidth;
    float m_meterHeight;
};

class StarsLevelMeter : public LevelMeter {
public:
    static constexpr int kStars = 5;
    StarsLevelMeter();
    ~StarsLevelMeter() override;

    // The stars side by side from the meter's place.
    void Setup() override;
    // The stars at the meter's place (plus its parent's), at its alpha.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    void SetXY(float x, float y) override;
    // Star i is full above 0.2 i + 0.1, half above 0.2 i, else empty.
    void SetLevel(float level) override;
    const char* StarLabel(int i) const { return m_stars[i].GetLabel(); }
    MenuGraphicInstance& Star(int i) { return m_stars[i]; }

private:
    MenuGraphicInstance m_stars[kStars];
    MenuGraphicList m_list;
};
