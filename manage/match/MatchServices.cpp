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
};

ManagementLink gManagementLink;

struct Registration {
    Registration() { Ai::GameServices::Register(&gManagementLink); }
} gRegistration;

}  // namespace
