#pragma once
// "career.sav": a career kept as its start and the journal of what was done
// in it since, with the digest of the state the journal leads to.
//
// The season's live state is spread over the season's pools and heap
// competitions, the fixture pool, the statistics, the news, the market and
// the stats database's customisation overlay. Rather than store each of
// them, with the pointers between them, the save holds what made them: the
// career's settings and the overlay as they were at its start, then every
// step (a day left to the computer, a human fixture's day begun, its result
// as played, a move of the human manager in the market, a season's end),
// each with the random states it started from. Restoring replays the steps
// through the same code that took them the first time; the digest says
// whether it came out the same.
//
// The image (every number little-endian):
//   0-3   "P30N", 4-7 the card's checksum of bytes 8 on (core/MemCard.h)
//   8-11  "CARR", 12-13 version 1, 14-15 zero, 16-19 the number of records
//   then the records, each a kind byte, a u32 payload length and the payload:
//   1 start    u16 year, s32 seed, u8 n, n x u16 human teams, u8 m, m name
//              bytes, the random states
//   2 overlay  u32 the overlay's full size, then its bytes up to the last
//              non-zero one (the rest is zero)
//   3 day      u16 day index, the random states
//   4 human    u16 day index, u16 fixture, the random states
//   5 result   u16 fixture, 2 x u16 shoot-out goals, the random states, then
//              for home and away a u8 count of u32 goal records, then for
//              home and away a u8 count of 36-byte player match records
//   6 market   u8 move, s16 player, s16 club, u32 amount, u8 flag, the
//              random states
//   7 season   the random states
//   8 digest   u16 day index, u32 the number of steps it covers, 16 bytes
//              of MD5 (steps after those, such as a result recorded as a
//              match ended, are replayed unchecked)
//   The random states are three u32: the season's generator, the shared
//   generator and the clock's frame count.
// The start comes first and the overlay second, the digest last; each of
// the three appears once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char kCareerFileName[] = "career.sav";

struct CareerRandomState {
    uint32_t season = 1;
    uint32_t shared = 0;
    uint32_t clock = 0;
    bool operator==(const CareerRandomState&) const = default;
};

struct CareerStart {
    uint16_t year = 2004;
    int32_t seed = 1;
    std::string seasonName;
    std::vector<uint16_t> humans;
    CareerRandomState random;
    bool operator==(const CareerStart&) const = default;
};

// A human fixture as it was played: what the match administration held at
// its end.
struct CareerResult {
    static constexpr size_t kPlayerRecordSize = 36;
    static constexpr size_t kMaxGoals = 250;
    static constexpr size_t kMaxPlayers = 26;
    using PlayerRecord = std::array<uint8_t, kPlayerRecordSize>;

    uint16_t fixture = 0;
    uint16_t shootoutGoals[2] = {0, 0};
    std::vector<uint32_t> goals[2];
    std::vector<PlayerRecord> players[2];
    bool operator==(const CareerResult&) const = default;
};

// The human manager's moves in the market.
enum class CareerMarketAction : uint8_t { Bid = 1, AnswerBid = 2, ShortList = 3, List = 4 };

struct CareerMarketMove {
    CareerMarketAction action = CareerMarketAction::Bid;
    int16_t player = -1;
    int16_t club = -1;     // the bidding club of an answered bid
    uint32_t amount = 0;   // a bid's amount
    uint8_t flag = 0;      // accepted, short-listed, listed
    bool operator==(const CareerMarketMove&) const = default;
};

enum class CareerStep : uint8_t { Day = 3, HumanDay = 4, Result = 5, Market = 6, SeasonEnd = 7 };

struct CareerEntry {
    CareerStep step = CareerStep::Day;
    CareerRandomState random;
    uint16_t day = 0;      // Day, HumanDay
    uint16_t fixture = 0;  // HumanDay
    CareerResult result;   // Result
    CareerMarketMove move; // Market
    bool operator==(const CareerEntry&) const = default;
};

struct CareerJournal {
    CareerStart start;
    uint32_t overlaySize = 0;
    std::vector<uint8_t> overlay;  // trailing zeros left off
    std::vector<CareerEntry> entries;
    uint16_t digestDay = 0;
    uint32_t digestSteps = 0;
    std::array<uint8_t, 16> digest = {};
    bool operator==(const CareerJournal&) const = default;
};

// The sealed image.
std::vector<uint8_t> EncodeCareer(const CareerJournal& journal);
// False, with `error` saying what is wrong (the caller names the file), for
// an image that is short, long, of another kind or version, fails its
// checksum, or holds a record out of order, of an unknown kind, of the wrong
// length or with a count beyond its limit.
bool DecodeCareer(const uint8_t* image, size_t size, CareerJournal* journal, std::string* error);
// The 32 hexadecimal digits of a digest.
std::string CareerDigestText(const std::array<uint8_t, 16>& digest);
