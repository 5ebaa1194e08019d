#pragma once
// The match AI's view of the pads: one AI controller per connected pad turns
// the pad's state into this frame's button edges and stick vectors, and the
// controller manager makes the controllers at match start, puts them on the
// home or away team and rebuilds them when pads come and go or the pad
// assignment changes in a menu.
#include <cstddef>
#include <cstdint>

class Controller;

namespace Ai {

class InputConfig;
class Player;
class Team;

class Controller {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    explicit Controller(int32_t padIndex, InputConfig* config = nullptr);
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Reads the pad: edges, masked buttons, dead zones, the D-pad and the
    // camera-relative sticks.
    void Update();

    // Stamps the attach time, -1 when the player is null.
    void SetPlayer(Player* player, float aiTime) {
        m_pPlayer = player;
        m_attachTime = player ? aiTime : -1.0f;
    }
    void SetTeam(Team* team) { m_pTeam = team; }
    Player* GetPlayer() const { return m_pPlayer; }
    Team* GetTeam() const { return m_pTeam; }
    int32_t GetPad() const { return m_padIndex; }
    float GetAttachTime() const { return m_attachTime; }
    InputConfig* GetInputConfig() const { return m_pConfig; }
    ::Controller* GetPadController() const { return m_pPad; }
    // Buttons still down from a menu are ignored until released.
    void MaskHeldButtons() {
        m_masked = m_held;
        m_held = 0;
    }
    void ClearButtons() { m_held = m_previous = 0; }

    // Read directly by triggers and the facade.
    ::Controller* m_pPad;
    InputConfig* m_pConfig;
    int32_t m_padIndex;
    Player* m_pPlayer = nullptr;
    Team* m_pTeam = nullptr;
    float m_attachTime = -1.0f;
    uint16_t m_masked = 0;
    uint16_t m_held = 0;
    uint16_t m_previous = 0;
    uint16_t m_pressed = 0;
    uint16_t m_released = 0;
    // Sticks as (x, y); adjusted ones are ground (x, z) from the camera.
    float m_adjustedLeft[2] = {0.0f, 0.0f};
    float m_adjustedRight[2] = {0.0f, 0.0f};
    float m_physicalLeft[2] = {0.0f, 0.0f};
    float m_physicalRight[2] = {0.0f, 0.0f};
    int32_t m_leftNeutralBefore = 1;
    int32_t m_rightNeutralBefore = 1;
    int32_t m_analogue = 0;

    static constexpr float kLeftDeadZone = 0.2f;
    static constexpr float kRightDeadZone = 0.25f;
};

class ControllerManager {
public:
    // CheckConnections bits.
    enum : int32_t { kCreated = 1, kDestroyed = 2, kNewPadNotTaken = 4, kPadInUseLost = 8 };

    static ControllerManager* m_pInstance;
    // One controller per pad, null when the pad has none.
    static Controller* m_controllers[8];

    static void Create();
    // Destroys every controller too.
    static void Destroy();
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    void Init();
    void Update();
    void Pause();
    // A pad pulled out of a side and plugged back in takes that side again
    // first (the controller menu has closed with it back).
    void Resume();
    int32_t CheckConnections();
    // The match is over: every pad that lost its side when pulled out gets
    // it back in the match data, so the next match starts as this one did.
    void EndMatch();

    bool IsPaused() const { return m_paused != 0; }
    bool IsComputerOnly() const { return m_computerOnly != 0; }
    int32_t GetUpdateCount() const { return m_updates; }

    // The configuration name the match data asks for pad i: "CONFIG_P" for
    // control configuration 1, else "CONFIG_T".
    static const char* ConfigNameFor(int32_t pad);

private:
    static bool AllSidesOut();
    static bool IsConnected(int32_t pad);
    // The controller for pad i with its configuration, or null when the
    // configuration is missing.
    static Controller* CreateController(int32_t pad);
    static void DestroyController(int32_t pad);
    static void JoinSide(Controller* controller, int32_t side);

    // Gives every pad back the side it played for before it was pulled out.
    void RestoreLostSides(bool connectedOnly);

    int32_t m_paused = 0;
    int32_t m_computerOnly = 0;
    int32_t m_updates = 0;
    // Per pad, the side it played for before it was pulled out in this match,
    // or -1.
    int32_t m_lostSides[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

}  // namespace Ai
