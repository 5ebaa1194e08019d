#pragma once
// A fixture of the season: one packed 14-byte record in gAllMatches, which
// holds every fixture of every played-out competition. A round refers to its
// fixtures by their index in that array. The packed words are kept as they
// are stored (little-endian on disc and in saves) and read with explicit
// shifts.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint16_t kNoFixture = 0x7FF;
inline constexpr uint16_t kNoDay = 0x1FF;
inline constexpr uint16_t kNoGroup = 31;
inline constexpr uint16_t kNoHomeTeam = 0x3FF;
inline constexpr uint16_t kNoAwayTeam = 0x7FFF;

class Match {
public:
    static constexpr size_t kSize = 14;

    // The record as stored.
    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;

    void Set(uint16_t day, uint16_t home, uint16_t away, uint8_t compId, uint8_t round, uint8_t group);
    void Reset();

    uint8_t GetCompId() const { return m_compId; }
    uint8_t GetHomeGoals() const { return m_homeGoals; }
    uint8_t GetAwayGoals() const { return static_cast<uint8_t>(m_word2 & 0xFF); }
    void SetHomeGoals(uint8_t goals) { m_homeGoals = goals; }
    void SetAwayGoals(uint8_t goals) { m_word2 = static_cast<uint16_t>((m_word2 & 0xFF00) | goals); }
    uint8_t GetRound() const { return static_cast<uint8_t>((m_word2 >> 8) & 0x1F); }
    bool IsShootout() const { return (m_word2 >> 13) & 1; }
    bool IsReplay() const { return (m_word2 >> 14) & 1; }
    bool IsDecidedByLink() const { return (m_word2 >> 15) & 1; }

    uint16_t GetDay() const { return m_word4 & 0x1FF; }
    void SetDay(uint16_t day) { m_word4 = static_cast<uint16_t>((m_word4 & ~0x1FF) | (day & 0x1FF)); }
    uint8_t GetSeasonsAgo() const { return static_cast<uint8_t>((m_word4 >> 9) & 3); }
    void SetSeasonsAgo(uint8_t n) { m_word4 = static_cast<uint16_t>((m_word4 & ~0x600) | ((n & 3) << 9)); }
    uint8_t GetGroup() const { return static_cast<uint8_t>(m_word4 >> 11); }

    uint16_t GetHomeTeam() const { return m_word6 & 0x3FF; }
    void SetHomeTeam(uint16_t team) { m_word6 = static_cast<uint16_t>((m_word6 & ~0x3FF) | (team & 0x3FF)); }
    uint8_t GetLeg() const { return static_cast<uint8_t>((m_word6 >> 10) & 3); }
    bool IsExtraTime() const { return (m_word6 >> 12) & 1; }
    void SetExtraTime(bool on) { SetBit(m_word6, 12, on); }
    bool IsTieToAwaySide() const { return (m_word6 >> 14) & 1; }
    void SetTieToAwaySide(bool on) { SetBit(m_word6, 14, on); }
    bool IsPlayed() const { return (m_word6 >> 15) & 1; }
    void SetPlayed(bool on) { SetBit(m_word6, 15, on); }

    uint16_t GetLink() const { return m_word8 & 0x7FF; }
    uint8_t GetAwayShootoutGoals() const { return m_awayShootout; }
    uint8_t GetHomeShootoutGoals() const { return m_homeShootout; }

    uint16_t GetAwayTeam() const { return m_word12 & 0x7FFF; }
    void SetAwayTeam(uint16_t team) { m_word12 = static_cast<uint16_t>((m_word12 & 0x8000) | (team & 0x7FFF)); }
    bool IsSimulated() const { return m_word12 >> 15; }
    void SetSimulated(bool on) { SetBit(m_word12, 15, on); }

    // Who won the tie this fixture belongs to: by the shoot-out, by the
    // replay, by the deciding leg, else by the goals (the away team when
    // level: callers ask IsDrawn first).
    uint16_t GetWinner() const;
    // This fixture alone.
    uint16_t GetIndividualLegWinner() const;
    bool IsDrawn() const { return GetHomeGoals() == GetAwayGoals() && !IsShootout(); }

    bool IsLaterLeg() const;
    bool HasHumanTeam() const;
    // Each count capped at 255.
    void SetShootoutScore(unsigned home, unsigned away);
    void SetReplayedBy(uint16_t replay);
    void SetReplayOf(uint16_t replayed);
    void SetLegLink(uint16_t fixture, uint8_t leg);

    // The record's index in gAllMatches.
    uint16_t Index() const;

private:
    static void SetBit(uint16_t& word, int bit, bool on) {
        word = static_cast<uint16_t>(on ? word | (1u << bit) : word & ~(1u << bit));
    }

    uint8_t m_compId = 0;
    uint8_t m_homeGoals = 0;
    uint16_t m_word2 = 0;   // away goals, round, shoot-out, replay, decided by link
    uint16_t m_word4 = 0;   // day, seasons ago, group
    uint16_t m_word6 = 0;   // home team, leg, extra time, spare, tie to away side, played
    uint16_t m_word8 = 0;   // link, kept bits
    uint8_t m_awayShootout = 0;
    uint8_t m_homeShootout = 0;
    uint16_t m_word12 = 0;  // away team, simulated
};
static_assert(sizeof(Match) == Match::kSize, "a fixture is 14 bytes");

// Every fixture of the season and the next free record.
struct AllMatches {
    static constexpr int kCapacity = 1400;
    Match records[kCapacity];
    int used = 0;

    Match& operator[](unsigned index) { return records[index]; }
    // Resets every used record and empties the pool.
    void Clear();
};
extern AllMatches gAllMatches;

// Takes the next free record and sets it; over 1400 fixtures stops the
// program.
// The next record of the pool; a full pool stops naming `source`, the
// document whose fixtures were being made, when there is one.
Match* CreateMatch(uint16_t day, uint16_t home, uint16_t away, uint8_t compId, uint8_t round, uint8_t group,
                   const char* source = nullptr);

// The fixtures of the list in which a human team plays, in list order.
std::vector<uint16_t> FilterHumanFixtures(const std::vector<uint16_t>& fixtures);
