/*
 * Keeps the state of the pads and derives edges and hold counts from the held bits. A frame runs
 * BeginFrame, then SetHeld and SetAnalogue, then EndFrame, which compares with the state
 * BeginFrame saved. Analogue values start each frame at 0, while the held bits stay until they are
 * set again.
 */
#include "core/Controller.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/Pad.h"

int ButtonIndexToMask(int index) {
    static const int kMasks[12] = {kPadRight, kPadLeft, kPadUp, kPadDown, kPadTriangle, kPadCircle,
                                   kPadCross, kPadSquare, kPadL1, kPadR1, kPadL2, kPadR2};
    // Index 4 gives kPadRight and 15 gives kPadR2; the stick indices 0 to 3 have no button.
    if (index < kAnalogueFirstPressure || index >= kAnalogueFirstPressure + 12) return -1;
    return kMasks[index - kAnalogueFirstPressure];
}

void AnalogueInput::Reset() {
    std::memset(m_pCurrent, 0, sizeof(float) * m_analogueCount);
    std::memset(m_pPrevious, 0, sizeof(float) * m_analogueCount);
}

void AnalogueInput::BeginFrame() {
    // Swapping the pointers turns the current values into the previous ones without a copy; the
    // older array is then cleared for reuse.
    std::swap(m_pCurrent, m_pPrevious);
    std::memset(m_pCurrent, 0, sizeof(float) * m_analogueCount);
}

uint16_t Controller::ButtonFromName(const char* name) {
    uint16_t bit = platform::PadButtonBit(name);
    return bit != 0 ? bit : static_cast<uint16_t>(kPadCross);
}

void Controller::Reset() {
    AnalogueInput::Reset();
    m_held = 0;
    m_previousHeld = 0;
}

void Controller::BeginFrame() {
    m_previousHeld = m_held;
    AnalogueInput::BeginFrame();
}

void Controller::EndFrame() {
    // Held now but not a frame ago: 0x0041 after 0x0040 gives 0x0001.
    m_pressed = m_held & static_cast<uint16_t>(~m_previousHeld);
    for (int i = 0; i < kControllerButtonCount; ++i) {
        // Saturates rather than wrapping after a very long hold.
        if (!((m_held >> i) & 1)) {
            m_holdCount[i] = 0;
        } else if (m_holdCount[i] < INT32_MAX) {
            ++m_holdCount[i];
        }
    }
}

int32_t Controller::HoldCount(uint16_t bit) const {
    for (int i = 0; i < kControllerButtonCount; ++i) {
        // Matches a single bit only, so a mask of two buttons gives 0.
        if (bit == (1u << i)) return m_holdCount[i];
    }
    return 0;
}

namespace {
Controller gControllers[kControllerCount];
}  // namespace

Controller* const gController[kControllerCount] = {
    &gControllers[0], &gControllers[1], &gControllers[2], &gControllers[3],
    &gControllers[4], &gControllers[5], &gControllers[6], &gControllers[7],
};

Controller* GetController(int index) {
    // Only the low byte counts: 257 gives controller 1, and -1 becomes 255, which gives null.
    int i = index & 0xFF;
    return i < kControllerCount ? gController[i] : nullptr;
}
