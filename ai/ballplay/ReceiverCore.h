#pragma once
// The arbitration of who receives the ball. Stand-in until ball play lands:
// one instance made at AI start-up and destroyed at match end, with its
// active byte, reset and match start, started and stopped by the AI ball
// (with its suspension time); nobody wins the race and no side has a
// receiver.
#include <cstddef>
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class Character;

class ReceiverCore {
public:
    // Reception modes.
    enum : int32_t { kGroundReception = 0, kAirReception = 1, kUndecided = 2 };

    static ReceiverCore* m_pInstance;
    // The one instance, for the loadable modules.
    static ReceiverCore* Instance();
    static void Create();
    static void Destroy();

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // The per-frame update; the game calls it only while the core is active.
    void Update() { ++m_updates; }
    void Reset() { ++m_resets; }
    void MatchStart() { m_active = 1; }
    // A reception begins (the AI ball's loose ball) or ends.
    void Start() {
        m_active = 1;
        m_suspendedUntil = 9e20f;
        ++m_starts;
    }
    void Stop() {
        m_active = 0;
        ++m_stops;
    }
    // The ball was played by the character (strike flag: a first-time
    // strike).
    void OnBallPlayed(Character* character, bool flag) {
        (void)character, (void)flag;
        ++m_plays;
    }
    // A reception waits until this AI time (9e20: no wait).
    float GetSuspensionTime() const { return m_suspendedUntil; }
    void SetSuspensionTime(float time) { m_suspendedUntil = time; }

    bool IsActive() const { return m_active != 0; }
    void SetActive(bool active) { m_active = active ? 1 : 0; }

    // The character winning the race to the ball, or null.
    Character* GetWinner() const { return nullptr; }
    Character* GetReceiver(int32_t side) const {
        (void)side;
        return nullptr;
    }
    // 1 and the winner's interception point when it has a fresh prediction.
    int32_t GetPredictedInterceptPos(Vector3& position) const {
        (void)position;
        return 0;
    }
    // A pass in flight whose interception is predicted, and when it comes
    // (9e20 when unknown); none until the arbitration lands.
    int32_t HasPassInFlight() const { return 0; }
    float GetPredictedInterceptTime() const { return 9e20f; }
    int32_t IsReceiver(const Character* character) const {
        (void)character;
        return 0;
    }
    void Release(Character* character, int32_t flag) {
        (void)character;
        (void)flag;
    }
    // Non-zero when the pair must not collide.
    int32_t TestPair(const Character* mover, const Character* other) const {
        (void)mover;
        (void)other;
        return 0;
    }

    // The reception mode (undecided until receptions are planned) and the
    // reception window: start A, middle B, end C, -1 while unset.
    int32_t GetReceptionMode() const { return m_mode; }
    float GetWindowStart() const { return m_window[0]; }
    float GetWindowMiddle() const { return m_window[1]; }
    float GetWindowEnd() const { return m_window[2]; }
    void SetReception(int32_t mode, float start, float middle, float end) {
        m_mode = mode, m_window[0] = start, m_window[1] = middle, m_window[2] = end;
    }

    int32_t GetUpdateCount() const { return m_updates; }
    int32_t GetResetCount() const { return m_resets; }
    int32_t GetStartCount() const { return m_starts; }
    int32_t GetStopCount() const { return m_stops; }
    int32_t GetPlayedCount() const { return m_plays; }

private:
    uint8_t m_active = 0;
    int32_t m_updates = 0;
    int32_t m_resets = 0;
    int32_t m_starts = 0;
    int32_t m_stops = 0;
    int32_t m_plays = 0;
    float m_suspendedUntil = 9e20f;
    int32_t m_mode = kUndecided;
    float m_window[3] = {-1.0f, -1.0f, -1.0f};
};

}  // namespace Ai
