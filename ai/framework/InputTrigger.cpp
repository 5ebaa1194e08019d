/*
 * Recognises presses, taps, holds, repeats, releases and button sequences from the state of a
 * controller. Create picks the trigger kind from the XML and takes a slot from one of two fixed
 * pools, Parse reads the wanted stages and limits, and Test then compares the controller with the
 * start time and the stages already reached. SetStage records each stage, and Reset clears the
 * gesture but keeps what was parsed. The pools must exist before a trigger is made, and triggers
 * must be deleted before DestroyPools frees the memory they live in.
 */
#include "ai/framework/InputTrigger.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/framework/AiController.h"
#include "ai/framework/MemMngr.h"
#include "core/Controller.h"
#include "core/MathUtil.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

namespace {

constexpr const char* kStageDelimiters = " |\r\n\t";
constexpr const char* kListDelimiters = " ,\r\n\t";
constexpr float kTimingStageLimit = 0.15f;
constexpr float kPressureStageLimit = 0.35f;
constexpr float kStickStageLimit = 0.085f;
constexpr float kComboWindow = 0.25f;
constexpr float kRightStickRepeat = 0.5f;
// Both stick thresholds are compared with the squared length of the stick vector: 0.95 means a
// deflection of about 0.975, and 0.9 one of about 0.949.
constexpr float kFullDeflection = 0.95f;
constexpr float kFlickBelow = 0.9f;

struct TriggerPool {
    MemPoolBase pool;
    void* storage = nullptr;
};
TriggerPool gButtonPool;
TriggerPool gStickPool;
bool gPoolsCreated = false;

// Slots hold either kind of its pool; one size for both keeps the pools alike.
constexpr size_t SlotBytes(size_t bytes) { return (bytes + 15) & ~size_t(15); }

// Slots are rounded up to a multiple of 16 bytes: an object of 100 bytes takes 112.
void CreatePool(TriggerPool& p, size_t objectBytes) {
    const size_t slot = SlotBytes(objectBytes);
    p.storage = Malloc(slot * InputTrigger::kPoolSize);
    p.pool.Create(InputTrigger::kPoolSize, int32_t(slot), p.storage);
}

// The pool lets go of its slots before the block they lie in is freed.
void DestroyPool(TriggerPool& p) {
    p.pool.Clear();
    Free(p.storage);
    p.storage = nullptr;
}

// The created flag is tested first, so a pool that was never set up is not asked for its count.
bool PoolHasRoom(TriggerPool& p, const char* kind, const char* inputName) {
    if (gPoolsCreated && p.pool.GetFreeCount() > 0) return true;
    platform::Printf("AI input: no free %s trigger for input \"%s\"; trigger refused\n", kind,
                     inputName ? inputName : "?");
    return false;
}

const char* ChildText(const XmlNode& node, const char* name) {
    const XmlNode* child = node.SelectSingleNode(name);
    return child ? child->NodeValue() : nullptr;
}

// An unknown word gives 0 and so adds nothing to the stage mask; the comparison is case-sensitive.
int32_t StageBit(const char* word) {
    static const struct {
        const char* word;
        int32_t bit;
    } kStages[] = {{"ONSTART", kStageOnStart}, {"ONTAP", kStageOnTap},   {"ONHOLD", kStageOnHold},
                   {"ONREPEAT", kStageOnRepeat}, {"ONSTOP", kStageOnStop}, {"ONCOMBO", kStageOnCombo}};
    for (const auto& s : kStages)
        if (std::strcmp(word, s.word) == 0) return s.bit;
    return 0;
}

void SetVector(float out[4], float x, float height, float y) {
    out[0] = x;
    out[1] = height;
    out[2] = y;
    out[3] = 1.0f;
}

}  // namespace

// Because strchr also finds the terminating zero, each loop tests the character itself first;
// otherwise skipping delimiters would run past the end of the text. An overlong word is cut in
// out, but the cursor still passes all of it, so its tail is not read as another word. A null
// cursor, as from a missing element, simply yields no words.
bool NextInputWord(const char*& cursor, const char* delimiters, char* out, size_t size) {
    if (!cursor) return false;
    while (*cursor && std::strchr(delimiters, *cursor)) ++cursor;
    if (!*cursor) return false;
    size_t n = 0;
    while (*cursor && !std::strchr(delimiters, *cursor)) {
        if (n + 1 < size) out[n++] = *cursor;
        ++cursor;
    }
    if (size) out[n] = '\0';
    return true;
}

// ---- Pools ----

void InputTrigger::CreatePools() {
    if (gPoolsCreated) return;
    CreatePool(gButtonPool, sizeof(ButtonTrigger));
    CreatePool(gStickPool, sizeof(StickTrigger));
    gPoolsCreated = true;
}

void InputTrigger::DestroyPools() {
    if (!gPoolsCreated) return;
    DestroyPool(gButtonPool);
    DestroyPool(gStickPool);
    gPoolsCreated = false;
}

int32_t InputTrigger::GetFreeButtonTriggers() { return gPoolsCreated ? gButtonPool.pool.GetFreeCount() : 0; }
int32_t InputTrigger::GetFreeStickTriggers() { return gPoolsCreated ? gStickPool.pool.GetFreeCount() : 0; }

// The size can be ignored because the class is final and the pool's slots were sized from it.
void* ButtonTrigger::operator new(size_t bytes) {
    (void)bytes;
    return gButtonPool.pool.Pop();
}
void ButtonTrigger::operator delete(void* p) {
    if (p) gButtonPool.pool.Push(p);
}
void* StickTrigger::operator new(size_t bytes) {
    (void)bytes;
    return gStickPool.pool.Pop();
}
void StickTrigger::operator delete(void* p) {
    if (p) gStickPool.pool.Push(p);
}

// Room is checked before new, since operator new here hands back whatever Pop gives and the
// constructor would run on that address unchecked.
ButtonTrigger* ButtonTrigger::Make(const char* inputName) {
    return PoolHasRoom(gButtonPool, "button", inputName) ? new ButtonTrigger : nullptr;
}

StickTrigger* StickTrigger::Make(int32_t type, const char* inputName) {
    return PoolHasRoom(gStickPool, "stick", inputName) ? new StickTrigger(type) : nullptr;
}

InputTrigger* InputTrigger::Create(const XmlNode& node, const char* inputName) {
    const char* type = ChildText(node, "Type");
    if (!type) return nullptr;
    if (std::strcmp(type, "BUTTON") == 0) return ButtonTrigger::Make(inputName);
    if (std::strcmp(type, "LSTICK") == 0) return StickTrigger::Make(kLeftStick, inputName);
    if (std::strcmp(type, "RSTICK") == 0) return StickTrigger::Make(kRightStick, inputName);
    return nullptr;
}

// ---- Base ----

void InputTrigger::CopyBase(const InputTrigger& other) {
    // Copying is deleted for triggers, so the fields are listed by hand; a new base field must be
    // added here or clones will lose it.
    m_type = other.m_type;
    m_stages = other.m_stages;
    m_currentStage = other.m_currentStage;
    m_stagesReached = other.m_stagesReached;
    m_startTime = other.m_startTime;
    m_stickMode = other.m_stickMode;
    std::memcpy(m_direction, other.m_direction, sizeof m_direction);
    m_modifier = other.m_modifier;
    m_releasedBefore = other.m_releasedBefore;
    m_pController = other.m_pController;
}

// The start time is stamped only when none is set, so later stages keep measuring from the
// beginning. With ONSTART at 10.0 and ONSTOP at 10.4, the current stage is 0x10, the stages
// reached are 0x11 and the start stays 10.0.
void InputTrigger::SetStage(int32_t stage, const float direction[4], float aiTime) {
    m_currentStage = stage;
    m_stagesReached |= stage;
    if (m_startTime == -1.0f) m_startTime = aiTime;
    std::memcpy(m_direction, direction, sizeof m_direction);
}

// Stage words are combined into a mask, so "ONSTART|ONTAP" gives 0x03; a trigger without any known
// stage is refused. A missing or unknown StickMode falls back to the default of the derived class:
// adjusted for buttons, physical for sticks.
int32_t InputTrigger::Parse(const XmlNode& node) {
    const char* stages = ChildText(node, "Stages");
    char word[32];
    m_stages = 0;
    while (NextInputWord(stages, kStageDelimiters, word, sizeof word)) m_stages |= StageBit(word);
    if (m_stages == 0) return 0;
    if (const char* mode = ChildText(node, "StickMode")) {
        if (std::strcmp(mode, "PHYSICAL") == 0) m_stickMode = kPhysical;
        if (std::strcmp(mode, "ADJUSTED") == 0) m_stickMode = kAdjusted;
    }
    if (m_stickMode == kUnread) m_stickMode = GetDefaultStickMode();
    if (const char* modifier = ChildText(node, "Modifier")) m_modifier = ::Controller::ButtonFromName(modifier);
    return 1;
}

void InputTrigger::Reset() {
    SetVector(m_direction, 0.0f, 0.0f, 0.0f);
    m_startTime = -1.0f;
    m_currentStage = 0;
    m_stagesReached = 0;
}

// ---- Buttons ----

InputTrigger* ButtonTrigger::Clone(const char* inputName) const {
    ButtonTrigger* copy = Make(inputName);
    if (!copy) return nullptr;
    copy->CopyBase(*this);
    copy->m_mode = m_mode;
    copy->m_stageLimit = m_stageLimit;
    std::memcpy(copy->m_buttons, m_buttons, sizeof m_buttons);
    copy->m_comboPosition = m_comboPosition;
    return copy;
}

int32_t ButtonTrigger::Parse(const XmlNode& node) {
    if (!InputTrigger::Parse(node)) return 0;
    if (const char* mode = ChildText(node, "Mode")) {
        if (std::strcmp(mode, "TIMING") == 0) m_mode = kTiming;
        if (std::strcmp(mode, "PRESSURE") == 0) m_mode = kPressure;
    }
    char word[32];
    // A combination ignores the other stages, so neither "Button" nor "StageLimit" is read. At
    // least two names are needed. Names after the third are counted but not stored, and with two
    // names the third slot stays 0, which Test takes as the end of the sequence.
    if (Wants(kStageOnCombo)) {
        const char* names = ChildText(node, "Buttons");
        if (!names) return 0;
        int32_t count = 0;
        while (NextInputWord(names, kListDelimiters, word, sizeof word)) {
            if (count < 3) m_buttons[count] = ::Controller::ButtonFromName(word);
            ++count;
        }
        return count >= 2 ? 1 : 0;
    }
    const char* button = ChildText(node, "Button");
    if (!button) return 0;
    // "ANY" stores a mask of four bits; Test works with bitwise ands, so one of these buttons is
    // enough.
    m_buttons[0] = std::strcmp(button, "ANY") == 0 ? kAnyFaceButton : ::Controller::ButtonFromName(button);
    if (Wants(kStageOnTap) || Wants(kStageOnHold)) {
        const XmlNode* limit = node.SelectSingleNode("StageLimit");
        // The mode matters here for the default only; a StageLimit element overrides it in both
        // modes.
        m_stageLimit = limit ? limit->NodeFloatValue() : (m_mode == kPressure ? kPressureStageLimit : kTimingStageLimit);
    }
    return 1;
}

// A button records where the left stick points at that moment. The adjusted stick is reduced to a
// pure direction: (0.3, 0.4) has length 0.5 and becomes (0.6, 0.8). A centred stick stays zero,
// which avoids a division by zero.
void ButtonTrigger::GetDirection(const Controller& c, float out[4]) const {
    if (m_stickMode == kPhysical) {
        SetVector(out, c.m_physicalLeft[0], 0.0f, c.m_physicalLeft[1]);
    } else if (m_stickMode == kAdjusted) {
        float x = c.m_adjustedLeft[0], y = c.m_adjustedLeft[1];
        const float length = std::sqrt(x * x + y * y);
        if (length > 0.0f) x /= length, y /= length;
        SetVector(out, x, 0.0f, y);
    } else {
        SetVector(out, 0.0f, 0.0f, 0.0f);
    }
}

// Each call reports at most one stage. Combination and repeat triggers return from their own
// branches, so the press, tap, hold and stop steps at the end serve only the remaining triggers. A
// missing modifier answers -1 but leaves the gesture state as it was.
int32_t ButtonTrigger::Test(const Controller& c, float now) {
    const uint16_t m = m_buttons[0];
    const bool held = (c.m_held & m) != 0;
    const bool pressed = (c.m_pressed & m) != 0;
    const bool released = (c.m_released & m) != 0;
    // 1.
    if (m_modifier && !(c.m_held & m_modifier)) return -1;
    // 2.
    float d[4];
    GetDirection(c, d);
    // 3. A combination: each further button within the window of the first.
    if (Wants(kStageOnCombo)) {
        if (Reached(kStageOnCombo)) return -1;
        // The first button only stamps the start and moves the position to 1. For a sequence of
        // two, the second press moves it to 2, finds slot 2 empty and reports ONCOMBO.
        if (m_startTime < 0.0f) {
            if (m_comboPosition >= 3 || !(c.m_pressed & m_buttons[m_comboPosition])) return -1;
            ++m_comboPosition;
            m_startTime = now;
            return 0;
        }
        if (m_comboPosition < 3 && (c.m_pressed & m_buttons[m_comboPosition])) {
            ++m_comboPosition;
            // The test for 3 must come first, as it keeps the index inside the three-element
            // array.
            if (m_comboPosition == 3 || m_buttons[m_comboPosition] == 0) {
                SetStage(kStageOnCombo, d, now);
                return 1;
            }
            return 0;
        }
        // The window is measured from the first button and a second press does not renew it:
        // started at 10.0, the gesture goes on at 10.2 and answers -1 at 10.3.
        return GetHeldTime(now) < kComboWindow ? 0 : -1;
    }
    // 4.
    if (m_stagesReached == 0) m_releasedBefore = (c.m_previous & m) == 0 ? 1 : 0;
    // 5.
    if (Wants(kStageOnRepeat)) {
        if (held) {
            if (Wants(kStageOnStart) && !Reached(kStageOnStart)) {
                // When ONSTART is wanted, a button already down before the trigger began watching
                // cannot start it, and repeats are held back as well.
                if (!pressed) return -1;
                SetStage(kStageOnStart, d, now);
                return 1;
            }
            SetStage(kStageOnRepeat, d, now);
            return 1;
        }
        if (!released) return -1;
        if (Wants(kStageOnStart) && !Reached(kStageOnStart)) return -1;
        if (Wants(kStageOnStop) && !Reached(kStageOnStop)) {
            SetStage(kStageOnStop, d, now);
            return 1;
        }
        return -1;
    }
    // 6.
    if (m_startTime < 0.0f) {
        if (!pressed) return -1;
        if (Wants(kStageOnStart) && !Reached(kStageOnStart)) {
            SetStage(kStageOnStart, d, now);
            return 1;
        }
        // Without ONSTART the press still has to stamp the time, because tap and hold are measured
        // from it.
        m_startTime = now;
        return 0;
    }
    // 7.
    const float t = GetHeldTime(now);
    int32_t result = -1;
    // A time equal to the limit still counts as a tap, while a hold needs more. With a limit of
    // 0.15 and a press at 10.0, a release at 10.1 is a tap, and a button still down at 10.2 is a
    // hold.
    if (Wants(kStageOnTap) && !Reached(kStageOnTap) && t <= m_stageLimit) {
        if (released) {
            SetStage(kStageOnTap, d, now);
            return 1;
        }
        result = 0;
    }
    if (Wants(kStageOnHold) && !Reached(kStageOnHold)) {
        if (m_stageLimit < t) {
            SetStage(kStageOnHold, d, now);
            return 1;
        }
        // A release before the limit leaves -1, which ends a trigger that wants only the hold.
        if (!released) result = 0;
    }
    if (Wants(kStageOnStop) && !Reached(kStageOnStop)) {
        if (released) {
            SetStage(kStageOnStop, d, now);
            return 1;
        }
        // While a release is still awaited the gesture goes on, even when tap and hold are over.
        return 0;
    }
    return result;
}

void ButtonTrigger::Reset() {
    InputTrigger::Reset();
    m_comboPosition = 0;
}

// ---- Sticks ----

InputTrigger* StickTrigger::Clone(const char* inputName) const {
    StickTrigger* copy = Make(m_type, inputName);
    if (!copy) return nullptr;
    copy->CopyBase(*this);
    copy->m_stageLimit = m_stageLimit;
    copy->m_magnitude = m_magnitude;
    copy->m_fullDeflectionTime = m_fullDeflectionTime;
    copy->m_lastRepeatTime = m_lastRepeatTime;
    std::memcpy(copy->m_angles, m_angles, sizeof m_angles);
    copy->m_comboPosition = m_comboPosition;
    copy->m_angle = m_angle;
    copy->m_buttonIndependent = m_buttonIndependent;
    return copy;
}

int32_t StickTrigger::Parse(const XmlNode& node) {
    if (!InputTrigger::Parse(node)) return 0;
    if (const char* independent = ChildText(node, "ButtonIndependent"))
        m_buttonIndependent = (independent[0] == 'Y' || independent[0] == 'y') ? 1 : 0;
    if (Wants(kStageOnCombo)) {
        m_stickMode = kPhysical;
        const char* angles = ChildText(node, "Angles");
        if (!angles) return 0;
        int32_t count = 0;
        char word[32];
        // Words that are not whole numbers from 0 to 360 are skipped without using a slot:
        // "90,abc,400,180" stores 90 and 180.
        while (count < 5 && NextInputWord(angles, kListDelimiters, word, sizeof word)) {
            char* end = nullptr;
            const long value = std::strtol(word, &end, 10);
            if (end == word || *end != '\0' || value < 0 || value > 360) continue;
            m_angles[count++] = float(value);
        }
        return count > 0 ? 1 : 0;
    }
    if (const XmlNode* angle = node.SelectSingleNode("Angle")) m_angles[0] = angle->NodeFloatValue();
    if (Wants(kStageOnTap) || Wants(kStageOnHold)) {
        const XmlNode* limit = node.SelectSingleNode("StageLimit");
        m_stageLimit = limit ? limit->NodeFloatValue() : kStickStageLimit;
    }
    return 1;
}

// Unlike the button version, the adjusted stick is not normalised, since Test needs its length.
void StickTrigger::GetDirection(const Controller& c, float out[4]) const {
    const bool left = m_type == kLeftStick;
    if (m_stickMode == kPhysical) {
        const float* s = left ? c.m_physicalLeft : c.m_physicalRight;
        SetVector(out, s[0], 0.0f, s[1]);
    } else if (m_stickMode == kAdjusted) {
        const float* s = left ? c.m_adjustedLeft : c.m_adjustedRight;
        SetVector(out, s[0], 0.0f, s[1]);
    } else {
        SetVector(out, 0.0f, 0.0f, 0.0f);
    }
}

// With no modifier set, any held button blocks the stick unless the trigger is button-independent.
// Repeat triggers are finished in their own branch; the others must leave neutral, then reach full
// deflection, before tap, hold or stop is considered.
int32_t StickTrigger::Test(const Controller& c, float now) {
    const bool neutralBefore = (m_type == kLeftStick ? c.m_leftNeutralBefore : c.m_rightNeutralBefore) != 0;
    // 1.
    if (m_modifier) {
        if (!(c.m_held & m_modifier)) return -1;
    } else if (!m_buttonIndependent && c.m_held) {
        return -1;
    }
    // 2.
    float d[4];
    GetDirection(c, d);
    // This is the squared length, without a root: (0.3, 0.4) gives 0.25.
    const float m = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    m_magnitude = m;
    m_angle = MathUtil::Atan2f(d[2], d[0]);
    // 3. A stick combination's angles are kept, but it never reports.
    if (Wants(kStageOnCombo)) return -1;
    // 4.
    if (m_stagesReached == 0) m_releasedBefore = neutralBefore ? 1 : 0;
    // 5.
    if (Wants(kStageOnRepeat)) {
        if (m > 0.0f) {
            if (Wants(kStageOnStart) && !Reached(kStageOnStart)) {
                SetStage(kStageOnStart, d, now);
                // SetStage keeps an earlier start, so it is overwritten here to count the repeat
                // interval from ONSTART.
                m_startTime = now;
                m_lastRepeatTime = 0.0f;
                return 1;
            }
            const float held = GetHeldTime(now);
            // Repeat times are held times, not clock times. After ONSTART at 10.0 the right stick
            // repeats at 10.5 and 11.0 at the earliest, while the left one repeats on each test.
            // Without ONSTART the very low initial value lets the first repeat through at once.
            if (m_type == kRightStick && held - m_lastRepeatTime < kRightStickRepeat) return 0;
            SetStage(kStageOnRepeat, d, now);
            // Read again after SetStage, which may just have stamped the start and so changed the
            // held time.
            m_lastRepeatTime = GetHeldTime(now);
            return 1;
        }
        // The stick is centred here; if it was neutral before as well, this is not a release.
        if (neutralBefore) return -1;
        if (Wants(kStageOnStop) && !Reached(kStageOnStop)) {
            SetStage(kStageOnStop, d, now);
            m_lastRepeatTime = -9e20f;
            return 1;
        }
        return -1;
    }
    // 6. A gesture starts only when the stick leaves neutral.
    if (m_startTime < 0.0f) {
        if (!neutralBefore || m == 0.0f) return 0;
        if (Wants(kStageOnStart) && !Reached(kStageOnStart)) {
            SetStage(kStageOnStart, d, now);
            return 1;
        }
        m_startTime = now;
        return 0;
    }
    // 7.
    if (m_fullDeflectionTime < 0.0f) {
        // This call only notes the time of full deflection; tap, hold and stop are judged from the
        // next test on.
        if (m > kFullDeflection) {
            m_fullDeflectionTime = now;
            return 0;
        }
        return -1;
    }
    // 8.
    const float s = now - m_fullDeflectionTime;
    // Time runs from full deflection, not from leaving neutral. With the default limit of 0.085
    // and full deflection at 10.00, falling to a squared length of 0.5 at 10.05 is a tap, and
    // staying out until 10.10 is a hold.
    int32_t result = -1;
    if (Wants(kStageOnTap) && !Reached(kStageOnTap)) {
        if (s <= m_stageLimit) {
            if (m < kFlickBelow) {
                SetStage(kStageOnTap, d, now);
                return 1;
            }
            result = 0;
        }
    }
    if (Wants(kStageOnHold) && !Reached(kStageOnHold)) {
        if (m_stageLimit < s) {
            SetStage(kStageOnHold, d, now);
            return 1;
        }
        if (m > kFlickBelow) result = 0;
    }
    if (Wants(kStageOnStop) && !Reached(kStageOnStop)) {
        // Stop needs the stick exactly at zero, whereas a tap only needs it to fall below the
        // flick threshold.
        if (m == 0.0f) {
            SetStage(kStageOnStop, d, now);
            return 1;
        }
        return 0;
    }
    return result;
}

// Clearing the full deflection time makes the next gesture travel all the way out again; the
// parsed angles and limit stay.
void StickTrigger::Reset() {
    InputTrigger::Reset();
    m_comboPosition = -1;
    m_angle = -1.0f;
    m_magnitude = 0.0f;
    m_fullDeflectionTime = -1.0f;
}

}  // namespace Ai
