#pragma once
// The on-ball action the action chooser last chose for a computer-driven
// side, and the per-frame request for a new one. The side's ball user,
// possessor and goalkeeper roles read the record and turn its kind into a
// player action.
#include <cstddef>
#include <cstdint>

#include "ai/framework/AcModule.h"
#include "core/Vector3.h"

namespace Ai {

class Character;
class Player;
class ChosenActionRecord;

// What the bridge needs of a side; the team implements it.
class ChosenActionSide {
public:
    virtual ~ChosenActionSide() = default;
    virtual bool HasHumanController() const = 0;
    // In possession, or the receiver core has a receiver for the side.
    virtual bool WantsChosenAction() const = 0;
    // The side's player list, in order.
    virtual int GetPlayerCount() const = 0;
    virtual Player* GetPlayer(int index) const = 0;
    virtual bool OwnsCharacter(const Character* character) const = 0;
    // Null when the module does not drive the side.
    virtual ChosenActionRecord* GetChosenActionRecord() const = 0;
};

// The two action kinds the program gives itself: none, and idle.
constexpr int32_t kActionNone = 0;
constexpr int32_t kActionIdle = 1;

// An action kind as the log names it ("ground pass", "idle"); "unnamed"
// for a kind no role turns into an action.
const char* ChosenActionKindName(int32_t kind);

// The defaults the program gives an info before asking the module.
void FillDefaultActionInfo(ZELACHighLevelActionInfo& info);

class ChosenActionRecord {
public:
    // The unset target position's components.
    static constexpr float kUnset = -9e20f;
    static constexpr float kWordUnit = 0.00024414f;  // 1/4096

    explicit ChosenActionRecord(ChosenActionSide* side);

    // On the AI heap only.
    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    // Back to idle: kind 1, no speed, direction, target or strength, the
    // second 8-byte value 0, no running action.
    void Reset();
    // Reset, unless the toucher is given and plays for the record's side.
    void OnBallTouched(Character* toucher);
    // Takes a new action over (or only its copied words while the running
    // one goes on).
    void Apply(const ZELACHighLevelActionInfo& info);

    int32_t GetKind() const { return m_info.Word(ZELACHighLevelActionInfo::kKind); }
    const ZELACHighLevelActionInfo& GetInfo() const { return m_info; }
    const Vector3& GetDirection() const { return m_direction; }
    Player* GetTargetPlayer() const { return m_targetPlayer; }
    const Vector3& GetTargetPosition() const { return m_targetPosition; }
    float GetSpeedFactor() const { return m_speedFactor; }
    float GetStrength() const { return m_strength; }
    int GetNoActionFlag() const { return m_noAction; }
    void SetNoActionFlag(int flag) { m_noAction = flag; }
    int GetRunningActionClass() const { return m_runningActionClass; }
    // Set by the ball-use context when it starts a player action for the
    // chosen action.
    void SetRunningActionClass(int classId) { m_runningActionClass = classId; }

    // The packed target's fields: bits 0-3 the player index, bits 4-17 x and
    // bits 18-31 z as 14-bit two's-complement numbers.
    static int TargetIndex(int32_t packed) { return packed & 0xF; }
    static int TargetX(int32_t packed) { return SignExtend14((static_cast<uint32_t>(packed) >> 4) & 0x3FFF); }
    static int TargetZ(int32_t packed) { return SignExtend14((static_cast<uint32_t>(packed) >> 18) & 0x3FFF); }

private:
    static int SignExtend14(uint32_t v) { return (v & 0x2000) != 0 ? static_cast<int>(v) - 0x4000 : static_cast<int>(v); }
    void TakeTarget(int32_t packed, int32_t kind);

    ChosenActionSide* m_side;
    ZELACHighLevelActionInfo m_info;
    Vector3 m_direction;
    Player* m_targetPlayer = nullptr;
    Vector3 m_targetPosition;
    float m_speedFactor = 0.0f;
    float m_strength = 0.0f;
    int m_noAction = 0;
    int m_runningActionClass = 0;
};

// Once a frame, home then away: asks the module for each computer side it
// drives that wants an action (the AI update's chosen-action step).
void ApplyChosenActions(ChosenActionSide* home, ChosenActionSide* away);

}  // namespace Ai
