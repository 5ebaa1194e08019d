/*
 * Turns the data's base money into the stored units of the chosen game currency, and stored units
 * into text. SelectForGameVersion sets the currency, language and version that the conversion,
 * range and text methods read, so it has to run before them. BuildValueTables fills the player
 * values of all currencies at once and must run before GetPlayerValueEntry. ProcessFixtureFinances
 * joins the parts: it works out a gate in base money, converts it, and books it and the wages on
 * the teams' balances.
 */
#include "data/Currency.h"

#include <algorithm>
#include <cstdio>

#include "data/StatsDatabase.h"

int CurrencyLogic::m_GameCurrency = 0;
int CurrencyLogic::m_Language = 1;
int CurrencyLogic::m_GameVersion = 0;

namespace {

// One currency's text form and scale. The shown amount is the stored one times `multiplier`, which
// lets big numbers fit 32 bits: currency 4 stores 1000000 and shows 10000000000. `defaultBalance`
// is already in stored units.
struct CurrencyInfo {
    const char* symbol;  // font codes
    bool symbolAfter;    // after the digits, with a space
    uint32_t multiplier;
    uint32_t defaultBalance;
    float exchange;
};

// The index is the game currency. The rows of kBandMinimum and m_BidRanges and the case numbers in
// Step and GetShortDisplayValue follow the same order, so a reordering has to touch them all.
const CurrencyInfo kCurrencies[kNumCurrencies] = {
    {"\xA3", false, 1, 5000000, 1.0f},
    {"\x80", true, 1, 10000000, 1.44964f},
    {"$", false, 1, 7500000, 1.84171f},
    {"\xA5", true, 1000, 1000000, 195.782f},
    {"W", true, 10000, 1000000, 2188.29f},
    {"$", false, 1, 10000000, 2.36879f},
    {"KR", true, 1, 50000000, 10.7938f},
};

// Base units per stored unit, once for every currency.
struct Rates {
    float rate[kNumCurrencies];
    // Dividing by the multiplier here means a converted amount is ready to store. For currency 3
    // the rate is 195.782 / 1000 = 0.195782, so 10000000 base becomes about 1957820 stored, shown
    // as about 1957820000.
    Rates() {
        for (int c = 0; c < kNumCurrencies; ++c)
            rate[c] = kCurrencies[c].exchange / static_cast<float>(kCurrencies[c].multiplier);
    }
};
const Rates kRates;

// Minimum of bands 0-7; a band's maximum is the next band's minimum less one.
const uint32_t kBandMinimum[kNumCurrencies][8] = {
    {0, 500000, 1000000, 2000000, 5000000, 10000000, 15000000, 25000000},
    {0, 1000000, 2000000, 5000000, 10000000, 20000000, 25000000, 40000000},
    {0, 500000, 1000000, 3000000, 5000000, 10000000, 20000000, 35000000},
    {0, 100000, 200000, 400000, 1000000, 2000000, 3000000, 5000000},
    {0, 100000, 200000, 400000, 1000000, 2000000, 3000000, 5000000},
    {0, 1000000, 3000000, 5000000, 10000000, 25000000, 40000000, 65000000},
    {0, 500000, 10000000, 20000000, 50000000, 100000000, 150000000, 250000000},
};

// Player values in base money: the row comes from ValueRow, the column is the value step, and step
// 0 is worth nothing.
const uint32_t kValueBase[4][16] = {
    {0, 50000, 100000, 200000, 350000, 500000, 700000, 1000000, 1300000, 1600000, 2000000, 2700000, 4000000, 6000000,
     9000000, 11000000},
    {0, 15400, 33000, 63800, 112200, 160600, 321200, 642400, 1122000, 1603800, 3207600, 5502400, 7317600, 9557000,
     12180000, 32000000},
    // The dip at steps 5 and 6 is the table's own.
    {0, 10000, 16000, 32000, 64000, 11400, 16200, 324000, 648000, 1134000, 1620000, 2580000, 5120000, 9250000,
     15300000, 50000000},
    {0, 12000, 17000, 34000, 66000, 125000, 200000, 450000, 800000, 1550000, 2500000, 4700000, 9000000, 14500000,
     21500000, 51000000},
};

// All zero until BuildValueTables has run.
uint32_t gValueTables[kNumCurrencies][4][16];

// Several positions share a row; -1 marks a position without one, which GetPlayerValueEntry
// answers with 0.
int ValueRow(int position) {
    switch (position) {
        case 0: return 0;
        case 1: case 2: return 1;
        case 3: case 4: return 2;
        case 5: return 3;
        default: return -1;
    }
}

// Guards the table lookups: m_GameCurrency is a public variable, and a number outside 0-6 reads as
// currency 0.
int ValidCurrency(int currency) { return currency >= 0 && currency < kNumCurrencies ? currency : 0; }

// The rounding step for an amount of this size. The tests run in order and the largest sizes are
// tested before the last return, so that return covers the middle: in currency 0 it serves amounts
// above 20000000 up to 40000000. The result is at least 1, which RoundMonetaryValue needs for its
// division.
uint64_t Step(uint64_t a, int currency) {
    switch (currency) {
        case 0:
            if (a <= 40000) return 1000;
            if (a <= 100000) return 5000;
            if (a <= 300000) return 10000;
            if (a <= 500000) return 25000;
            if (a <= 1000000) return 50000;
            if (a <= 20000000) return 100000;
            if (a > 40000000) return 1000000;
            return 500000;
        case 1:
        case 2:
            if (a <= 50000) return 1000;
            if (a <= 200000) return 10000;
            if (a <= 500000) return 20000;
            if (a <= 1000000) return 50000;
            if (a <= 2000000) return 100000;
            if (a > 60000000) return 1000000;
            if (a > 30000000) return 500000;
            return 200000;
        case 3:
        case 4:
            // Currencies 3 and 4 differ just in where their smallest step ends.
            if (a <= (currency == 3 ? 8000u : 10000u)) return 200;
            if (a <= 20000) return 1000;
            if (a <= 60000) return 2000;
            if (a <= 100000) return 5000;
            if (a <= 200000) return 10000;
            if (a > 8000000) return 200000;
            if (a > 4000000) return 100000;
            return 20000;
        case 5:
            if (a <= 100000) return 5000;
            if (a <= 250000) return 10000;
            if (a <= 800000) return 25000;
            if (a <= 1000000) return 50000;
            if (a <= 50000000) return 100000;
            if (a <= 100000000) return 500000;
            return 1000000;
        case 6:
            if (a <= 400000) return 10000;
            if (a <= 1000000) return 50000;
            if (a <= 3000000) return 100000;
            if (a <= 5000000) return 250000;
            if (a <= 10000000) return 500000;
            if (a <= 200000000) return 1000000;
            if (a <= 400000000) return 5000000;
            return 10000000;
        default: return 1;
    }
}

char GroupSeparator(int language) {
    switch (language) {
        case 1: return ',';
        case 2: return ' ';
        default: return '.';
    }
}

std::string Grouped(uint64_t v, char separator) {
    const std::string digits = std::to_string(v);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in wherever a multiple of three digits is left, except at the start:
        // 1234567 gets one before the 2 and one before the 5.
        if (i && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// Drops the fraction and holds the result within 32 bits, since casting a double that does not fit
// is undefined.
uint32_t Saturate(double v) {
    // Written as a negation so that a NaN gives 0 too.
    if (!(v > 0)) return 0;
    return v >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

}  // namespace

// Limits rise within each currency, so a walk from the front meets the smallest fitting one first;
// the last is the largest int32_t.
const CurrencyLogic::BidRange CurrencyLogic::m_BidRanges[kNumCurrencies][7] = {
    {{30000, 1000}, {100000, 5000}, {250000, 10000}, {1000000, 25000}, {5000000, 100000}, {20000000, 250000},
     {2147483647, 500000}},
    {{60000, 2000}, {200000, 10000}, {500000, 20000}, {2000000, 50000}, {10000000, 200000}, {40000000, 500000},
     {2147483647, 1000000}},
    {{60000, 2000}, {200000, 10000}, {500000, 20000}, {2000000, 50000}, {10000000, 200000}, {40000000, 500000},
     {2147483647, 1000000}},
    {{6000, 200}, {20000, 1000}, {50000, 2000}, {200000, 5000}, {1000000, 20000}, {4000000, 50000},
     {2147483647, 100000}},
    {{6000, 200}, {20000, 1000}, {50000, 2000}, {200000, 5000}, {1000000, 20000}, {4000000, 50000},
     {2147483647, 100000}},
    {{60000, 2000}, {200000, 10000}, {500000, 20000}, {2000000, 50000}, {10000000, 200000}, {40000000, 500000},
     {2147483647, 1000000}},
    {{300000, 10000}, {1000000, 50000}, {2500000, 100000}, {10000000, 250000}, {50000000, 1000000},
     {200000000, 2500000}, {2147483647, 5000000}},
};

// Language matters for version 0 alone: languages 2-7 give currency 1, while 0, 1 and those above
// 7 give currency 0. Versions without a case also get currency 0.
int CurrencyLogic::CurrencyForGameVersion(int gameVersion, int language) {
    switch (gameVersion) {
        case 0: return language == 1 || language == 0 || language > 7 ? 0 : 1;
        case 1: case 3: case 5: case 6: case 7: return 1;
        case 2: return 5;
        case 9: return 2;
        case 10: return 3;
        case 11: return 4;
        case 12: return 6;
        default: return 0;
    }
}

// Set the three together: the language picks the separators, and the version decides whether the
// short form has a size letter.
void CurrencyLogic::SelectForGameVersion(int gameVersion, int language) {
    m_GameVersion = gameVersion;
    m_Language = language;
    m_GameCurrency = CurrencyForGameVersion(gameVersion, language);
}

double CurrencyLogic::Rate(int currency) { return kRates.rate[ValidCurrency(currency)]; }

uint32_t CurrencyLogic::DisplayMultiplier(int currency) { return kCurrencies[ValidCurrency(currency)].multiplier; }

// Integer division drops the remainder. In currency 0, 1234567 has the step 100000 and becomes
// 1200000. An unknown currency has step 1 and leaves the amount as it is.
uint64_t CurrencyLogic::RoundMonetaryValue(uint64_t amount, int currency) {
    const uint64_t step = Step(amount, currency);
    return amount / step * step;
}

std::string CurrencyLogic::GetDisplayValue(uint32_t amount, bool round) {
    const int c = ValidCurrency(m_GameCurrency);
    // Every stored amount times the largest multiplier fits in 64 bits, so
    // the shown value never wraps.
    uint64_t v = static_cast<uint64_t>(amount) * kCurrencies[c].multiplier;
    // Rounding comes after the multiplication, so the step is chosen by the shown size, not the
    // stored one.
    if (round) v = RoundMonetaryValue(v, c);
    const std::string digits = Grouped(v, GroupSeparator(m_Language));
    if (kCurrencies[c].symbolAfter) return digits + " " + kCurrencies[c].symbol;
    return kCurrencies[c].symbol + digits;
}

std::string CurrencyLogic::GetShortDisplayValue(uint32_t amount, int decimals) {
    const int c = ValidCurrency(m_GameCurrency);
    const uint64_t v = RoundMonetaryValue(static_cast<uint64_t>(amount) * kCurrencies[c].multiplier, c);
    const bool millions = v > 999999;
    const uint64_t unit = millions ? 1000000 : 1000;
    // The limit keeps `scale` at 1000000 or less, so the product for the fraction stays far inside
    // 64 bits.
    decimals = std::clamp(decimals, 0, 6);
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    std::string text = std::to_string(v / unit);
    // The fraction is cut, not rounded. It is always below `scale`, so it never has more digits
    // than `decimals` and the padding length cannot go below zero.
    const uint64_t fraction = v % unit * scale / unit;
    if (decimals > 0 && fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Leading zeros keep the place value: 1040000 in currency 3 with two decimals has the
        // fraction 4, which must read 04. A zero fraction is left out altogether.
        digits.insert(0, static_cast<size_t>(decimals) - digits.size(), '0');
        text += m_Language == 1 ? ',' : '.';
        text += digits;
    }
    if (m_GameVersion != 10 && m_GameVersion != 11) text += millions ? 'm' : 'k';
    // The short form places symbols by its own rules: currency 6 shows none, and the others that
    // put it after the digits do so without a space.
    if (c == 6) return text;
    if (c == 1 || c == 3 || c == 4) return text + kCurrencies[c].symbol;
    return kCurrencies[c].symbol + text;
}

uint32_t CurrencyLogic::ConvertToGameCurrency(uint32_t base, bool round) {
    const uint32_t v = Saturate(static_cast<double>(base) * Rate(m_GameCurrency));
    // The cast back to 32 bits loses nothing, because rounding only lowers the value.
    return round ? static_cast<uint32_t>(RoundMonetaryValue(v)) : v;
}

// The fraction is dropped, so a round trip can come back lower: in currency 3, 1000 stored gives
// 5107 base, which converts to 999.
uint32_t CurrencyLogic::ConvertFromGameCurrency(uint32_t amount) {
    return Saturate(static_cast<double>(amount) / Rate(m_GameCurrency));
}

uint32_t CurrencyLogic::GetValueRange(int band, int which) {
    const int c = ValidCurrency(m_GameCurrency);
    // Bands outside 0-7 count as the nearest one, and any `which` other than 0 asks for the
    // maximum. Band 2 of currency 0 runs from 1000000 to 1999999.
    band = std::clamp(band, 0, 7);
    if (which == 0) return kBandMinimum[c][band];
    if (band == 7) return 0xFFFFFFFFu;
    // Currency 6's first band ends on the second band's minimum itself.
    if (c == 6 && band == 0) return 500000;
    return kBandMinimum[c][band + 1] - 1;
}

uint32_t CurrencyLogic::GetDefaultStartingBalance() { return kCurrencies[ValidCurrency(m_GameCurrency)].defaultBalance; }

uint32_t CurrencyLogic::GetStartingBankBalance(int teamRating) {
    // Ratings must fall from row to row, because the first one reached wins: 72 misses 80, 78 and
    // 75 and takes 8000000. A rating below 37 keeps the 1000000 set before the loop.
    static const struct {
        int rating;
        uint32_t base;
    } kBands[] = {{80, 30000000}, {78, 20000000}, {75, 10000000}, {70, 8000000}, {63, 5000000},
                  {56, 4000000},  {45, 3000000},  {37, 2000000}};
    uint32_t base = 1000000;
    for (const auto& band : kBands) {
        if (teamRating >= band.rating) {
            base = band.base;
            break;
        }
    }
    return ConvertToGameCurrency(base, false);
}

// Covers all currencies, so a later change of currency needs no rebuild. Step 1 of row 1 is 15400
// base, stored as 22324 in currency 1.
void CurrencyLogic::BuildValueTables() {
    for (int c = 0; c < kNumCurrencies; ++c)
        for (int row = 0; row < 4; ++row)
            for (int step = 0; step < 16; ++step)
                gValueTables[c][row][step] = Saturate(static_cast<double>(kValueBase[row][step]) * kRates.rate[c]);
}

uint32_t CurrencyLogic::GetPlayerValueEntry(int position, int step) {
    const int row = ValueRow(position);
    if (row < 0 || step < 0 || step > 15) return 0;
    return gValueTables[ValidCurrency(m_GameCurrency)][row][step];
}

void CurrencyLogic::ProcessFixtureFinances(StatsDatabase& db, const FixtureFinances& fixture, uint32_t* runningTotal) {
    ManagementLink& link = db.Link();
    int64_t base = 0;
    bool league = false;
    // The kind of round is tested before the competition, so these rounds pay 25000 wherever they
    // are played.
    if (fixture.roundKind == 10 || fixture.roundKind == 16 || fixture.roundKind == 18) {
        base = 25000;
    } else if (fixture.competitionId == 16) {
        base = 12000;
    } else if (fixture.competitionId == 13) {
        base = 8000;
    } else if (fixture.competitionId == 14 || fixture.competitionId == 61 || fixture.competitionId == 79) {
        base = 17000;
    } else {
        // A kind without a case ends the whole method: no gate is paid and no wages are taken.
        switch (fixture.competitionKind) {
            case 1: base = 6000; break;
            case 2: case 8: base = 10000; break;
            case 3: base = 11000; break;
            case 5: base = 20000; break;
            case 10: base = 9000; break;
            case 11: base = 3500; break;
            default: return;
        }
    }
    league = fixture.competitionKind == 1 || fixture.competitionKind == 2 || fixture.competitionKind == 8 ||
             fixture.competitionKind == 11;

    const int16_t human = link.HumanTeamId();
    // Base money per rating point, with at least 25 points: a team rated 10 at 6000 a point still
    // earns 150000. The sum is kept in 64 bits until it is capped for the conversion.
    int64_t income = std::max<int64_t>(25, db.GetTeamRating(fixture.homeTeam)) * base;
    // The gate is adjusted just for the human club at home. A negative id means no human club, and
    // must not match a fixture whose home team is still -1.
    if (fixture.homeTeam == human && human >= 0) {
        if (league) {
            // A league of one team has no positions to weigh.
            if (fixture.leagueTeams > 1) {
                // Positions count from 0, so the last one is the number of teams less one.
                const double last = fixture.leagueTeams - 1;
                // Both clubs on top give a share of 1, both at the bottom -1, with the human
                // club's place weighing more. An income of 480000 thus ranges from about 288000 to
                // 672000.
                const double share = 2.0 * (1.0 - 0.6 * fixture.humanPosition / last -
                                            0.4 * fixture.awayPosition / last) -
                                     1.0;
                income += static_cast<int64_t>(static_cast<double>(income) * 0.4 * share);
            }
        } else {
            // The round's byte sets a percentage: 0 pays 75%, 50 pays 100%.
            income = static_cast<int64_t>(static_cast<double>(income) * (0.5 * fixture.roundValue + 75.0) / 100.0);
        }
    }
    if (income < 0) return;
    const uint32_t gate = ConvertToGameCurrency(static_cast<uint32_t>(std::min<int64_t>(income, 0xFFFFFFFFll)), true);
    db.AddToTeamBankBalance(fixture.homeTeam, gate);
    // The total stops at the 32-bit maximum instead of wrapping; the pointer may be null.
    if (runningTotal) *runningTotal = gate > 0xFFFFFFFFu - *runningTotal ? 0xFFFFFFFFu : *runningTotal + gate;

    const uint32_t homeWages = ConvertToGameCurrency(link.GetTeamWages(fixture.homeTeam), true);
    const uint32_t awayWages = ConvertToGameCurrency(link.GetTeamWages(fixture.awayTeam), true);
    db.SubtractFromTeamBankBalance(fixture.homeTeam, homeWages);
    db.SubtractFromTeamBankBalance(fixture.awayTeam, awayWages);
    // The human club's own record is kept besides the balances; away from home it gets wages and a
    // gate of 0.
    if (human >= 0 && fixture.homeTeam == human) link.RecordFixtureFinances(gate, homeWages);
    if (human >= 0 && fixture.awayTeam == human) link.RecordFixtureFinances(0, awayWages);
}
