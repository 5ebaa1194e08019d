#pragma once
// The money of the game: the game currency (chosen by the game version),
// amounts shown as text, rounding, conversion from the data's base money,
// value bands, bid steps, starting balances, the player value tables and the
// money a fixture brings in and costs.
#include <cstdint>
#include <string>

class StatsDatabase;

inline constexpr int kNumCurrencies = 7;

// A fixture of the season as the gate-income rules read it. The league
// positions count from 0 in the human club's main competition.
struct FixtureFinances {
    int16_t competitionId = 0;
    int competitionKind = 0;
    int roundKind = 0;
    uint8_t roundValue = 0;  // the round description's byte for the round adjustment
    int16_t homeTeam = -1;
    int16_t awayTeam = -1;
    int humanPosition = 0;
    int awayPosition = 0;
    int leagueTeams = 0;
};

class CurrencyLogic {
public:
    struct BidRange {
        int32_t upTo;
        int32_t step;
    };

    // The game currency (0-6) and the text conventions of the language.
    static int m_GameCurrency;
    static int m_Language;
    static int m_GameVersion;
    static const BidRange m_BidRanges[kNumCurrencies][7];

    // Chooses the currency of a game version (and, for version 0, of the
    // language) and remembers both for the text forms.
    static void SelectForGameVersion(int gameVersion, int language);
    static int CurrencyForGameVersion(int gameVersion, int language);

    // Base units (currency 0) per stored unit of a currency.
    static double Rate(int currency);
    static uint32_t DisplayMultiplier(int currency);

    // The amount (stored units) as text: digits grouped by threes, the
    // symbol (font codes) before or after. With rounding the shown value is
    // rounded down to its step first.
    static std::string GetDisplayValue(uint32_t amount, bool round);
    // In thousands or millions with the given number of decimals.
    static std::string GetShortDisplayValue(uint32_t amount, int decimals);
    // Rounded down to a multiple of the step of the game currency at the
    // amount's size.
    static uint64_t RoundMonetaryValue(uint64_t amount) { return RoundMonetaryValue(amount, m_GameCurrency); }
    static uint64_t RoundMonetaryValue(uint64_t amount, int currency);

    static uint32_t ConvertToGameCurrency(uint32_t base, bool round);
    static uint32_t ConvertFromGameCurrency(uint32_t amount);

    // Band 0-7's minimum (which 0) or maximum (which 1); band 7 has no
    // maximum and answers 0xFFFFFFFF.
    static uint32_t GetValueRange(int band, int which);
    static uint32_t GetDefaultStartingBalance();
    // By the team rating (0-100).
    static uint32_t GetStartingBankBalance(int teamRating);

    static void BuildValueTables();
    // Position 0-5 (0 keeper, 1-2 defender, 3-4 midfielder, 5 striker),
    // step 0-15; 0 for anything else.
    static uint32_t GetPlayerValueEntry(int position, int step);

    // Gate income to the home team and both teams' wages; `runningTotal`
    // grows by the income.
    static void ProcessFixtureFinances(StatsDatabase& db, const FixtureFinances& fixture, uint32_t* runningTotal);
};
