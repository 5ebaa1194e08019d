/*
 * Holds the state of the next match and settles what was left open in it: a random time of day or
 * weather, the kits, and the colours that must stand out against them. A full team load fills a
 * team slot and derives its shirt colours; ChooseKits then compares both slots, writes the kit
 * flags and picks each captain's armband colour from the shirts those flags select. Kit choice
 * therefore needs both teams loaded first. Controller settings are kept here per controller, and
 * the setters for options, control configuration and, on request, vibration also write to the
 * linked user record.
 */
#include "data/MatchData.h"

#include <algorithm>
#include <cstdint>

#include "core/MathUtil.h"
#include "core/VibrationGameEvents.h"
#include "data/StatsDatabase.h"
#include "data/UserProfile.h"
#include "platform/CycleCounter.h"
#include "platform/Print.h"

// The constructor touches only this object's own members, so its place in static initialisation
// does not matter.
MatchData gMatchData;

// ---- Settings ----

void MatchSettings::TimeOfDayType::ResolveTimeOfDay() {
    // The chosen value stays kRandom after the draw, so the current value alone tells whether a
    // draw has been made. To draw again, current must first be put back to kRandom.
    if (chosen != kRandom || current != kRandom) return;
    MathUtil::SeedIntFastRand(platform::ReadCycleCounter());
    current = static_cast<int32_t>(MathUtil::IntFastRand(2));
}

void MatchSettings::WeatherType::ResolveWeather() {
    if (chosen != kRandom || current != kRandom) return;
    MathUtil::SeedIntFastRand(platform::ReadCycleCounter());
    // The bound 4 is the number of concrete codes, kClear to kSnow. A result of 4 would be kRandom
    // itself and leave the weather unresolved.
    current = static_cast<int32_t>(MathUtil::IntFastRand(4));
}

void MatchSettings::ToWords(int32_t out[kNumWords]) const {
    // The position in this list is the saved format: FromWords reads the same indices, so a
    // reordering or insertion has to be made in both and changes the meaning of words already
    // saved.
    const int32_t words[kNumWords] = {frontEndOption0, fouls,           offside,           bookings,
                                      refereeLevel,    frontEndOption5, frontEndOption6,   timeOfDay.chosen,
                                      timeOfDay.current, weather.chosen, weather.current, sleeves};
    std::copy(words, words + kNumWords, out);
}

void MatchSettings::FromWords(const int32_t in[kNumWords]) {
    frontEndOption0 = in[0];
    fouls = in[1];
    offside = in[2];
    bookings = in[3];
    refereeLevel = in[4];
    frontEndOption5 = in[5];
    frontEndOption6 = in[6];
    timeOfDay.chosen = in[7];
    timeOfDay.current = in[8];
    weather.chosen = in[9];
    weather.current = in[10];
    sleeves = in[11];
}

// ---- Colours and kits ----

int ColourDistance(const RawColour& a, const RawColour& b) {
    // Red and blue are weighted by the mean red, green by a constant 4. For two greys the weights
    // add up to about 9, so a step of 75 gives about 50600 and contrasts, while 74 gives about
    // 49300 and does not.
    const int64_t rMean = (int64_t{a.r} + b.r) / 2;
    const int64_t dr = int64_t{a.r} - b.r, dg = int64_t{a.g} - b.g, db = int64_t{a.b} - b.b;
    return static_cast<int>((((512 + rMean) * dr * dr) >> 8) + 4 * dg * dg + (((767 - rMean) * db * db) >> 8));
}

namespace {

// The combo is a KitCombo seen from this row's home side, so a reversed pair may need another
// number for the same clothes: 286 at home to 318 has 1, 318 at home to 286 has 3, and both put
// 286 in its home kit and 318 in its away kit.
struct KitClashRow {
    int16_t home, away;
    uint32_t combo;
};

// Pairs whose kits are known to need a fixed choice, sorted by home then away.
constexpr KitClashRow kKitClashTable[] = {
    {9, 318, 1},   {11, 314, 0},  {11, 318, 0},  {12, 318, 1},  {20, 539, 1},  {28, 318, 1},  {265, 494, 2},
    {286, 318, 1}, {294, 422, 1}, {294, 667, 1}, {299, 539, 1}, {302, 342, 3}, {306, 318, 2}, {312, 667, 0},
    {314, 11, 0},  {314, 539, 0}, {314, 667, 0}, {315, 318, 0}, {315, 667, 0}, {318, 9, 1},   {318, 11, 0},
    {318, 12, 1},  {318, 28, 1},  {318, 286, 3}, {318, 302, 1}, {318, 306, 2}, {318, 315, 0}, {318, 333, 1},
    {318, 539, 0}, {318, 667, 0}, {333, 318, 1}, {347, 314, 0}, {422, 294, 1}, {494, 265, 2}, {539, 11, 0},
    {539, 20, 1},  {539, 299, 1}, {539, 314, 0}, {539, 318, 0}, {539, 347, 0}, {539, 667, 0}, {667, 294, 1},
    {667, 312, 0}, {667, 314, 0}, {667, 315, 0}, {667, 318, 0}, {667, 539, 0}, {695, 780, 1}, {708, 783, 2},
    {732, 780, 1}, {780, 695, 1}, {780, 732, 1}, {783, 708, 2}, {907, 912, 0}, {908, 911, 1}, {908, 912, 0},
    {910, 912, 3}, {911, 908, 1}, {912, 907, 0}, {912, 908, 0}, {912, 910, 1},
};
// Catches a row lost or added by accident. It does not check the sort order, which the lookup's
// early exit depends on.
static_assert(sizeof kKitClashTable / sizeof kKitClashTable[0] == 61);

// TeamKit order: 0 outfield home, 1 keeper home, 2 outfield away, 3 keeper away.
constexpr int kOutfieldHome = 0, kKeeperHome = 1, kOutfieldAway = 2, kKeeperAway = 3;

const SingleKitData& OutfieldKit(const StaticTeamData& team, bool homeKit) {
    return team.kits[homeKit ? kOutfieldHome : kOutfieldAway];
}

RawColour Rgb(uint8_t r, uint8_t g, uint8_t b) {
    RawColour c;
    c.r = r;
    c.g = g;
    c.b = b;
    return c;
}

void CopyRgb(const RawColour& c, uint8_t out[3]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
}

// The ranges are inclusive at both ends. ChooseMainShirtColours gives a colour with such a code
// the first try as contrast.
bool InContrastCodeRange(uint8_t code) {
    return (code >= 26 && code <= 36) || (code >= 58 && code <= 64) || (code >= 103 && code <= 107);
}

}  // namespace

bool HardcodedKitClash::UseHardcodedKitClash(const StaticTeamData& home, const StaticTeamData& away, KitCombo* out) {
    for (const KitClashRow& row : kKitClashTable) {
        // The sort order lets the scan stop at the first row past the pair. For home 12 and away
        // 400, row 12/318 is passed over and row 20/539 ends the search.
        if (row.home > home.teamId || (row.home == home.teamId && row.away > away.teamId)) return false;
        if (row.home != home.teamId || row.away != away.teamId) continue;
        const KitCombo combo = static_cast<KitCombo>(row.combo);
        const bool homeKit = HomeTeamInHomeKit(combo), awayKit = AwayTeamInHomeKit(combo);
        // Only the two outfield kits this row would use matter; a customised one hands the choice
        // back to the measured clash. The out value is written on success only.
        if (home.kitCustomised[homeKit ? kOutfieldHome : kOutfieldAway]) return false;
        if (away.kitCustomised[awayKit ? kOutfieldHome : kOutfieldAway]) return false;
        *out = combo;
        return true;
    }
    return false;
}

KitCombo HardcodedKitClash::GetBestKitCombination(const StaticTeamData& home, const StaticTeamData& away,
                                                  KitsDistanceFn distance) {
    // Combination 1 sets the team's home kit against its own away kit, so the two sides differ.
    if (home.teamId == away.teamId) return 1;
    KitCombo fixed;
    if (UseHardcodedKitClash(home, away, &fixed)) return fixed;
    KitCombo best = 0;
    int bestClash = 0;
    for (KitCombo combo = 0; combo < kNumKitCombos; ++combo) {
        const int clash = distance(OutfieldKit(home, HomeTeamInHomeKit(combo)), OutfieldKit(away, AwayTeamInHomeKit(combo)));
        // Both teams in their away kits only when nothing else does better.
        if (combo != 2 && clash < 22000) return combo;
        // Combination 0 always seeds the minimum, since the initial bestClash of 0 could not be
        // beaten. With clashes 30000, 25000, 10000 and 23000 the answer is 2; were the last 21000,
        // combination 3 would be returned at once despite the lower 10000.
        if (combo == 0 || clash < bestClash) {
            best = combo;
            bestClash = clash;
        }
    }
    return best;
}

void ChooseMainShirtColours(StaticTeamData& team) {
    const RawColour* colours = team.kits[kOutfieldHome].colours;
    const RawColour main = colours[0];
    CopyRgb(main, team.mainShirtColour);
    // Six is the exact maximum: one colour from the code search, four from fixed places in the kit
    // and the light grey. Another candidate needs a larger array.
    RawColour candidates[6];
    int n = 0;
    for (int i = 1; i <= 7; ++i)
        if (InContrastCodeRange(colours[i].code)) {
            candidates[n++] = colours[i];
            break;
        }
    candidates[n++] = colours[24];
    if (colours[1].code != 0) candidates[n++] = colours[1];
    candidates[n++] = colours[8];
    candidates[n++] = colours[32];
    candidates[n++] = Rgb(240, 240, 240);
    for (int i = 0; i < n; ++i)
        if (ColoursContrast(candidates[i], main)) {
            CopyRgb(candidates[i], team.contrastColour);
            return;
        }
    // Reached only when even the light grey is too close to the main colour, which is then light
    // itself, so the dark grey is taken without a test.
    CopyRgb(Rgb(20, 20, 20), team.contrastColour);
}

void ChooseContrastingColour(StaticTeamData& team) {
    const RawColour candidates[3] = {Rgb(240, 240, 60), Rgb(50, 180, 240), Rgb(240, 240, 240)};
    // The kit flags select the shirts compared, so they must be final before this runs.
    const RawColour& outfield = team.kits[team.kitSelection[0] ? kOutfieldHome : kOutfieldAway].colours[8];
    const RawColour& keeper = team.kits[team.kitSelection[1] ? kKeeperHome : kKeeperAway].colours[8];
    const RawColour* chosen = nullptr;
    for (const RawColour& c : candidates)
        if (ColoursContrast(c, outfield) && ColoursContrast(c, keeper)) {
            chosen = &c;
            break;
        }
    // The second pass accepts a weaker contrast with one shirt if the other is still above 50000.
    // Distances of 30000 and 60000 pass; 40000 and 40000 do not.
    if (chosen == nullptr)
        for (const RawColour& c : candidates) {
            const int toOutfield = ColourDistance(c, outfield), toKeeper = ColourDistance(c, keeper);
            if ((toOutfield <= 50000 && toOutfield > 25000 && toKeeper > 50000) ||
                (toOutfield > 50000 && toKeeper > 25000)) {
                chosen = &c;
                break;
            }
        }
    if (chosen == nullptr) {
        // The last resort looks at one shirt only, the keeper's when captain is 0, and takes the
        // farthest candidate, the earlier one on a tie.
        const RawColour& against = team.captain == 0 ? keeper : outfield;
        chosen = &candidates[0];
        for (const RawColour& c : candidates)
            if (ColourDistance(c, against) > ColourDistance(*chosen, against)) chosen = &c;
    }
    CopyRgb(*chosen, team.chosenContrast);
}

// ---- Match data ----

MatchData::MatchData() {
    settings.Reset();
    matchOption = 5;
    difficulty = 1;
    halfMinutes = 3;
    // ResetValues leaves matchType alone, so a later reset keeps whatever was set since.
    matchType = 1;
    ResetValues();
}

void MatchData::ResetValues() {
    switch1 = switch2 = lastSwitch = 1;
    vibrationBits = 0;
    kitsChosen = 0;
    squadSize = 18;
    startingPlayers = 11;
    settings.Reset();
    matchOption = 5;
    difficulty = 1;
    halfMinutes = 3;
    matchMode = 0;
    substitutionsAllowed = true;
    numSubstitutions = 3;
    flares = tickerTape = false;
    // Written directly, so the linked user record keeps its own option word.
    m_option[0] = 0;
}

void MatchData::ResetTwoPlayer() {
    m_side[0] = kSideHome;
    // Link 1 means user record 0, the record read below. Without a profile the link is still set
    // and the values fall back to 0.
    m_user[0] = 1;
    const UserRecord* first = m_profile ? &m_profile->Record(0) : nullptr;
    m_config[0] = first ? first->controlConfig : 0;
    m_option[0] = first ? first->optionWord : 0;
    vibrationBits = 0;
    if (first && first->vibration) vibrationBits |= 1;
    for (int c = 1; c < kNumControllers; ++c) {
        m_side[c] = kSideNotPlaying;
        m_option[c] = 0;
        m_config[c] = 0;
        m_user[c] = 0;
    }
}

namespace {

// Team 0 must exist for the replacement to work, so the loaders return early on an empty database.
int16_t CheckedTeam(int16_t team, const char* which) {
    const int count = gStatsDatabase.NumTeams();
    if (team >= 0 && team < count) return team;
    platform::Printf("match data: %s team %d is not in the database (%d teams); team 0 instead\n", which, team, count);
    return 0;
}

}  // namespace

void MatchData::LoadHomeTeamFullData(int16_t team) {
    if (gStatsDatabase.NumTeams() == 0) return;
    // Starting from a fresh object drops all the slot held, kit flags included, so ChooseKits
    // belongs after the load.
    m_teams[0] = StaticTeamData();
    gStatsDatabase.LoadTeamFullData(CheckedTeam(team, "home"), m_teams[0]);
    ChooseMainShirtColours(m_teams[0]);
}

void MatchData::LoadAwayTeamFullData(int16_t team) {
    if (gStatsDatabase.NumTeams() == 0) return;
    m_teams[1] = StaticTeamData();
    gStatsDatabase.LoadTeamFullData(CheckedTeam(team, "away"), m_teams[1]);
    ChooseMainShirtColours(m_teams[1]);
}

void MatchData::LoadHomeTeamBasicData(int16_t team) {
    if (gStatsDatabase.NumTeams() == 0) return;
    // Loads over the existing slot: unlike the full load, it neither clears it first nor derives
    // the shirt colours again.
    gStatsDatabase.LoadTeamBasicData(CheckedTeam(team, "home"), m_teams[0]);
}

void MatchData::LoadAwayTeamBasicData(int16_t team) {
    if (gStatsDatabase.NumTeams() == 0) return;
    gStatsDatabase.LoadTeamBasicData(CheckedTeam(team, "away"), m_teams[1]);
}

void MatchData::SetCombination(int flag, KitCombo combo) {
    // Outfield then keeper flag of the kit part.
    for (int f = flag; f < flag + 2; ++f) {
        // Flags 0-1 are the shirts, 2-3 the shorts, 4-5 the socks. Combination 3 with flag 2
        // writes 0 to the home team's flags 2 and 3 and 1 to the away team's.
        m_teams[0].kitSelection[f] = HomeTeamInHomeKit(combo) ? 1 : 0;
        m_teams[1].kitSelection[f] = AwayTeamInHomeKit(combo) ? 1 : 0;
    }
}

KitCombo MatchData::GetHomeAndAwayShirtCombination() const {
    // Reads back the outfield shirt flags only, undoing the mapping of SetCombination.
    const bool home = m_teams[0].kitSelection[0] != 0, away = m_teams[1].kitSelection[0] != 0;
    if (home) return away ? 0 : 1;
    return away ? 3 : 2;
}

void MatchData::ChooseKits(KitsDistanceFn distance) {
    if (kitsChosen) {
        // With the kits already chosen the shirts stay and only the shorts are matched to them.
        SetHomeAndAwayShortsCombination(GetHomeAndAwayShirtCombination());
    } else {
        const KitCombo combo = HardcodedKitClash::GetBestKitCombination(m_teams[0], m_teams[1], distance);
        SetHomeAndAwayShirtCombination(combo);
        SetHomeAndAwayShortsCombination(combo);
    }
    SetHomeAndAwaySocksCombination(GetHomeAndAwayShirtCombination());
    ChooseContrastingColour(m_teams[0]);
    ChooseContrastingColour(m_teams[1]);
}

UserRecord* MatchData::LinkedRecord(int controller) const {
    if (!ValidController(controller) || m_profile == nullptr) return nullptr;
    // An unlinked controller holds 0 and asks for record -1, so callers test the result for null
    // before writing.
    return m_profile->GetUserRecord(m_user[controller] - 1);
}

int MatchData::GetControllerSide(int controller) const {
    return ValidController(controller) ? m_side[controller] : kSideNotPlaying;
}

void MatchData::SetControllerSide(int controller, int side) {
    if (ValidController(controller)) m_side[controller] = side;
}

int MatchData::GetControllerOption(int controller) const { return ValidController(controller) ? m_option[controller] : 0; }

void MatchData::SetControllerOption(int controller, int32_t word) {
    if (!ValidController(controller)) return;
    m_option[controller] = word;
    if (UserRecord* record = LinkedRecord(controller)) record->optionWord = word;
}

int MatchData::GetControlConfig(int controller) const { return ValidController(controller) ? m_config[controller] : 0; }

void MatchData::SetControlConfig(int controller, int32_t config) {
    if (!ValidController(controller)) return;
    m_config[controller] = config;
    if (UserRecord* record = LinkedRecord(controller)) record->controlConfig = config;
}

int MatchData::GetControllerUser(int controller) const { return ValidController(controller) ? m_user[controller] : 0; }

void MatchData::SetControllerUser(int controller, int link) {
    if (!ValidController(controller)) return;
    // A link names user record link - 1; anything else is no user.
    m_user[controller] = static_cast<uint16_t>(link >= 0 && link <= kNumUserRecords ? link : 0);
}

bool MatchData::GetControllerVibration(int controller) const {
    return ValidController(controller) && (vibrationBits >> controller & 1) != 0;
}

// The bit here always changes; telling the pad and storing in the user record are separate choices
// of the caller.
void MatchData::SetControllerVibration(int controller, bool on, bool applyToPad, bool store) {
    if (!ValidController(controller)) return;
    if (on)
        vibrationBits = static_cast<uint8_t>(vibrationBits | (1u << controller));
    else
        vibrationBits = static_cast<uint8_t>(vibrationBits & ~(1u << controller));
    if (applyToPad) GameEventVibration::SetPadVibrationState(controller, on);
    if (store)
        if (UserRecord* record = LinkedRecord(controller)) record->vibration = on ? 1 : 0;
}
