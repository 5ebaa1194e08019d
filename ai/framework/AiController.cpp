/*
 * Turns raw pad state into the button edges and camera-relative sticks the match AI reads, and
 * keeps the controllers in step with the connected pads and the sides in the match data. Init
 * builds the controllers, Update refreshes them unless paused, and Pause and Resume bracket a
 * menu. When a pad that plays for a side is pulled out, CheckConnections notes the side and Resume
 * does the rebuilding. Create has to run before Init, and Init needs the game and its teams,
 * because joining a side goes through the current Game.
 */
#include "ai/framework/AiController.h"

#include <cmath>
#include <cstring>

#include "ai/framework/AiGame.h"
#include "ai/framework/AiInterface.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/MemMngr.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerBehaviour.h"
#include "ai/framework/Team.h"
#include "camera/GameCamera.h"
#include "core/Controller.h"
#include "data/MatchData.h"
#include "platform/Print.h"

namespace Ai {

namespace {
// The scored match, in which the player controls the away side.
constexpr int32_t kScoredMatchType = 4;

// Camera-relative ground vector of a stick: up (y = -1) points away from the
// camera along its ground direction f, right along f turned a quarter turn to
// the camera's right; no longer than 1.
void AdjustStick(const float stick[2], float fx, float fz, float out[2]) {
    // With f = (0, 1) the right vector is (1, 0), so a stick pushed right gives (1, 0) and one
    // pushed up, (0, -1), gives (0, 1). This relies on f having length 1, which Update ensures.
    const float rx = fz, rz = -fx;
    float x = -stick[1] * fx + stick[0] * rx;
    float z = -stick[1] * fz + stick[0] * rz;
    const float length = std::sqrt(x * x + z * z);
    // Shorter vectors are left alone, so a slight push keeps its strength, while a D-pad diagonal
    // of length 1.41 is cut to 1.
    if (length > 1.0f) x /= length, z /= length;
    out[0] = x;
    out[1] = z;
}

// Both axes must be inside the zone before either is cleared, and nothing is rescaled. With a zone
// of 0.2, (0.19, -0.19) becomes (0, 0), while (0.05, 0.3) stays as read.
void ApplyDeadZone(float stick[2], float zone) {
    if (std::fabs(stick[0]) < zone && std::fabs(stick[1]) < zone) stick[0] = stick[1] = 0.0f;
}

}  // namespace

// ---- Controller ----

void* Controller::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void Controller::operator delete(void* p) { FreeOnAiHeap(p); }

Controller::Controller(int32_t padIndex, InputConfig* config)
    : m_pPad(GetController(padIndex)), m_pConfig(config), m_padIndex(padIndex) {}

// The order matters: neutrality is taken from the last adjusted sticks before they are
// overwritten, and the last button state moves to m_previous before the new one is read, because
// the edges are the difference between the two.
void Controller::Update() {
    // 1.
    m_leftNeutralBefore = (m_adjustedLeft[0] == 0.0f && m_adjustedLeft[1] == 0.0f) ? 1 : 0;
    m_rightNeutralBefore = (m_adjustedRight[0] == 0.0f && m_adjustedRight[1] == 0.0f) ? 1 : 0;
    if (!m_pPad) return;
    // 2.
    const int32_t mode = m_pPad->Mode();
    bool stickInput = false;
    bool readDpad = false;
    if (mode == kControllerModeDigital) {
        m_analogue = 0;
        m_previous = m_held;
        m_held = m_pPad->Held();
        m_physicalLeft[0] = m_physicalLeft[1] = 0.0f;
        m_physicalRight[0] = m_physicalRight[1] = 0.0f;
        m_adjustedRight[0] = m_adjustedRight[1] = 0.0f;
        readDpad = true;
    } else if (mode == kControllerModeAnalogue || mode == kControllerModePressure) {
        m_analogue = 1;
        m_previous = m_held;
        m_held = m_pPad->Held();
        // 4.
        m_physicalLeft[0] = m_pPad->Analogue(kAnalogueLeftX);
        m_physicalLeft[1] = m_pPad->Analogue(kAnalogueLeftY);
        m_physicalRight[0] = m_pPad->Analogue(kAnalogueRightX);
        m_physicalRight[1] = m_pPad->Analogue(kAnalogueRightY);
        ApplyDeadZone(m_physicalLeft, kLeftDeadZone);
        ApplyDeadZone(m_physicalRight, kRightDeadZone);
        stickInput = m_physicalLeft[0] != 0.0f || m_physicalLeft[1] != 0.0f || m_physicalRight[0] != 0.0f ||
                     m_physicalRight[1] != 0.0f;
        readDpad = !stickInput;
    } else {
        return;
    }
    // 3. The D-pad drives the left stick.
    if (readDpad) {
        const uint16_t held = m_pPad->Held();
        // Both axes are 0 at this point, so a direction that is not pressed stays neutral. With
        // opposite directions down together, up beats down and left beats right.
        if (held & (kPadUp | kPadDown)) m_physicalLeft[1] = (held & kPadUp) ? -1.0f : 1.0f;
        if (held & (kPadLeft | kPadRight)) m_physicalLeft[0] = (held & kPadLeft) ? -1.0f : 1.0f;
        if (held & (kPadUp | kPadDown | kPadLeft | kPadRight)) {
            stickInput = true;
            m_analogue = 0;
        }
    }
    // 5.
    m_masked &= m_held;
    // m_masked has just lost the buttons that are up, so a masked button stays hidden until it is
    // let go, and its next press counts. Held bits 11 with mask 01 leave 10. The edges must come
    // after this, or a masked button would show as pressed.
    m_held &= uint16_t(~m_masked);
    m_pressed = m_held & uint16_t(~m_previous);
    m_released = m_previous & uint16_t(~m_held);
    // 6. and 7.
    if (stickInput) {
        // Without a camera, or with a view straight up or down, there is no ground direction to
        // work from and the adjusted sticks keep their last values.
        if (const GameCamera* camera = GameCamera::GetCurrent()) {
            const Vector3& view = camera->GetViewDirection();
            float fx = view.x, fz = view.z;
            const float length = std::sqrt(fx * fx + fz * fz);
            if (length > 0.0f) {
                fx /= length, fz /= length;
                AdjustStick(m_physicalLeft, fx, fz, m_adjustedLeft);
                AdjustStick(m_physicalRight, fx, fz, m_adjustedRight);
            }
        }
    } else {
        m_adjustedLeft[0] = m_adjustedLeft[1] = 0.0f;
        m_adjustedRight[0] = m_adjustedRight[1] = 0.0f;
    }
    // 8.
    if (m_held & kPadCross) Interface::SkipCutsceneWithoutHumans();
}

// ---- Manager ----

ControllerManager* ControllerManager::m_pInstance = nullptr;
Controller* ControllerManager::m_controllers[8] = {};

void* ControllerManager::operator new(size_t bytes) { return AllocateOnAiHeap(bytes); }
void ControllerManager::operator delete(void* p) { FreeOnAiHeap(p); }

void ControllerManager::Create() {
    Destroy();
    m_pInstance = new ControllerManager;
}

void ControllerManager::Destroy() {
    for (Controller*& controller : m_controllers) {
        delete controller;
        controller = nullptr;
    }
    delete m_pInstance;
    m_pInstance = nullptr;
}

const char* ControllerManager::ConfigNameFor(int32_t pad) {
    return gMatchData.GetControlConfig(pad) == 1 ? "CONFIG_P" : "CONFIG_T";
}

bool ControllerManager::AllSidesOut() {
    for (int32_t i = 0; i < 8; ++i)
        if (gMatchData.GetControllerSide(i) != MatchData::kSideNotPlaying) return false;
    return true;
}

bool ControllerManager::IsConnected(int32_t pad) {
    const ::Controller* c = GetController(pad);
    return c && c->Mode() != kControllerModeNone;
}

// Returns null and leaves the slot as it was when the configuration is not found. JoinSide accepts
// that null, which lets callers nest the two calls.
Controller* ControllerManager::CreateController(int32_t pad) {
    InputConfig* config = InputConfig::FindConfig(ConfigNameFor(pad));
    if (!config) return nullptr;
    Controller* controller = new Controller(pad, config);
    m_controllers[pad] = controller;
    platform::Printf("AI input: controller %d (%s)\n", pad, config->GetName());
    return controller;
}

void ControllerManager::DestroyController(int32_t pad) {
    Controller* controller = m_controllers[pad];
    if (!controller) return;
    // The team has to let go of the controller before the delete, or it could be left with a
    // dangling pointer.
    if (Team* team = controller->GetTeam()) team->RemoveController(controller);
    delete controller;
    m_controllers[pad] = nullptr;
}

void ControllerManager::JoinSide(Controller* controller, int32_t side) {
    Game* game = Game::m_pInstance;
    if (!controller || !game) return;
    Team* team = game->GetTeam(side == MatchData::kSideAway ? 1 : 0);
    if (team) team->AddController(controller);
}

void ControllerManager::Init() {
    // 1.
    m_paused = 0;
    m_computerOnly = AllSidesOut() ? 1 : 0;
    for (int32_t& side : m_lostSides) side = -1;
    // 2.
    for (int32_t i = 0; i < 8; ++i) {
        m_controllers[i] = nullptr;
        if (!IsConnected(i)) continue;
        if (m_computerOnly) {
            CreateController(i);
            continue;
        }
        const int32_t side = gMatchData.GetControllerSide(i);
        if (side == MatchData::kSideNotPlaying) continue;
        JoinSide(CreateController(i), side);
    }
}

void ControllerManager::Update() {
    if (m_paused) return;
    ++m_updates;
    for (Controller* controller : m_controllers)
        if (controller) controller->Update();
}

void ControllerManager::Pause() {
    for (Controller* controller : m_controllers) {
        if (!controller) continue;
        if (Player* player = controller->GetPlayer())
            if (PlayerBehaviour* activity = player->GetActivity()) activity->OnInputReset();
        controller->ClearButtons();
    }
    m_paused = 1;
}

void ControllerManager::RestoreLostSides(bool connectedOnly) {
    for (int32_t i = 0; i < 8; ++i) {
        // An entry goes back to -1 once used, so a side is restored once. On Resume a pad that is
        // still unplugged keeps its entry for a later Resume or for EndMatch.
        if (m_lostSides[i] < 0 || (connectedOnly && !IsConnected(i))) continue;
        gMatchData.SetControllerSide(i, m_lostSides[i]);
        platform::Printf("AI input: pad %d back on the %s side\n", int(i),
                         m_lostSides[i] == MatchData::kSideAway ? "away" : "home");
        m_lostSides[i] = -1;
    }
}

void ControllerManager::EndMatch() { RestoreLostSides(false); }

void ControllerManager::Resume() {
    // 1.
    m_paused = 0;
    // Sides come back before AllSidesOut and the loop below read them; otherwise a replugged pad
    // would still count as not playing.
    RestoreLostSides(true);
    const int32_t wasComputerOnly = m_computerOnly;
    m_computerOnly = AllSidesOut() ? 1 : 0;
    // Controllers made while nobody was on a side were given to all connected pads. Now that a
    // side is taken they are dropped, and the loop below makes the ones needed.
    if (wasComputerOnly && !m_computerOnly)
        for (int32_t i = 0; i < 8; ++i) DestroyController(i);
    // 2.
    for (int32_t i = 0; i < 8; ++i) {
        const bool connected = IsConnected(i);
        const int32_t side = gMatchData.GetControllerSide(i);
        Controller* controller = m_controllers[i];
        if (controller) {
            if (!connected) {
                DestroyController(i);
            } else if (side == MatchData::kSideNotPlaying) {
                if (m_computerOnly) {
                    if (Team* team = controller->GetTeam()) team->RemoveController(controller);
                } else {
                    DestroyController(i);
                }
            } else {
                // A changed configuration is handled by building a new controller. That one starts
                // without a team, so the test below joins it to its side.
                if (std::strcmp(ConfigNameFor(i), controller->GetInputConfig()->GetName()) != 0) {
                    DestroyController(i);
                    controller = CreateController(i);
                }
                const int32_t teamIndex = side == MatchData::kSideAway ? 1 : 0;
                if (controller && (!controller->GetTeam() || controller->GetTeam()->GetIndex() != teamIndex))
                    JoinSide(controller, side);
            }
        } else if (connected) {
            if (m_computerOnly)
                CreateController(i);
            else if (side != MatchData::kSideNotPlaying)
                JoinSide(CreateController(i), side);
        }
    }
    // 3. Buttons still down from the menu do nothing until released.
    for (Controller* controller : m_controllers) {
        if (!controller) continue;
        if (Player* player = controller->GetPlayer())
            if (PlayerBehaviour* activity = player->GetActivity()) activity->OnInputResume();
        // Update reads what is down right now, and MaskHeldButtons then hides exactly those
        // buttons. Masking first would find the zeroes left by Pause and hide nothing.
        controller->Update();
        controller->MaskHeldButtons();
    }
}

int32_t ControllerManager::CheckConnections() {
    int32_t bits = 0;
    for (int32_t i = 0; i < 8; ++i) {
        const bool connected = IsConnected(i);
        if (m_controllers[i] && !connected) {
            if (m_computerOnly) {
                DestroyController(i);
                bits |= kDestroyed;
            } else {
                bits |= kPadInUseLost;
                // The controller is kept until Resume, so this branch runs again at each check
                // while the pad is out. Only the first pass may store the side, because the next
                // statement overwrites it and a later pass would store the replacement.
                if (m_lostSides[i] < 0) m_lostSides[i] = gMatchData.GetControllerSide(i);
                gMatchData.SetControllerSide(i, (gMatchData.matchType == kScoredMatchType && i == 0)
                                                    ? MatchData::kSideAway
                                                    : MatchData::kSideNotPlaying);
            }
        } else if (!m_controllers[i] && connected) {
            if (m_computerOnly) {
                if (CreateController(i)) bits |= kCreated;
            } else {
                bits |= kNewPadNotTaken;
            }
        }
    }
    return bits;
}

}  // namespace Ai
