#pragma once
// A ball trajectory of the tests' own: entries at given points and times
// from now, none of them behind the ball.
#include <cmath>
#include <vector>

#include "ai/ballplay/ActionRequest.h"
#include "ai/ballplay/BallTrajectory.h"
#include "anim/MotionUnit.h"

namespace test {

class FakeTrajectory : public Ai::Trajectory {
public:
    struct Entry {
        Vector3 point;
        float time;
    };
    explicit FakeTrajectory(std::vector<Entry> entries) : m_entries(std::move(entries)) {}

    // Entries every `step` seconds from `first` along a straight roll.
    static FakeTrajectory* Rolling(const Vector3& from, const Vector3& velocity, int32_t count, float first,
                                   float step) {
        std::vector<Entry> entries;
        for (int32_t i = 0; i < count; ++i) {
            const float t = first + step * float(i);
            Vector3 p = from + velocity * t;
            p.w = 1.0f;
            entries.push_back({p, t});
        }
        return new FakeTrajectory(std::move(entries));
    }

    void Reset() override {}
    bool Compute(float, float) override { return true; }
    int32_t GetCount() const override { return int32_t(m_entries.size()); }
    Vector3 GetPosition(int32_t i) const override { return m_entries[size_t(i)].point; }
    float GetTime(int32_t i) const override { return m_entries[size_t(i)].time; }
    float GetTimeFromNow(int32_t i) const override { return m_entries[size_t(i)].time; }
    float GetSpeed(int32_t) const override { return 5.0f; }
    int32_t GetFirstEntryAhead() override { return m_entries.empty() ? -1 : 0; }
    int32_t GetEntryAtTime(float time) const override {
        int32_t found = 0;
        for (int32_t i = 0; i < GetCount(); ++i)
            if (m_entries[size_t(i)].time < time) found = i;
        return found;
    }
    int32_t GetNearestEntryToPoint(const Vector3& point) override {
        int32_t best = 0;
        float bestSq = 1e30f;
        for (int32_t i = 0; i < GetCount(); ++i) {
            const Vector3 d = m_entries[size_t(i)].point - point;
            const float sq = d.x * d.x + d.z * d.z;
            if (sq < bestSq) bestSq = sq, best = i;
        }
        return best;
    }
    int32_t GetNearestEntryToTime(float time) override { return GetEntryAtTime(time); }
    Vector3 GetDirection(int32_t) const override { return Vector3(1.0f, 0.0f, 0.0f, 0.0f); }

private:
    std::vector<Entry> m_entries;
};

// A client that fits a plan where a runner from `origin` at `speed` gets to
// the point in time, and says "too late" elsewhere; it counts its tries.
class ReachClient : public Ai::ContactClient {
public:
    ReachClient(const Vector3& origin, float speed) : m_origin(origin), m_speed(speed) {}

    void PrimePlan(MotionUnit::CServerSidePlan&) override {}
    int32_t FillPlan(MotionUnit::CServerSidePlan& plan, const Try& attempt,
                     MotionUnit::CServerSidePlan*& out) override {
        ++tries;
        lastTime = attempt.time;
        lastPoint = attempt.point;
        const Vector3 d = attempt.point - m_origin;
        const float run = std::sqrt(d.x * d.x + d.z * d.z) / m_speed;
        out = nullptr;
        if (attempt.time >= 0.0f && run > attempt.time) return kTooLate;
        out = &plan;
        return kFits;
    }

    int32_t tries = 0;
    float lastTime = 0.0f;
    Vector3 lastPoint;

private:
    Vector3 m_origin;
    float m_speed;
};

}  // namespace test
