#pragma once
// Until the AI's teams exist: a side as the chosen-action bridge sees it,
// holding the side's record while the module drives it. It has no players
// and owns no characters, and it always wants an action (no possession or
// receivers yet). The team replaces it, implementing ChosenActionSide.
#include "ai/framework/ChosenActionRecord.h"

namespace Ai {

class StandInTeamSide : public ChosenActionSide {
public:
    StandInTeamSide(int side, bool humanControlled) : m_side(side), m_human(humanControlled) {}
    ~StandInTeamSide() override { Release(); }
    StandInTeamSide(const StandInTeamSide&) = delete;
    StandInTeamSide& operator=(const StandInTeamSide&) = delete;

    // As a team's set-up does: the record exists while the module has a
    // controller for the side, the controller acts and no human plays it.
    void RefreshChosenActionRecord();
    // As the team's release at match end: the record goes.
    void Release();

    bool HasHumanController() const override { return m_human; }
    bool WantsChosenAction() const override { return true; }
    int GetPlayerCount() const override { return 0; }
    Player* GetPlayer(int) const override { return nullptr; }
    bool OwnsCharacter(const Character*) const override { return false; }
    ChosenActionRecord* GetChosenActionRecord() const override { return m_record; }

private:
    int m_side;
    bool m_human;
    ChosenActionRecord* m_record = nullptr;
};

}  // namespace Ai
