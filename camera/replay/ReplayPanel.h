#pragma once
// The instant replay's on-screen panel (the camera's replay name, the speed
// and the pad's controls). Stand-in until the in-game display's panel lands:
// it keeps what it was asked to show and draws nothing.
#include <cstdint>

class ReplayPanel {
public:
    explicit ReplayPanel(int32_t style) : m_style(style) {}
    void Setup() { m_setUp = true; }
    // The current camera's replay name text and the shown speed.
    void Update(int32_t nameText, float speed) {
        m_nameText = nameText;
        m_speed = speed;
        ++m_updates;
    }
    void Draw() { ++m_draws; }

    int32_t GetStyle() const { return m_style; }
    bool IsSetUp() const { return m_setUp; }
    int32_t GetNameText() const { return m_nameText; }
    float GetSpeed() const { return m_speed; }
    int32_t GetUpdates() const { return m_updates; }
    int32_t GetDraws() const { return m_draws; }

private:
    int32_t m_style = 1;
    bool m_setUp = false;
    int32_t m_nameText = -1;
    float m_speed = 0.0f;
    int32_t m_updates = 0;
    int32_t m_draws = 0;
};
