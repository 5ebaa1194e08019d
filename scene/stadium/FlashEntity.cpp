/*
 * Spreads flash points over the boxes of the crowd sections and animates them, each point carrying
 * its own state in w. SetEvent arms a burst over the first m_target points, Animate moves the ramp
 * and every point's state once a call, and Stop, called from outside or by the timer, turns the
 * burst into a fade. The order of m_points matters, since a burst always takes a run from the
 * front. The renderer reads the same points and the active count, so a burst whose m_active has
 * gone to 0 is no longer drawn.
 */
#include "scene/stadium/FlashEntity.h"

#include <algorithm>
#include <cmath>

#include "core/MathUtil.h"
#include "platform/Print.h"
#include "render/RenderGraph.h"
#include "scene/CrowdFlares.h"
#include "scene/stadium/FlashRenderer.h"

namespace {

// A fraction in [0, 1) from a point's lattice place, so that the points of
// a stadium lie where they lay last match (no shared draw is taken).
float Nudge(uint32_t a, uint32_t b, uint32_t salt) {
    // Unsigned products wrap, so the same a, b and salt give the same fraction on each run.
    // Dividing the low 16 bits by 65536 keeps the result below 1: the largest is 65535/65536.
    uint32_t h = a * 0x9E3779B1u ^ (b + salt) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0xC2B2AE3Du;
    h ^= h >> 13;
    return float(h & 0xFFFFu) / 65536.0f;
}

}  // namespace

FlashEntity* FlashEntity::Create(const std::vector<Vector3>& points) {
    if (points.empty()) return nullptr;
    if (m_pInstance != nullptr) {
        // A second would take over the instance the crowd and the cut-scenes
        // call.
        platform::Printf("Scene: a second flash entity is not made\n");
        return nullptr;
    }
    // The constructor itself sets m_pInstance, which the check above relies on.
    return new FlashEntity(points);
}

FlashEntity::FlashEntity(const std::vector<Vector3>& points)
    : ZelEntity(kListFirst | kDynamic), m_points(points) {
    // The count is kept in 16 bits.
    if (m_points.size() > 0xFFFF) m_points.resize(0xFFFF);
    // Whatever w the caller passed is overwritten, so no point starts lit.
    for (Vector3& p : m_points) p.w = kDark;
    m_pInstance = this;
}

FlashEntity::~FlashEntity() {
    // Clearing the pointer lets Create make another entity later.
    if (m_pInstance == this) m_pInstance = nullptr;
}

std::vector<Vector3> FlashEntity::PointsOverSections(const std::vector<Vector3>& lows,
                                                     const std::vector<Vector3>& highs) {
    // Each section's points, then taken in turn from every section, so that
    // a burst ramping up over the first points lights every stand at once.
    std::vector<std::vector<Vector3>> sections;
    // Stops at the shorter list, so a low corner without its high one is ignored.
    for (size_t s = 0; s < lows.size() && s < highs.size(); ++s) {
        sections.emplace_back();
        std::vector<Vector3>& points = sections.back();
        const Vector3& lo = lows[s];
        const Vector3& hi = highs[s];
        // The section runs along its longer side; its depth rises away from
        // the pitch's centre.
        const bool alongX = hi.x - lo.x >= hi.z - lo.z;
        const float length = alongX ? hi.x - lo.x : hi.z - lo.z;
        const float depthLo = alongX ? lo.z : lo.x, depthHi = alongX ? hi.z : hi.x;
        // The back is the edge farther from zero: a depth from -60 to -40 has its front at -40 and
        // its back at -60.
        const bool backIsHigh = std::fabs(depthHi) >= std::fabs(depthLo);
        const float front = backIsHigh ? depthLo : depthHi, back = backIsHigh ? depthHi : depthLo;
        const float height = hi.y - lo.y;
        // Written as a negation so that a box with NaN corners is skipped too; its list stays
        // empty and adds nothing below.
        if (!(length > 0.0f && height > 0.0f)) continue;
        // Whole cells only, at least one: a length of 10 over a spacing of 3 gives 3 columns.
        const int columns = std::max(1, int(length / kPointSpacing));
        const int rows = std::max(1, int(height / kPointSpacing));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                // The nudge puts the point between 0.2 and 0.8 of its cell, so neighbours in a row
                // stay at least 0.4 of a cell apart. Salts 1 and 2 keep the two directions
                // independent.
                const float u = (float(c) + 0.2f + 0.6f * Nudge(uint32_t(s), uint32_t(r * columns + c), 1)) /
                                float(columns);
                const float v = (float(r) + 0.2f + 0.6f * Nudge(uint32_t(s), uint32_t(r * columns + c), 2)) /
                                float(rows);
                const float along = (alongX ? lo.x : lo.z) + u * length;
                // Depth and height share v, which keeps the point on the slope from front foot to
                // back top.
                const float depth = front + v * (back - front);
                const float y = lo.y + v * height;
                points.push_back(alongX ? Vector3(along, y, depth, kDark) : Vector3(depth, y, along, kDark));
            }
    }
    std::vector<Vector3> points;
    // Sections A of two points and B of three come out as A0 B0 A1 B1 B2; the first round that
    // finds no point ends the loop.
    for (size_t k = 0;; ++k) {
        bool any = false;
        for (const std::vector<Vector3>& section : sections)
            if (k < section.size()) {
                points.push_back(section[k]);
                any = true;
            }
        if (!any) break;
    }
    return points;
}

std::vector<Vector3> FlashEntity::PointsOverCrowdSections() {
    std::vector<Vector3> lows, highs;
    for (size_t i = 0; i < CrowdSectionEntity::SectionCount(); ++i) {
        lows.push_back(CrowdSectionEntity::SectionAt(i)->GetMin());
        highs.push_back(CrowdSectionEntity::SectionAt(i)->GetMax());
    }
    return PointsOverSections(lows, highs);
}

void FlashEntity::SetRenderer(FlashRenderer* renderer, RenderGraphNode* node) {
    // The old instance goes first, so passing null for either argument simply detaches the
    // renderer.
    m_instance.reset();
    if (renderer != nullptr && node != nullptr) m_instance = std::make_unique<RenderInstance>(this, node, renderer, nullptr);
}

int32_t FlashEntity::CountLit() const {
    int32_t lit = 0;
    for (const Vector3& p : m_points) lit += p.w < kDark ? 1 : 0;
    return lit;
}

void FlashEntity::VisibleUpdate() { Animate(ms_timeScale != nullptr ? ms_timeScale() : 1.0f); }

void FlashEntity::SubmitRenderInstances() {
    if (m_visible != 0 && m_instance) m_instance->AddToRenderGraph();
}

void FlashEntity::UpdateCachedValues() {
    if (m_instance) m_instance->UpdateCachedValues();
}

void FlashEntity::SetEvent(uint32_t frames, float share) {
    const int32_t count = GetPointCount();
    // With 200 points a share of 0.25 gives 50; a negative share counts as 0 and one above 1 is
    // held to the count.
    m_target = m_active = std::min(count, int32_t(float(count) * std::max(share, 0.0f)));
    m_ramp = 0.0f;
    m_fading = 0;
    m_ramping = 1;
    // Capped so the signed timer can't turn negative. With 0 frames the timer never counts down,
    // and the burst lasts until Stop or another SetEvent.
    m_timer = int32_t(std::min<uint32_t>(frames, 0x7FFFFFFF));
    ++m_bursts;
    for (int32_t i = 0; i < m_target; ++i) m_points[size_t(i)].w = kDark;
}

void FlashEntity::Stop() {
    // m_ramp is left alone, so a burst stopped halfway up fades from the level it had reached.
    m_fading = 1;
    m_ramping = 0;
    m_timer = -1;
}

void FlashEntity::Animate(float timeScale) {
    // The sign is dropped so that flashes still fade when the replay runs backwards.
    const float s = std::fabs(timeScale);
    if (m_active == 0) return;
    const int32_t count = GetPointCount();
    // While ramping, all target points are visited; afterwards only those under the ramp, which
    // shrinks as the burst fades.
    int32_t n = m_ramping == 0 ? int32_t(m_ramp) : m_target;
    n = std::clamp(n, 0, count);
    const int32_t lit = int32_t(m_ramp);
    for (int32_t i = 0; i < n; ++i) {
        float& state = m_points[size_t(i)].w;
        const float v = state + kFadeStep * s;
        // A dark point passes this test too (1.0 + 0.2 at scale 1) and so gets its chance to fire.
        // At scale 0 the sum stays at 1.0 or below, which freezes the flashes and starts none. A
        // point fired at 0.5 goes 0.7, 0.9, then 1.1 and is decided anew.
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
    // Points past the ramp go dark at once, so a fade switches them off from the end of the run.
    for (int32_t i = n; i < count; ++i) m_points[size_t(i)].w = kDark;
    if (m_fading != 0 && m_ramp > 0.0f) m_ramp -= kRampStep;
    if (m_ramping != 0) {
        m_ramp += kRampStep;
        // A target of 5 climbs 2, 4, then 6 cut to 5, and from then on the burst holds.
        if (m_ramp >= float(m_target)) {
            m_ramp = float(m_target);
            m_ramping = 0;
        }
    }
    if (m_fading != 0 && m_ramp <= 0.0f) m_target = m_active = 0;
    // The timer counts calls, whatever the time scale; the fade it starts takes its first step in
    // the next call.
    if (m_timer > 0 && --m_timer == 0) Stop();
}
