#pragma once
// The logical pad: what the game reads of one pad slot each frame. A pad
// device fills held buttons and analogue values between BeginFrame and
// EndFrame; EndFrame derives the pressed edges and the hold counters.
#include <cstdint>

class InputDevice;

constexpr int kControllerCount = 8;          // two ports x four multi-tap slots
constexpr int kControllerAnalogueCount = 16;
constexpr int kControllerButtonCount = 16;

// Button bits of the held and pressed words.
enum PadButton : uint16_t {
    kPadL2 = 0x0001,
    kPadR2 = 0x0002,
    kPadL1 = 0x0004,
    kPadR1 = 0x0008,
    kPadTriangle = 0x0010,
    kPadCircle = 0x0020,
    kPadCross = 0x0040,
    kPadSquare = 0x0080,
    kPadSelect = 0x0100,
    kPadL3 = 0x0200,
    kPadR3 = 0x0400,
    kPadStart = 0x0800,
    kPadUp = 0x1000,
    kPadRight = 0x2000,
    kPadDown = 0x4000,
    kPadLeft = 0x8000,
};

// Analogue value indices: 0..3 the sticks in the pad's byte order, in [-1, 1];
// 4..15 button pressures in [0, 1].
enum ControllerAnalogue {
    kAnalogueRightX = 0,
    kAnalogueRightY = 1,
    kAnalogueLeftX = 2,
    kAnalogueLeftY = 3,
    kAnalogueFirstPressure = 4,
};

// Pad mode of a controller; equal to the kind of the pad feeding it.
enum ControllerMode : int32_t {
    kControllerModeNone = 0,
    kControllerModeDigital = 1,
    kControllerModeAnalogue = 2,
    kControllerModePressure = 3,
};

// The button bit of pressure index 4..15, or -1 for any other index.
int ButtonIndexToMask(int index);

// Holds a fixed number of analogue values, current and previous frame. The
// storage belongs to the deriving class, so no controller allocates.
class AnalogueInput {
public:
    virtual ~AnalogueInput() = default;
    virtual void Reset();
    virtual void BeginFrame();
    virtual void EndFrame() {}

    int AnalogueCount() const { return m_analogueCount; }
    // 0 for an index outside the controller's values.
    float Analogue(int index) const { return InRange(index) ? m_pCurrent[index] : 0.0f; }
    float PreviousAnalogue(int index) const { return InRange(index) ? m_pPrevious[index] : 0.0f; }
    void SetAnalogue(int index, float value) {
        if (InRange(index)) m_pCurrent[index] = value;
    }

protected:
    constexpr AnalogueInput(int count, float* current, float* previous)
        : m_analogueCount(count), m_pCurrent(current), m_pPrevious(previous) {}

private:
    bool InRange(int index) const { return index >= 0 && index < m_analogueCount; }

    int m_analogueCount;
    float* m_pCurrent;
    float* m_pPrevious;
};

class Controller : public AnalogueInput {
public:
    constexpr Controller() : AnalogueInput(kControllerAnalogueCount, m_values[0], m_values[1]) {}
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void Reset() override;
    void BeginFrame() override;
    void EndFrame() override;

    // The bit of a configuration button name (exact, upper case); CROSS for a
    // name it does not know.
    static uint16_t ButtonFromName(const char* name);

    InputDevice* Device() const { return m_pDevice; }
    void SetDevice(InputDevice* device) { m_pDevice = device; }
    int32_t Mode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }

    uint16_t Held() const { return m_held; }
    uint16_t PreviousHeld() const { return m_previousHeld; }
    uint16_t Pressed() const { return m_pressed; }
    void SetHeld(uint16_t held) { m_held = held; }
    // Frames the button has been held without a break; 0 when released.
    int32_t HoldCount(uint16_t bit) const;
    int32_t HoldCountAt(int bitIndex) const { return m_holdCount[bitIndex & 15]; }
    // Forgets this frame's edges (after a menu has consumed them).
    void ClearPressed() { m_pressed = 0; }

private:
    InputDevice* m_pDevice = nullptr;
    uint16_t m_held = 0;
    uint16_t m_previousHeld = 0;
    uint16_t m_pressed = 0;
    int32_t m_holdCount[kControllerButtonCount] = {};
    float m_values[2][kControllerAnalogueCount] = {};
    int32_t m_mode = kControllerModeNone;
};

// The eight controllers; controller n reads port n / 4, multi-tap slot n % 4.
extern Controller* const gController[kControllerCount];

// gController entry for index 0..7 (taken modulo 256); null for 8..255.
Controller* GetController(int index);
