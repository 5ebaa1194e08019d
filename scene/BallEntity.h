#pragma once
// The ball's scene entity as the match frame drives it. Stand-in until the
// scene lands: the update-done flag and a count of its updates; it draws
// nothing.
#include <cstdint>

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

private:
    bool m_updateDone = false;
    int32_t m_updates = 0;
};
