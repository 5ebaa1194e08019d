#pragma once
// Fixtures nobody plays are decided here: line strengths of the two line-ups
// give a winner and a score, every starter gets detailed match statistics,
// goals get scorers, assists and minutes, and extra time and a shoot-out are
// simulated as the match administration's period sequence asks for them. A
// low-detail routine keeps the small basic records of teams whose days pass
// without a match record. The tuning comes from "SimulationProbabilities.xml".
#include <cstdint>
#include <functional>

#include "data/StatsRecords.h"
#include "manage/match/PlayerMatchStats.h"

class TeamManager;
class XmlNode;

struct SimulationRequest {
    int32_t detailLevel = 1;  // only level 1 simulates anything
    TeamManager* home = nullptr;
    TeamManager* away = nullptr;
    int32_t goldenGoal = 0;
};

// Simulates the fixture gMatchAdmin holds, from kick-off to the end of any
// extra time and shoot-out.
void SimulateMatch(SimulationRequest& request);
void SimulateNormalTime(SimulationRequest& request);
void SimulateExtraTimeHalf(SimulationRequest& request, uint8_t length);
void SimulateGoldenGoalHalf(SimulationRequest& request, uint8_t length);
void SimulateShootout(SimulationRequest& request);
void RunDetailedSimulation(SimulationRequest& request, uint8_t halfLength, int32_t homeGoals, int32_t awayGoals);

class MatchSimulator {
public:
    static constexpr int32_t kSlots = 26;
    static constexpr const char* kTuningDocument = "SimulationProbabilities.xml";

    // The tuning values, by role.
    struct Tuning {
        float defenceToMidfield = 0.5f, attackToMidfield = 0.5f;
        float goalSpread = 1.0f;
        float yellowChance = 6.0f, redChance = 120.0f;
        uint8_t foulDivisor = 40, injuryDivisor = 60;
        float skillScalar = 1.0f, drawFactor = 1.3f;
        float homeNudge = 3.0f, awayNudge = 1.0f;
        uint8_t tacklesDefender = 6, tacklesMidfielder = 5, tacklesOther = 2;
        uint8_t passesDefender = 25, passesMidfielder = 35, passesOther = 18;
        uint8_t shootingThreshold = 10;
        uint8_t shotsStriker = 3, shotsOther = 1;
        uint8_t dribbles = 3;
        uint8_t crossesCentralDefender = 0, crossesCentralMidfielderWideDefender = 2, crossesWideMidfielder = 4,
                crossesStriker = 1;
        float passVariance = 6.0f, crossVariance = 1.0f, shotVariance = 1.0f, dribbleVariance = 1.5f;
        float crossesCaught = 3.0f, goalKicks = 8.0f;
        float scorerDefence = 10.0f, scorerMidfield = 30.0f, scorerAttack = 60.0f;
        float goalMean = 1.3f;
        float extraTimeChance = 10.0f, keeperSubstitutionChance = 20.0f;
        float lowYellowChance = 8.0f, lowRedChance = 150.0f;
    };

    // Reads the tuning document and sets the global pointer; a document that
    // is missing or malformed stops the program naming it.
    static MatchSimulator* Create();
    // From a parsed document (the tests'); `file` names it in messages.
    static MatchSimulator* Create(const XmlNode* root, const char* file);
    // Deletes the simulator and clears the global pointer.
    static void Destroy();

    void Prepare(SimulationRequest& request);
    void SimulateScoreAndStats(SimulationRequest& request, uint8_t minutes, int32_t homeGoals, int32_t awayGoals);
    void SimulatePlayerStats(const AbilityStats& ability, PlayerMatchStats& record, const AbilityStats* opponent,
                             int32_t teamRating, int32_t& shotsOnTarget);
    void SimulateGoals(int32_t side, int32_t count, int32_t minutes);
    void SimulateKeeperStats(const AbilityStats& keeper, PlayerMatchStats& record, int32_t conceded, int32_t faced);
    void ComputeLineStrengths(int32_t side);
    static float GetTacklePercent(int32_t tackling, int32_t opposingDribbling, int32_t teamRating);

    // The low-detail routine: a team's day of `matches` matches.
    void SimulateTeamDay(int16_t team, int32_t matches, int32_t teamFactor);
    void UpdateBasicStats(BasicPlayerMatchStats& entry, int32_t minutes, int32_t matches, int32_t factor,
                          const AbilityStats& ability);

    // The players a side fields in a slot of the stretch being simulated
    // (an empty starting slot filled), -1 for none; and its team manager.
    int16_t GetSlotId(int32_t side, int32_t slot) const {
        return slot >= 0 && slot < kSlots ? m_slotIds[side ? 1 : 0][slot] : int16_t(-1);
    }
    const TeamManager* GetTeam(int32_t side) const { return m_teams[side ? 1 : 0]; }
    // Told once both sides of a stretch are prepared (a tool checks the
    // line-ups a career fields).
    std::function<void(const MatchSimulator&)> onPrepared;

    const Tuning& GetTuning() const { return m_tuning; }
    Tuning& GetTuning() { return m_tuning; }
    const MatchStatExpectations& GetExpectations() const { return m_expectations; }
    float GetLineStrength(int32_t side, int32_t line) const { return m_lineStrength[side ? 1 : 0][line]; }
    int32_t GetSendingsOff() const { return m_sendingsOff; }
    int32_t GetInjuries() const { return m_injuries; }

private:
    MatchSimulator() = default;
    void Load(const XmlNode* root, const char* file);
    // The records of a side's squad slots (null for an empty slot).
    PlayerMatchStats* Record(int32_t side, int32_t slot) const { return m_records[side][slot]; }
    const AbilityStats* Ability(int32_t side, int32_t slot) const {
        return m_hasAbility[side][slot] ? &m_abilities[side][slot] : nullptr;
    }

    TeamManager* m_teams[2] = {nullptr, nullptr};
    PlayerMatchStats* m_records[2][kSlots] = {};
    AbilityStats m_abilities[2][kSlots];
    bool m_hasAbility[2][kSlots] = {};
    // The player each slot stands for (an empty starting slot filled).
    int16_t m_slotIds[2][kSlots] = {};
    int32_t m_formation[2][3] = {};
    float m_lineStrength[2][3] = {};
    Tuning m_tuning;
    MatchStatExpectations m_expectations;
    int32_t m_sendingsOff = 0;
    int32_t m_injuries = 0;
};

// The simulator every simulation reaches; null until Create.
extern MatchSimulator* gpMatchSimulator;
