#pragma once
// What a player wants to do with the ball: the action to run (a
// player-action class id), where to, how hard, and for whom. The plain record
// serves decisions and movement requests; the receiver request adds what the
// ball-user roles and the receivers mark on it (kinds, time stamps, whether
// it was taken). Both are plain values made from the main heap.
#include <cstdint>

#include "core/Vector3.h"

namespace Ai {

class Player;

class BallUseRequest {
public:
    static constexpr float kUnset = -9e20f;

    // Every field zero, the aim point unset.
    BallUseRequest();
    BallUseRequest(int32_t classId, const Vector3& target, float power);
    BallUseRequest(const Vector3& target, float power, bool sprint);
    // Nothing to release; the record itself goes back to the main heap.
    virtual ~BallUseRequest() = default;
    BallUseRequest(const BallUseRequest&) = default;
    BallUseRequest& operator=(const BallUseRequest&) = default;

    // Copies every field.
    void Assign(const BallUseRequest& other) { *this = other; }

    int32_t m_filled = 0;
    Vector3 m_target{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3 m_aimPoint{kUnset, kUnset, kUnset, 1.0f};
    int32_t m_classId = 0;
    float m_power = 0.0f;
    Player* m_pTargetPlayer = nullptr;
    uint8_t m_sprint = 0;
};

class ReceiverRequest : public BallUseRequest {
public:
    // The base default, every further field zero, the timing fraction unset
    // and the two signed bytes -1.
    ReceiverRequest();
    ~ReceiverRequest() override = default;
    ReceiverRequest(const ReceiverRequest&) = default;
    ReceiverRequest& operator=(const ReceiverRequest&) = default;

    // As construction, and the one-two receiver index -1.
    void Clear();
    // Copies the whole record.
    void CopyFrom(const ReceiverRequest& other) { *this = other; }

    // Whether a request made now is meant for a ball on the ground: false
    // only while the ball flies and the receiver core plays an air reception.
    static bool CalculateIsGroundRequest();
    // The timing fraction for the receiver core's window at the AI time.
    void CalculateTiming();
    // Where now lies in the window start A, middle B and end C: 0..1 from A
    // to B, then 0..1 again from B to C. A part of no width gives 0 before
    // its end and 1 at it.
    static float TimingFraction(float now, float a, float b, float c);

    // The previous request becomes the live one again.
    void Reinstate();

    // Kind marks.
    uint8_t m_pass = 0;
    uint8_t m_shot = 0;
    uint8_t m_movement = 0;
    uint8_t m_specialMove = 0;
    uint8_t m_dive = 0;
    uint8_t m_diveServed = 0;
    uint8_t m_oneTwo = 0;
    uint8_t m_secondOneTwo = 0;
    int8_t m_ground = 0;
    uint8_t m_human = 0;
    uint8_t m_quickRepeat = 0;
    uint8_t m_shotButton = 0;
    uint8_t m_locked = 0;
    uint8_t m_taken = 0;
    uint8_t m_waiver = 0;
    float m_timeStamp = 0.0f;
    float m_timingFraction = kUnset;
    float m_ballHeight = 0.0f;
    int32_t m_oneTwoReceiver = 0;
    uint8_t m_attempts = 0;
    int8_t m_signed[2] = {-1, -1};
    uint8_t m_active = 0;
};

// A ball-user role's pair of request records: the current one and the
// previous one, alternating.
struct ReceiverRequestPair {
    ReceiverRequest records[2];
    ReceiverRequest* current = nullptr;
    ReceiverRequest* previous = nullptr;

    // Reinstating: with no current request the previous one becomes current
    // again (taken and attempts cleared, the signed bytes -1, active); with
    // one only its taken mark is cleared.
    void Reinstate();
};

}  // namespace Ai
