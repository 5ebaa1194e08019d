// The match administration's part in the match AI, registered with the AI's
// core before main.
#include "ai/framework/GameServices.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"

namespace {

class ManagementLink : public Ai::ManagementServices {
public:
    Ai::MatchPeriodFacts GetPeriodFacts() override {
        Ai::MatchPeriodFacts facts;
        facts.startMinute = gMatchAdmin.GetPeriodStartMinute();
        facts.periodCode = gMatchAdmin.m_periodCode;
        facts.extraTimeHalfMinutes = gMatchAdmin.m_extraTimeHalfLength;
        facts.finalLegExtraTimeHalfMinutes = gMatchAdmin.m_finalLegExtraTimeHalfLength;
        return facts;
    }
    int32_t AdvanceMatchPeriod() override { return gMatchAdmin.AdvanceMatchPeriod(); }
    Ai::MatchResultFacts GetResultFacts() override {
        Ai::MatchResultFacts facts;
        facts.presetDecided = gMatchAdmin.m_tieDecided != 0;
        facts.presetWinnerTeamId = gMatchAdmin.m_winner;
        facts.homeTeamId = gMatchAdmin.m_homeTeamId;
        facts.lastPeriodCode = gMatchAdmin.m_lastPeriodCode;
        facts.shootoutWinner = gMatchAdmin.GetShootoutWinner();
        facts.homeGoals = gMatchAdmin.m_homeGoals;
        facts.awayGoals = gMatchAdmin.m_awayGoals;
        return facts;
    }
    void ConnectSquadChanges(bool disconnect) override { gMatchManager.ConnectEvents(disconnect); }
    int32_t GetStrategy(int32_t side) override { return gMatchManager.GetTeamManager(side).GetStrategy(); }
    void SetStrategy(int32_t side, int32_t strategy) override {
        gMatchManager.GetTeamManager(side).SetStrategy(strategy);
    }
    int16_t GetCaptain(int32_t side) override { return gMatchManager.GetTeamManager(side).GetCaptain(); }
    int32_t GetScore(int32_t side) override { return gMatchManager.GetTeamManager(side).GetScore(); }
    void GetFormation(int32_t side, int32_t lines[3]) override {
        gMatchManager.GetTeamManager(side).GetFormation(lines);
    }
    bool StepFormation(int32_t side, bool forward, int32_t lines[3]) override {
        return gMatchManager.GetTeamManager(side).StepFormation(forward, lines);
    }
    int16_t GetOnPitchPlayerId(int32_t side, int32_t index) override {
        return gMatchManager.GetTeamManager(side).GetOnPitchPlayerId(index);
    }
};

ManagementLink gManagementLink;

struct Registration {
    Registration() { Ai::GameServices::Register(&gManagementLink); }
} gRegistration;

}  // namespace
