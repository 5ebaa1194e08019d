/*
 * Two behaviours whose lifecycle calls append "<tag> <event>" strings to one process-wide log, so
 * a test can check the order of events across several objects. Each takes its class identity from
 * the registry record of the id it is given, and its update work from a callable the test puts in
 * m_step. Nothing here empties the log, so entries carry over until a test clears it.
 */
#pragma once
// Player roles and actions for tests: each logs its entry, exit, notices and
// destruction, and may run a step in its update.
#include <functional>
#include <string>
#include <vector>

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/PlayerRole.h"

namespace test {

inline std::vector<std::string>& BehaviourLog() {
    static std::vector<std::string> log;
    return log;
}

class TestRole : public Ai::PlayerRole {
public:
    // The record is dereferenced at once, so the id must already be known to the class registry.
    TestRole(Ai::Player* player, int32_t id, const char* tag) : PlayerRole(player), m_tag(tag) {
        SetClassRecord(*Ai::GetClassRecord(id));
    }
    // The tag is still usable here, since members are destroyed only after the destructor's body.
    ~TestRole() override { BehaviourLog().push_back(m_tag + " destroyed"); }
    void Enter() override {
        // The base runs first, so anything logged while it works comes before this entry.
        PlayerRole::Enter();
        BehaviourLog().push_back(m_tag + " enter");
    }
    void Exit() override {
        PlayerRole::Exit();
        BehaviourLog().push_back(m_tag + " exit");
    }
    void Update() override {
        // Calling an empty std::function throws, so a role without a step does nothing.
        if (m_step) m_step(*this);
    }
    void OnActionStarted() override {
        PlayerRole::OnActionStarted();
        BehaviourLog().push_back(m_tag + " action started");
    }
    void OnActionFinished() override {
        PlayerRole::OnActionFinished();
        BehaviourLog().push_back(m_tag + " action finished");
    }
    int32_t OnTeamRoleChange(Ai::TeamRole*) override { return 0; }
    int32_t OnCharacterCollision(Ai::Character*) override { return m_collisionAnswer; }
    int32_t CanLeaveTeamRole(int32_t, float) override { return m_mayLeave; }

    std::function<void(TestRole&)> m_step;
    int32_t m_collisionAnswer = 0;
    int32_t m_mayLeave = 1;
    std::string m_tag;
};

class TestPlayerAction : public Ai::PlayerAction {
public:
    TestPlayerAction(Ai::Player* player, int32_t id, const char* tag) : PlayerAction(player), m_tag(tag) {
        SetClassRecord(*Ai::GetClassRecord(id));
    }
    ~TestPlayerAction() override { BehaviourLog().push_back(m_tag + " destroyed"); }
    void Enter() override {
        PlayerAction::Enter();
        BehaviourLog().push_back(m_tag + " enter");
    }
    void Exit() override {
        PlayerAction::Exit();
        BehaviourLog().push_back(m_tag + " exit");
    }
    void Update() override {
        if (m_step) m_step(*this);
    }
    std::function<void(TestPlayerAction&)> m_step;
    std::string m_tag;
};

}  // namespace test
