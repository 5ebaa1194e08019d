#pragma once
// The ball's scene entity as the match frame drives it. Stand-in until the
// scene lands: the update-done flag, a count of its updates and where the
// ball is (metres, which its shadow reads); the ball itself is not drawn.
#include <cstdint>

#include "core/Vector3.h"

class BallEntity {
public:
    static inline BallEntity* m_instance = nullptr;

    BallEntity() { m_instance = this; }
    virtual ~BallEntity() {
        if (m_instance == this) m_instance = nullptr;
    }
    BallEntity(const BallEntity&) = delete;
    BallEntity& operator=(const BallEntity&) = delete;

    virtual void Update() { ++m_updates; }
    void SetUpdateDone(bool done) { m_updateDone = done; }
    bool IsUpdateDone() const { return m_updateDone; }
    int32_t GetUpdateCount() const { return m_updates; }
    void SetPosition(const Vector3& position) { m_position = position; }
    const Vector3& GetPosition() const { return m_position; }

private:
    Vector3 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_updateDone = false;
    int32_t m_updates = 0;
};
