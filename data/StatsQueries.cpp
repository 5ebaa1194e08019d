// Look-ups, bank balances, the player search and transfers.
#include <algorithm>
#include <cstring>

#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "data/Currency.h"
#include "platform/ByteOrder.h"

using namespace Customisation;

// Stops at the first zero or at kMaxChars. Characters up to 255 become one byte each and higher
// ones become '?', so the conversion can lose text.
std::string NameText::Ascii() const {
    std::string out;
    for (int i = 0; i < kMaxChars && chars[i]; ++i) out += chars[i] < 256 ? static_cast<char>(chars[i]) : '?';
    return out;
}

NameText NameText::FromAscii(const char* text) {
    NameText name;
    // The cast to uint8_t prevents sign extension where char is signed: byte 0xE9 becomes 0x00E9,
    // not 0xFFE9. Text beyond kMaxChars is cut off.
    for (int i = 0; i < kMaxChars && text[i]; ++i) name.chars[i] = static_cast<uint8_t>(text[i]);
    return name;
}

// ---- Current records ----

int32_t StatsDatabase::OverlayEntryFor(uint16_t type, uint16_t id) const { return m_overlay.Find(type, id); }

// Picks the record that counts now for an id. While m_applied is clear, an overlay entry wins over
// the table. Once it is set the table answers alone, except that with overlayBeyondFile an id at
// or past fileCount is still sought in the overlay. With fileCount 100, id 120 then comes from the
// overlay, or is record 0 if it has no entry there. Negative and unknown ids also fall back to
// record 0, and an empty table gives a value-initialised record.
template <typename Record>
Record StatsDatabase::CurrentRecord(uint16_t type, int id, const std::vector<Record>& table, int fileCount,
                                    bool overlayBeyondFile) const {
    Record record{};
    const bool beyondFile = id >= fileCount;
    if (id >= 0 && (!m_applied || (overlayBeyondFile && beyondFile))) {
        const int32_t at = OverlayEntryFor(type, static_cast<uint16_t>(id));
        if (at >= 0) {
            record.Decode(m_overlay.DataAt(static_cast<uint32_t>(at)));
            return record;
        }
        if (m_applied) return table.empty() ? record : table[0];
    }
    if (id >= 0 && static_cast<size_t>(id) < table.size()) return table[id];
    return table.empty() ? record : table[0];
}

// An id that is not known does not fail but yields team 0, so callers that must tell the two apart
// check the range first.
TeamStats StatsDatabase::GetTeamStats(int16_t team) const {
    return CurrentRecord(kTeam, team, m_teams, m_numTeams, false);
}

void StatsDatabase::ListTeamsOfCountry(uint16_t country, std::vector<int16_t>& teams) const {
    // Matches are appended; whatever `teams` already held stays.
    for (int16_t team = 0; team < m_numTeams; ++team)
        if (GetTeamCountry(team) == country) teams.push_back(team);
}

uint16_t StatsDatabase::GetTeamCountry(int16_t team) const {
    // Reads the one field in place rather than copying a whole team record; CurrentRecord would
    // give the same table row in this case.
    if (m_applied && team >= 0 && static_cast<size_t>(team) < m_teams.size()) return m_teams[team].countryId;
    return GetTeamStats(team).countryId;
}

// Points into m_players only where GetPlayerStats would return that very row; otherwise null, and
// the caller must fetch a copy. The pointer must not be kept across a change to the table.
const PlayerStats* StatsDatabase::AppliedPlayer(int16_t player) const {
    const bool inTable = m_applied && player >= 0 && player < m_header[StatsHeader::NUM_PLAYERS] &&
                         static_cast<size_t>(player) < m_players.size();
    return inTable ? &m_players[player] : nullptr;
}

const AbilityStats* StatsDatabase::AppliedAbility(uint16_t ability) const {
    const bool inTable = m_applied && ability < m_header[StatsHeader::NUM_ABILITY_STATS_SETS] &&
                         ability < m_abilities.size();
    return inTable ? &m_abilities[ability] : nullptr;
}

PlayerStats StatsDatabase::GetPlayerStats(int16_t player) const {
    const int filePlayers = m_header[StatsHeader::NUM_PLAYERS];
    if (player >= 0 && (!m_applied || player >= filePlayers)) {
        // A regenerated player lives in the buffer as his seed only.
        const int32_t at = OverlayEntryFor(kPlayer, static_cast<uint16_t>(player));
        // A full player record takes precedence over a seed. The seed is looked up only when there
        // is no such record, and CurrentRecord below then finds and decodes the full one.
        if (at < 0) {
            const int32_t seedAt = OverlayEntryFor(kNewPlayer, static_cast<uint16_t>(player));
            if (seedAt >= 0) {
                NewPlayerSeed seed;
                seed.Decode(m_overlay.DataAt(static_cast<uint32_t>(seedAt)));
                // The rebuild seeds the shared generator; a look-up leaves it
                // as it found it.
                const uint32_t running = MathUtil::gLastSeed;
                const PlayerStats regenerated =
                    GenerateNewPlayer(seed, player, m_overlay.SubIdAt(static_cast<uint32_t>(seedAt)));
                MathUtil::gLastSeed = running;
                return regenerated;
            }
        }
    }
    return CurrentRecord(kPlayer, player, m_players, filePlayers, true);
}

AbilityStats StatsDatabase::GetAbilityStats(uint16_t ability) const {
    return CurrentRecord(kAbility, ability, m_abilities, m_header[StatsHeader::NUM_ABILITY_STATS_SETS], true);
}

// Goes through the player's current record, so a changed abilityId is followed to the ability it
// now names.
AbilityStats StatsDatabase::GetPlayerAbilityStats(int16_t player) const {
    return GetAbilityStats(GetPlayerStats(player).abilityId);
}

LikenessStats StatsDatabase::GetLikenessStats(uint16_t likeness) const {
    return CurrentRecord(kLikeness, likeness, m_likenesses, m_header[StatsHeader::NUM_LIKENESS_STATS_SETS], true);
}

LikenessStats StatsDatabase::GetPlayerLikenessStats(int16_t player) const {
    return GetLikenessStats(GetPlayerStats(player).likenessId);
}

SingleKitData StatsDatabase::GetKit(uint16_t kit) const { return CurrentRecord(kKit, kit, m_kits, m_numKits, false); }

LayerData StatsDatabase::GetFlag(uint16_t flag) const { return CurrentRecord(kFlag, flag, m_flags, m_numFlags, false); }

// ---- Names ----

NameText StatsDatabase::NameFromTable(const std::vector<uint16_t>& table, int chars, int id) {
    NameText name;
    // The table is flat, with `chars` 16-bit units to an entry, and the whole entry must fit. With
    // 16 units, id 2 starts at unit 32 and needs a table of at least 48. A bad id leaves the name
    // as constructed.
    if (chars <= 0 || id < 0 || static_cast<size_t>(id + 1) * chars > table.size()) return name;
    const int n = std::min(chars, NameText::kMaxChars);
    std::memcpy(name.chars, &table[static_cast<size_t>(id) * chars], n * sizeof(uint16_t));
    return name;
}

NameText StatsDatabase::NameFromOverlay(uint32_t at) const {
    NameText name;
    const uint8_t* data = m_overlay.DataAt(at);
    // The data length depends on the entry's type and is in bytes, hence the halving. Units are
    // read as little-endian one by one, so the result does not depend on the host's byte order.
    const int n = std::min<int>(m_overlay.DataLength(m_overlay.TypeAt(at)) / 2, NameText::kMaxChars);
    for (int i = 0; i < n; ++i) name.chars[i] = platform::ReadU16LE(data + 2 * i);
    return name;
}

NameText StatsDatabase::GetTeamName(int16_t nameId) const {
    // Any team name may be replaced by the overlay while m_applied is clear. First names and
    // surnames differ: there the overlay serves only ids past the file's count.
    if (!m_applied && nameId >= 0) {
        const int32_t at = OverlayEntryFor(kTeamName, static_cast<uint16_t>(nameId));
        if (at >= 0) return NameFromOverlay(static_cast<uint32_t>(at));
    }
    if (nameId < 0 || nameId >= m_header[StatsHeader::NUM_TEAM_NAMES]) nameId = 0;
    return NameFromTable(m_teamNames, m_teamNameChars, nameId);
}

NameText StatsDatabase::GetTeamShortTeamName(int16_t team) const {
    const int16_t id = GetTeamStats(team).shortNameId;
    // A negative id means no short name and gives an empty one, where GetTeamName would fall back
    // to name 0.
    if (id < 0) return NameText{};
    return NameFromTable(m_shortTeamNames, m_shortTeamNameChars, id);
}

NameText StatsDatabase::GetFirstName(uint16_t id) const {
    // Ids below the file's count come straight from the table. Higher ones are sought in the
    // overlay whether or not m_applied is set, and one that is not found gives name 0. GetSurname
    // follows the same rule.
    if (id < m_header[StatsHeader::NUM_FIRST_NAMES]) return NameFromTable(m_firstNames, m_firstNameChars, id);
    const int32_t at = OverlayEntryFor(kFirstName, id);
    if (at >= 0) return NameFromOverlay(static_cast<uint32_t>(at));
    return NameFromTable(m_firstNames, m_firstNameChars, 0);
}

NameText StatsDatabase::GetSurname(uint16_t id) const {
    if (id < m_header[StatsHeader::NUM_SURNAMES]) return NameFromTable(m_surnames, m_surnameChars, id);
    const int32_t at = OverlayEntryFor(kSurname, id);
    if (at >= 0) return NameFromOverlay(static_cast<uint32_t>(at));
    return NameFromTable(m_surnames, m_surnameChars, 0);
}

// ---- Small look-ups ----

uint8_t StatsDatabase::GetTeamRating(int16_t team) const {
    return team >= 0 && static_cast<size_t>(team) < m_teamRatings.size() ? m_teamRatings[team] : 0;
}

uint16_t StatsDatabase::GetOriginalStatsRating(uint16_t ability) const {
    // The ratings are raw bytes, two per ability in little-endian order: ability 3 uses bytes 6
    // and 7 and needs at least 8 in the table.
    const size_t at = 2u * ability;
    return at + 2 <= m_originalRatings.size() ? platform::ReadU16LE(&m_originalRatings[at]) : 0;
}

bool StatsDatabase::HasUniqueHead(int16_t originalIndex) const {
    return originalIndex >= 0 && static_cast<size_t>(originalIndex) < m_headIndex.size() &&
           m_headIndex[originalIndex] != 0;
}

const char* StatsDatabase::GetFileNameString(int16_t team) const {
    return team >= 0 && static_cast<size_t>(team) < m_fileNames.size() ? m_fileNames[team].name : "";
}

static uint8_t FileNameFlags(const std::vector<TeamFileName>& names, int16_t team) {
    return team >= 0 && static_cast<size_t>(team) < names.size() ? names[team].flags : 0;
}

bool StatsDatabase::HasUniqueBadge(int16_t team) const {
    return FileNameFlags(m_fileNames, team) & TeamFileName::kUniqueBadge;
}

bool StatsDatabase::HasUniqueKit(int16_t team) const {
    // Either flag is enough here, whereas UsesUniqueKit asks for kUniqueKit alone.
    return FileNameFlags(m_fileNames, team) & (TeamFileName::kUniqueKit | TeamFileName::kKitMaker);
}

bool StatsDatabase::UsesUniqueKit(int16_t team, int teamKit) const {
    if (!(FileNameFlags(m_fileNames, team) & TeamFileName::kUniqueKit)) return false;
    // A customised kit takes the place of the unique one. Only the low two bits of teamKit choose
    // the kit, so 5 is looked up as 1.
    return !GetTeamStats(team).IsKitCustomised(teamKit & 3);
}

int16_t StatsDatabase::GetBaseSquadPlayerId(int16_t team, int slot) const {
    // Reads the squad in the table beneath any overlay entry, which GetTeamStats would put first.
    // Once m_applied is set it answers -1 for every slot.
    if (m_applied || team < 0 || static_cast<size_t>(team) >= m_teams.size() || slot < 0 || slot >= kNumSquadSlots)
        return -1;
    return m_teams[team].squad[slot];
}

bool StatsDatabase::IsClubTeam(int16_t team) const {
    return team >= 0 && team < m_header[StatsHeader::NUM_CLUB_TEAMS];
}

bool StatsDatabase::IsInternationalTeam(int16_t team) const {
    // Team ids run in blocks by kind, in the order of the header's counts. With 400 club teams and
    // 50 international teams, ids 400 to 449 are international. The tests below add up the blocks
    // before theirs in the same way, so a new kind in between would shift them all.
    const int first = m_header[StatsHeader::NUM_CLUB_TEAMS];
    return team >= first && team < first + m_header[StatsHeader::NUM_INTERNATIONAL_TEAMS];
}

bool StatsDatabase::IsSchoolTeam(int16_t team) const {
    const int first = m_header[StatsHeader::NUM_CLUB_TEAMS] + m_header[StatsHeader::NUM_INTERNATIONAL_TEAMS] +
                      m_header[StatsHeader::NUM_SEMIPRO_TEAMS];
    return team >= first && team < first + m_header[StatsHeader::NUM_SCHOOL_TEAMS];
}

bool StatsDatabase::IsTimeWarpTeam(int16_t team) const {
    const int first = m_header[StatsHeader::NUM_CLUB_TEAMS] + m_header[StatsHeader::NUM_INTERNATIONAL_TEAMS] +
                      m_header[StatsHeader::NUM_SEMIPRO_TEAMS] + m_header[StatsHeader::NUM_SCHOOL_TEAMS];
    return team >= first && team < first + m_header[StatsHeader::NUM_TIMEWARP_TEAMS];
}

static bool SquadHolds(const TeamStats& team, int16_t player) {
    return std::find(std::begin(team.squad), std::end(team.squad), player) != std::end(team.squad);
}

int16_t StatsDatabase::GetPlayersTeam(int16_t player) const {
    // Empty squad slots hold -1, so without this test a negative id could match the first squad
    // with a gap.
    if (player < 0) return -1;
    // A player may be in more than one squad, and the first hit decides. The order is therefore
    // m_searchTeams, then the human's team when full preparation runs, then all teams by rising
    // id.
    for (int16_t team : m_searchTeams)
        if (SquadHolds(GetTeamStats(team), player)) return team;
    if (m_link->FullPreparationRuns()) {
        const int16_t human = m_link->HumanTeamId();
        if (human >= 0 && human < m_numTeams && SquadHolds(GetTeamStats(human), player)) return human;
    }
    for (int16_t team = 0; team < m_numTeams; ++team)
        if (SquadHolds(GetTeamStats(team), player)) return team;
    return -1;
}

uint32_t StatsDatabase::GetPlayerValue(int16_t player) const {
    return player >= 0 && static_cast<size_t>(player) < m_playerValues.size() ? m_playerValues[player] : 0;
}

// ---- Team ratings ----

void StatsDatabase::CalculateTeamRatings() {
    for (int16_t team = 0; team < static_cast<int16_t>(m_teamRatings.size()); ++team) ReCalculateTeamRating(team);
}

// The rating is the squad's mean ability rating divided by 100, rounded down: 7000 and 8050 give
// 15050 / 200 = 75. Empty slots do not count, and an empty squad rates 0. The result is stored, so
// this must run again after a squad changes, as TransferPlayer does.
void StatsDatabase::ReCalculateTeamRating(int16_t team) {
    if (team < 0 || static_cast<size_t>(team) >= m_teamRatings.size()) return;
    const TeamStats stats = GetTeamStats(team);
    uint32_t sum = 0, players = 0;
    for (int16_t player : stats.squad) {
        if (player == -1) continue;
        sum += GetPlayerAbilityStats(player).rating;
        ++players;
    }
    m_teamRatings[team] = players ? static_cast<uint8_t>(sum / (players * 100)) : 0;
}

// ---- Bank balances ----

uint32_t StatsDatabase::GetTeamBankBalance(int16_t team) const {
    return team >= 0 && team < kMaxTeams ? m_balances[team] : 0;
}

void StatsDatabase::SetTeamBankBalance(int16_t team, uint32_t amount) {
    if (team >= 0 && team < kMaxTeams) m_balances[team] = amount;
}

void StatsDatabase::AddToTeamBankBalance(int16_t team, uint32_t amount) {
    if (team < 0 || team >= kMaxTeams) return;
    const uint32_t old = m_balances[team];
    // Compares against the room left so that the sum cannot wrap: at 4294967000 there is room for
    // 295, and adding 500 stops at the maximum.
    m_balances[team] = amount > 0xFFFFFFFFu - old ? 0xFFFFFFFFu : old + amount;
}

int32_t StatsDatabase::SubtractFromTeamBankBalance(int16_t team, uint32_t amount) {
    if (team < 0 || team >= kMaxTeams) return 0;
    // The balance stops at zero, but the result tells how far short it fell: 100 less 250 stores 0
    // and returns -150. The subtraction is done in 64 bits, and only the returned value is clamped
    // to the int32_t range.
    const int64_t difference = static_cast<int64_t>(m_balances[team]) - amount;
    m_balances[team] = difference < 0 ? 0 : static_cast<uint32_t>(difference);
    return static_cast<int32_t>(std::clamp<int64_t>(difference, INT32_MIN, INT32_MAX));
}

void StatsDatabase::ClearTeamBankBalances() {
    if (m_link->IsTransferMarketActive()) {
        std::fill(std::begin(m_balances), std::end(m_balances), CurrencyLogic::GetDefaultStartingBalance());
        return;
    }
    const int16_t human = m_link->HumanTeamId();
    for (int16_t team = 0; team < kMaxTeams; ++team) {
        if (team != human) {
            // Uses the stored team ratings, so those must have been calculated before the balances
            // are set.
            m_balances[team] = CurrencyLogic::GetStartingBankBalance(GetTeamRating(team));
        } else if (m_link->IsRewardEnabled(54)) {
            m_balances[team] = 999999999;
        } else if (m_link->IsRewardEnabled(22)) {
            m_balances[team] = CurrencyLogic::ConvertToGameCurrency(200000000, false);
            m_link->DisableReward(22);
        } else {
            m_balances[team] = CurrencyLogic::GetDefaultStartingBalance();
        }
    }
}

// ---- Search ----

void StatsDatabase::ResetSearchCriteria() {
    m_searchResult.clear();
    // The two team ids survive the reset; every other criterion returns to its default.
    const int16_t excluded = m_criteria.excludedTeam, extra = m_criteria.extraTeam;
    m_criteria = SearchCriteria{};
    m_criteria.excludedTeam = excluded;
    m_criteria.extraTeam = extra;
}

// Position 0 is the keeper, 1-2 form group 1, 3-4 group 2 and anything above 4 group 3. The
// numbers must agree with the table ranges that Search picks for each group.
int StatsDatabase::PositionGroup(int position) {
    if (position == 0) return 0;
    if (position <= 2) return 1;
    if (position <= 4) return 2;
    return 3;
}

// Upper bounds are inclusive from the second band on: 20 is band 0, 21 and 25 are band 1, 26 is
// band 2 and 36 is band 4. A criterion of 5 lies outside the bands and means any age.
int StatsDatabase::AgeBand(int age) {
    if (age < 21) return 0;
    if (age <= 25) return 1;
    if (age <= 30) return 2;
    if (age <= 35) return 3;
    return 4;
}

// Lower bounds are inclusive: 2999 is band 0, 3000 is band 1 and 8500 is band 4. As with ages, a
// criterion of 5 switches the test off.
int StatsDatabase::RatingBand(int rating) {
    if (rating < 3000) return 0;
    if (rating < 5000) return 1;
    if (rating < 7000) return 2;
    if (rating < 8500) return 3;
    return 4;
}

bool StatsDatabase::PassesSearch(int16_t id, const uint8_t* filter) const {
    // Fetches the excluded squad and the date for a single player. Search prepares both once and
    // calls the longer overload directly.
    const TeamStats excluded = m_criteria.excludedTeam != -1 ? GetTeamStats(m_criteria.excludedTeam) : TeamStats{};
    return PassesSearch(id, filter, m_criteria.excludedTeam != -1 ? &excluded : nullptr, SearchDate());
}

int StatsDatabase::SearchRatingBand(int16_t id) const {
    // The records PassesSearch reads: in place where the applied tables hold
    // them.
    PlayerStats playerCopy;
    const PlayerStats* tablePlayer = AppliedPlayer(id);
    if (!tablePlayer) playerCopy = GetPlayerStats(id);
    const PlayerStats& player = tablePlayer ? *tablePlayer : playerCopy;
    if (const AbilityStats* ability = AppliedAbility(player.abilityId)) return RatingBand(ability->rating);
    return RatingBand(GetAbilityStats(player.abilityId).rating);
}

CalendarDate StatsDatabase::SearchDate() const {
    const uint16_t day = m_link->CurrentDay();
    // Days before kEarliestDay are raised to it, so ages are never worked out from an earlier
    // date.
    return DayNumberToDate(day < PlayerStats::kEarliestDay ? PlayerStats::kEarliestDay : day);
}

bool StatsDatabase::PassesSearch(int16_t id, const uint8_t* filter, const TeamStats* excluded,
                                 const CalendarDate& today) const {
    const SearchCriteria& c = m_criteria;
    if (id < 0) return false;
    // The filter has one byte for each of m_numPlayers ids, and zero turns a player away. An id
    // past its end has no byte to read and fails too.
    if (filter && (id >= m_numPlayers || !filter[id])) return false;
    // Read in place where the applied tables hold the records (as the
    // look-ups would answer); a search meets every professional of a group.
    PlayerStats playerCopy;
    const PlayerStats* tablePlayer = AppliedPlayer(id);
    if (!tablePlayer) playerCopy = GetPlayerStats(id);
    const PlayerStats& player = tablePlayer ? *tablePlayer : playerCopy;
    AbilityStats abilityCopy;
    const AbilityStats* tableAbility = AppliedAbility(player.abilityId);
    if (!tableAbility) abilityCopy = GetAbilityStats(player.abilityId);
    const AbilityStats& ability = tableAbility ? *tableAbility : abilityCopy;
    // A group criterion outside 0-3 matches nobody.
    if (PositionGroup(ability.position) != c.positionGroup) return false;
    // Without the country draw no test has a side effect, so the cheap
    // rating test may come first.
    if (!c.countryRefusal && c.ratingBand != 5 && RatingBand(ability.rating) != c.ratingBand) return false;
    if (excluded && SquadHolds(*excluded, id)) return false;
    // Criteria 1 to 3 stand for stored statuses 0 to 2, so criterion 3 finds the status that
    // TransferPlayer sets after a move. Other values skip the test.
    if (c.transferStatus >= 1 && c.transferStatus <= 3 &&
        m_link->GetPlayerTransferStatus(id) != c.transferStatus - 1)
        return false;
    if (c.countryRefusal) {
        // With no excluded team, country 0 is passed. The call has a side effect, so moving a test
        // across it changes which players reach the draw, and with that later results.
        const int country = excluded ? excluded->countryId : 0;
        if (m_link->CountryRefuses(GetLikenessStats(player.likenessId).Nationality(), country)) return false;
    }
    if (c.surnameInitial != -1 && (GetSurname(player.surnameId).chars[0] & 0xFF) != c.surnameInitial) return false;
    if (c.ageBand != 5 && AgeBand(player.GetAge(today)) != c.ageBand) return false;
    // Needed when countryRefusal is set, since the early rating test is then skipped to let the
    // draw happen first.
    if (c.ratingBand != 5 && RatingBand(ability.rating) != c.ratingBand) return false;
    if (c.valueBand <= 7) {
        const uint32_t minimum = CurrencyLogic::GetValueRange(c.valueBand, 0);
        const uint32_t maximum = CurrencyLogic::GetValueRange(c.valueBand, 1);
        const uint32_t value = GetPlayerValue(id);
        // Both ends of a range are included. Band 7 has no upper limit, and values above 7 skip
        // the test altogether.
        if (value < minimum || (c.valueBand < 7 && value > maximum)) return false;
    }
    if (c.nationality != -1 && GetLikenessStats(player.likenessId).Nationality() != c.nationality) return false;
    return true;
}

void StatsDatabase::Search(const uint8_t* filter) {
    m_searchResult.clear();
    const SearchCriteria& c = m_criteria;
    // The searching club's squad is read once, not once a player.
    const TeamStats excluded = c.excludedTeam != -1 ? GetTeamStats(c.excludedTeam) : TeamStats{};
    const TeamStats* excludedPtr = c.excludedTeam != -1 ? &excluded : nullptr;
    const CalendarDate today = SearchDate();
    // The tests PassesSearch makes first, without side effects, made here on
    // the tables in place: most players fail them, and a club's search meets
    // thousands.
    const bool bandFirst = !c.countryRefusal && c.ratingBand != 5;
    // When the group, the band and the listing are all that is asked (the
    // transfer market's searches), a player read in place who passes them
    // passes the whole test, which is left for the others.
    const bool onlyGroupBandAndListing = excludedPtr == nullptr && !c.countryRefusal && c.surnameInitial == -1 &&
                                         c.ageBand == 5 && c.valueBand > 7 && c.nationality == -1;
    const bool listing = c.transferStatus >= 1 && c.transferStatus <= 3;
    // Players found in the applied tables are judged in place. Anyone else, or anyone facing
    // further criteria, goes through PassesSearch, which repeats the early tests with the same
    // outcome.
    auto consider = [&](int16_t id) {
        if (id < 0 || (filter && (id >= m_numPlayers || !filter[id]))) return;
        if (const PlayerStats* player = AppliedPlayer(id))
            if (const AbilityStats* ability = AppliedAbility(player->abilityId)) {
                if (PositionGroup(ability->position) != c.positionGroup) return;
                if (bandFirst && RatingBand(ability->rating) != c.ratingBand) return;
                if (onlyGroupBandAndListing) {
                    if (listing && m_link->GetPlayerTransferStatus(id) != c.transferStatus - 1) return;
                    m_searchResult.push_back(id);
                    return;
                }
            }
        if (PassesSearch(id, filter, excludedPtr, today)) m_searchResult.push_back(id);
    };
    auto considerSquad = [&](int16_t team) {
        if (m_applied && team >= 0 && static_cast<size_t>(team) < m_teams.size()) {
            // Empty slots need no test here, as `consider` drops negative ids.
            for (int16_t id : m_teams[team].squad) consider(id);
            return;
        }
        const TeamStats stats = GetTeamStats(team);
        for (int16_t id : stats.squad) consider(id);
    };
    if (c.teamScope == -1) {
        // The professionals stand in the player table by group: keepers, defenders, midfielders,
        // strikers. With k = 200, d = 600 and m = 700, group 1 covers rows 200 to 799, group 2
        // rows 800 to 1499 and group 3 the rest up to `all`. StatsHeader::Check requires the
        // counts to add up exactly.
        const int k = m_header[StatsHeader::NUM_PROFESSIONAL_KEEPERS];
        const int d = m_header[StatsHeader::NUM_PROFESSIONAL_CENTRAL_DEFENDERS] +
                      m_header[StatsHeader::NUM_PROFESSIONAL_WIDE_DEFENDERS];
        const int m = m_header[StatsHeader::NUM_PROFESSIONAL_WIDE_MIDFIELDERS] +
                      m_header[StatsHeader::NUM_PROFESSIONAL_CENTRAL_MIDFIELDERS];
        const int all = m_header[StatsHeader::NUM_PROFESSIONAL_PLAYERS];
        int first = 0, end = all;
        switch (c.positionGroup) {
            case 0: end = k; break;
            case 1: first = k; end = k + d; break;
            case 2: first = k + d; end = k + d + m; break;
            case 3: first = k + d + m; break;
            default: break;
        }
        // The header may count more players than the table holds, so the range is cut to the rows
        // present.
        end = std::min<int>(end, static_cast<int>(m_players.size()));
        for (int i = first; i < end; ++i) consider(m_players[i].playerId);
        // If the extra team were also the excluded one, PassesSearch would turn away its entire
        // squad, so the pass is skipped.
        if (c.extraTeam != -1 && c.extraTeam != c.excludedTeam) considerSquad(c.extraTeam);
    } else if (c.singleTeam == -1) {
        for (int16_t team : m_searchTeams) considerSquad(team);
    } else {
        considerSquad(c.singleTeam);
    }
}

// ---- Transfers ----

int StatsDatabase::LowestFreeShirtNumber(const TeamStats& team, int from, int to) {
    // Both ends of the range are tried. With 2, 3 and 5 worn, a search from 2 gives 4; 0 means no
    // number is free.
    for (int number = from; number <= to; ++number) {
        bool used = false;
        for (int slot = 0; slot < kNumSquadSlots && !used; ++slot) used = team.GetShirtNumber(slot) == number;
        if (!used) return number;
    }
    return 0;
}

// Asked for -1, this finds the first empty slot, which is how TransferPlayer looks for room at the
// buyer.
static int SlotOf(const TeamStats& team, int16_t player) {
    for (int slot = 0; slot < kNumSquadSlots; ++slot)
        if (team.squad[slot] == player) return slot;
    return -1;
}

// The player in `slot` leaves the squad from its last occupied slot: when the
// seller's order was not stored with him at the back (no management game, or
// its line-up save refused), the players behind him close up one place with
// their numbers and roles, so no place before the last is left empty.
static void LeaveFromTheBack(TeamStats& team, int slot) {
    int last = kNumSquadSlots - 1;
    while (last > slot && team.squad[last] < 0) --last;
    // Role holders are slot numbers and must follow the players who move. With slot 3 and last 10,
    // holder 7 becomes 6, while holder 3 stays 3 and so falls to the player who moves up into that
    // slot.
    const auto closeUp = [slot, last](int holder) { return holder > slot && holder <= last ? holder - 1 : holder; };
    // Replaces one four-bit field and keeps the word's other bits: 0x5123 with shift 12 and holder
    // 4 becomes 0x4123. The holder is not masked, so it must be within 0-15.
    const auto role = [](uint16_t& word, int shift, int holder) {
        word = static_cast<uint16_t>((word & ~(0xF << shift)) | (holder << shift));
    };
    role(team.kitWords[0], 12, closeUp(team.Captain()));
    role(team.kitWords[1], 12, closeUp(team.PenaltyTaker()));
    role(team.kitWords[2], 12, closeUp(team.SetPieceTaker0()));
    role(team.kitWords[3], 12, closeUp(team.SetPieceTaker2()));
    role(team.word108, 0, closeUp(team.SetPieceTaker3()));
    // Runs forwards so that each slot is read before it is overwritten. Numbers move along with
    // their players.
    for (int s = slot; s < last; ++s) {
        team.squad[s] = team.squad[s + 1];
        team.SetShirtNumber(s, team.GetShirtNumber(s + 1));
    }
    team.squad[last] = -1;
    team.SetShirtNumber(last, 0);
}

bool StatsDatabase::TransferPlayer(int16_t player, int16_t seller, int16_t buyer, uint32_t fee, int wantedNumber) {
    if (player < 0 || seller == buyer || seller < 0 || seller >= m_numTeams || buyer < 0 || buyer >= m_numTeams)
        return false;
    // Checked before the link is asked to reorder the seller's squad, so a transfer that cannot
    // happen changes nothing.
    if (SlotOf(GetTeamStats(seller), player) < 0 || SlotOf(GetTeamStats(buyer), -1) < 0) return false;

    m_link->MovePlayerToBackOfSquad(seller, player);
    // Read again because the move to the back may have changed the player's slot. This reordered
    // squad is also the one put back if the buyer's record cannot be stored.
    const TeamStats oldSeller = GetTeamStats(seller);
    TeamStats sellerCopy = oldSeller;
    TeamStats buyerCopy = GetTeamStats(buyer);
    const int from = SlotOf(sellerCopy, player);
    const int to = SlotOf(buyerCopy, -1);
    if (from < 0 || to < 0) return false;
    LeaveFromTheBack(sellerCopy, from);

    int number = wantedNumber;
    // A wanted number of zero or less counts as taken, which leads to an automatic choice. So does
    // a number already worn at the buyer.
    bool taken = number <= 0;
    for (int slot = 0; slot < kNumSquadSlots && !taken; ++slot) taken = buyerCopy.GetShirtNumber(slot) == number;
    if (taken) {
        const bool keeper = GetPlayerAbilityStats(player).position == 0;
        // Only a keeper may be given number 1 automatically; the search for other players starts
        // at 2.
        number = LowestFreeShirtNumber(buyerCopy, keeper ? 1 : 2, 98);
    }
    buyerCopy.squad[to] = player;
    buyerCopy.SetShirtNumber(to, number);

    if (!CustomiseTeamStats(seller, sellerCopy)) return false;
    // Both squads must be stored before any money moves. If the buyer's fails, the seller's is put
    // back, so the player does not vanish from both teams.
    if (!CustomiseTeamStats(buyer, buyerCopy)) {
        CustomiseTeamStats(seller, oldSeller);
        return false;
    }
    ApplyCustomisationsForQuickerSimulation();

    const int16_t human = m_link->HumanTeamId();
    AddToTeamBankBalance(seller, fee);
    // The human's team pays nothing while reward 54 is enabled, though the seller still receives
    // the fee. Otherwise a fee above the buyer's balance leaves it at zero and does not stop the
    // transfer.
    if (!(m_link->IsRewardEnabled(54) && buyer == human)) SubtractFromTeamBankBalance(buyer, fee);
    if (human >= 0) m_link->ReloadHomeTeam(human);

    m_link->SetPlayerTransferStatus(player, 2);
    if (buyer == human) m_link->RemoveFromShortList(player);
    // The record names the other club, and the flag is true for a purchase and false for a sale.
    // Seller and buyer differ, so at most one of the two records is made.
    if (seller == human) m_link->RecordTransfer(player, buyer, false, fee);
    if (buyer == human) m_link->RecordTransfer(player, seller, true, fee);
    m_link->PlayerMoved(player, seller, buyer);
    // The ratings are worked out from the current squads, so this has to follow the storing of
    // both teams.
    ReCalculateTeamRating(seller);
    ReCalculateTeamRating(buyer);
    return true;
}

bool StatsDatabase::InsertNewPlayerIntoTeam(int16_t team, int16_t copyOf, int slot) {
    if (team < 0 || team >= m_numTeams || slot < 0 || slot >= kNumSquadSlots) return false;
    const int16_t old = GetTeamStats(team).squad[slot];
    // A player past the file's count exists only as a customisation, so his entry is removed when
    // his slot is taken. RemoveCustomisation takes no id and relies on the FindCustomisation call
    // just before it; keep the two together.
    if (old >= m_header[StatsHeader::NUM_PLAYERS] && FindCustomisation(kPlayer, old)) RemoveCustomisation();

    const PlayerStats source = GetPlayerStats(copyOf);
    // The new player gets his own id but shares the source's likeness and ability records. A
    // negative id means he could not be added.
    const int id = AddNewPlayerStats(source, source.likenessId, source.abilityId);
    if (id < 0) return false;
    TeamStats copy = GetTeamStats(team);
    copy.squad[slot] = static_cast<int16_t>(id);
    // The newcomer inherits the number already on the slot. Only a slot numbered 0 gets the lowest
    // free one from 1 to 99.
    if (copy.GetShirtNumber(slot) == 0) copy.SetShirtNumber(slot, LowestFreeShirtNumber(copy, 1, 99));
    if (!CustomiseTeamStats(team, copy)) {
        // If the team cannot be stored, the player just added is removed again, as no squad would
        // refer to him.
        if (FindCustomisation(kPlayer, id)) RemoveCustomisation();
        return false;
    }
    m_link->RefreshHomeTeamSlot(team, slot);
    return true;
}
