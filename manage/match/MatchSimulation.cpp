/*
 * Works out a match's goals, cards, injuries and player statistics by weighted random draws from
 * line ratings, player abilities and a tuning document. MatchSimulator::Create has to run before
 * SimulateMatch, which plays normal time in one step and then follows gMatchAdmin through extra
 * time and a shoot-out. Each detailed period first runs Prepare, which gathers both teams'
 * records, abilities and line strengths, and then SimulateScoreAndStats, which settles the score
 * before it draws the players' figures. SimulateTeamDay is a separate, cheaper path: it needs no
 * fixture and adds minutes, cards and points straight to the season's entries.
 */
#include "manage/match/MatchSimulation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/CrashScreen.h"
#include "core/MathUtil.h"
#include "core/Xml.h"
#include "data/StaticTeamData.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/CompDesc.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "manage/transfers/TransfersMarket.h"

// Owned by Create and Destroy. It is null before the first Create, after Destroy, and also while
// Load is still reading a document.
MatchSimulator* gpMatchSimulator = nullptr;

namespace {

// Ability indices of the ability record.
enum : int32_t {
    kBallControl = 4, kDribbling = 5, kKickPower = 6, kPassingAccuracy = 7, kPassingVision = 8,
    kShootingAccuracy = 9, kTackling = 11, kComposure = 20, kShotStopping = 22, kCrossCatching = 25,
};

// A whole number in [0, n); a count that works out negative draws nothing.
int32_t Rand(int64_t n) { return n > 0 ? int32_t(MathUtil::IntFastRand(unsigned(std::min<int64_t>(n, 0x7FFFFFFF)))) : 0; }
// A tuning value may be any finite float: past an int's range the draw is
// the widest there is rather than a conversion without a value.
int32_t Rand(float n) { return n >= 1.0f ? Rand(int64_t(std::min(n, 2147483647.0f))) : 0; }
float Gauss(float mean, float spread) { return MathUtil::FastGaussRand(mean, spread); }
// Halves round up; a value past an int's range (a large tuning value) is
// held at its end, one that is not a number is 0.
int32_t Round(float x) {
    // Adding a half before the floor sends halves upwards on both sides of zero: 2.5 gives 3 and
    // -2.5 gives -2.
    const float y = std::floor(x + 0.5f);
    // Just a value that is not a number differs from itself. It has to be caught before the range
    // tests, because it would fail both and reach the conversion.
    if (!(y == y)) return 0;
    if (y >= 2147483647.0f) return INT32_MAX;
    if (y <= -2147483648.0f) return INT32_MIN;
    return int32_t(y);
}

// Raises a statistic and holds it at that statistic's maximum. Amounts of 0 or less are dropped,
// so callers may pass differences that come out negative. The sum is made in 64 bits so that it
// can't wrap before it is limited.
void Add(PlayerMatchStats& record, int32_t stat, int64_t amount) {
    if (amount <= 0) return;
    const uint64_t sum = uint64_t(record.GetStat(stat)) + uint64_t(amount);
    record.SetStat(stat, uint32_t(std::min<uint64_t>(sum, PlayerMatchStats::GetMaximum(stat))));
}

// A player counts as sent off by a straight red, by a second-yellow red, or by two yellows alone,
// whichever of these the record holds.
bool IsSentOff(const PlayerMatchStats& record) {
    return record.GetStat(PlayerMatchStats::kReds) != 0 || record.GetStat(PlayerMatchStats::kSecondYellowReds) != 0 ||
           record.GetStat(PlayerMatchStats::kYellows) >= 2;
}

// statisticsScale counts in quarters: 4 leaves the tuned averages as they are, 2 halves them and 8
// doubles them.
float Scale() { return float(gpSeason->statisticsScale) * 0.25f; }

// The fixture's human teams, 0 to 2.
int32_t HumanCount() {
    return (gpSeason->IsHumanTeam(gMatchAdmin.m_homeTeamId) ? 1 : 0) +
           (gpSeason->IsHumanTeam(gMatchAdmin.m_awayTeamId) ? 1 : 0);
}

// True for exactly one human team. A knockout tie between two humans or two computer teams gets no
// fixed result from this rule.
bool IsKnockoutWithOneHuman() { return gMatchAdmin.m_roundType == RoundDesc::kKnockout && HumanCount() == 1; }

// ---- The tuning document ----

struct KeyRole {
    // Ties a document key to the tuning field it fills. Exactly one of the two member pointers is
    // set, and Load picks the float or the byte path by testing asFloat, so a new row must leave
    // the other one null.
    const char* key;
    float MatchSimulator::Tuning::*asFloat;
    uint8_t MatchSimulator::Tuning::*asByte;
};

using T = MatchSimulator::Tuning;
constexpr KeyRole kRoles[] = {
    {"DEFENCE_TO_MIDFIELD_RATIO", &T::defenceToMidfield, nullptr},
    {"ATTACK_TO_MIDFIELD_RATIO", &T::attackToMidfield, nullptr},
    {"GOAL_VARIANCE", &T::goalSpread, nullptr},
    {"YELLOW_PROBABILITY", &T::yellowChance, nullptr},
    {"RED_PROBABILITY", &T::redChance, nullptr},
    {"FOUL_WEIGHT", nullptr, &T::foulDivisor},
    {"INJURY_RATE", nullptr, &T::injuryDivisor},
    {"SKILL_DIFF_SCALAR", &T::skillScalar, nullptr},
    {"DRAW_FACTOR", &T::drawFactor, nullptr},
    {"HOME_NUDGE_FACTOR", &T::homeNudge, nullptr},
    {"AWAY_NUDGE_FACTOR", &T::awayNudge, nullptr},
    {"AV_DEFENDER_TACKLES_MADE", nullptr, &T::tacklesDefender},
    {"AV_MIDFIELDER_TACKLES_MADE", nullptr, &T::tacklesMidfielder},
    {"AV_OTHER_TACKLES_MADE", nullptr, &T::tacklesOther},
    {"AV_DEFENDER_PASSES_MADE", nullptr, &T::passesDefender},
    {"AV_MIDFIELDER_PASSES_MADE", nullptr, &T::passesMidfielder},
    {"AV_OTHER_PASSES_MADE", nullptr, &T::passesOther},
    {"SHOTS_AVERAGE_SHIFT", nullptr, &T::shootingThreshold},
    {"AV_ATTACKER_SHOTS_MADE", nullptr, &T::shotsStriker},
    {"AV_OTHER_SHOTS_MADE", nullptr, &T::shotsOther},
    {"AV_DRIBBLES_MADE", nullptr, &T::dribbles},
    {"AV_CD_CROSSES", nullptr, &T::crossesCentralDefender},
    {"AV_CM_WD_CROSSES", nullptr, &T::crossesCentralMidfielderWideDefender},
    {"AV_WM_CROSSES", nullptr, &T::crossesWideMidfielder},
    {"AV_ST_CROSSES", nullptr, &T::crossesStriker},
    {"PASS_VARIANCE", &T::passVariance, nullptr},
    {"CROSS_VARIANCE", &T::crossVariance, nullptr},
    {"SHOT_VARIANCE", &T::shotVariance, nullptr},
    {"DRIBBLE_VARIANCE", &T::dribbleVariance, nullptr},
    {"AV_CROSSES_CAUGHT", &T::crossesCaught, nullptr},
    {"AV_GOAL_KICKS", &T::goalKicks, nullptr},
    {"GOAL_SCORER_DEFENCE", &T::scorerDefence, nullptr},
    {"GOAL_SCORER_MIDFIELD", &T::scorerMidfield, nullptr},
    {"GOAL_SCORER_ATTACK", &T::scorerAttack, nullptr},
    {"GOAL_MEAN", &T::goalMean, nullptr},
    {"EXTRA_TIME_PROBABILITY", &T::extraTimeChance, nullptr},
    {"GOALKEEPER_SUBBED", &T::keeperSubstitutionChance, nullptr},
    {"YELLOW_CARD_PROBABILITY", &T::lowYellowChance, nullptr},
    {"RED_CARD_PROBABILTY", &T::lowRedChance, nullptr},
};

// Keys of the vocabulary that no role reads.
constexpr const char* kUnusedKeys[] = {
    "QUICK_PLAY_WIN_WEIGHT", "MAX_VARIANCE", "KEEPER_YELLOW_PROBABILITY", "KEEPER_RED_PROBABILITY",
    "TACKLE_AVERAGE_SHIFT", "CROSS_AVERAGE_SHIFT", "CROSS_UPPER_PERCENTAGE", "TACKLE_VARIANCE",
    "ATTACK_OFFSIDE_PROBABILITY", "OTHER_OFFSIDE_PROBABILITY", "SUBSTITUTION_PROBABILITY", "USE_OTHER_SQUAD_MEMBERS",
};

// The statistic rows by key: offsides read row 13 and injuries row 14.
constexpr const char* kStatRows[MatchStatExpectations::kRows] = {
    "GOALS", "ASSISTS", "SHOTS_ON_TARGET", "SHOTS_OFF_TARGET", "GOOD_PASS", "BAD_PASS", "GOOD_CROSS",
    "BAD_CROSS", "GOOD_DRIBBLE", "BAD_DRIBBLE", "GOOD_TACKLE", "BAD_TACKLE", "FOULS", "OFFSIDES",
    "INJURIES", "GOALS_CONCEDED", "SHOTS_SAVED", "CROSSES_CAUGHT", "GOOD_DISTRIBUTION", "BAD_DISTRIBUTION",
};
// The order is the column index of the expectations table. It also agrees with the position
// numbers that SimulatePlayerStats tests, from 1 for a central defender to 5 for a striker, so the
// names can't be reordered freely.
constexpr const char* kPositions[MatchStatExpectations::kPositions] = {
    "KEEPER", "CENTRAL_DEFENDER", "WIDE_DEFENDER", "WIDE_MIDFIELDER", "CENTRAL_MIDFIELDER", "STRIKER",
};

// Reads an element's whole text as one number once blanks at both ends are skipped; text left over
// after the number, as in "1.5x", is an error. from_chars ignores the locale, so the decimal sign
// is a point on any machine. The limit is tested in negated form so that "nan", which fails any
// comparison, is refused along with infinity.
float ParseNumber(const XmlNode* element, const char* file, const char* section) {
    const char* text = element->NodeValue();
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
    const char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r')) --end;
    float value = 0.0f;
    const auto result = std::from_chars(text, end, value, std::chars_format::general);
    // Chances, means and variances become draws and counts: past a million
    // they would have no int to be.
    if (text == end || result.ec != std::errc() || result.ptr != end || !(std::fabs(value) <= 1e6f))
        FatalErrorf("%s: %s/%s is \"%s\", not a number from -1000000 to 1000000", file, section, element->NodeName(),
                    element->NodeValue());
    return value;
}

const XmlNode* Section(const XmlNode* root, const char* name, const char* file) {
    const XmlNode* section = root->SelectSingleNode(name);
    // Callers use the returned section without a test, so they depend on this error ending the
    // run.
    if (section == nullptr) FatalErrorf("%s: section %s is missing", file, name);
    return section;
}

}  // namespace

// ---- Creation and tuning ----

MatchSimulator* MatchSimulator::Create() {
    XmlFile document(kTuningDocument);
    if (document.RootNode() == nullptr) FatalErrorf("%s: empty document", kTuningDocument);
    return Create(document.RootNode(), kTuningDocument);
}

MatchSimulator* MatchSimulator::Create(const XmlNode* root, const char* file) {
    // The old simulator goes first, and the global is set again only after Load has filled the new
    // one, so other code can't reach a half-read tuning.
    Destroy();
    auto* simulator = new MatchSimulator();
    simulator->Load(root, file);
    gpMatchSimulator = simulator;
    // The statistics class keeps a pointer into this object and not a copy, so the simulator has
    // to stay alive until Destroy has taken the pointer back.
    BasicPlayerMatchStats::SetExpectations(&simulator->m_expectations);
    return simulator;
}

void MatchSimulator::Destroy() {
    // The pointer is withdrawn before the object is deleted, as it would otherwise dangle. If
    // someone else's expectations have been set meanwhile they are left in place.
    if (gpMatchSimulator != nullptr && BasicPlayerMatchStats::GetExpectations() == &gpMatchSimulator->m_expectations)
        BasicPlayerMatchStats::SetExpectations(nullptr);
    delete gpMatchSimulator;
    gpMatchSimulator = nullptr;
}

// Collects the keys of both detail sections in one map and then fills the tuning from it by role.
// A role's key may therefore stand in either section, and if it stands in both, the LOW_DETAIL
// value wins because that section is read last. Unknown keys and missing roles are errors, so a
// misspelt key can't pass unnoticed.
void MatchSimulator::Load(const XmlNode* root, const char* file) {
    std::map<std::string, std::pair<float, const char*>> values;
    for (const char* name : {"MEDIUM_DETAIL", "LOW_DETAIL"}) {
        const XmlNode* section = Section(root, name, file);
        for (const XmlNode* e = section->FirstChild(); e != nullptr; e = e->NextSibling()) {
            const char* key = e->NodeName();
            bool known = std::any_of(std::begin(kUnusedKeys), std::end(kUnusedKeys),
                                     [key](const char* k) { return std::strcmp(k, key) == 0; });
            known = known || std::any_of(std::begin(kRoles), std::end(kRoles),
                                         [key](const KeyRole& r) { return std::strcmp(r.key, key) == 0; });
            if (!known) FatalErrorf("%s: %s holds the unknown key %s", file, name, key);
            // Keys that no role reads are still parsed, so their text has to be a valid number
            // too. The section name is kept beside the value for the error message below.
            values[key] = {ParseNumber(e, file, name), name};
        }
    }
    for (const KeyRole& role : kRoles) {
        const auto it = values.find(role.key);
        if (it == values.end()) FatalErrorf("%s: key %s is missing", file, role.key);
        const float value = it->second.first;
        if (role.asFloat != nullptr) {
            m_tuning.*role.asFloat = value;
        } else {
            // The value is about to become a byte, so fractions and anything outside 0 to 255 are
            // refused here instead of being cut off by the cast.
            if (value < 0.0f || value > 255.0f || value != std::floor(value))
                FatalErrorf("%s: %s/%s is %g, not a whole number from 0 to 255", file, it->second.second, role.key,
                            double(value));
            m_tuning.*role.asByte = uint8_t(value);
        }
    }
    const XmlNode* stats = Section(root, "BASIC_MATCH_STATS", file);
    // The table has to be complete: a missing row or position is an error. Cells are found by
    // name, so their order in the document doesn't matter.
    for (int32_t row = 0; row < MatchStatExpectations::kRows; ++row) {
        const XmlNode* element = stats->SelectSingleNode(kStatRows[row]);
        if (element == nullptr) FatalErrorf("%s: BASIC_MATCH_STATS lacks %s", file, kStatRows[row]);
        for (int32_t p = 0; p < MatchStatExpectations::kPositions; ++p) {
            const XmlNode* cell = element->SelectSingleNode(kPositions[p]);
            if (cell == nullptr) FatalErrorf("%s: BASIC_MATCH_STATS/%s lacks %s", file, kStatRows[row], kPositions[p]);
            m_expectations.rows[row][p] = ParseNumber(cell, file, kStatRows[row]);
        }
    }
}

// ---- The match's steps ----

void SimulateMatch(SimulationRequest& request) {
    // RunDetailedSimulation uses the global without a test, so a missing simulator is reported
    // here, before any team is set up.
    if (gpMatchSimulator == nullptr) FatalErrorf("Match simulation: no simulator (%s not read)", MatchSimulator::kTuningDocument);
    request.goldenGoal = 0;
    // The teams must be set up before their managers are put in the request and the current player
    // lists are made, because the simulation reads the managers through those two pointers.
    gMatchManager.InitTeamsForSimulation(gMatchAdmin.m_homeTeamId, gMatchAdmin.m_awayTeamId);
    request.home = &gMatchManager.GetTeamManager(0);
    request.away = &gMatchManager.GetTeamManager(1);
    request.home->InitialiseCurrentPlayerList(true);
    request.away->InitialiseCurrentPlayerList(true);
    SimulateNormalTime(request);
    for (;;) {
        // The administration decides from the score so far which period comes next. Codes other
        // than extra time and the shoot-out simulate nothing here, because SimulateNormalTime has
        // already played both halves together.
        const int32_t code = gMatchAdmin.AdvanceMatchPeriod();
        if (code == kPeriodMatchOver) break;
        uint8_t length = 0;
        // Extra time in a single match and in the last leg of a tie have separate half lengths,
        // chosen by the range the code falls in.
        if (code >= kPeriodSingleExtraTime && code <= kPeriodExtraTimeSecondHalf) length = gMatchAdmin.m_extraTimeHalfLength;
        else if (code == kPeriodTieExtraTimeFirstHalf || code == kPeriodTieExtraTimeSecondHalf)
            length = gMatchAdmin.m_finalLegExtraTimeHalfLength;
        if (code == kPeriodShootout) SimulateShootout(request);
        else if (code >= kPeriodSingleExtraTime && code <= kPeriodTieExtraTimeSecondHalf) {
            // Both kinds of extra time are asked for the golden goal, which has its own routine
            // because play there may stop before the half is over.
            if (gMatchAdmin.IsGoldenGoalPeriod()) SimulateGoldenGoalHalf(request, length);
            else SimulateExtraTimeHalf(request, length);
        }
    }
}

// Looks for a fixed score and passes it on, or passes -1 for both sides so that the score is
// drawn. The three rules run in rising priority: competitions to win or lose replace the knockout
// rule, and fixed team scores replace both.
void SimulateNormalTime(SimulationRequest& request) {
    int32_t home = -1, away = -1;
    const uint16_t homeTeam = gMatchAdmin.m_homeTeamId, awayTeam = gMatchAdmin.m_awayTeamId;
    const bool homeHuman = gpSeason->IsHumanTeam(homeTeam), awayHuman = gpSeason->IsHumanTeam(awayTeam);
    // 1. A human club's simulated knockout tie goes to the computer side.
    if (IsKnockoutWithOneHuman()) {
        int32_t human = 0, computer = 2;
        // Without legs to consider the computer side wins 2-0. In a leg before the last it wins
        // 10-0, to put the tie out of reach.
        if (gMatchAdmin.m_twoLegged && gMatchAdmin.m_multiLegWinner != 3) {
            if (gMatchAdmin.m_legNumber == gMatchAdmin.m_numLegs) {
                const int32_t h = homeHuman ? 0 : 1;
                // In the last leg the computer side gets just enough to win by one goal overall.
                // If the human side leads 3-1 from before, it needs 3 - 1 + 1 = 3, for 4-3 in
                // total. If it is already ahead 3-1, the sum is -1, which becomes 0, and the leg
                // ends 0-0.
                computer = std::max(0, int32_t(gMatchAdmin.m_earlierGoals[h]) - int32_t(gMatchAdmin.m_earlierGoals[1 - h]) + 1);
            } else {
                computer = 10;
            }
        }
        home = homeHuman ? human : computer;
        away = homeHuman ? computer : human;
    }
    // 2. Competitions the humans win or lose every match of.
    const std::set<uint16_t> win = gpSeason->GetCompsToWinEachMatchOf(), lose = gpSeason->GetCompsToLoseEachMatchOf();
    const bool inWin = win.count(gMatchAdmin.m_compId) != 0, inLose = lose.count(gMatchAdmin.m_compId) != 0;
    if ((inWin && homeHuman) || (inLose && awayHuman)) {
        home = 6;
        // The draw gives 0 to 4, so it stays below the 6 of the other side. The cast is needed
        // because a plain int fits the int64_t and the float version of Rand equally well and
        // would not compile.
        away = Rand(int64_t(5));
    }
    // This second test can replace the first: with two human teams in a competition to win, the
    // away team ends with the 6.
    if ((inWin && awayHuman) || (inLose && homeHuman)) {
        away = 6;
        home = Rand(int64_t(5));
    }
    // 3. Fixed team scores.
    const std::map<uint16_t, uint16_t> scores = gpSeason->GetTeamScores();
    if (const auto it = scores.find(homeTeam); it != scores.end()) {
        home = it->second;
        away = Rand(int64_t(5));
    }
    if (const auto it = scores.find(awayTeam); it != scores.end()) {
        // With fixed scores for both teams, the home score set just above is kept and both hold.
        // Otherwise the home side draws 0 to 4.
        const bool homePreset = scores.count(homeTeam) != 0;
        away = it->second;
        if (!homePreset) home = Rand(int64_t(5));
    }
    RunDetailedSimulation(request, 45, home, away);
}

void SimulateExtraTimeHalf(SimulationRequest& request, uint8_t length) { RunDetailedSimulation(request, length, -1, -1); }

// Marks the request as decided by a golden goal and shortens the half by a random number of
// minutes. In a knockout tie with one human team the computer side gets the only goal; otherwise
// the score is left to the draws.
void SimulateGoldenGoalHalf(SimulationRequest& request, uint8_t length) {
    request.goldenGoal = 1;
    int32_t home = -1, away = -1;
    if (IsKnockoutWithOneHuman()) {
        const bool homeHuman = gpSeason->IsHumanTeam(gMatchAdmin.m_homeTeamId);
        home = homeHuman ? 0 : 1;
        away = homeHuman ? 1 : 0;
    }
    // r can be L + 1: the half would be -1 minutes, a 255-minute byte; it
    // counts as the empty half r = L gives.
    const int32_t r = Rand(int64_t(length) + 2);
    RunDetailedSimulation(request, uint8_t(std::max(0, int32_t(length) - r)), home, away);
}

void SimulateShootout(SimulationRequest&) {
    const int32_t a = SeasonRand(3), b = SeasonRand(3);
    // The home side gets one goal more when both draws are equal, so the shoot-out can't end
    // level: draws of 1 and 1 give 5-4. The counts are set, not added to.
    gMatchAdmin.m_shootoutGoals[0] = uint16_t(a + 3 + (a == b ? 1 : 0));
    gMatchAdmin.m_shootoutGoals[1] = uint16_t(b + 3);
}

void RunDetailedSimulation(SimulationRequest& request, uint8_t halfLength, int32_t homeGoals, int32_t awayGoals) {
    // Any other detail level returns before a goal or a statistic is written, so the score stays
    // as it was.
    if (request.detailLevel != 1) return;
    gpMatchSimulator->Prepare(request);
    // The length is doubled, so 45 becomes a 90-minute match. The result has to fit a byte, which
    // holds for lengths up to 127.
    gpMatchSimulator->SimulateScoreAndStats(request, uint8_t(2 * halfLength), homeGoals, awayGoals);
}

// ---- The detailed stages ----

void MatchSimulator::Prepare(SimulationRequest& request) {
    // Fills the per-side tables that the later stages read by slot. It runs anew for each period,
    // so a changed line-up is picked up, and both sides must be done before scoring starts, as
    // each team's figures depend on the other.
    m_teams[0] = request.home;
    m_teams[1] = request.away;
    for (int32_t side = 0; side < 2; ++side) {
        TeamManager& team = *m_teams[side];
        team.GetFormation(m_formation[side]);
        int16_t ids[kSlots];
        for (int32_t slot = 0; slot < kSlots; ++slot) ids[slot] = team.GetPlayer(slot);
        // An empty starting slot takes the best available player of the
        // bench and reserves not yet in the eleven.
        for (int32_t slot = 0; slot < TeamManager::kOnPitch; ++slot) {
            if (ids[slot] >= 0) continue;
            int32_t best = -1, bestScore = -1;
            for (int32_t s = TeamManager::kOnPitch; s < kSlots; ++s) {
                // A chosen bench player keeps his bench slot as well, so the search through the
                // first eleven ids is what stops him from filling a second empty place.
                if (ids[s] < 0 || std::find(ids, ids + TeamManager::kOnPitch, ids[s]) != ids + TeamManager::kOnPitch ||
                    !team.IsAvailable(ids[s]))
                    continue;
                const int32_t score = team.RatePlayerForPlace(slot, team.GetPlayer(s, true), false);
                // Only a higher score replaces the best so far, so of equal players the one in the
                // lower slot is taken. If nobody qualifies the starting slot stays empty.
                if (score > bestScore) best = s, bestScore = score;
            }
            if (best >= 0) ids[slot] = ids[best];
        }
        for (int32_t slot = 0; slot < kSlots; ++slot) {
            // These are pointers to the team's own records, so what the later stages add lands
            // there at once. An empty slot gets null, and a player may have no record either.
            m_records[side][slot] = ids[slot] >= 0 ? team.GetPlayerMatchStats(ids[slot]) : nullptr;
            m_hasAbility[side][slot] = ids[slot] >= 0;
            m_abilities[side][slot] = ids[slot] >= 0 ? gStatsDatabase.GetPlayerAbilityStats(ids[slot]) : AbilityStats{};
        }
        std::copy(ids, ids + kSlots, m_slotIds[side]);
        ComputeLineStrengths(side);
    }
    // An optional hook that sees both prepared teams before the first draw of the score.
    if (onPrepared) onPrepared(*this);
}

void MatchSimulator::ComputeLineStrengths(int32_t side) {
    TeamManager& team = *m_teams[side];
    // Slot 0 is the keeper, who belongs to no line. The outfield slots follow in formation order:
    // with 4-4-2, slots 1 to 4 are the defence, 5 to 8 the midfield, and 9 and 10 the attack.
    int32_t slot = 1;
    for (int32_t line = 0; line < 3; ++line) {
        const int32_t n = m_formation[side][line];
        int64_t sum = 0;
        for (int32_t i = 0; i < n && slot < kSlots; ++i, ++slot) {
            const int16_t id = m_slotIds[side][slot];
            // An empty slot adds nothing but still counts in n, so a gap weakens the line's
            // average.
            if (id < 0) continue;
            sum += team.RatePlayerForPlace(slot, team.GetPlayerById(id), false);
        }
        // A line without players has no strength.
        m_lineStrength[side][line] = n > 0 ? float(sum / n) / 100.0f : 0.0f;
    }
}

// Sets the tackler against a mix of 70% of the opponent's dribbling and 30% of the rating passed
// in. Tackling 80 against dribbling 70 and rating 60 gives 67 for the mix and 80 / 117, about 68%.
// The added 50 keeps weak opponents from driving the result straight to the limit of 100.
float MatchSimulator::GetTacklePercent(int32_t tackling, int32_t opposingDribbling, int32_t teamRating) {
    const float t = tackling <= 0 ? 1.0f : float(tackling);
    float e = float(opposingDribbling) * 0.7f + float(teamRating) * 0.3f;
    if (e <= 0.0f) e = 1.0f;
    return std::min(100.0f, t / (e + 50.0f) * 100.0f);
}

// Settles winner and goals first, from the given score or by draws when h or a is -1, and then
// builds the players' figures. The order matters: player statistics give the shots, goals follow,
// missing shots are topped up, and the keepers come last because their saves need both totals.
void MatchSimulator::SimulateScoreAndStats(SimulationRequest&, uint8_t minutes, int32_t h, int32_t a) {
    const uint16_t teamIds[2] = {gMatchAdmin.m_homeTeamId, gMatchAdmin.m_awayTeamId};
    const int32_t rating[2] = {gStatsDatabase.GetTeamRating(int16_t(teamIds[0])),
                               gStatsDatabase.GetTeamRating(int16_t(teamIds[1]))};
    int32_t winner = 0, winnerGoals = 0, loserGoals = 0;
    if (h == -1 || a == -1) {
        const Tuning& t = m_tuning;
        float attack[2], defence[2];
        for (int32_t s = 0; s < 2; ++s) {
            // Each strength blends a line with the midfield. A ratio of 0.7 takes 70% of the
            // attack or defence line and 30% of the midfield.
            attack[s] = t.attackToMidfield * m_lineStrength[s][2] + (1.0f - t.attackToMidfield) * m_lineStrength[s][1];
            defence[s] = t.defenceToMidfield * m_lineStrength[s][0] + (1.0f - t.defenceToMidfield) * m_lineStrength[s][1];
        }
        // The home side's weight is its attack less the away defence, plus a whole number of
        // points from two nested draws. With a homeNudge of 3 the inner draw gives 0 to 2999 and
        // the outer one stays below that, so 0 to 2 points are added, low values being the more
        // likely.
        float c = attack[0] - defence[1] + float(Rand(int64_t(Rand(t.homeNudge * 1000.0f))) / 1000) + 1.0f;
        float d = attack[1] - defence[0] + float(Rand(int64_t(Rand(t.awayNudge * 1000.0f))) / 1000) + 1.0f;
        // A negative weight becomes 1, so the weaker side keeps some share of the draw below.
        if (c < 0.0f) c = 1.0f;
        if (d < 0.0f) d = 1.0f;
        float f = c - d;
        // The gap between the weights is scaled and added to the home share. With c = 12, d = 8
        // and a scalar of 0.5, f is 4, the home share is 14 and the total 22, so the home side
        // wins 14 times in 22.
        const int32_t g = Rand(c + f * t.skillScalar + d);
        winner = float(g) < c + f * t.skillScalar ? 0 : 1;
        const uint8_t count = gpSeason->simulatedCount;
        const bool homeHuman = gpSeason->IsHumanTeam(teamIds[0]), awayHuman = gpSeason->IsHumanTeam(teamIds[1]);
        // Once simulatedCount reaches 2 a human side may be made to lose: half the time at 2 and
        // without a draw from 3 on. This fixes only the winner, so the separate draw for a level
        // score can still apply.
        if (count >= 2 && (homeHuman || awayHuman) && (count >= 3 || Rand(int64_t(2)) != 0))
            winner = homeHuman ? 1 : 0;
        // Nearly equal sides get a small edge by a coin toss, so that one of them has the wider
        // goal spread below.
        if (f > -1.0f && f < 1.0f) f = Rand(int64_t(2)) == 0 ? 1.5f : -1.5f;
        // drawFactor works as the odds against a level score: at 4 the draw gives 0 to 3999 and
        // 1001 of these values count, about one match in four. At 1 or less each match is level.
        const bool draw = Rand(t.drawFactor * 1000.0f) <= 1000;
        const auto keeperRating = [this](int32_t side) {
            const AbilityStats* k = Ability(side, 0);
            return k ? int32_t(k->rating / 100) : 0;
        };
        // Compares each attack with the other side's keeper, whose rating is divided by 100 to
        // match the line strengths.
        float i = m_lineStrength[0][2] - float(keeperRating(1));
        float j = m_lineStrength[1][2] - float(keeperRating(0));
        if (i < 0.0f) i = 1.0f;
        if (j < 0.0f) j = 1.0f;
        float spread[2] = {t.goalSpread, t.goalSpread};
        // A wider spread makes high scores more likely. The stronger side gains by f and either
        // side gains by its edge over the opposing keeper: f = 8.5 adds 0.5 and i = 9 adds 0.2.
        // The limits are higher for the home side.
        if (f > 0.0f) spread[0] += std::min(f / 17.0f, 0.9f);
        if (i > 0.0f) spread[0] += std::min(i / 45.0f, 0.6f);
        if (f < 0.0f) spread[1] += std::min(-f / 17.0f, 0.75f);
        if (j > 0.0f) spread[1] += std::min(j / 45.0f, 0.45f);
        // A period shorter than a match draws its share of a match's goals.
        const float share = std::min(1.0f, float(minutes) / 90.0f);
        const auto goals = [&t, share](float s) {
            float v = Gauss(t.goalMean, s);
            // A negative draw is folded back and lowered by one: -0.4 gives -0.6, which ends as 0,
            // while -2.5 gives 1.5 and, over a full match, 2 goals.
            if (v < 0.0f) v = -v - 1.0f;
            return std::max(0, Round(v * share));
        };
        const int32_t w = goals(spread[winner]);
        const int32_t l = goals(spread[1 - winner]);
        loserGoals = l;
        // The drawn winner must not end behind. A level match takes the loser's count for both,
        // and a winner's draw that isn't higher is replaced by one more than the loser's.
        winnerGoals = draw ? l : (w > l ? w : l + 1);
    } else {
        // In a given level score side 0 is called the winner. That only fixes the order of the
        // work below, since both counts are the same.
        winner = h >= a ? 0 : 1;
        winnerGoals = winner == 0 ? h : a;
        loserGoals = winner == 0 ? a : h;
    }
    const int32_t loser = 1 - winner;

    m_sendingsOff = 0;
    m_injuries = 0;
    // Up to 3 minutes are added at random, and both teams share the same total.
    const int32_t g = Rand(int64_t(4));
    const int32_t played = int32_t(minutes) + g;
    for (int32_t side = 0; side < 2; ++side)
        if (PlayerMatchStats* keeper = Record(side, 0)) Add(*keeper, PlayerMatchStats::kMinutes, played);
    int32_t shots[2] = {0, 0};
    // Picks a likely direct opponent by slot: defenders meet slots 9 and 10, midfielders 5 to 8,
    // forwards 1 to 4. The split is fixed and doesn't follow the formation.
    const auto opposing = [](int32_t slot) {
        if (slot < 5) return 9 + Rand(int64_t(2));
        if (slot < 9) return 5 + Rand(int64_t(4));
        return 1 + Rand(int64_t(4));
    };
    static const AbilityStats kNobody{};
    for (int32_t slot = 1; slot <= 10; ++slot) {
        PlayerMatchStats* w = Record(winner, slot);
        PlayerMatchStats* l = Record(loser, slot);
        const bool wOn = w && !IsSentOff(*w), lOn = l && !IsSentOff(*l);
        // The minutes go in before the player's statistics, because a sending-off in
        // SimulatePlayerStats takes some of them away again.
        if (wOn) Add(*w, PlayerMatchStats::kMinutes, played);
        if (lOn) Add(*l, PlayerMatchStats::kMinutes, played);
        if (wOn) {
            const AbilityStats* self = Ability(winner, slot);
            SimulatePlayerStats(self ? *self : kNobody, *w, Ability(loser, opposing(slot)), rating[winner], shots[winner]);
        }
        if (lOn) {
            const AbilityStats* self = Ability(loser, slot);
            SimulatePlayerStats(self ? *self : kNobody, *l, Ability(winner, opposing(slot)), rating[loser], shots[loser]);
        }
        // A foul injures with odds of one in injuryDivisor less the injuries so far: at 20, one in
        // 20 and then one in 19. A divisor that reaches 0 injures on each try, and the callers
        // below stop at three injuries.
        const auto chance = [this]() { return Rand(int64_t(m_tuning.injuryDivisor) - m_injuries) == 0; };
        if (w && l) {
            const uint32_t loserFouls = l->GetStat(PlayerMatchStats::kFouls);
            for (uint32_t k = 0; k < loserFouls; ++k) {
                if (m_injuries < 3 && l->GetStat(PlayerMatchStats::kReds) == 0 &&
                    w->GetStat(PlayerMatchStats::kInjury) == 0 && chance()) {
                    // The stored value is 1 to 8 and never 0, since 0 means not injured. It also
                    // keeps the remaining fouls from injuring the same player again.
                    w->SetStat(PlayerMatchStats::kInjury, uint32_t(Rand(int64_t(8)) + 1));
                    ++m_injuries;
                }
            }
            const uint32_t winnerFouls = w->GetStat(PlayerMatchStats::kFouls);
            for (uint32_t k = 0; k < winnerFouls; ++k) {
                if (m_injuries < 3 && l->GetStat(PlayerMatchStats::kInjury) == 0 && !IsSentOff(*l) && chance()) {
                    l->SetStat(PlayerMatchStats::kInjury, uint32_t(Rand(int64_t(8)) + 1));
                    ++m_injuries;
                }
            }
        }
    }
    SimulateGoals(winner, winnerGoals, played);
    SimulateGoals(loser, loserGoals, played);
    // Turns winner and loser back into home and away, the order the loops below use for shots and
    // goals.
    const int32_t goals[2] = {winner == 0 ? winnerGoals : loserGoals, winner == 0 ? loserGoals : winnerGoals};
    for (int32_t side = 0; side < 2; ++side) {
        // A side can't have fewer shots on target than goals, or the keeper's saves, faced less
        // conceded, would be negative. The missing shots go to a random forward, or to the one who
        // has a record. The count rises even if neither has, so the loop ends.
        while (shots[side] < goals[side]) {
            PlayerMatchStats* striker = Record(side, 9 + Rand(int64_t(2)));
            if (striker == nullptr) striker = Record(side, 9) ? Record(side, 9) : Record(side, 10);
            if (striker) Add(*striker, PlayerMatchStats::kShotsOnTarget, 1);
            ++shots[side];
        }
    }
    for (int32_t side = 0; side < 2; ++side) {
        PlayerMatchStats* keeper = Record(side, 0);
        if (keeper == nullptr) continue;
        const AbilityStats* ability = Ability(side, 0);
        SimulateKeeperStats(ability ? *ability : kNobody, *keeper, goals[1 - side], shots[1 - side]);
        if (goals[1 - side] == 0) Add(*keeper, PlayerMatchStats::kCleanSheets, 1);
    }
}

void MatchSimulator::SimulatePlayerStats(const AbilityStats& ability, PlayerMatchStats& record,
                                         const AbilityStats* opponent, int32_t teamRating, int32_t& shotsOnTarget) {
    using S = PlayerMatchStats;
    const Tuning& t = m_tuning;
    const float s = Scale();
    const int32_t position = ability.position;
    const uint8_t* ab = ability.abilities;
    // 1. Tackles.
    const uint8_t tackleAverage = position == 1 || position == 2   ? t.tacklesDefender
                                  : position == 3 || position == 4 ? t.tacklesMidfielder
                                                                   : t.tacklesOther;
    // The draw is below the scaled average, so that value is an upper limit. With 6 and a scale of
    // 1, at most 5 tackles are made; at 68% won, that is 3 won and 2 lost.
    const int32_t e = Rand(float(tackleAverage) * s);
    const int32_t won = Round(GetTacklePercent(ab[kTackling], opponent ? opponent->abilities[kDribbling] : 0, teamRating) /
                              100.0f * float(e));
    Add(record, S::kTacklesWon, won);
    Add(record, S::kTacklesLost, e - won);
    // 2. Fouls.
    int32_t fouls = 0;
    for (int32_t k = 0; k < e - won; ++k) {
        // Each lost tackle is a foul once in composure / foulDivisor: composure 80 with a divisor
        // of 10 gives one in 8. When composure is below the divisor the quotient is 0 and the
        // tackle is a foul for certain. A divisor of 0 is read as 255 to avoid the division.
        const int32_t n = t.foulDivisor == 0 ? 255 : ab[kComposure] / t.foulDivisor;
        if (Rand(int64_t(n)) == 0) ++fouls;
    }
    Add(record, S::kFouls, fouls);
    // 3. Cards.
    const auto sendOff = [&record]() {
        const uint32_t m = record.GetStat(S::kMinutes);
        // A player sent off loses up to 19 minutes, and only if he has more than 20, so his
        // minutes can't fall below 2.
        if (m > 20) record.SetStat(S::kMinutes, m - uint32_t(Rand(int64_t(20))));
    };
    if (fouls > 0 && record.GetStat(S::kReds) == 0 && record.GetStat(S::kSecondYellowReds) == 0 &&
        record.GetStat(S::kYellows) < 2) {
        bool sentOff = false;
        for (int32_t k = 0; k < fouls && !sentOff; ++k) {
            // yellowChance is the number in "one in n" for each foul: 5 books one foul in five.
            if (Rand(t.yellowChance) != 0) continue;
            if (record.GetStat(S::kYellows) == 1) {
                // With two sendings-off counted, a booked player is spared the second yellow and
                // plays on.
                if (m_sendingsOff >= 2) continue;
                Add(record, S::kYellows, 1);
                Add(record, S::kSecondYellowReds, 1);
                // The count is shared by both teams and cleared at the start of each simulated
                // period.
                ++m_sendingsOff;
                sendOff();
                sentOff = true;
            } else {
                Add(record, S::kYellows, 1);
            }
        }
        if (!sentOff && record.GetStat(S::kYellows) < 2 &&
            Rand(t.redChance / float(m_sendingsOff + 1)) == 0 && m_sendingsOff < 2) {
            Add(record, S::kReds, 1);
            sendOff();
        }
    }
    // 4. Offsides.
    int32_t offsides = 0;
    if (position == 3) offsides = Rand(int64_t(2)) == 0 ? 1 : 0;
    else if (position == 4) offsides = Rand(int64_t(4)) == 0 ? 1 : 0;
    else if (position == 5) offsides = Rand(int64_t(3)) + 1;
    else offsides = Rand(int64_t(8)) == 0 ? 1 : 0;
    Add(record, S::kOffsides, offsides);
    // 5. Passes.
    const uint8_t passAverage = position == 1 || position == 2   ? t.passesDefender
                                : position == 3 || position == 4 ? t.passesMidfielder
                                                                 : t.passesOther;
    // The amount varies evenly around the scaled average: 30 with a variance of 10 gives 20 to 39.
    // It can't go below 0.
    const float v = std::max(0.0f, float(passAverage) * s + float(Rand(2.0f * t.passVariance)) - t.passVariance);
    // The success rate is 80% a bell-shaped draw around accuracy and 20% an even draw from vision.
    // Accuracy 80 centres the first part on 90. The limit of 100 keeps good passes from exceeding
    // all passes.
    const float w = std::min(100.0f, Gauss(float(ab[kPassingAccuracy]) / 2.0f + 50.0f, 20.0f) * 0.8f +
                                         float(Rand(int64_t(ab[kPassingVision] / 2 + 50))) * 0.2f);
    const int32_t goodPasses = int32_t(v * std::max(w, 0.0f) / 100.0f);
    Add(record, S::kGoodPasses, goodPasses);
    Add(record, S::kBadPasses, int32_t(v) - goodPasses);
    // 6. Crosses.
    const uint8_t crossAverage = position == 1                   ? t.crossesCentralDefender
                                 : position == 2 || position == 4 ? t.crossesCentralMidfielderWideDefender
                                 : position == 3                 ? t.crossesWideMidfielder
                                 : position == 5                 ? t.crossesStriker
                                                                 : 0;
    const int32_t crosses =
        std::max(0, Round(float(crossAverage) * s + float(Rand(2.0f * t.crossVariance)) - t.crossVariance));
    // The mean of accuracy and vision is halved, so crosses fail more often than passes: 80 and 60
    // centre on 35%. Ten crosses at that rate round to 4 good and 6 bad.
    const float quality =
        std::clamp(Gauss(float(ab[kPassingAccuracy] + ab[kPassingVision]) / 2.0f, 2.0f) * 0.5f, 0.0f, 100.0f);
    const int32_t goodCrosses = std::min(crosses, Round(float(crosses) * quality / 100.0f));
    Add(record, S::kGoodCrosses, goodCrosses);
    Add(record, S::kBadCrosses, crosses - goodCrosses);
    // 7. Shots.
    const int32_t goals = int32_t(record.GetStat(S::kGoals));
    const float average = position == 5 ? float(t.shotsStriker) * s + float(goals) : float(t.shotsOther) * s;
    const int32_t n = std::max(goals, int32_t(average + float(Rand(2.0f * t.shotVariance)) - t.shotVariance));
    const float q = std::min(100.0f, Gauss((float(ab[kShootingAccuracy]) * 0.7f + 30.0f) * 0.8f +
                                               (float(ab[kKickPower]) * 0.7f + 30.0f) * 0.2f - float(t.shootingThreshold),
                                           20.0f));
    const int32_t onTarget = std::max(Round(float(n) * std::max(q, 0.0f) / 100.0f), goals);
    Add(record, S::kShotsOnTarget, onTarget);
    Add(record, S::kShotsOffTarget, std::max(0, n - onTarget));
    // Adds to the side's running total, which the caller compares with the goals and hands to the
    // opposing keeper.
    shotsOnTarget += onTarget;
    // 8. Dribbles.
    const float dribbles = std::max(0.0f, Gauss(float(t.dribbles) * s, t.dribbleVariance));
    const float r = std::min(100.0f, Gauss(float(ab[kDribbling]), 20.0f) * 0.8f + float(Rand(int64_t(ab[kBallControl]))) * 0.2f);
    const int32_t goodDribbles = int32_t(dribbles * std::max(r, 0.0f) / 100.0f);
    Add(record, S::kGoodDribbles, goodDribbles);
    Add(record, S::kBadDribbles, std::max(0, int32_t(dribbles) - goodDribbles));
}

// Shares out a side's goals one by one. Each goal goes to the administration and to the scorer's
// record, so the score and the player figures agree.
void MatchSimulator::SimulateGoals(int32_t side, int32_t count, int32_t minutes) {
    const Tuning& t = m_tuning;
    for (int32_t k = 0; k < count; ++k) {
        // The three weights split one draw. With 10, 30 and 60 it runs from 0 to 99: below 10 a
        // defender scores, below 40 a midfielder, and otherwise a forward.
        const int32_t r = Rand(int64_t(t.scorerDefence + t.scorerMidfield + t.scorerAttack));
        int32_t scorerSlot, assistSlot;
        if (float(r) < t.scorerDefence) {
            scorerSlot = 1 + Rand(int64_t(4));
            assistSlot = 5 + Rand(int64_t(4));
        } else if (float(r) < t.scorerDefence + t.scorerMidfield) {
            scorerSlot = 5 + Rand(int64_t(4));
            assistSlot = 9;
        } else {
            scorerSlot = 9 + Rand(int64_t(2));
            assistSlot = 5 + Rand(int64_t(4));
        }
        PlayerMatchStats* scorer = Record(side, scorerSlot);
        if (scorer) Add(*scorer, PlayerMatchStats::kGoals, 1);
        // An empty slot still gives a goal: it is entered under kNoScorer, so the score stays
        // right though no player is credited.
        const int16_t id = scorer ? scorer->GetPlayerId() : int16_t(MatchAdmin::kNoScorer);
        // The minute is drawn inside the period, and the period's start is added when the goal is
        // entered.
        const int32_t minute = Rand(int64_t(minutes));
        if (side == 0) gMatchAdmin.AddHomeGoal(id, minute + gMatchAdmin.GetPeriodStartMinute(), false, false);
        else gMatchAdmin.AddAwayGoal(id, minute + gMatchAdmin.GetPeriodStartMinute(), false, false);
        if (PlayerMatchStats* assist = Record(side, assistSlot); assist && assist != scorer)
            Add(*assist, PlayerMatchStats::kAssists, 1);
    }
}

void MatchSimulator::SimulateKeeperStats(const AbilityStats& keeper, PlayerMatchStats& record, int32_t conceded,
                                         int32_t faced) {
    const Tuning& t = m_tuning;
    const float s = Scale();
    Add(record, PlayerMatchStats::kSaves, faced - conceded);
    Add(record, PlayerMatchStats::kGoalsConceded, conceded);
    // The spread is at least 1, and whole numbers come out of the draw: a cross-catching value of
    // 90 gives 1.8, cut to 1, and thus no addition. From 100 on it can be wider. abs then turns a
    // negative catch count positive.
    const float spread = float(Rand(float(keeper.abilities[kCrossCatching]) * 0.02f) + 1);
    Add(record, PlayerMatchStats::kCrossesCaught, std::abs(int32_t(Gauss(t.crossesCaught * s, spread))));
    float kicks = Gauss(t.goalKicks, 2.0f);
    if (kicks < 0.0f) kicks = t.goalKicks;
    float success = 0.0f;
    // Each full ten points of shot-stopping earn one coin toss worth 10% good distribution. A
    // value of 85 has eight tosses and averages 40%.
    for (int32_t k = 0; k < keeper.abilities[kShotStopping] / 10; ++k)
        if (Rand(int64_t(2)) == 0) success += 0.1f;
    const int32_t good = int32_t(success * kicks);
    Add(record, PlayerMatchStats::kGoodDistribution, good);
    Add(record, PlayerMatchStats::kBadDistribution, int32_t(kicks) - good);
}

// ---- The low-detail routine ----

void MatchSimulator::SimulateTeamDay(int16_t team, int32_t matches, int32_t teamFactor) {
    if (matches <= 0 || team < 0 || team >= gStatsDatabase.NumTeams()) return;
    const Tuning& t = m_tuning;
    // The minutes cover all the matches together, and one draw of added time applies to each: two
    // matches with 3 added give 186.
    int32_t minutes = matches * (90 + Rand(int64_t(5)));
    if (Rand(t.extraTimeChance) == 0) minutes += Rand(int64_t(matches)) * 30;
    const TeamStats stats = gStatsDatabase.GetTeamStats(team);
    // A squad slot is empty when it holds a negative id or 0x7FFF.
    const auto present = [&stats](int32_t slot) { return stats.squad[slot] >= 0 && stats.squad[slot] != 0x7FFF; };
    std::vector<int32_t> substitutions;
    for (int32_t k = 0; k < 3; ++k) {
        int32_t slot = Rand(int64_t(11));
        while (slot == 0 && Rand(t.keeperSubstitutionChance) != 0) slot = Rand(int64_t(11));
        substitutions.push_back(slot);
    }
    for (int32_t slot = 0; slot < TeamManager::kOnPitch; ++slot)
        if (!present(slot)) substitutions.push_back(slot);
    bool used[kSlots] = {};
    for (int32_t slot = 0; slot < TeamManager::kOnPitch; ++slot) {
        const int16_t starter = present(slot) ? stats.squad[slot] : int16_t(-1);
        BasicPlayerMatchStats* starterEntry = starter >= 0 ? gSeasonStatistics.GetBasicPlayerMatchStats(starter) : nullptr;
        const AbilityStats starterAbility = starter >= 0 ? gStatsDatabase.GetPlayerAbilityStats(starter) : AbilityStats{};
        bool substituted = false;
        for (int32_t listed : substitutions) {
            if (listed != slot) continue;
            int32_t chosen = -1;
            // Tries slots 11 to 25 at random, passing over empty ones and players already used.
            // The limit of 30 tries ends the search in a thin squad; the starter then keeps his
            // full minutes.
            for (int32_t attempt = 0; attempt < 30 && chosen < 0; ++attempt) {
                const int32_t s = Rand(int64_t(15)) + 11;
                if (present(s) && !used[s]) chosen = s;
            }
            if (chosen < 0) continue;
            used[chosen] = true;
            substituted = true;
            // The substitute plays 5 to 84 minutes a match, so the starter, whose share is at
            // least 90 a match, always has some left.
            const int32_t on = matches * (Rand(int64_t(80)) + 5);
            if (starterEntry) UpdateBasicStats(*starterEntry, minutes - on, matches, teamFactor, starterAbility);
            const int16_t substitute = stats.squad[chosen];
            if (BasicPlayerMatchStats* entry = gSeasonStatistics.GetBasicPlayerMatchStats(substitute))
                UpdateBasicStats(*entry, on, matches, teamFactor, gStatsDatabase.GetPlayerAbilityStats(substitute));
        }
        if (!substituted && starterEntry) UpdateBasicStats(*starterEntry, minutes, matches, teamFactor, starterAbility);
    }
}

void MatchSimulator::UpdateBasicStats(BasicPlayerMatchStats& entry, int32_t minutes, int32_t matches, int32_t factor,
                                      const AbilityStats& ability) {
    if (matches <= 0) return;
    const Tuning& t = m_tuning;
    minutes = std::max(0, minutes);
    entry.SetMinutes(std::min<uint32_t>(16383, entry.GetMinutes() + uint32_t(minutes)));
    const int32_t composure = ability.abilities[kComposure] + 50;
    bool booked = false;
    // Cards are drawn once for each ten minutes of an average match and once more: 90 minutes in
    // one match give 10 draws.
    for (int32_t chunk = 0; chunk < minutes / matches / 10 + 1; ++chunk) {
        // Whole-number division widens the chance with more matches and narrows it with composure.
        // With composure at 70 the factor is 120: in one match only a draw of 0 books him, while
        // over five matches 0, 1 and 2 do, as 2 * 120 / 250 is still 0. One yellow at most is
        // given per call.
        if (!booked && entry.GetYellowCardCount() < 31 &&
            int64_t(Rand(t.lowYellowChance)) * composure / (matches * 50) == 0) {
            entry.SetYellowCardCount(entry.GetYellowCardCount() + 1);
            booked = true;
        }
        if (entry.GetRedCardCount() < 7 && int64_t(Rand(t.lowRedChance)) * composure / (matches * 50) == 0)
            entry.SetRedCardCount(std::min<uint32_t>(15, entry.GetRedCardCount() + 1));
    }
    // A factor of 67 is neutral and higher ones lower the points: 80 gives about 0.84. Zero counts
    // as neutral, which also avoids the division.
    const float f = factor == 0 ? 1.0f : 67.0f / float(factor);
    int32_t points = 0;
    if (matches == 1) {
        // The limits must rise, as the first one above the draw is taken. A draw of 30 passes 29
        // and stops at 46, giving 4 points. A draw of 79 is below none of them and keeps the 33
        // set beforehand.
        static const struct { int32_t below, points; } kBands[] = {
            {7, 0}, {13, 1}, {24, 2}, {29, 3}, {46, 4}, {56, 5}, {63, 6},
            {70, 7}, {73, 8}, {74, 9}, {77, 10}, {78, 15}, {79, 20},
        };
        const int32_t draw = Rand(int64_t(80));
        int32_t band = 33;
        for (const auto& b : kBands)
            if (draw < b.below) {
                band = b.points;
                break;
            }
        points = int32_t(float(band) * f);
        if (TransfersMarket::m_transfersMarketState == 0) {
            const int32_t form = entry.form;
            // Recent form shifts the points by up to 2 either way, and the sum is held at 0 or
            // more.
            points += form < -5 ? -2 : form < 0 ? -1 : form <= 5 ? 1 : 2;
            points = std::max(0, points);
        }
        // Points follow the time played: 4 points over 45 minutes become 2. A result of 0 still
        // has an even chance of 1 point.
        points = points * minutes / 90;
        if (points == 0) points = Rand(int64_t(2));
    } else {
        // Over several matches an average of 5 points per 90 minutes replaces the single draw. The
        // minutes already cover all the matches, so 270 with a neutral factor give 15.
        points = int32_t(5.0f * f) * minutes / 90;
    }
    entry.SetPerformancePoints(std::min<uint32_t>(1023, entry.GetPerformancePoints() + uint32_t(std::max(0, points))));
}
