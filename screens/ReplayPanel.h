#pragma once
// The legend of the replay the user steers: the name of the replay camera
// in use and the captions of the pad's replay controls (play, rewind and
// fast forward, exit, camera, zoom in, zoom out, swivel, roam). A panel
// without a timeline, built once with the instant replay and then updated
// and drawn every frame while the user leaves it shown. Its look is the
// "ReplayPanel" document of the match's menu chunks.
#include <cstdint>

#include "menu/graphics/MenuString.h"
#include "screens/InfoPanel.h"

class ReplayPanel : public InfoPanel {
public:
    static constexpr const char* kDocument = "ReplayPanel";
    // The caption texts in the order they are set up.
    static constexpr TextID kPlayText = 1590, kRewindText = 1591, kExitText = 1592, kSwivelText = 1596,
                            kZoomInText = 1594, kZoomOutText = 1595, kRoamText = 1597, kCameraText = 1593;

    // The style is the instant replay's (1); it changes nothing yet.
    explicit ReplayPanel(int32_t style);
    ~ReplayPanel() override;

    void Setup() override;
    void ReadDefaultValues(XmlNode* node) override;
    // The panel's anims, then the camera's name from the current replay
    // camera's kind.
    void Update(int32_t cameraKind);
    void Update() override { Update(m_cameraKind); }
    // The panel, then the held-back strings, into the caller's list.
    void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) override;
    // Neither list owns its members: nothing is deleted.
    void Exit() override;

    // The name of the replay camera of a kind: 1 to 4 their own, any other
    // the free camera's.
    static TextID CameraNameText(int32_t kind);

    int32_t GetStyle() const { return m_style; }
    const MenuString& CameraName() const { return m_cameraName; }
    // The nine strings: CAMNAME, PLAY, RWDFF, ROAM, ZOOMIN, ZOOMOUT, EXIT,
    // CAMERA, SWIVEL.
    const MenuString& String(int index) const { return *Strings()[index]; }
    int32_t GetUpdates() const { return m_updates; }
    int32_t GetDraws() const { return m_draws; }

private:
    MenuString* const* Strings() const;

    int32_t m_style = 1;
    int32_t m_cameraKind = 0;
    int32_t m_updates = 0;
    int32_t m_draws = 0;
    MenuString m_cameraName, m_play, m_rewind, m_roam, m_zoomIn, m_zoomOut, m_exit, m_camera, m_swivel;
    MenuString* m_strings[9] = {&m_cameraName, &m_play, &m_rewind, &m_roam, &m_zoomIn,
                                &m_zoomOut,    &m_exit, &m_camera, &m_swivel};
};
