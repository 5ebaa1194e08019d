#pragma once
// Parts of the match AI that the game drives but that land later: the
// controller manager. One instance made at start-up and destroyed at
// shut-down; it counts what it is asked.
#include <cstddef>
#include <cstdint>

#include "ai/framework/MatchPoints.h"

namespace Ai {

class Player;
class Team;

// One pad's controller in the match. Stand-in until the controller manager
// lands: the player and team it drives, its stick and sprint button.
class Controller {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    explicit Controller(int32_t pad) : m_pad(pad) {}

    // Stamps the attach time, -1 when the player is null.
    void SetPlayer(Player* player, float aiTime) {
        m_pPlayer = player;
        m_attachTime = player ? aiTime : -1.0f;
    }
    void SetTeam(Team* team) { m_pTeam = team; }
    Player* GetPlayer() const { return m_pPlayer; }
    Team* GetTeam() const { return m_pTeam; }
    int32_t GetPad() const { return m_pad; }
    float GetAttachTime() const { return m_attachTime; }

    // The camera-relative left stick.
    float m_stickX = 0.0f;
    float m_stickY = 0.0f;
    bool m_sprint = false;

private:
    int32_t m_pad;
    Player* m_pPlayer = nullptr;
    Team* m_pTeam = nullptr;
    float m_attachTime = -1.0f;
};

class ControllerManager {
public:
    static ControllerManager* m_pInstance;
    static void Create();
    static void Destroy();
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    static constexpr int32_t kPadCount = 8;

    // A controller for each pad the match data puts on a side, added to that
    // side's team (all pads, configurations and their inputs come with the
    // input layer).
    void Init();
    Controller* GetController(int32_t pad) const { return pad >= 0 && pad < kPadCount ? m_controllers[pad] : nullptr; }
    void Update() { ++m_updates; }
    void Pause() { m_paused = true; }
    void Resume() { m_paused = false; }
    bool IsPaused() const { return m_paused; }
    int32_t GetUpdateCount() const { return m_updates; }

private:
    ~ControllerManager();
    int32_t m_updates = 0;
    bool m_paused = false;
    Controller* m_controllers[kPadCount] = {};
};

}  // namespace Ai
