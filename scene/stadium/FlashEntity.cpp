#include "scene/stadium/FlashEntity.h"

#include <algorithm>
#include <cmath>

#include "core/MathUtil.h"
#include "platform/Print.h"

FlashEntity* FlashEntity::Create(const std::vector<Vector3>& points) {
    if (points.empty()) return nullptr;
    if (m_pInstance != nullptr) {
        // A second would take over the instance the crowd and the cut-scenes
        // call.
        platform::Printf("Scene: a second flash entity is not made\n");
        return nullptr;
    }
    return new FlashEntity(points);
}

FlashEntity::FlashEntity(const std::vector<Vector3>& points) : m_points(points) {
    for (Vector3& p : m_points) p.w = kDark;
    m_pInstance = this;
}

FlashEntity::~FlashEntity() {
    if (m_pInstance == this) m_pInstance = nullptr;
}

void FlashEntity::SetEvent(uint32_t frames, float share) {
    const int32_t count = GetPointCount();
    m_target = m_active = std::min(count, int32_t(float(count) * std::max(share, 0.0f)));
    m_ramp = 0.0f;
    m_fading = 0;
    m_ramping = 1;
    m_timer = int32_t(std::min<uint32_t>(frames, 0x7FFFFFFF));
    for (int32_t i = 0; i < m_target; ++i) m_points[size_t(i)].w = kDark;
}

void FlashEntity::Stop() {
    m_fading = 1;
    m_ramping = 0;
    m_timer = -1;
}

void FlashEntity::Animate(float timeScale) {
    const float s = std::fabs(timeScale);
    if (m_active == 0) return;
    const int32_t count = GetPointCount();
    int32_t n = m_ramping == 0 ? int32_t(m_ramp) : m_target;
    n = std::clamp(n, 0, count);
    const int32_t lit = int32_t(m_ramp);
    for (int32_t i = 0; i < n; ++i) {
        float& state = m_points[size_t(i)].w;
        const float v = state + kFadeStep * s;
        if (v > kDark) {
            if ((m_fading != 0 || m_ramping != 0) && i > lit)
                state = kDark;
            else if (MathUtil::IntFastRand(10) == 0)
                state = 0.5f - 0.5f * float(MathUtil::IntFastRand(65536)) / 65536.0f;
            else
                state = kDark;
        } else {
            state = v;
        }
    }
    for (int32_t i = n; i < count; ++i) m_points[size_t(i)].w = kDark;
    if (m_fading != 0 && m_ramp > 0.0f) m_ramp -= kRampStep;
    if (m_ramping != 0) {
        m_ramp += kRampStep;
        if (m_ramp >= float(m_target)) {
            m_ramp = float(m_target);
            m_ramping = 0;
        }
    }
    if (m_fading != 0 && m_ramp <= 0.0f) m_target = m_active = 0;
    if (m_timer > 0 && --m_timer == 0) Stop();
}
