/*
 * Builds the records that carry a wish to play the ball, and derives from the game's state what is
 * stamped on them: whether the ball counts as grounded and where the AI time lies in the reception
 * window. A retired record can be made live again with its target, power and time stamp unchanged.
 */
#include "ai/ballplay/BallUseRequest.h"

#include "ai/ballplay/ReceiverCore.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"

namespace Ai {

BallUseRequest::BallUseRequest() = default;

BallUseRequest::BallUseRequest(int32_t classId, const Vector3& target, float power)
    : m_target(target), m_classId(classId), m_power(power) {}

BallUseRequest::BallUseRequest(const Vector3& target, float power, bool sprint)
    : m_target(target), m_power(power), m_sprint(sprint ? 1 : 0) {}

ReceiverRequest::ReceiverRequest() = default;

void ReceiverRequest::Clear() {
    *this = ReceiverRequest();
    m_oneTwoReceiver = -1;
}

// Without a game or a receiver core the answer is true, so ground is the default.
bool ReceiverRequest::CalculateIsGroundRequest() {
    const Game* game = Game::m_pInstance;
    if (!game || game->GetBall().GetPhysics().m_state != kBallFlying) return true;
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    return !(core && core->IsActive() && core->GetReceptionMode() == ReceiverCore::kAirReception);
}

// With a 1, b 2 and c 4, now 1.5 gives 0.5, now 2 starts the second part at 0 and now 3 gives 0.5.
float ReceiverRequest::TimingFraction(float now, float a, float b, float c) {
    auto part = [now](float from, float to) {
        // A window that collapsed to a point has no inside: before its end
        // the fraction is 0, from its end on 1 (dividing would give NaN).
        if (to - from <= 0.0f) return now < to ? 0.0f : 1.0f;
        float t = now < from ? from : (now > to ? to : now);
        return (t - from) / (to - from);
    };
    float fraction = now < b ? part(a, b) : part(b, c);
    if (fraction < 0.0f) fraction = 0.0f;
    if (fraction > 1.0f) fraction = 1.0f;
    return fraction;
}

// Reads m_ground, so the caller must set that first; a ground request has no fraction.
void ReceiverRequest::CalculateTiming() {
    if (m_ground == 1) {
        m_timingFraction = kUnset;
        return;
    }
    const ReceiverCore* core = ReceiverCore::m_pInstance;
    if (!core) {
        m_timingFraction = kUnset;
        return;
    }
    m_timingFraction = TimingFraction(GetAiTime(), core->GetWindowStart(), core->GetWindowMiddle(),
                                      core->GetWindowEnd());
}

void ReceiverRequest::Reinstate() {
    m_taken = 0;
    m_attempts = 0;
    m_signed[0] = m_signed[1] = -1;
    m_active = 1;
}

void ReceiverRequestPair::Reinstate() {
    if (current) {
        current->m_taken = 0;
        return;
    }
    if (!previous) return;
    current = previous;
    current->Reinstate();
    previous = nullptr;
}

}  // namespace Ai
