#pragma once
// Gesture detectors. A trigger watches one control of an AI controller (a
// button, a button sequence, the left or the right stick) and reports when
// the gesture reaches a stage its input event asked for: the start of a
// press, a short tap, a long hold, a repeat while held, the release, or a
// completed combination. Every event owns its triggers; each instantiated
// input set holds copies with their own gesture state.
//
// Triggers come from two fixed pools of 256 (button and stick). A trigger
// asked for while its pool is empty is refused with a warning rather than
// taken: every configuration copy and every instantiated set draws from the
// same pools.
#include <cstddef>
#include <cstdint>

class XmlNode;

namespace Ai {

class Controller;

// Stage bits.
enum InputStage : int32_t {
    kStageOnStart = 0x01,
    kStageOnTap = 0x02,
    kStageOnHold = 0x04,
    kStageOnRepeat = 0x08,
    kStageOnStop = 0x10,
    kStageOnCombo = 0x20,
};

// Copies the next word of text (words separated by any of the delimiters)
// into out, truncated to size - 1 characters, and moves the cursor past it;
// false when no word is left.
bool NextInputWord(const char*& cursor, const char* delimiters, char* out, size_t size);

class InputTrigger {
public:
    enum Type : int32_t { kButton = 0, kLeftStick = 1, kRightStick = 2 };
    enum StickMode : int32_t { kUnread = -1, kPhysical = 0, kAdjusted = 1 };
    static constexpr int32_t kPoolSize = 256;

    virtual ~InputTrigger() = default;
    InputTrigger(const InputTrigger&) = delete;
    InputTrigger& operator=(const InputTrigger&) = delete;

    // A copy from the same pool with the gesture state; null (with a warning
    // naming the input) when the pool is empty.
    virtual InputTrigger* Clone(const char* inputName) const = 0;
    // 1 when the trigger is usable.
    virtual int32_t Parse(const XmlNode& node);
    // 1 a stage was reached, 0 the gesture goes on, -1 it failed or is over.
    virtual int32_t Test(const Controller& controller, float aiTime) = 0;
    virtual void Reset();
    // The direction recorded with a stage: (x, height, y, w).
    virtual void GetDirection(const Controller& controller, float out[4]) const = 0;
    virtual int32_t GetDefaultStickMode() const = 0;

    // The trigger of a "Trigger" element by its "Type": null for a missing or
    // unknown type, or when the pool is empty (warned with the input's name).
    // The caller parses it.
    static InputTrigger* Create(const XmlNode& node, const char* inputName);

    // Made once at AI start-up and destroyed at shut-down; a second creation
    // does nothing.
    static void CreatePools();
    static void DestroyPools();
    static int32_t GetFreeButtonTriggers();
    static int32_t GetFreeStickTriggers();

    void SetStage(int32_t stage, const float direction[4], float aiTime);
    // AI time since the gesture started, -1 when none did.
    float GetHeldTime(float aiTime) const { return m_startTime >= 0.0f ? aiTime - m_startTime : -1.0f; }

    int32_t GetType() const { return m_type; }
    int32_t GetStages() const { return m_stages; }
    int32_t GetCurrentStage() const { return m_currentStage; }
    int32_t GetStagesReached() const { return m_stagesReached; }
    float GetStartTime() const { return m_startTime; }
    int32_t GetStickMode() const { return m_stickMode; }
    const float* GetDirectionRecorded() const { return m_direction; }
    uint16_t GetModifier() const { return m_modifier; }
    int32_t GetReleasedBefore() const { return m_releasedBefore; }
    Controller* GetController() const { return m_pController; }
    void SetController(Controller* controller) { m_pController = controller; }
    // The stick angle of the last test (stick triggers), else -1.
    virtual float GetAngle() const { return -1.0f; }

protected:
    explicit InputTrigger(int32_t type) : m_type(type) {}
    void CopyBase(const InputTrigger& other);
    bool Wants(int32_t stage) const { return (m_stages & stage) != 0; }
    bool Reached(int32_t stage) const { return (m_stagesReached & stage) != 0; }

    int32_t m_type;
    int32_t m_stages = 0;
    int32_t m_currentStage = 0;
    int32_t m_stagesReached = 0;
    float m_startTime = -1.0f;
    int32_t m_stickMode = kUnread;
    float m_direction[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    uint16_t m_modifier = 0;
    int32_t m_releasedBefore = 1;
    Controller* m_pController = nullptr;
};

class ButtonTrigger final : public InputTrigger {
public:
    enum Mode : int32_t { kTiming = 0, kPressure = 1 };
    // The four face buttons, "ANY".
    static constexpr uint16_t kAnyFaceButton = 0xf0;

    static void* operator new(size_t bytes);
    static void operator delete(void* p);
    // Null with a warning when the pool is empty.
    static ButtonTrigger* Make(const char* inputName);

    ButtonTrigger() : InputTrigger(kButton) {}
    InputTrigger* Clone(const char* inputName) const override;
    int32_t Parse(const XmlNode& node) override;
    int32_t Test(const Controller& controller, float aiTime) override;
    void Reset() override;
    void GetDirection(const Controller& controller, float out[4]) const override;
    int32_t GetDefaultStickMode() const override { return kAdjusted; }

    int32_t GetMode() const { return m_mode; }
    float GetStageLimit() const { return m_stageLimit; }
    uint16_t GetButton(int32_t i) const { return m_buttons[i]; }

private:
    int32_t m_mode = kTiming;
    float m_stageLimit = 0.0f;
    uint16_t m_buttons[3] = {0, 0, 0};
    int8_t m_comboPosition = 0;
};

class StickTrigger final : public InputTrigger {
public:
    static void* operator new(size_t bytes);
    static void operator delete(void* p);
    static StickTrigger* Make(int32_t type, const char* inputName);

    explicit StickTrigger(int32_t type) : InputTrigger(type) {}
    InputTrigger* Clone(const char* inputName) const override;
    int32_t Parse(const XmlNode& node) override;
    int32_t Test(const Controller& controller, float aiTime) override;
    void Reset() override;
    void GetDirection(const Controller& controller, float out[4]) const override;
    int32_t GetDefaultStickMode() const override { return kPhysical; }
    float GetAngle() const override { return m_angle; }

    float GetStageLimit() const { return m_stageLimit; }
    float GetMagnitude() const { return m_magnitude; }
    float GetAngleAt(int32_t i) const { return m_angles[i]; }
    bool IsButtonIndependent() const { return m_buttonIndependent != 0; }

private:
    float m_stageLimit = 0.0f;
    float m_magnitude = 0.0f;
    float m_fullDeflectionTime = -1.0f;
    float m_lastRepeatTime = -9e20f;
    float m_angles[5] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    int8_t m_comboPosition = -1;
    float m_angle = -1.0f;
    int32_t m_buttonIndependent = 0;
};

}  // namespace Ai
