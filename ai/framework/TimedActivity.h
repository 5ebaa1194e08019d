#pragma once
// Something a player starts and stops whose running time matters: the power
// bar that fills while a kick button is held. It remembers when it started
// and stopped and who started it, and announces both.
#include <cstdint>

namespace Ai {

class Player;

class TimedActivity {
public:
    static constexpr float kUnset = -9e20f;
    enum : int32_t { kStarted = 2, kStopped = 3 };

    TimedActivity() = default;
    virtual ~TimedActivity() = default;

    virtual void OnStop() = 0;
    virtual void OnStart(Player* player) = 0;
    virtual void OnThird() {}

    // 0 while running; else starts now and answers 1.
    int32_t Start(Player* player);
    // 0 unless running; else stops now and answers 1.
    int32_t Stop();
    // 0 unless running and started by the player; else forgets both times,
    // announces the stop and answers 1.
    int32_t Cancel(Player* player);
    // Stopped: how long it ran; else how long since it started.
    float GetDuration() const;

    bool IsRunning() const { return m_startTime >= 0.0f && m_stopTime < 0.0f; }
    float GetStartTime() const { return m_startTime; }
    float GetStopTime() const { return m_stopTime; }
    Player* GetPlayer() const { return m_pPlayer; }

protected:
    // The side of the player who started it, -1 with none.
    int32_t GetPlayerSide() const;

private:
    float m_startTime = kUnset;
    float m_stopTime = kUnset;
    Player* m_pPlayer = nullptr;
};

// A team's two power bars, one per event type.
class PowerBar : public TimedActivity {
public:
    void OnStop() override;
    void OnStart(Player* player) override;
};

class SecondPowerBar : public TimedActivity {
public:
    void OnStop() override;
    void OnStart(Player* player) override;
};

}  // namespace Ai
