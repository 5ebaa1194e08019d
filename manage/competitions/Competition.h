#pragma once
// The live state of a competition in the current season. CompHuman is played
// out: its rounds have team slots and fixtures, and standings come from the
// results. CompAi is not: it ranks its entered teams once by a randomised
// rating and reads every standing off that ranking, so that promotion and
// qualification work for the competitions nobody watches. Both point to a
// shared, read-only description.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "manage/competitions/CompDesc.h"
#include "manage/competitions/LeagueTable.h"
#include "manage/season/SeasonAdmin.h"

class XmlNode;
class Competition;

// One round of a CompHuman.
class CompRoundBase {
public:
    CompRoundBase() = default;
    CompRoundBase(const CompRoundBase&) = delete;
    CompRoundBase& operator=(const CompRoundBase&) = delete;
    ~CompRoundBase() { ReleaseSlots(); }

    // NUMTEAMS free slots from the heap, no fixtures.
    void Create(RoundDesc* desc);
    // A copy of another round, its slots from the season's id pool.
    void CopyFrom(const CompRoundBase& other, SeasonAdmin& season);
    void ReleaseSlots();
    void Reset();

    RoundDesc* GetDesc() const { return m_desc; }
    void SetDesc(RoundDesc* desc) { m_desc = desc; }
    const LeagueRoundDesc* League() const {
        return m_desc != nullptr && m_desc->IsLeague() ? static_cast<const LeagueRoundDesc*>(m_desc) : nullptr;
    }
    unsigned NumSlots() const { return m_numSlots; }
    uint16_t Slot(unsigned i) const { return m_slots[i]; }
    void SetSlot(unsigned i, uint16_t team) { m_slots[i] = team; }
    uint16_t* Slots() { return m_slots; }
    bool HasTeam(uint16_t team) const;

    std::vector<uint16_t>& Fixtures() { return m_fixtures; }
    const std::vector<uint16_t>& Fixtures() const { return m_fixtures; }
    void AddFixture(uint16_t index) { m_fixtures.push_back(index); }

    bool HasHumanTeam() const;
    // Every fixture played; an empty round is complete.
    bool IsComplete() const;
    // Replaces the slot numbers in the fixtures by the teams in those slots.
    void AssignTeamsToFixtures(Competition& competition);

    unsigned GetNumGroups() const;
    unsigned GetNumTeamsInGroup(unsigned group) const;
    // First and last slot of a group.
    void GetGroupSlots(unsigned group, unsigned& first, unsigned& last) const;
    std::vector<uint16_t> GetGroupFixtures(unsigned group) const;

    // Tables (false while a table waits for its tie-break round).
    bool GetTable(std::vector<TableTeam>& rows, CompHuman& competition, unsigned group);
    bool GetRoundTable(std::vector<TableTeam>& rows, CompHuman& competition);
    bool GetGroupOrders(std::vector<TeamIdList>& lists, CompHuman& competition);
    bool GetSplitLeagueTable(std::vector<TableTeam>& rows, CompHuman& competition);
    // 99 when the team is absent.
    unsigned GetTeamPosition(uint16_t team, CompHuman& competition);
    void GetRoundWinners(TeamIdList& teams) const;
    void GetRoundLosers(TeamIdList& teams) const;

    unsigned Index(const CompHuman& competition) const;

private:
    RoundDesc* m_desc = nullptr;
    uint16_t* m_slots = nullptr;
    unsigned m_numSlots = 0;
    bool m_slotsOnHeap = false;
    std::vector<uint16_t> m_fixtures;
};

class Competition {
public:
    Competition() = default;
    Competition(const Competition&) = delete;
    Competition& operator=(const Competition&) = delete;
    virtual ~Competition() = default;

    virtual void Reset() { m_compId = kNoCompetition; }
    virtual void ReleaseStorage() = 0;
    // A new description from the node; source names the document.
    virtual void CreateDescription(const XmlNode* node, const char* source);
    virtual void CopyFrom(const Competition& other) = 0;
    virtual void ShareDescription(const Competition& other);
    virtual void Load(const XmlNode* node, const char* source);
    virtual void SetUpSeason(const CompIdFileNameMap& names) = 0;
    virtual void SelectEntrants(const XmlNode* node) = 0;
    // Both return how many teams were skipped: already present, or past the
    // last slot.
    virtual int PlaceTeams(const TeamIdList& teams, unsigned round, unsigned firstSlot) = 0;
    virtual int AddTeams(const TeamIdList& teams, unsigned round) = 0;
    virtual void StartRound(unsigned /*round*/) {}
    virtual void StartFirstRound() {}
    virtual void SwapTeams(uint16_t a, uint16_t b, bool keepFixtures) = 0;
    virtual void GetLeagueOrder(TeamIdList& teams) = 0;
    virtual bool GetGroupOrders(std::vector<TeamIdList>& lists, unsigned round) = 0;
    virtual void GetRoundOrder(TeamIdList& teams, unsigned round) = 0;
    virtual bool GetSplitLeagueOrder(TeamIdList& teams) = 0;
    virtual void GetDisciplineOrder(TeamIdList& teams) = 0;
    virtual void GetRoundWinners(TeamIdList& teams, unsigned round) = 0;
    virtual void GetRoundLosers(TeamIdList& teams, unsigned round) = 0;
    virtual void GetAllTeams(TeamIdSet& teams) = 0;
    // Whether GetAllTeams would hold the team, without building the set.
    virtual bool HoldsTeam(uint16_t team) = 0;
    virtual void GetRoundTeams(TeamIdSet& teams, unsigned round) = 0;
    virtual bool HasHumanTeam() = 0;
    virtual bool HasFixtures() = 0;
    virtual bool HasHumanMatchesShown() = 0;

    uint16_t GetCompId() const { return m_compId; }
    CompDesc* GetDescription() const { return m_desc; }
    // The description's file, null for one made in code (a custom league or
    // cup).
    const char* GetSource() const { return m_source.empty() ? nullptr : m_source.c_str(); }
    void DeleteDescription();

    unsigned GetCycleSeason() const;
    bool HasRoundStarted(unsigned round) const;
    bool HasRoundFinished(unsigned round) const;
    // The first round started and not finished; else 31 while the last round
    // is not finished, else the last round.
    unsigned GetCurrentRound() const;
    void RegisterRoundDates();

    // The teams an entrant list selects (teams by default round 0's count).
    TeamIdList ChooseEntrants(const XmlNode* node) const;

protected:
    TeamIdList ChooseEntrants(const XmlNode* node, unsigned defaultCount) const;

    uint16_t m_compId = kNoCompetition;
    CompDesc* m_desc = nullptr;
    std::string m_source;
};

class CompHuman : public Competition {
public:
    ~CompHuman() override;

    void Reset() override;
    void ReleaseStorage() override;
    void CreateDescription(const XmlNode* node, const char* source) override;
    void CopyFrom(const Competition& other) override;
    void Load(const XmlNode* node, const char* source) override;
    void SetUpSeason(const CompIdFileNameMap& names) override;
    void SelectEntrants(const XmlNode* node) override;
    int PlaceTeams(const TeamIdList& teams, unsigned round, unsigned firstSlot) override;
    int AddTeams(const TeamIdList& teams, unsigned round) override;
    void StartRound(unsigned round) override;
    void StartFirstRound() override;
    void SwapTeams(uint16_t a, uint16_t b, bool keepFixtures) override;
    void GetLeagueOrder(TeamIdList& teams) override;
    bool GetGroupOrders(std::vector<TeamIdList>& lists, unsigned round) override;
    void GetRoundOrder(TeamIdList& teams, unsigned round) override;
    bool GetSplitLeagueOrder(TeamIdList& teams) override;
    void GetDisciplineOrder(TeamIdList& teams) override;
    void GetRoundWinners(TeamIdList& teams, unsigned round) override;
    void GetRoundLosers(TeamIdList& teams, unsigned round) override;
    void GetAllTeams(TeamIdSet& teams) override;
    bool HoldsTeam(uint16_t team) override;
    void GetRoundTeams(TeamIdSet& teams, unsigned round) override;
    bool HasHumanTeam() override;
    bool HasFixtures() override { return true; }
    bool HasHumanMatchesShown() override;

    unsigned GetNumRounds() const { return m_numRounds; }
    CompRoundBase& GetRound(unsigned index) { return m_rounds[index]; }
    const CompRoundBase& GetRound(unsigned index) const { return m_rounds[index]; }
    // 31 when no round is shown yet.
    unsigned GetCurrentRoundIdToDisplay() const;
    bool IsInSplitLeagueStage() const;
    void LoadCustomLeague(unsigned numTeams);
    void LoadCustomCup(unsigned numTeams);
    void SetUpCustomSeason();
    // Reads "Competitions/<stem>Fix.xml" of the competition's id.
    void LoadFixtures(const CompIdFileNameMap& names);
    // The same from a loaded document.
    void LoadFixturesFromDocument(const XmlNode* root, const char* source);
    // Appends the fixture to the round its record names.
    void AddMatch(uint16_t fixture);
    void GetAllMatches(std::vector<uint16_t>& fixtures) const;
    unsigned GetLeaguePosition(uint16_t team);
    bool IsCompetitionWinHandled() const { return m_winHandled != 0; }
    void SetCompetitionWinHandled(bool handled) { m_winHandled = handled ? 1 : 0; }

    bool GetLeagueTable(std::vector<TableTeam>& rows, unsigned round);
    bool GetSplitTable(std::vector<TableTeam>& top, std::vector<TableTeam>& bottom);

private:
    void CreateRounds();
    void FreeRounds();

    CompRoundBase* m_rounds = nullptr;
    unsigned m_numRounds = 0;
    bool m_roundsOnHeap = false;
    int32_t m_winHandled = 0;
};

class CompAi : public Competition {
public:
    ~CompAi() override;

    void Reset() override;
    void ReleaseStorage() override;
    void CopyFrom(const Competition& other) override;
    void Load(const XmlNode* node, const char* source) override;
    void SetUpSeason(const CompIdFileNameMap& names) override;
    void SelectEntrants(const XmlNode* node) override;
    int PlaceTeams(const TeamIdList& teams, unsigned round, unsigned firstSlot) override;
    int AddTeams(const TeamIdList& teams, unsigned round) override;
    void SwapTeams(uint16_t a, uint16_t b, bool keepFixtures) override;
    void GetLeagueOrder(TeamIdList& teams) override;
    bool GetGroupOrders(std::vector<TeamIdList>& lists, unsigned round) override;
    void GetRoundOrder(TeamIdList& teams, unsigned round) override;
    bool GetSplitLeagueOrder(TeamIdList& teams) override;
    void GetDisciplineOrder(TeamIdList& teams) override;
    void GetRoundWinners(TeamIdList& teams, unsigned round) override;
    void GetRoundLosers(TeamIdList& teams, unsigned round) override;
    void GetAllTeams(TeamIdSet& teams) override;
    bool HoldsTeam(uint16_t team) override;
    void GetRoundTeams(TeamIdSet& teams, unsigned round) override;
    bool HasHumanTeam() override { return false; }
    bool HasFixtures() override { return false; }
    bool HasHumanMatchesShown() override { return false; }

    // The index after the last entered team.
    unsigned GetNumEnteredTeams() const;
    // By rating scaled by a random factor from 0.92 to 1.08, best first;
    // equal values keep their entry order.
    void RankTeams();
    bool IsRanked() const { return m_ranked != 0; }
    unsigned NumSlots() const { return m_numSlots; }
    uint16_t Slot(unsigned i) const { return m_slots[i]; }

private:
    void AllocSlots();
    void EnsureRanked() {
        if (!m_ranked) RankTeams();
    }
    // The first count ranked teams (free slots skipped).
    void FirstRanked(TeamIdList& teams, unsigned count);

    int32_t m_ranked = 0;
    uint16_t* m_slots = nullptr;
    unsigned m_numSlots = 0;
    bool m_slotsOnHeap = false;
};
