#pragma once
// What the plan manager needs of the match around it. A plan character is a
// registered row of the character table: the manager writes its position,
// velocity and facing back each frame, makes a started plan its current one
// (its motion handle), tells it when its motion ends and asks it the few
// things the pair test and the tuning profiles read. The plan world is the
// match AI's side of the motion unit: the ball, the clock, the random
// generator, the ball's receivers and the current game state's collision
// handler. The AI installs its world when it starts; without one the manager
// sees no ball, no receivers and reports no contacts.
#include <cstdint>

#include "anim/motion/MotionCharacter.h"
#include "core/Vector3.h"

class AiAnimEntity;

namespace MotionUnit {

class CServerSidePlan;

// A player's data as the tuning profiles read it: the height in centimetres,
// four ability bytes and the two skill-variance bounds.
struct SPlanPlayerData {
    uint8_t height = 0;
    uint8_t abilities[4] = {0, 0, 0, 0};
    float skillVarianceUpper = 0.0f;
    float skillVarianceLower = 0.0f;
};

class CPlanCharacter : public CMotionCharacter {
public:
    // ---- Written by the manager ----
    // The track's motion state at the end of the frame: position (height 0,
    // w 1), the position before it, the velocity (displacement over the
    // state's duration) and the facing.
    virtual void SetMotionResult(const Vector3& position, const Vector3& previous, const Vector3& velocity,
                                 const Vector3& facing) = 0;
    // Makes the plan the current one: one reference taken, the previous plan
    // released. Null lets the current plan go.
    virtual void SetMotionHandle(CServerSidePlan* plan) = 0;
    virtual CServerSidePlan* GetMotionHandle() const = 0;
    // 1: the current motion cannot go on; 0: it has reached its end.
    virtual void OnMotionEnded(int32_t flag) = 0;

    // ---- Read by the pair test and the planners ----
    // True while a placement motion started this frame.
    virtual bool IsMotionLocked() const = 0;
    // Compared between two characters (same team).
    virtual int32_t GetTeamValue() const = 0;
    // Non-zero: preparation leaves the gait class alone.
    virtual int32_t GetGaitOverride() const { return 0; }
    // 0 turns a profile's body scale to 1.
    virtual int32_t GetHeightScaling() const { return 1; }
    // The two speed values whose sum is the top speed (m/s).
    virtual void GetSpeedValues(float& first, float& second) const = 0;
    // False for officials (no player data).
    virtual bool GetPlanPlayerData(SPlanPlayerData& out) const {
        (void)out;
        return false;
    }
    // The animated scene entity, carried by the motion-unit event; null when
    // none shows the character.
    virtual AiAnimEntity* GetPlanAnimEntity() const = 0;
};

class IPlanWorld {
public:
    virtual ~IPlanWorld() = default;
    // The ball's position as the AI holds it (metres).
    virtual Vector3 GetBallPosition() const = 0;
    // The AI clock's time in seconds.
    virtual float GetAiTime() const = 0;
    // An integer in [0, n) from the AI's random generator.
    virtual int32_t GetRandomInt(int32_t n) = 0;
    virtual bool IsReceiver(const CPlanCharacter* character) const = 0;
    // The receiver that wins the ball, or null.
    virtual const CPlanCharacter* GetReceiverWinner() const = 0;
    // Two characters touched this frame: the current game state's handler.
    virtual void OnCharacterCollision(CPlanCharacter* first, CPlanCharacter* second) = 0;
    // The own penalty area of the character's side: out[0] and out[2] its
    // bounds along the pitch (either order), out[1] half its width and out[3]
    // the negative. False when the character has no side (officials) or the
    // world keeps no pitch.
    virtual bool GetOwnPenaltyArea(const CPlanCharacter* character, float out[4]) const {
        (void)character;
        (void)out;
        return false;
    }
};

}  // namespace MotionUnit
