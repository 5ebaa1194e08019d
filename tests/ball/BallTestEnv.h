/*
 * Stands in for the match around the ball: it feeds the simulation from public lists that a test
 * fills and records goals, frame contacts and contact events in others. Goals and frame contacts
 * arrive through overridden calls, while contact events come through the global event manager, to
 * which the object is connected for its lifetime. DirectLaunch builds a launch from a plain
 * position and velocity.
 */
#pragma once
// A match around the ball for tests: counts what the ball reports.
#include <vector>

#include "ball/BallEnvironment.h"
#include "ball/BallPhysics.h"
#include "ball/CollisionSet.h"
#include "core/EventManager.h"

class TestBallEnvironment : public BallEnvironment {
public:
    TestBallEnvironment() { EventManager::ms_instance.Connect(this, &TestBallEnvironment::OnBallContactEvent); }
    ~TestBallEnvironment() override {
        // The manager is static and outlives this object, so the connection must end here.
        EventManager::ms_instance.Disconnect(this, &TestBallEnvironment::OnBallContactEvent);
    }
    float Random01() override {
        m_seed = m_seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, which a
        // float holds exactly. The first call returns about 0.0204.
        return static_cast<float>(m_seed >> 8) * (1.0f / 16777216.0f);
    }
    const CollisionSet* ResolveCollisionVolume() override { return collisions; }
    int CharacterCount() const override { return static_cast<int>(characters.size()); }
    BallCharacter* GetCharacter(int i) const override { return characters[i]; }
    bool TakeKeepDeflection() override {
        // Reading the flag clears it, so setting it once affects one query.
        bool k = keepDeflection;
        keepDeflection = false;
        return k;
    }
    int NetCount() const override { return static_cast<int>(nets.size()); }
    BallNet* GetNet(int i) const override { return nets[i]; }
    void OnGoalLineCrossed(int goal) override { goals.push_back(goal); }
    void OnGoalFrameContact(int subject) override { frameContacts.push_back(subject); }
    void OnBallContactEvent(const BallContactEvent& e) { events.push_back(e); }

    const CollisionSet* collisions = nullptr;
    // Characters and nets are borrowed pointers; the test owns them and keeps them alive.
    std::vector<BallCharacter*> characters;
    std::vector<BallNet*> nets;
    bool keepDeflection = false;
    std::vector<int> goals;
    std::vector<int> frameContacts;
    std::vector<BallContactEvent> events;

private:
    uint32_t m_seed = 12345u;
};

// A ball launched directly from a position and velocity.
inline BallLaunch DirectLaunch(const BallVec& p, const BallVec& v, int state = kBallFlying,
                               const BallVec& spin = BallVec()) {
    BallLaunch launch;
    launch.type = kLaunchDirect;
    launch.initialState.m_position = WithW(p, 1.0f);
    launch.initialState.m_velocity = v;
    launch.initialState.m_angularVelocity = spin;
    // Momentum is derived from the spin so that the two cannot disagree at launch.
    launch.initialState.m_angularMomentum = spin * BallPhysics::kInertia;
    launch.initialState.m_state = state;
    // A ball in flight has no surface; other states start on the ground.
    launch.initialState.m_surface = IsFlightState(state) ? nullptr : &BallSurface::Ground();
    return launch;
}
