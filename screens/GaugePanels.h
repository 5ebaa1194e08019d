#pragma once
// The player's input gauges, shown over the picture outside the queue of
// information panels: the penalty meter with its two markers while a
// penalty is taken, and the power bar of a shot or pass that a side is
// charging. Each is shown by a held exist anim of the display that the panel
// releases as it closes; each follows a value the match AI works out every
// frame and hides during an instant replay, a camera transition or while an
// in-game menu is open.
#include <cstdint>

#include "menu/graphics/MenuGraphicInstance.h"
#include "screens/InfoPanel.h"

class MenuExistAnim;

// Whether the gauges may show this frame.
bool OsdGaugesVisible();

class PenaltyShotPanel : public InfoPanel {
public:
    static constexpr const char* kDocument = "PenaltyShotPanel";
    // The accurate zone's range in per cent.
    static constexpr float kZoneMin = 7.0f;
    static constexpr float kZoneMax = 25.0f;

    explicit PenaltyShotPanel(uint32_t duration);
    ~PenaltyShotPanel() override;

    void ReadDefaultValues(XmlNode* node) override;
    void Setup() override;
    void TriggerStart() override;
    void Update() override;

    void SetAccurateZone(float fraction) { m_accurateZone = fraction; }
    void SetCursorSpeed(float fraction) { m_cursorSpeed = fraction; }
    void SetExistAnim(MenuExistAnim* anim) { m_existAnim = anim; }
    // The kick is taken: the markers stop where the meter stands.
    void SetPenaltyFinished();
    void Close();

    // The meter's key frame showing a zone (a fraction), of n frames.
    static unsigned ZoneFrame(float zone, unsigned frames);
    // The markers' places for a meter value (0 to 1).
    void PlaceMarkers(float value);

    bool IsActive() const { return m_active != 0; }
    bool IsFinished() const { return m_finished != 0; }
    int32_t GetDelayBeforeClose() const { return m_delayBeforeClose; }
    const MenuGraphicInstance& Marker(int i) const { return i == 0 ? m_leftMarker : m_rightMarker; }
    const MenuGraphicInstance& Meter() const { return m_meter; }

private:
    // The meter and markers join the panel only while the gauges may show.
    void ApplyVisibility();

    MenuExistAnim* m_existAnim = nullptr;
    float m_accurateZone = 0.0f;
    float m_cursorSpeed = 0.0f;
    float m_meterValue = 0.0f;
    int32_t m_active = 1;
    int32_t m_finished = 0;
    int32_t m_delayBeforeClose = 0;
    int32_t m_closeCounter = 0;
    MenuGraphicInstance m_meter, m_leftMarker, m_rightMarker;
    NDCPoint m_leftPosition{0.0f, 0.0f, 0.5f, 1.0f};
    NDCPoint m_rightPosition{0.0f, 0.0f, 0.5f, 1.0f};
    float m_markerMoveHeight = 0.0f;
};

class PowerPanel : public InfoPanel {
public:
    enum State : int32_t { kClosed = 0, kShown = 1, kCharging = 2, kReleased = 3, kClosing = 4 };

    PowerPanel(uint32_t duration, int32_t side);

    void ReadDefaultValues(XmlNode* node) override;
    void TriggerStart() override;
    void Update() override;
    // The charge of the side from the match AI.
    virtual void UpdateCharge() = 0;

    // Applies the allowed transitions; other requests are ignored.
    void SetState(int32_t state);
    int32_t GetState() const { return m_state; }
    void SetExistAnim(MenuExistAnim* anim) { m_existAnim = anim; }
    void Close();

    int32_t GetSide() const { return m_side; }
    float GetCharge() const { return m_charge; }
    void SetCharge(float charge) { m_charge = charge; }
    int32_t GetDelayBeforeClose() const { return m_delayBeforeClose; }
    const MenuGraphicInstance& Bar() const { return m_bar; }
    // The bar's key frame for a charge: the whole part of charge x frames,
    // minus one, as an unsigned number (so below one frame's worth it is
    // the largest number, which shows the last frame).
    static uint32_t ChargeFrame(float charge, unsigned frames);

protected:
    void SetupBar(const char* label);

    int32_t m_state = kClosed;
    int32_t m_side;
    float m_charge = 0.0f;
    MenuExistAnim* m_existAnim = nullptr;
    int32_t m_delayBeforeClose = 0;
    int32_t m_releaseCounter = 0;
    MenuGraphicInstance m_bar;
};

class ShootingPanel : public PowerPanel {
public:
    ShootingPanel(uint32_t duration, int32_t side);
    ~ShootingPanel() override;
    void Setup() override;
    void UpdateCharge() override;
};

class PassingPanel : public PowerPanel {
public:
    PassingPanel(uint32_t duration, int32_t side);
    ~PassingPanel() override;
    void Setup() override;
    void UpdateCharge() override;
};
