#pragma once
// Game states for tests, built directly with the registry's records: each
// logs its entry, exit and destruction and may run a step in its Update.
#include <functional>
#include <string>
#include <vector>

#include "ai/framework/ClassRegistry.h"
#include "ai/framework/GameState.h"
#include "ai/framework/PlayerAction.h"
#include "ai/framework/TeamRole.h"
#include "ai/setpieces/GsSetPiece.h"

namespace test {

inline std::vector<std::string>& StateLog() {
    static std::vector<std::string> log;
    return log;
}

template <class Base>
class LoggingState : public Base {
public:
    LoggingState(Ai::Game* owner, int32_t id, const char* tag = "") : Base(owner), m_tag(tag) {
        this->SetStateClass(*Ai::GetClassRecord(id));
    }
    ~LoggingState() override { StateLog().push_back(Name() + " destroyed"); }
    void Enter() override {
        Base::Enter();
        StateLog().push_back(Name() + " enter");
    }
    void Exit() override { StateLog().push_back(Name() + " exit"); }
    void Update() override {
        ++m_updates;
        if (m_step) m_step(*this);
    }
    Ai::TeamRole* CreateTeamRole(Ai::Team* team) override {
        StateLog().push_back(Name() + " role");
        return new Ai::TeamRole(team);
    }
    Ai::Player* GetKeyPlayer() override { return nullptr; }

    std::string Name() const { return std::string(this->GetClassRecord().GetName()) + m_tag; }
    std::function<void(LoggingState&)> m_step;
    int m_updates = 0;

private:
    std::string m_tag;
};

using TestState = LoggingState<Ai::GameState>;
using TestSetPiece = LoggingState<Ai::GsSetPiece>;

// A player action of a given class, for the ball's users.
class TestAction : public Ai::PlayerAction {
public:
    explicit TestAction(int32_t id) { SetClassRecord(*Ai::GetClassRecord(id)); }
    void Enter() override {}
    void Exit() override {}
};

}  // namespace test
