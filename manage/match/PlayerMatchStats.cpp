/*
 * Reads and writes the counters of a bit-packed match record, and derives the same counters from a
 * much smaller record that knows only minutes, points and cards. One table of word, bit and width
 * drives GetStat and SetStat; the other counter operations go through these two, while the player
 * id and team id have fixed bit ranges that the table must leave free. On the estimating side a
 * single switch, EstimateFrom, serves both the getters that look up a player's abilities and the
 * constructor that fills a detailed record from a basic one. It depends on shared state: the
 * expectation table, which must be set beforehand for any result above 0, and the scale of the
 * season if there is one.
 */
#include "manage/match/PlayerMatchStats.h"

#include "data/StatsDatabase.h"
#include "data/StatsRecords.h"
#include "manage/season/SeasonAdmin.h"
#include "platform/ByteOrder.h"

namespace {

// Locates one counter inside the packed words: it occupies bits bit to bit + width - 1 of
// m_words[word], so bit + width must not pass 32.
struct Field {
    uint8_t word;
    uint8_t bit;
    uint8_t width;
    int16_t nameTextId;
};

// Indexed by PlayerMatchStats::Stat, so the order must follow that enum. The entries are also the
// stored layout: moving one changes how existing records decode. No entry may touch bits 0-14 of
// word 5 (player id) or bits 18-27 of word 8 (team id). A text id of 0 marks a counter without a
// name text.
constexpr Field kFields[PlayerMatchStats::kStatCount] = {
    {0, 0, 14, 582},   {5, 15, 10, 454},  {3, 22, 10, 962},  {0, 27, 5, 457},   {6, 28, 4, 457},
    {5, 25, 7, 456},   {6, 14, 10, 408},  {3, 12, 10, 583},  {0, 14, 13, 1417}, {6, 0, 14, 1418},
    {8, 0, 11, 1419},  {2, 11, 11, 1420}, {3, 0, 12, 1421},  {4, 0, 12, 1422},  {4, 22, 10, 588},
    {2, 0, 11, 1423},  {4, 12, 10, 51},   {2, 22, 10, 52},   {6, 24, 4, 53},    {1, 0, 12, 0},
    {7, 0, 14, 0},     {7, 14, 14, 0},    {1, 12, 10, 0},    {1, 22, 10, 0},    {8, 11, 7, 1600},
};

// Gives the unshifted mask, which is also the largest value the field holds: width 10 gives 1023.
// The width must stay below 32 for the shift to be defined.
uint32_t Mask(const Field& f) { return (1u << f.width) - 1u; }

// Rounds down, so 2 good and 1 bad give 66. The test for an empty total avoids a division by zero.
uint32_t Percentage(uint32_t good, uint32_t bad) { return good + bad == 0 ? 0 : good * 100 / (good + bad); }

// Ability indices of the ability record.
enum : int {
    // Positions in AbilityStats::abilities; they must match the order of that array. Numbers left
    // out are abilities that no estimate here reads.
    kSpeed = 2, kAcceleration = 3, kBallControl = 4, kDribbling = 5, kKickPower = 6, kPassingAccuracy = 7,
    kPassingVision = 8, kShootingAccuracy = 9, kFinishing = 10, kTackling = 11, kHeadingJump = 12,
    kHeadingAccuracy = 13, kAttackingMindedness = 15, kOffensivePositioning = 16, kDefensivePositioning = 17,
    kDecisionMaking = 18, kComposure = 20, kInjuryResistance = 21, kShotStopping = 22, kAgility = 23,
    kHandling = 24, kCrossCatching = 25,
};

}  // namespace

PlayerMatchStats::PlayerMatchStats() {
    // Goes through SetStat instead of clearing whole words, so the "no player" id preset in word 5
    // survives.
    for (int32_t type = 0; type < kStatCount; ++type) SetStat(type, 0);
}

PlayerMatchStats::PlayerMatchStats(int16_t playerId) : PlayerMatchStats() { SetPlayerId(playerId); }

// The delegated constructor clears the counters first; the abilities are then fetched once and
// shared by all estimates.
PlayerMatchStats::PlayerMatchStats(const BasicPlayerMatchStats& basic, int16_t playerId) : PlayerMatchStats() {
    const AbilityStats abilities = gStatsDatabase.GetPlayerAbilityStats(playerId);
    using B = BasicPlayerMatchStats;
    // Pairs each counter with its estimate kind, because the two enums number the later entries
    // differently: clean sheets is counter 24 but estimate 18.
    static constexpr struct {
        int32_t type;
        int32_t estimate;
    } kEstimated[] = {
        {kGoals, B::kEstGoals}, {kAssists, B::kEstAssists}, {kShotsOnTarget, B::kEstShotsOnTarget},
        {kShotsOffTarget, B::kEstShotsOffTarget}, {kGoodPasses, B::kEstGoodPasses}, {kBadPasses, B::kEstBadPasses},
        {kGoodCrosses, B::kEstGoodCrosses}, {kBadCrosses, B::kEstBadCrosses}, {kGoodDribbles, B::kEstGoodDribbles},
        {kBadDribbles, B::kEstBadDribbles}, {kTacklesWon, B::kEstTacklesWon}, {kTacklesLost, B::kEstTacklesLost},
        {kFouls, B::kEstFouls}, {kOffsides, B::kEstOffsides}, {kInjury, B::kEstInjuries},
        {kGoalsConceded, B::kEstGoalsConceded}, {kSaves, B::kEstShotsSaved}, {kCrossesCaught, B::kEstCrossesCaught},
        {kGoodDistribution, B::kEstGoodDistribution}, {kBadDistribution, B::kEstBadDistribution},
        {kCleanSheets, B::kEstCleanSheets},
    };
    for (const auto& e : kEstimated) SetStat(e.type, basic.EstimateFrom(e.estimate, abilities));
    SetStat(kMinutes, basic.GetMinutes());
    SetStat(kYellows, basic.GetYellowCardCount());
    // The basic record has one red card count, without the kind of red. It all goes here and kReds
    // stays 0, so GetRedCards, which adds both, still gives the right total.
    SetStat(kSecondYellowReds, basic.GetRedCardCount());
    SetStat(kReds, 0);
    SetPlayerId(playerId);
}

void PlayerMatchStats::Decode(const uint8_t* bytes) {
    // Replaces the whole record, ids and spare bits included; the buffer must hold kSize bytes.
    // Reading byte by byte order rather than copying keeps the stored form independent of the
    // host's endianness.
    for (int32_t w = 0; w < kWords; ++w) m_words[w] = platform::ReadU32LE(bytes + 4 * w);
}

void PlayerMatchStats::Encode(uint8_t* bytes) const {
    for (int32_t w = 0; w < kWords; ++w) platform::WriteU32LE(bytes + 4 * w, m_words[w]);
}

uint32_t PlayerMatchStats::GetStat(int32_t type) const {
    if (type < 0 || type >= kStatCount) return 0;
    const Field& f = kFields[type];
    return (m_words[f.word] >> f.bit) & Mask(f);
}

void PlayerMatchStats::SetStat(int32_t type, uint32_t value) {
    if (type < 0 || type >= kStatCount) return;
    const Field& f = kFields[type];
    const uint32_t mask = Mask(f) << f.bit;
    // The old bits are cleared before the new ones are merged, and the mask keeps an oversized
    // value out of the neighbouring fields. Such a value wraps: 1024 in a 10-bit field stores 0.
    // Callers that need a limit compare with GetMaximum first, as IncrementStat and Add do.
    m_words[f.word] = (m_words[f.word] & ~mask) | ((value << f.bit) & mask);
}

uint32_t PlayerMatchStats::GetMaximum(int32_t type) {
    if (type < 0 || type >= kStatCount) return 0;
    return Mask(kFields[type]);
}

int32_t PlayerMatchStats::GetStatNameTextId(int32_t type) {
    if (type < 0 || type >= kStatCount) return 0;
    return kFields[type].nameTextId;
}

void PlayerMatchStats::IncrementStat(int32_t type) {
    const uint32_t value = GetStat(type);
    // For a type out of range both the value and the maximum are 0, so nothing is stored.
    if (value < GetMaximum(type)) SetStat(type, value + 1);
}

void PlayerMatchStats::Reset() {
    for (int32_t type = 0; type < kStatCount; ++type) SetStat(type, 0);
    SetPlayerId(int16_t(kNoPlayer));
}

void PlayerMatchStats::SetMinutesPlayed(int32_t minute) {
    // The field is read as the entry minute and then overwritten with the duration: on at 60 and a
    // final minute of 90 gives 30. Call it once per match, after SetEntryMinute; a second call
    // with 90 would take the 30 for an entry minute and store 60.
    int32_t played = minute - int32_t(GetStat(kMinutes));
    if (played < 2) played = 1;
    SetStat(kMinutes, uint32_t(played));
}

// The ids of this record stay as they are; those of the other are not looked at.
void PlayerMatchStats::Add(const PlayerMatchStats& other) {
    for (int32_t type = 0; type < kStatCount; ++type) {
        // Fields are at most 14 bits wide, so the sum cannot overflow 32 bits. In a 10-bit field
        // 1000 + 100 is stored as 1023.
        const uint32_t sum = GetStat(type) + other.GetStat(type);
        SetStat(type, sum > GetMaximum(type) ? GetMaximum(type) : sum);
    }
}

// Goals and yellow cards share this word above bit 14 and must be kept. The mask also drops the
// sign bits of a negative id, so -1 is stored as 0x7FFF, the same as kNoPlayer.
void PlayerMatchStats::SetPlayerId(int16_t id) { m_words[5] = (m_words[5] & ~0x7FFFu) | (uint32_t(id) & 0x7FFFu); }

void PlayerMatchStats::SetTeamId(uint32_t id) {
    // Ten bits starting at bit 18, between the clean sheets below and the spare bits above; an id
    // over 1023 loses its high bits.
    m_words[8] = (m_words[8] & ~(0x3FFu << 18)) | ((id & 0x3FFu) << 18);
}

uint32_t PlayerMatchStats::GetPassCompletion() const { return Percentage(GetStat(kGoodPasses), GetStat(kBadPasses)); }

uint32_t PlayerMatchStats::GetDribbleSuccess() const {
    return Percentage(GetStat(kGoodDribbles), GetStat(kBadDribbles));
}

// ---- BasicPlayerMatchStats ----

const MatchStatExpectations* BasicPlayerMatchStats::ms_pExpectations = nullptr;

// Each formula multiplies playing time, performance points or both by an expectation for the
// position and a factor from abilities. For kinds 0-17 the expectation row has the same number as
// the kind; the last three kinds reuse rows 16, 4 and 5. An unknown kind gives 0.
uint32_t BasicPlayerMatchStats::EstimateFrom(int32_t kind, const AbilityStats& a) const {
    auto ab = [&](int index) { return double(a.abilities[index]); };
    // A position outside the table falls back to column 0, which keeps the row lookup in bounds.
    const unsigned position = a.position < MatchStatExpectations::kPositions ? a.position : 0;
    auto E = [&](int row) { return ms_pExpectations ? double(ms_pExpectations->rows[row][position]) : 0.0; };
    const double P = GetPerformancePoints();
    // Scales minutes to the size of the points term: 90 minutes give 4.95.
    const double m = GetMinutes() * 0.055;
    // A scale of 4, also assumed without a season, makes this factor 1.
    const double s = (gpSeason != nullptr ? gpSeason->statisticsScale : 4) * 0.25;
    const double rating = a.rating;
    double v = 0.0;
    switch (kind) {
        case kEstGoals:
            // Minutes play no part here, so no performance points means no goals. The ability
            // weights add up to 10, so abilities of 80 throughout contribute 10 * 80 * 20 = 16000
            // to the numerator before the rating.
            v = P * E(0) *
                (rating + ((ab(kFinishing) + ab(kShootingAccuracy) + ab(kKickPower)) * 2 + ab(kAcceleration) +
                           ab(kHeadingAccuracy) + ab(kSpeed) + ab(kHeadingJump)) * 20) / 30000;
            break;
        case kEstAssists:
            v = P * E(1) * (rating + (ab(kOffensivePositioning) + ab(kPassingVision) + ab(kPassingAccuracy)) * 66.667) /
                30000;
            break;
        case kEstShotsOnTarget: {
            // Goals come back already truncated and serve as a lower limit, so a player never
            // shows fewer shots on target than goals. The nested call takes another case and goes
            // no deeper.
            const double goals = EstimateFrom(kEstGoals, a);
            const double shots = (P + m) * s * E(2) * ((ab(kFinishing) + ab(kShootingAccuracy)) / 400 + 0.5);
            v = shots > goals ? shots : goals;
            break;
        }
        case kEstShotsOffTarget:
            // Failures fall as ability rises and ignore the performance points: three abilities of
            // 80 give 1 - 240 / 600 = 0.6.
            v = m * E(3) * s * (1 - (ab(kShootingAccuracy) + ab(kFinishing) + ab(kHeadingAccuracy)) / 600);
            break;
        // The usual factor for successes: two abilities of 80 give 160 / 400 + 0.5 = 0.9, and
        // abilities of 0 still leave half.
        case kEstGoodPasses: v = (P + m) * E(4) * ((ab(kPassingVision) + ab(kPassingAccuracy)) / 400 + 0.5); break;
        case kEstBadPasses:
            v = m * E(5) * (1 - (ab(kPassingAccuracy) + ab(kPassingVision) + ab(kDecisionMaking)) / 600);
            break;
        case kEstGoodCrosses:
            v = (P + m) * E(6) * ((ab(kKickPower) + ab(kPassingAccuracy) + ab(kOffensivePositioning)) / 600 + 0.5);
            break;
        case kEstBadCrosses:
            v = m * E(7) * (1 - (ab(kKickPower) + ab(kPassingVision) + ab(kPassingAccuracy)) / 600);
            break;
        case kEstGoodDribbles: v = (P + m) * E(8) * ((ab(kBallControl) + ab(kDribbling)) / 400 + 0.5); break;
        case kEstBadDribbles:
            v = m * E(9) * (1 - (ab(kDribbling) + ab(kBallControl) + ab(kComposure)) / 600);
            break;
        case kEstTacklesWon:
            // 4 * s undoes the quarter in s and gives the plain season scale.
            v = (P + m) * E(10) * (4 * s) * (rating + (ab(kTackling) + ab(kDefensivePositioning)) * 100 + 1) / 180000;
            break;
        case kEstTacklesLost:
            v = m * E(11) * s * (1 - (ab(kTackling) + ab(kDefensivePositioning) + ab(kAcceleration)) / 600);
            break;
        // Equal attacking mindedness and tackling give a factor of 1; a player stronger in
        // tackling fouls less.
        case kEstFouls: v = m * E(12) * s * ((ab(kAttackingMindedness) - ab(kTackling) + 100) / 200 + 0.5); break;
        case kEstOffsides: v = m * E(13) * (1 - (ab(kComposure) + ab(kOffensivePositioning)) / 400); break;
        case kEstInjuries: v = m * E(14) * ab(kInjuryResistance) / 100; break;
        case kEstGoalsConceded:
            v = m * E(15) * (1 - (ab(kShotStopping) + ab(kHandling) + ab(kAgility)) / 700);
            break;
        case kEstShotsSaved: v = (P + m) * s * E(16) * ((ab(kHandling) + ab(kShotStopping)) / 400 + 0.5); break;
        case kEstCrossesCaught: v = P * s * E(17) * ((ab(kCrossCatching) + ab(kHandling)) / 400 + 0.5); break;
        case kEstCleanSheets:
            // The division is done in whole numbers before the conversion, so 89 minutes count as
            // 0 matches and 179 as 1.
            v = double(GetMinutes() / 90) * E(16) * ((ab(kShotStopping) + ab(kHandling)) / 400 + 0.5);
            break;
        // Uses the good pass row and factor, but with performance points alone, without the
        // minutes term.
        case kEstGoodDistribution: v = P * E(4) * ((ab(kPassingVision) + ab(kPassingAccuracy)) / 400 + 0.5); break;
        case kEstBadDistribution: v = m * E(5) * (1 - (ab(kPassingVision) + ab(kPassingAccuracy)) / 500); break;
        default: break;
    }
    // Converting a negative double to unsigned is undefined, so anything not above 0 ends as 0
    // first. The rest is cut, not rounded: 3.9 becomes 3.
    return v > 0.0 ? uint32_t(v) : 0u;
}

uint32_t BasicPlayerMatchStats::PassCompletionFrom(const AbilityStats& a) const {
    const uint32_t good = EstimateFrom(kEstGoodPasses, a), bad = EstimateFrom(kEstBadPasses, a);
    // Too few estimated passes give 0 instead of a misleading percentage: 3 good and 2 bad give 0,
    // 4 good and 2 bad give 66.
    return good < 4 || bad < 2 ? 0 : Percentage(good, bad);
}

uint32_t BasicPlayerMatchStats::DribbleSuccessFrom(const AbilityStats& a) const {
    const uint32_t good = EstimateFrom(kEstGoodDribbles, a), bad = EstimateFrom(kEstBadDribbles, a);
    // The same idea with a lower limit for successes: 3 good and 2 bad are enough and give 60.
    return good < 3 || bad < 2 ? 0 : Percentage(good, bad);
}

uint32_t BasicPlayerMatchStats::PassRatioFrom(const AbilityStats& a) const {
    // Applies no minimum, unlike PassCompletionFrom: 3 good and 0 bad give 100 here and 0 there.
    return Percentage(EstimateFrom(kEstGoodPasses, a), EstimateFrom(kEstBadPasses, a));
}

uint32_t BasicPlayerMatchStats::Estimate(int32_t kind, int16_t player) const {
    return EstimateFrom(kind, gStatsDatabase.GetPlayerAbilityStats(player));
}

uint32_t BasicPlayerMatchStats::GetGoals(int16_t player) const { return Estimate(kEstGoals, player); }
uint32_t BasicPlayerMatchStats::GetAssists(int16_t player) const { return Estimate(kEstAssists, player); }
uint32_t BasicPlayerMatchStats::GetShotsOnTarget(int16_t player) const { return Estimate(kEstShotsOnTarget, player); }
uint32_t BasicPlayerMatchStats::GetPassCompletion(int16_t player) const {
    return PassCompletionFrom(gStatsDatabase.GetPlayerAbilityStats(player));
}
uint32_t BasicPlayerMatchStats::GetDribbleSuccess(int16_t player) const {
    return DribbleSuccessFrom(gStatsDatabase.GetPlayerAbilityStats(player));
}
uint32_t BasicPlayerMatchStats::GetTacklesMade(int16_t player) const {
    // Each part is truncated before the addition, so 2.6 lost and 1.7 won make 3, not 4.
    return Estimate(kEstTacklesLost, player) + Estimate(kEstTacklesWon, player);
}
uint32_t BasicPlayerMatchStats::GetTacklesWon(int16_t player) const { return Estimate(kEstTacklesWon, player); }
uint32_t BasicPlayerMatchStats::GetFouls(int16_t player) const { return Estimate(kEstFouls, player); }
uint32_t BasicPlayerMatchStats::GetOffsides(int16_t player) const { return Estimate(kEstOffsides, player); }
uint32_t BasicPlayerMatchStats::GetGoalsConceeded(int16_t player) const { return Estimate(kEstGoalsConceded, player); }
uint32_t BasicPlayerMatchStats::GetShotsSaved(int16_t player) const { return Estimate(kEstShotsSaved, player); }
uint32_t BasicPlayerMatchStats::GetCrossesCaught(int16_t player) const { return Estimate(kEstCrossesCaught, player); }
uint32_t BasicPlayerMatchStats::GetPassRatio(int16_t player) const {
    return PassRatioFrom(gStatsDatabase.GetPlayerAbilityStats(player));
}
uint32_t BasicPlayerMatchStats::GetPerformanceScore(int16_t player) const {
    // Uses the same weights as the detailed record's score, so both kinds of record can be ranked
    // together: 2 goals, 1 assist and 3 tackles won give 12 + 5 + 3 = 20.
    return GetGoals(player) * 6 + GetAssists(player) * 5 + GetTacklesWon(player);
}
