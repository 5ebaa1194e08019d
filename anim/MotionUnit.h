#pragma once
// The motion unit as the match AI uses it: characters register, ask for
// movements and one-off motions through reference-counted plans, and hear
// when a motion ends. Stand-in until the motion unit lands: a placement moves
// the character at once, a movement plan reports speed 0 (nobody walks yet),
// and one-off motions end after a fixed short time.
#include <cstdint>

#include "core/Vector3.h"

namespace MotionUnit {

// Plan parameters by number.
enum PlanParam : int32_t {
    kParamPlanType = 0,
    kParamMotionId1 = 1,
    kParamSpeed = 5,
    kParamRefereeSignal = 6,
    kParamLinesmanSignal = 7,
    kParamMotionId = 10,
    kParamOutOfPosition = 12,
    kParamRestart = 20,
    kParamCount = 32,
};

// Plan types (parameter 0).
enum PlanType : int32_t {
    kPlanMovement = 5,
    kPlanOneOffMotion = 8,
    kPlanUserMovement = 12,
    kPlanSingleMotion15 = 15,
    kPlanSingleMotion20 = 20,
    kPlanSingleMotion23 = 23,
    kPlanRefereeSignal = 26,
    kPlanLinesmanSignal = 27,
};

// What a plan reports back to the character it moves.
class Client {
public:
    virtual ~Client() = default;
    // The plan placed the character.
    virtual void OnPlaced(const Vector3& position, const Vector3& facing) = 0;
    // A one-off motion ran to its end.
    virtual void OnMotionFinished() = 0;
};

class CServerSidePlan {
public:
    static constexpr float kOneOffSeconds = 0.5f;

    explicit CServerSidePlan(Client* character) : m_pCharacter(character) {}

    static void* operator new(size_t bytes);
    static void operator delete(void* p);

    void SetParam(int32_t param, float value);
    // Whether the parameter is set; its value into out.
    bool GetParam(int32_t param, float& out) const;
    bool HasParam(int32_t param) const { return param >= 0 && param < kParamCount && (m_present >> param) & 1u; }
    // The plan type, -1 when unset.
    int32_t GetType() const;
    // The value query: 0 when the plan has no value for the parameter.
    int32_t QueryValue(int32_t param, float& out) const { return GetParam(param, out) ? 1 : 0; }
    // The contact query of a tackle's motion (flag 1 when the tackle was
    // interrupted): 2 when the motion's contact met its target. Stand-in
    // until the motion unit plays contacts: whatever was last set.
    int32_t QueryContact(int32_t interrupted) const {
        (void)interrupted;
        return m_contactAnswer;
    }
    void SetContactAnswer(int32_t answer) { m_contactAnswer = answer; }

    void SetPointing(const Vector3& v) { m_pointing = v, m_vectorBits |= 1u; }
    void SetFacing(const Vector3& v) { m_facing = v, m_vectorBits |= 2u; }
    void SetPosition(const Vector3& v) { m_position = v, m_vectorBits |= 4u; }
    void SetValue(float v) { m_value = v, m_vectorBits |= 8u; }
    bool HasPointing() const { return m_vectorBits & 1u; }
    bool HasFacing() const { return m_vectorBits & 2u; }
    bool HasPosition() const { return m_vectorBits & 4u; }
    bool HasValue() const { return m_vectorBits & 8u; }
    float GetValue() const { return m_value; }
    const Vector3& GetPointing() const { return m_pointing; }
    const Vector3& GetFacing() const { return m_facing; }
    const Vector3& GetPosition() const { return m_position; }

    // The running speed in metres per second: 0 until characters walk,
    // unless the speed the motion unit would report is given.
    float GetSpeed() const { return m_runningSpeed; }
    void SetRunningSpeed(float speed) { m_runningSpeed = speed; }

    void SetBallExclusion(float radius) { m_ballExclusion = radius; }
    void ClearBallExclusion() { m_ballExclusion = 0.0f; }
    float GetBallExclusion() const { return m_ballExclusion; }
    // Barrier segments keeping the character out of a goal frame.
    void AddBarrier(const Vector3& from, const Vector3& to);
    int32_t GetBarrierCount() const { return m_barriers; }
    void ClearKind2Entries() {}

    // Hands the plan to the plan manager; a placement moves the character at
    // once. Answers whether the plan was accepted.
    bool Submit(float value);
    void Activate() { m_active = true; }
    bool IsActive() const { return m_active; }
    bool IsFinished() const { return m_finished; }

    void AddReference() { ++m_references; }
    // Drops one reference; the last one deletes the plan.
    void Release();
    int32_t GetReferenceCount() const { return m_references; }

    Client* GetCharacter() const { return m_pCharacter; }

private:
    int32_t m_contactAnswer = 0;
    friend class CPlanManager;
    ~CServerSidePlan() = default;

    Client* m_pCharacter;
    float m_params[kParamCount] = {};
    uint32_t m_present = 0;
    Vector3 m_pointing, m_facing, m_position;
    float m_value = 0.0f;
    uint32_t m_vectorBits = 0;
    float m_ballExclusion = 0.0f;
    float m_runningSpeed = 0.0f;
    int32_t m_barriers = 0;
    int32_t m_references = 0;
    float m_elapsed = 0.0f;
    bool m_active = false;
    bool m_finished = false;
    bool m_submitted = false;
};

// The match's one plan manager: it keeps the registered characters and the
// submitted plans, and steps the plans once a frame.
class CPlanManager {
public:
    static CPlanManager* m_pInstance;
    static constexpr int32_t kMaxCharacters = 40;
    static constexpr int32_t kMaxPlans = 64;

    CPlanManager();
    ~CPlanManager();
    CPlanManager(const CPlanManager&) = delete;
    CPlanManager& operator=(const CPlanManager&) = delete;

    void Register(Client* character);
    void Unregister(Client* character);
    bool IsRegistered(const Client* character) const;
    int32_t GetCharacterCount() const { return m_characterCount; }

    // Takes a reference on the plan until it ends or is cancelled.
    bool Submit(CServerSidePlan* plan);
    // Drops every plan of the character without telling it.
    void CancelPlansOf(Client* character);
    // Advances the running plans by the frame time; one-off motions that ran
    // their time end and tell their character.
    void Update(float seconds);
    int32_t GetPlanCount() const { return m_planCount; }

private:
    void RemovePlanAt(int32_t index);

    Client* m_characters[kMaxCharacters] = {};
    int32_t m_characterCount = 0;
    CServerSidePlan* m_plans[kMaxPlans] = {};
    int32_t m_planCount = 0;
};

// A new plan for the character, with no reference taken.
CServerSidePlan* CreateServerSidePlan(Client* character);
void RegisterCharacter(Client* character);
void UnregisterCharacter(Client* character);

// A standing figure's joint in world space: the joints rise with their index
// from the feet (0) to the head (26).
Vector3 GetStandingJointPosition(const Vector3& position, const Vector3& facing, int32_t joint);

}  // namespace MotionUnit
