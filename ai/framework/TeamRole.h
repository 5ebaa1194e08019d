#pragma once
// What a team does while a game state is current; each state makes the role
// both teams install. Stand-in until the team roles land: the base only.
#include "ai/framework/Object.h"

namespace Ai {

class Team;

class TeamRole : public Object {
public:
    explicit TeamRole(Team* team) : m_pTeam(team) {}
    void Enter() override {}
    void Exit() override {}
    Team* GetTeam() const { return m_pTeam; }

private:
    Team* m_pTeam;
};

}  // namespace Ai
