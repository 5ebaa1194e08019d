// The match administration's part in the match AI, registered with the AI's
// core before main.
#include "ai/framework/AiClock.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/GameServices.h"
#include "ai/framework/Player.h"
#include "ai/framework/PlayerRole.h"
#include "ai/framework/Team.h"
#include "data/MatchData.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/MatchServices.h"
#include "manage/season/SeasonAdmin.h"

namespace {

// A side's requested substitutions as the AI sees them: every one, or only
// those still to be carried out.
int32_t CopyRequests(int32_t side, Ai::SubstitutionSlot* slots, bool pendingOnly) {
    // Any side other than 1 reads manager 0, the home team, so a stray side value still picks one
    // of the two managers.
    const TeamManager& manager = gMatchManager.GetTeamManager(side == 1 ? 1 : 0);
    int32_t count = 0;
    for (const TeamManager::SubstitutionSlot* slot :
         pendingOnly ? manager.GetReadySubstitutions() : manager.GetRequestedSubstitutions()) {
        // The caller's array needs room for kMaxSubstitutionSlots entries; requests past that
        // number are left out, and the returned count tells how many entries were written.
        if (count == Ai::ManagementServices::kMaxSubstitutionSlots) break;
        // The third value is the reverse of the manager's own flag: it is true while ready is 0.
        slots[count++] = Ai::SubstitutionSlot{slot->playerOff, slot->playerOn, slot->ready == 0};
    }
    return count;
}

// Answers the AI's questions by forwarding them to gMatchAdmin, gMatchManager, gMatchData and
// gpSeason. Its only state of its own is m_finalCompetition, which overrides some of the
// competition answers when a match is played as a final. Most methods fold the side through Side
// first; the strategy, captain, score and formation calls pass it on as given.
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
    // 4 is the challenge, 2 and 3 the kinds a quit decides.
    int32_t GetGameType() override { return gMatchData.matchType; }
    // The end of the match asks whether its result decides a competition
    // for a human team (the outcome analysis of the match's set-up).
    bool DoesResultDecideCompetition() override {
        // A match played as a final decides its competition whatever the administration's own
        // analysis says, but just until SetCompetitionWinHandled has marked the win as dealt with.
        if (m_finalCompetition >= 0) return !gMatchAdmin.IsCompetitionWinHandled();
        return !gMatchAdmin.IsCompetitionWinHandled() && gMatchAdmin.DoesResultDecideCompetition();
    }
    void SetCompetitionWinHandled() override { gMatchAdmin.SetCompetitionWinHandled(1); }
    int32_t GetCompetitionKind() override {
        // A final set through PlayMatchAsFinal is reported as kind 2, the same answer a
        // competition that is not a league gets below. This test comes first so that the
        // administration's own competition id is not consulted.
        if (m_finalCompetition >= 0) return 2;
        if (gMatchAdmin.m_compId == 255) return 0;
        return gMatchAdmin.m_leagueCompetition ? 1 : 2;
    }
    int32_t GetWinningTeamId() override { return gMatchAdmin.GetWinningTeamId(); }
    int32_t GetLeagueLeaderTeamId() override {
        // The administration's 0xFFFF stands for no leader and becomes -1 here. Team ids are
        // passed on unchanged.
        return gMatchAdmin.GetLeagueLeaderTeamId() == 0xFFFF ? -1 : gMatchAdmin.GetLeagueLeaderTeamId();
    }
    // In a match played as a final either team counts as human, so the winner gets the trophy
    // whoever it is. The test comes first, so gpSeason is not touched in that case.
    bool IsHumanTeam(int32_t teamId) override { return m_finalCompetition >= 0 || gpSeason->IsHumanTeam(teamId); }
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
    int32_t GetPreviousPeriodCode() override { return gMatchAdmin.m_lastPeriodCode; }
    bool IsGoldenGoalPeriod() override { return gMatchAdmin.IsGoldenGoalPeriod(); }
    bool IsSilverGoalPeriod() override { return gMatchAdmin.IsSilverGoalPeriod(); }
    void RecordGoal(bool home, int16_t playerId, int32_t minute, bool ownGoal, bool penalty) override {
        if (home)
            gMatchAdmin.RecordHomeGoal(playerId, minute, ownGoal, penalty);
        else
            gMatchAdmin.RecordAwayGoal(playerId, minute, ownGoal, penalty);
    }
    void AddShootoutGoal(int32_t side) override { ++gMatchAdmin.m_shootoutGoals[Side(side)]; }
    int32_t PeekNextShootoutKick() override {
        // NextShootoutKick fills in both values through references. This method keeps the side and
        // PeekShootoutRound keeps the round of the same peek, which is why both pass true for
        // peekOnly.
        int32_t side = 0, round = 0;
        gMatchAdmin.NextShootoutKick(side, round, true);
        return side;
    }
    void NextShootoutKick(int32_t& side, int32_t& round, bool peekOnly) override {
        gMatchAdmin.NextShootoutKick(side, round, peekOnly);
    }
    int32_t GetShootoutWinner() override { return gMatchAdmin.GetShootoutWinner(); }
    bool CanMakeSubstitution(int32_t side) override {
        return gMatchManager.GetTeamManager(Side(side)).CanMakeSubstitution();
    }
    void ClearCompletedSubstitutions(int32_t side) override {
        gMatchManager.GetTeamManager(Side(side)).ClearCompletedSubstitutions();
    }
    int32_t GetRequestedSubstitutions(int32_t side, Ai::SubstitutionSlot* slots) override {
        return CopyRequests(side, slots, false);
    }
    bool HasPendingSubstitutions() override { return gMatchManager.HasPendingSubstitutions(); }
    int32_t GetReadySubstitutions(int32_t side, Ai::SubstitutionSlot* slots) override {
        return CopyRequests(side, slots, true);
    }
    void PerformSubstitutions(int32_t side) override {
        gMatchManager.GetTeamManager(Side(side)).PerformSubstitutions();
    }
    void CompleteSubstitutions(int32_t side) override {
        gMatchManager.GetTeamManager(Side(side)).CompleteSubstitutions();
    }
    bool HasLineupChange() override { return gMatchManager.TakeLineupChange(); }
    int32_t PeekShootoutRound() override {
        int32_t side = 0, round = 0;
        gMatchAdmin.NextShootoutKick(side, round, true);
        return round;
    }
    int16_t GetSetPieceTaker(int32_t side, int32_t role) override {
        return gMatchManager.GetTeamManager(Side(side)).GetSetPieceTaker(role);
    }
    int32_t GetRemainingDeficit(int32_t side) override {
        // The deficit is in goals of this match alone and never negative. At 1-3 side 0 gets 2 and
        // side 1 gets 0; a level score gives 0 to both.
        const int32_t own = side == 1 ? gMatchAdmin.m_awayGoals : gMatchAdmin.m_homeGoals;
        const int32_t other = side == 1 ? gMatchAdmin.m_homeGoals : gMatchAdmin.m_awayGoals;
        return other > own ? other - own : 0;
    }
    int32_t GetAggregateGoalDifference(int32_t side) override {
        // GetAggregateScore fills four values, of which the first two are used here. The result is
        // signed from the asking side's view: an aggregate of 3 to 2 gives 1 for side 0 and -1 for
        // side 1.
        int32_t home = 0, away = 0, homeAway = 0, awayAway = 0;
        gMatchAdmin.GetAggregateScore(home, away, homeAway, awayAway);
        return side == 1 ? away - home : home - away;
    }
    void OnSendingOff(const Ai::SendingOff& sendingOff) override {
        gMatchManager.GetTeamManager(Side(sendingOff.side)).OnSendingOff(sendingOff.playerId);
    }
    int32_t GetPlayerStat(int32_t side, int16_t playerId, int32_t type) override {
        const PlayerMatchStats* stats = gMatchManager.GetTeamManager(Side(side)).GetPlayerMatchStats(playerId);
        // -1 means that the player has no record on that side, which keeps it apart from a real
        // count of 0.
        return stats ? int32_t(stats->GetStat(type)) : -1;
    }
    void SetPlayerStat(int32_t side, int16_t playerId, int32_t type, int32_t value) override {
        // A player without a record is skipped silently, so a caller that must know whether the
        // value was stored has to read it back.
        if (PlayerMatchStats* stats = gMatchManager.GetTeamManager(Side(side)).GetPlayerMatchStats(playerId))
            stats->SetStat(type, uint32_t(value));
    }
    void SetMinutesPlayed(int32_t side, int16_t playerId, int32_t minute) override {
        if (PlayerMatchStats* stats = gMatchManager.GetTeamManager(Side(side)).GetPlayerMatchStats(playerId))
            stats->SetMinutesPlayed(minute);
    }
    void AddPossessionFrame(int32_t side) override { ++gMatchAdmin.m_possessionFrames[Side(side)]; }
    void AddTerritoryFrame(int32_t third) override {
        // There are three counters, one for each third of the pitch; any other index is ignored so
        // that nothing outside them is written.
        if (third >= 0 && third < 3) ++gMatchAdmin.m_territoryFrames[third];
    }
    // One counter for side 1, one for every other side.
    void AddCorner(int32_t side) override { ++gMatchAdmin.m_corners[side == 1 ? 1 : 0]; }
    void AddBallTouchOffence(int32_t side) override { ++gMatchAdmin.m_ballTouchOffences[Side(side)]; }
    int32_t GetPossessionFrames(int32_t side) override { return int32_t(gMatchAdmin.m_possessionFrames[Side(side)]); }
    int32_t GetCornerCount(int32_t side) override { return gMatchAdmin.m_corners[Side(side)]; }
    int32_t GetTeamStatTotal(int32_t side, int32_t type) override {
        return int32_t(gMatchManager.GetTeamManager(Side(side)).GetStatTotal(type));
    }
    // Here side 0 is what is tested for, so any other value reads the away goals. Side works the
    // other way round and sends unknown values to 0.
    int32_t GetGoals(int32_t side) override { return side == 0 ? gMatchAdmin.m_homeGoals : gMatchAdmin.m_awayGoals; }
    int32_t GetMatchKindIndex() override { return gMatchAdmin.m_roundPhase; }
    void UpdateFullTimeStats() override { gMatchAdmin.UpdateFullTimeStats(); }

    // From here to StepFormation the side reaches GetTeamManager exactly as the caller gave it,
    // without being folded by Side.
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
    // The iterator is the caller's cursor. It is passed by reference, so the caller keeps it
    // between calls to walk on through the line.
    int32_t GetNextPlayerIdInThird(int32_t side, int32_t third, int32_t& iterator) override {
        return gMatchManager.GetTeamManager(Side(side)).GetFormationSettings().NextPlayerInLine(third, iterator);
    }
    int32_t GetPlayerFlagInThird(int32_t side, int32_t third, int32_t position) override {
        return gMatchManager.GetTeamManager(Side(side)).GetFormationSettings().GetFlagAtCell(third, position);
    }
    int32_t GetThirdStackStart(int32_t side, int32_t third) override {
        // The range is tested before the layout is asked for. A third outside 0 to 2 and a line
        // without a layout both end as -1.
        const LineLayout* layout =
            third >= 0 && third < 3 ? gMatchManager.GetTeamManager(Side(side)).GetFormationSettings().GetLineLayout(third)
                                    : nullptr;
        return layout ? layout->stackStart : -1;
    }
    int16_t GetOnPitchPlayerId(int32_t side, int32_t index) override {
        return gMatchManager.GetTeamManager(side).GetOnPitchPlayerId(index);
    }

    // The competition whose final the match is played as; -1 none.
    int32_t m_finalCompetition = -1;

private:
    // Folds a side to a usable index for the two-entry counters and the team managers: 1 stays 1,
    // everything else becomes 0.
    static int32_t Side(int32_t side) { return side == 1 ? 1 : 0; }
};

// The single link object. The AI is given its address, so it has to outlive the registration, and
// it is defined above gRegistration so that it is constructed first.
ManagementLink gManagementLink;

// The players still on the pitch of the AI game's side (those sent off or
// taken off had their minutes set as they went), with the one in the
// keeper's role.
bool ReadFullTimeLineup(int32_t side, MatchAdmin::FullTimeLineup& lineup) {
    // Without a running AI game, or without that side's team, false is returned and the lineup is
    // left as it came in.
    const Ai::Game* game = Ai::Game::m_pInstance;
    const Ai::Team* team = game != nullptr ? game->GetTeam(side) : nullptr;
    if (team == nullptr) return false;
    // Players are appended from lineup.count onwards and the loop stops at kMaxPlayers, so the
    // caller has to hand in a count that is already set, normally 0.
    for (int32_t i = 0; i < team->GetPlayerCount() && lineup.count < MatchAdmin::FullTimeLineup::kMaxPlayers; ++i) {
        const Ai::Player* player = team->GetPlayer(i);
        if (player == nullptr) continue;
        const int32_t discipline = player->GetDisciplineStatus();
        if (discipline == Ai::Player::kSentOffSecondBooking || discipline == Ai::Player::kSentOffStraightRed) continue;
        // A player may hold no role at this moment, so the pointer is tested before IsA is called
        // further down.
        const Ai::PlayerRole* role = player->GetCurrentRole();
        lineup.playerIds[lineup.count] = player->GetPlayerId();
        // At full time the keeper may be in a presentation's role, so his
        // default role names him as well as a keeper's role he holds.
        lineup.keeper[lineup.count] = player->GetDefaultRoleId() == Ai::Player::kKeeperRole ||
                                      (role != nullptr && role->IsA(Ai::Player::kKeeperRole));
        ++lineup.count;
    }
    return true;
}

// With no AI clock there is no match minute to show, and 0 is returned.
int32_t ShownMinute() { return Ai::Clock::m_pInstance ? Ai::Clock::m_pInstance->GetMinutes() : 0; }

// Gives null for a side other than 0 or 1 as well as when no AI game exists, so the helpers below
// need a single null test.
Ai::Team* AiTeam(int32_t side) {
    Ai::Game* game = Ai::Game::m_pInstance;
    return game && (side == 0 || side == 1) ? game->GetTeam(side) : nullptr;
}

// Energy is a fraction that is cut down to whole percent: 0.756 gives 75. When the team or player
// can't be found the answer is 100, so a player outside a running match counts as fully fit.
int32_t ConditionPercent(int32_t side, int16_t playerId) {
    Ai::Team* team = AiTeam(side);
    const Ai::Player* player = team ? team->FindPlayerById(playerId, 0) : nullptr;
    return player ? int32_t(player->GetEnergy() * 100.0f) : 100;
}

// Does nothing while no AI team exists, so squad code may call it outside a match.
void RefreshLineUp(int32_t side) {
    if (Ai::Team* team = AiTeam(side)) team->RefreshLineUp();
}

// This is the opposite direction to ManagementLink: it gives the squad code three functions
// through which it reads the AI's clock and players and has the AI refresh a line-up.
void InstallSquadLink() {
    gSquadAiLink.matchMinute = &ShownMinute;
    gSquadAiLink.conditionPercent = &ConditionPercent;
    gSquadAiLink.refreshLineUp = &RefreshLineUp;
}

// Its constructor does the registering, so defining gRegistration is enough to run it during
// static initialisation. Keep it below the objects and functions it hands out.
struct Registration {
    Registration() {
        Ai::GameServices::Register(&gManagementLink);
        MatchAdmin::SetFullTimeLineupReader(&ReadFullTimeLineup);
        InstallSquadLink();
    }
} gRegistration;

}  // namespace

// Any negative id is stored as -1, so later tests for 0 or more are enough. The setting stays in
// force until this is called again; nothing here clears it after a match.
void PlayMatchAsFinal(int competition) { gManagementLink.m_finalCompetition = competition >= 0 ? competition : -1; }

int MatchFinalCompetition() { return gManagementLink.m_finalCompetition; }

// Repeats the three steps of Registration's constructor. A link added there has to be added here
// too, or it would not be put back.
void RegisterManagementLink() {
    Ai::GameServices::Register(&gManagementLink);
    MatchAdmin::SetFullTimeLineupReader(&ReadFullTimeLineup);
    InstallSquadLink();
}
