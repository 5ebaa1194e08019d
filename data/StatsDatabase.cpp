/*
 * Loads the game's team and player tables and lays the user's customisation buffer over them.
 * SelectDataSet picks the file codes and reads the header; LoadDataForOutgame then fills the
 * tables and walks the buffer, whose entries can raise the counts. On a full preparation it also
 * copies the entries in, ages the players, applies form and computes values, and team ratings come
 * last. The counts, the buffer and the applied flag are shared by these steps, so their order
 * matters. A bad disc file is a fatal error, while a bad buffer is refused and emptied.
 */
#include "data/StatsDatabase.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "data/Currency.h"
#include "data/FormStats.h"
#include "data/StatsRatings.h"
#include "platform/ByteOrder.h"

using namespace Customisation;

StatsDatabase gStatsDatabase;

// Zero until the first WriteMirrors call. These are copies: writing to one does not change the
// database, and the next WriteMirrors overwrites it.
int32_t StatsCounts::NumTotalTeams = 0;
int32_t StatsCounts::NumTotalTeamNames = 0;
int32_t StatsCounts::NumTotalShortTeamNames = 0;
int32_t StatsCounts::NumTotalKits = 0;
int32_t StatsCounts::NumTotalFlags = 0;
int32_t StatsCounts::NumTotalPlayers = 0;
int32_t StatsCounts::NumTotalAbilities = 0;
int32_t StatsCounts::NumTotalLikenesses = 0;
int32_t StatsCounts::NumTotalFirstNames = 0;
int32_t StatsCounts::NumTotalSurnames = 0;

StatsDatabase::StatsDatabase() {
    // Reads go to the built-in file layer until SetFileSource names another. No file is read here,
    // so the header and the counts stay at their defaults until SelectDataSet.
    m_files = &m_defaultFiles;
    m_cursor = 0;
    ResetSearchCriteria();
    m_overlayParsed = true;
}

StatsDatabase::~StatsDatabase() = default;

// ---- Data sets ----

static const char* LanguageDataSet(int language) {
    // An unknown language falls back to English, so the result is never null.
    switch (language) {
        case 1: return "eng";
        case 2: return "fre";
        case 3: return "spa";
        case 4: return "ger";
        case 5: return "ita";
        case 6: return "dut";
        case 7: return "por";
        default: return "eng";
    }
}

// Picks the codes that go into the file names. The team code chooses the teams, players and
// likenesses; the names code chooses only the team names. Version 9 with language 3 gives "usa"
// and "spa", while version 5 gives "ger" for both whatever the language.
void StatsDatabase::DataSetCodes(int gameVersion, int language, char team[4], char names[4]) {
    const char* t = "eng";
    const char* n = nullptr;  // null: the same as the team set
    switch (gameVersion) {
        case 0: t = LanguageDataSet(language); break;
        case 1: t = "fre"; break;
        case 2: t = "aus"; n = "eng"; break;
        // Only language 2 gets French names here; every other value, English included, gets Dutch.
        case 3: t = "bel"; n = language == 2 ? "fre" : "dut"; break;
        case 4: case 8: t = "eng"; break;
        case 5: t = "ger"; break;
        case 6: case 7: t = "ita"; break;
        case 9: t = "usa"; n = LanguageDataSet(language); break;
        case 10: t = "jap"; break;
        case 11: t = "kor"; break;
        case 12: t = "nor"; break;
        default: t = "eng"; break;
    }
    // Each code is three letters, so four bytes take the terminator along and the result can go
    // straight into a "%s" path.
    std::memcpy(team, t, 4);
    std::memcpy(names, n ? n : t, 4);
}

// Run this before LoadDataForOutgame, which needs the codes, the header and the chosen currency.
// It loads no tables itself.
void StatsDatabase::SelectDataSet(int gameVersion, int language) {
    m_gameVersion = gameVersion;
    DataSetCodes(gameVersion, language, m_teamDataSet, m_nameDataSet);
    LoadStatsHeader();
    CurrencyLogic::SelectForGameVersion(gameVersion, language);
    ClearTeamBankBalances();
    // Team ids are positions in the data set's teams file, so ids chosen under another set would
    // point at different clubs.
    m_criteria.excludedTeam = -1;
    m_criteria.extraTeam = -1;
}

// ---- Files ----

void StatsDatabase::RequireFile(const char* path, std::vector<uint8_t>& out) {
    // Every table of this file is read through here, so a missing or unreadable file is fatal
    // rather than leaving an empty table.
    if (!m_files->Read(path, out)) FatalErrorf("%s: cannot be read", path);
}

// Sets the team, team name, kit and flag counts and the name widths. The player, first name,
// surname, ability and likeness counts are left to RestoreCountsToFile, because the overlay can
// raise those.
void StatsDatabase::LoadStatsHeader() {
    char path[64];
    XmlCompiledName("stats\\stats.xml", path, sizeof path);
    std::vector<uint8_t> bytes;
    RequireFile(path, bytes);
    std::string error;
    if (!ParseStatsHeader(bytes.data(), bytes.size(), path, m_header, error)) FatalErrorf("%s: %s", path, error.c_str());
    m_numTeams = m_header[StatsHeader::NUM_TEAMS];
    m_numTeamNames = m_header[StatsHeader::NUM_TEAM_NAMES];
    m_numShortTeamNames = m_header[StatsHeader::NUM_SHORT_TEAM_NAMES];
    m_numKits = m_header[StatsHeader::NUM_KIT_STATS_SETS];
    m_numFlags = m_header[StatsHeader::NUM_FLAG_STATS_SETS];
    // The header gives entry sizes in bytes and the tables hold 16-bit characters: a 64-byte entry
    // is 32 characters, the terminator included.
    m_teamNameChars = m_header[StatsHeader::TEAM_NAME_ENTRY_SIZE] / 2;
    m_shortTeamNameChars = m_header[StatsHeader::SHORT_TEAM_NAME_ENTRY_SIZE] / 2;
    m_firstNameChars = m_header[StatsHeader::FIRST_NAME_ENTRY_SIZE] / 2;
    m_surnameChars = m_header[StatsHeader::SURNAME_ENTRY_SIZE] / 2;
    // The buffer's name entries take the same byte sizes as the disc's, so the sizes must be set
    // before any walk of the buffer.
    NameEntrySizes sizes;
    sizes.teamName = m_header[StatsHeader::TEAM_NAME_ENTRY_SIZE];
    sizes.shortTeamName = m_header[StatsHeader::SHORT_TEAM_NAME_ENTRY_SIZE];
    sizes.firstName = m_header[StatsHeader::FIRST_NAME_ENTRY_SIZE];
    sizes.surname = m_header[StatsHeader::SURNAME_ENTRY_SIZE];
    m_overlay.SetNameSizes(sizes);
    WriteMirrors();
}

// Reads a table of fixed-size records whose count comes from the header. The file must match that
// count exactly, since either a longer or a shorter one means header and table do not belong
// together. Records are decoded one at a time, so the file's layout need not match the struct's.
template <typename Record>
void StatsDatabase::LoadTable(const char* path, int count, std::vector<Record>& table) {
    std::vector<uint8_t> bytes;
    RequireFile(path, bytes);
    const size_t expected = static_cast<size_t>(count) * Record::kSize;
    if (bytes.size() > expected)
        FatalErrorf("%s: %zu bytes, more than its %d records of %zu bytes", path, bytes.size(), count, Record::kSize);
    if (bytes.size() < expected)
        FatalErrorf("%s: %zu bytes, fewer than its %d records of %zu bytes", path, bytes.size(), count, Record::kSize);
    table.assign(count, Record{});
    for (int i = 0; i < count; ++i) table[i].Decode(bytes.data() + i * Record::kSize);
}

// Reads names into one flat array in which name i starts at element i * chars. With 32 characters
// per name, name 3 takes elements 96 to 127, and element 127 is forced to zero.
void StatsDatabase::LoadNames(const char* path, int count, int chars, std::vector<uint16_t>& table) {
    std::vector<uint8_t> bytes;
    RequireFile(path, bytes);
    const size_t expected = static_cast<size_t>(count) * chars * 2;
    if (bytes.size() > expected)
        FatalErrorf("%s: %zu bytes, more than its %d names of %d bytes", path, bytes.size(), count, chars * 2);
    if (bytes.size() < expected)
        FatalErrorf("%s: %zu bytes, fewer than its %d names of %d bytes", path, bytes.size(), count, chars * 2);
    table.assign(static_cast<size_t>(count) * chars, 0);
    // Read as little-endian byte pairs, so the result does not depend on the machine's own byte
    // order.
    for (size_t i = 0; i < table.size(); ++i) table[i] = platform::ReadU16LE(bytes.data() + 2 * i);
    // Every entry is terminated even when the disc filled it to the end.
    for (int i = 0; i < count; ++i) table[static_cast<size_t>(i) * chars + chars - 1] = 0;
}

// Unlike LoadTable, this accepts a file shorter than its capacity: the rest stays zero. Only a
// longer file is fatal.
void StatsDatabase::LoadZeroFilled(const char* path, size_t capacity, std::vector<uint8_t>& table) {
    std::vector<uint8_t> bytes;
    RequireFile(path, bytes);
    if (bytes.size() > capacity)
        FatalErrorf("%s: %zu bytes, more than the %zu it may hold", path, bytes.size(), capacity);
    table.assign(capacity, 0);
    // An empty file's vector may hold no storage at all: copy nothing then.
    if (!bytes.empty()) std::memcpy(table.data(), bytes.data(), bytes.size());
}

// Needs m_numTeams from the teams file, so it runs after the teams are loaded. Records without a
// team in the document keep their default.
void StatsDatabase::LoadTeamFileNames() {
    char path[64];
    XmlCompiledName("stats/filenames.xml", path, sizeof path);
    m_fileNames.assign(kMaxTeams, TeamFileName{});
    std::vector<uint8_t> bytes;
    RequireFile(path, bytes);
    std::vector<TeamFileNameSource> teams;
    std::string error;
    if (!ParseTeamFileNames(bytes.data(), bytes.size(), path, teams, error))
        FatalErrorf("%s: %s", path, error.c_str());
    // One document serves every data set: a data set's teams file may hold
    // fewer teams, and the entries past them go unused.
    if (teams.size() > static_cast<size_t>(kMaxTeams))
        FatalErrorf("%s: %zu teams, more than the %d the database has room for", path, teams.size(), kMaxTeams);
    for (size_t t = 0; t < teams.size() && t < static_cast<size_t>(m_numTeams); ++t) {
        TeamFileName& record = m_fileNames[t];
        // At most kNameSize - 1 characters are copied; a longer file name is cut there.
        std::strncpy(record.name, teams[t].fileName.c_str(), TeamFileName::kNameSize - 1);
        record.flags = TeamFileNameFlags(teams[t].uniqueKit.empty() ? nullptr : teams[t].uniqueKit.c_str(),
                                         teams[t].kitMaker, IsInternationalTeam(static_cast<int16_t>(t)));
    }
}

// Rebuilds every table from the disc and then brings the buffer back over them, so it also serves
// as a reload. The steps depend on each other: counts before tables, tables before the overlay,
// and ageing and form before the values.
void StatsDatabase::LoadDataForOutgame() {
    char path[64];
    // Kept because the flag is overwritten below while the name pools are built, and the overlay
    // step still needs its earlier value.
    const bool wasApplied = m_applied;

    // 1. Teams and players; their counts come from the files' sizes.
    RestoreCountsToFile();
    std::snprintf(path, sizeof path, "stats/teams_%s.dat", m_teamDataSet);
    {
        std::vector<uint8_t> bytes;
        RequireFile(path, bytes);
        if (bytes.size() % TeamStats::kSize != 0)
            FatalErrorf("%s: %zu bytes, not a whole number of %zu-byte teams", path, bytes.size(), TeamStats::kSize);
        // The file's size decides the team count here, replacing the header's figure.
        const size_t count = bytes.size() / TeamStats::kSize;
        // Balances, file names and the customisation flags have room for 935.
        if (count > static_cast<size_t>(kMaxTeams))
            FatalErrorf("%s: %zu teams, more than the %d the database has room for", path, count, kMaxTeams);
        m_teams.assign(count, TeamStats{});
        for (size_t i = 0; i < count; ++i) m_teams[i].Decode(bytes.data() + i * TeamStats::kSize);
        m_numTeams = static_cast<int>(count);
    }
    std::snprintf(path, sizeof path, "stats/players_%s.dat", m_teamDataSet);
    {
        std::vector<uint8_t> bytes;
        RequireFile(path, bytes);
        if (bytes.size() % PlayerStats::kSize != 0)
            FatalErrorf("%s: %zu bytes, not a whole number of %zu-byte players", path, bytes.size(),
                        PlayerStats::kSize);
        const size_t count = bytes.size() / PlayerStats::kSize;
        // Player ids are signed 16-bit values with -1 for none, so at most 32767 players fit, with
        // ids 0 to 32766.
        if (count > 0x7FFF) FatalErrorf("%s: %zu players, more than a player id can name", path, count);
        m_players.assign(count, PlayerStats{});
        for (size_t i = 0; i < count; ++i) m_players[i].Decode(bytes.data() + i * PlayerStats::kSize);
        m_numPlayers = static_cast<int>(count);
    }
    // RestoreCountsToFile published the header's player count; this publishes the counts taken
    // from the files.
    WriteMirrors();

    // 2. The value tables of the currencies.
    CurrencyLogic::BuildValueTables();

    // 3. The other tables, sized from the header's counts.
    LoadTable("stats/abilities.dat", m_header[StatsHeader::NUM_ABILITY_STATS_SETS], m_abilities);
    std::snprintf(path, sizeof path, "stats/likenesses_%s.dat", m_teamDataSet);
    LoadTable(path, m_header[StatsHeader::NUM_LIKENESS_STATS_SETS], m_likenesses);
    LoadTable("stats/kits.dat", m_header[StatsHeader::NUM_KIT_STATS_SETS], m_kits);
    LoadTable("stats/flags.dat", m_header[StatsHeader::NUM_FLAG_STATS_SETS], m_flags);
    // Team names follow the names code, not the team code: the Belgian game in French reads
    // teams_bel but team_names_full_fre.
    std::snprintf(path, sizeof path, "stats/team_names_full_%s.dat", m_nameDataSet);
    LoadNames(path, m_header[StatsHeader::NUM_TEAM_NAMES], m_teamNameChars, m_teamNames);
    std::snprintf(path, sizeof path, "stats/team_names_short_%s.dat", m_nameDataSet);
    LoadNames(path, m_header[StatsHeader::NUM_SHORT_TEAM_NAMES], m_shortTeamNameChars, m_shortTeamNames);
    // Version 10 is the one that DataSetCodes maps to "jap"; the others share the ASCII name
    // files.
    const bool japanese = m_gameVersion == 10;
    LoadNames(japanese ? "stats/first_names_jap.dat" : "stats/first_names_ascii.dat",
              m_header[StatsHeader::NUM_FIRST_NAMES], m_firstNameChars, m_firstNames);
    LoadNames(japanese ? "stats/surnames_jap.dat" : "stats/surnames_ascii.dat", m_header[StatsHeader::NUM_SURNAMES],
              m_surnameChars, m_surnames);

    // 4. Head index and original ratings; a short file leaves zeros.
    LoadZeroFilled("stats/headindex.dat", static_cast<size_t>(m_numPlayers), m_headIndex);
    // The capacity is fixed at 48620 bytes, two for each of 24310 ability sets, so sets created by
    // the user have a slot past those of the file.
    LoadZeroFilled("stats/OriginalPlayerRatings.dat", kOriginalRatingsSize, m_originalRatings);

    // 5. File names.
    LoadTeamFileNames();

    // 6. The overlay over the fresh tables.
    m_loaded = true;
    // Must follow the ratings load, because the walk copies ratings into created sets. A false
    // result needs no handling here: the buffer has been emptied by then and the load goes on with
    // the disc's records.
    ParseLoadedData();
    // Sized after the walk, so players created in the buffer have a slot too. The values stay zero
    // when the full preparation does not run.
    m_playerValues.assign(static_cast<size_t>(m_numPlayers), 0);
    m_teamRatings.assign(static_cast<size_t>(m_numTeams), 0);

    // 7. The full preparation: overlay copied in, ageing, form and values.
    if (m_link->FullPreparationRuns()) {
        // With the flag set, look-ups answer from the tables, which at this point still hold the
        // disc's records without the overlay.
        m_applied = true;
        BuildNamePools();
        // A buffer that already holds entries (one loaded from a card before
        // the first load) is copied in too; the flag set below makes the
        // look-ups read the tables only.
        m_applied = wasApplied || m_overlay.UsedLength() != 0;
        ApplyCustomisationsForQuickerSimulation();
        // From here the tables include the overlay's entries, and look-ups must use them to see
        // the ageing and form changes made next.
        m_applied = true;
        m_form = std::make_unique<FormStats>(*this);
        m_form->Load(*m_files);
        AgeAndApplyForm();
        // Values are worked out from the ability sets, so ageing and form must have changed those
        // first.
        CalculatePlayerValues();
    } else {
        // Regenerated players are rebuilt from the pools on every look-up.
        m_applied = true;
        BuildNamePools();
        // The overlay was not copied in on this path, so look-ups have to go through the buffer
        // again or the user's changes would not show.
        m_applied = false;
    }

    // 8. Team ratings.
    CalculateTeamRatings();
}

// Adjusts the ability sets in the tables themselves, so a second run would age the aged figures
// again. The full load calls it on freshly read tables.
void StatsDatabase::AgeAndApplyForm() {
    const uint16_t today = m_link->CurrentDay();
    // The header's count, not m_numPlayers, which may include players created in the buffer; those
    // are neither aged nor given form here.
    const int filePlayers = m_header[StatsHeader::NUM_PLAYERS];
    for (int p = 0; p < filePlayers && p < static_cast<int>(m_players.size()); ++p) {
        const PlayerStats& player = m_players[p];
        // An ability id past the table has no set to adjust, so the player is passed over.
        if (player.abilityId >= m_abilities.size()) continue;
        // A generated player's set holds for 25 and ages along his own curve.
        StatsRatings::AdjustStats(m_abilities[player.abilityId], player.GetAge(today),
                                  player.originalIndex == -1 ? p : -1);
        if (m_form) m_form->ApplyFormToPlayer(static_cast<int16_t>(p));
    }
}

// Goes through the look-ups rather than the tables, so it gives current values whether or not the
// overlay has been copied in.
void StatsDatabase::CalculatePlayerValues() {
    const uint16_t today = m_link->CurrentDay();
    // Sized again because the player count may have changed since the load.
    m_playerValues.assign(static_cast<size_t>(std::max(m_numPlayers, 0)), 0);
    for (int p = 0; p < m_numPlayers; ++p) {
        const PlayerStats player = GetPlayerStats(static_cast<int16_t>(p));
        // The head index is looked up by the player's original index, not his id. A generated
        // player has -1 there and counts as having 0.
        const uint8_t head = player.originalIndex >= 0 && static_cast<size_t>(player.originalIndex) < m_headIndex.size()
                                 ? m_headIndex[player.originalIndex]
                                 : 0;
        m_playerValues[p] = StatsRatings::PlayerValue(GetAbilityStats(player.abilityId), player, today, head);
    }
}

// Reads through the current file source, so SetFileSource must come first when another source is
// wanted.
void StatsDatabase::LoadAgeingStats() { AgeingStats::Load(*m_files); }

// While the flag is clear, look-ups read through the overlay and could miss a change made in the
// table, hence the null. The pointer goes into a vector: do not keep it across a load or an
// unload.
AbilityStats* StatsDatabase::MutableAbilityStats(uint16_t ability) {
    if (!m_applied || ability >= m_abilities.size()) return nullptr;
    return &m_abilities[ability];
}

// Drops the tables and what was derived from them, but keeps the header, the counts, the buffer,
// the bank balances and the applied flag, so a later LoadDataForOutgame can bring the same state
// back.
void StatsDatabase::UnloadData() {
    m_teams.clear();
    m_players.clear();
    m_abilities.clear();
    m_likenesses.clear();
    m_kits.clear();
    m_flags.clear();
    m_teamNames.clear();
    m_shortTeamNames.clear();
    m_firstNames.clear();
    m_surnames.clear();
    m_headIndex.clear();
    m_originalRatings.clear();
    m_fileNames.clear();
    m_playerValues.clear();
    m_teamRatings.clear();
    FreeNamePools();
    m_form.reset();
    m_searchResult = {};
    m_searchTeams = {};
    m_loaded = false;
}

// Takes back whatever the buffer added to the counts. Without it a second walk would count the new
// names twice. Team, team name, kit and flag counts are not touched, as the walk never raises
// them.
void StatsDatabase::RestoreCountsToFile() {
    m_numPlayers = m_header[StatsHeader::NUM_PLAYERS];
    m_numFirstNames = m_header[StatsHeader::NUM_FIRST_NAMES];
    m_numSurnames = m_header[StatsHeader::NUM_SURNAMES];
    m_numAbilities = m_header[StatsHeader::NUM_ABILITY_STATS_SETS];
    m_numLikenesses = m_header[StatsHeader::NUM_LIKENESS_STATS_SETS];
    WriteMirrors();
}

// Makes the database ready for a new buffer: counts back to the header's, used length zero, and
// marked as not parsed until ParseLoadedData has run.
void StatsDatabase::PrepareForFullLoad() {
    RestoreCountsToFile();
    m_overlay.SetUsedLength(0);
    m_cursor = 0;
    m_overlayParsed = false;
}

// Call after any change to a count, or code that reads StatsCounts sees the old figure.
void StatsDatabase::WriteMirrors() const {
    StatsCounts::NumTotalTeams = m_numTeams;
    StatsCounts::NumTotalTeamNames = m_numTeamNames;
    StatsCounts::NumTotalShortTeamNames = m_numShortTeamNames;
    StatsCounts::NumTotalKits = m_numKits;
    StatsCounts::NumTotalFlags = m_numFlags;
    StatsCounts::NumTotalPlayers = m_numPlayers;
    StatsCounts::NumTotalAbilities = m_numAbilities;
    StatsCounts::NumTotalLikenesses = m_numLikenesses;
    StatsCounts::NumTotalFirstNames = m_numFirstNames;
    StatsCounts::NumTotalSurnames = m_numSurnames;
}

// ---- The overlay walk ----

bool StatsDatabase::CheckOverlay() const {
    const uint8_t* bytes = m_overlay.Bytes();
    for (uint32_t i = 0; i < kNumCamFaceSlots; ++i) {
        const uint8_t* slot = bytes + kTeamFlagsSize + i * kCamFaceSlotSize;
        // A slot is a 16-bit player id followed by a file name, and -1 marks it free. The name
        // must have its zero within the slot, or reading it as a string would run into the next
        // one.
        const int16_t player = platform::ReadS16LE(slot);
        if (player == -1) continue;
        if (player < 0 || std::memchr(slot + 2, 0, kCamFaceNameSize) == nullptr) return false;
    }
    // Before a load only the header's team count is known; afterwards the count from the teams
    // file applies.
    const int teamCount = m_loaded ? m_numTeams : m_header[StatsHeader::NUM_TEAMS];
    const int fileAbilities = m_header[StatsHeader::NUM_ABILITY_STATS_SETS];
    int firstNames = 0, surnames = 0;
    int32_t players = m_header[StatsHeader::NUM_PLAYERS];
    int32_t abilities = fileAbilities;
    std::vector<uint32_t> nameEntries;
    uint32_t at = 0;
    while (at + kEntryHeaderSize <= kEntryAreaSize) {
        const uint16_t type = m_overlay.TypeAt(at);
        if (type == kEnd) break;
        const uint32_t length = m_overlay.DataLength(type);
        // A zero length means an unknown type, which could not be stepped over. The second test
        // keeps each entry inside the area, so ParseLoadedData can walk the same entries without
        // checking again.
        if (length == 0 || at + kEntryHeaderSize + length > kEntryAreaSize) return false;
        const uint16_t id = m_overlay.IdAt(at);
        switch (type) {
            case kTeam:
                if (id >= teamCount) return false;
                break;
            case kPlayer:
            case kNewPlayer:
                // The count becomes id + 1 and must stay a signed 16-bit value.
                if (id >= 0x7FFF) return false;
                // Bytes 8 and 9 of a player record repeat his id and must agree with the entry's
                // own.
                if (type == kPlayer && platform::ReadU16LE(m_overlay.DataAt(at) + 8) != id) return false;
                if (id >= players) players = id + 1;
                break;
            case kTeamName:
                if (id >= m_header[StatsHeader::NUM_TEAM_NAMES]) return false;
                break;
            case kShortTeamName:
                if (id >= m_header[StatsHeader::NUM_SHORT_TEAM_NAMES]) return false;
                break;
            case kFirstName:
                // New name ids can only be judged once the number of new names is known, so the
                // entries are noted here and checked after the walk.
                ++firstNames;
                nameEntries.push_back(at);
                break;
            case kSurname:
                ++surnames;
                nameEntries.push_back(at);
                break;
            case kAbility:
                // Every set needs its two bytes in the original ratings, which gives ids 0 to
                // 24309.
                if (id >= kOriginalRatingsSize / 2) return false;
                if (id >= abilities) abilities = id + 1;
                break;
            case kLikeness:
                if (id >= 0x7FFF) return false;
                break;
            case kKit:
                if (id >= m_header[StatsHeader::NUM_KIT_STATS_SETS]) return false;
                break;
            case kFlag:
                if (id >= m_header[StatsHeader::NUM_FLAG_STATS_SETS]) return false;
                break;
        }
        at += kEntryHeaderSize + length;
    }
    // New names take the ids just past the table, one each.
    const int32_t firstLimit = m_header[StatsHeader::NUM_FIRST_NAMES] + firstNames;
    const int32_t surnameLimit = m_header[StatsHeader::NUM_SURNAMES] + surnames;
    if (firstLimit > 0x7FFF || surnameLimit > 0x7FFF) return false;
    // With 1000 first names on the disc and two new ones in the buffer, ids 1000 and 1001 pass,
    // while 999 and 1002 are refused.
    for (uint32_t entry : nameEntries) {
        const bool first = m_overlay.TypeAt(entry) == kFirstName;
        const int32_t id = m_overlay.IdAt(entry);
        const int32_t low = m_header[first ? StatsHeader::NUM_FIRST_NAMES : StatsHeader::NUM_SURNAMES];
        if (id < low || id >= (first ? firstLimit : surnameLimit)) return false;
    }
    // The ids were limited during the walk, so this mainly catches header counts that are too
    // large themselves.
    return players <= 0x7FFF && abilities <= 0x7FFF;
}

// Checks the whole buffer before changing any count, then raises the counts to cover its entries.
// The counts must be at the file's figures beforehand, as after RestoreCountsToFile, because each
// new name adds one.
bool StatsDatabase::ParseLoadedData() {
    m_cursor = 0;
    if (!CheckOverlay()) {
        // Refused whole: nothing of a bad buffer stays.
        ClearCustomisations();
        m_overlay.ClearCamFaces();
        m_overlayParsed = true;
        return false;
    }
    const int fileAbilities = m_header[StatsHeader::NUM_ABILITY_STATS_SETS];
    uint32_t at = 0;
    while (at + kEntryHeaderSize <= kEntryAreaSize) {
        const uint16_t type = m_overlay.TypeAt(at);
        if (type == kEnd) break;
        const uint16_t id = m_overlay.IdAt(at);
        switch (type) {
            case kPlayer:
            case kNewPlayer:
                // The count follows the highest id, not the number of entries: with 25000 players,
                // an entry for id 25003 makes it 25004.
                if (id >= m_numPlayers) m_numPlayers = id + 1;
                break;
            case kFirstName: ++m_numFirstNames; break;
            case kSurname: ++m_numSurnames; break;
            case kAbility:
                if (id >= m_numAbilities) m_numAbilities = id + 1;
                // A set with no usable source keeps its rating as it is.
                if (id >= fileAbilities && m_overlay.SubIdAt(at) < fileAbilities &&
                    m_overlay.SubIdAt(at) < kOriginalRatingsSize / 2 && m_originalRatings.size() >= kOriginalRatingsSize) {
                    // A created set takes over the original rating of the set named by its sub-id.
                    // When the buffer is parsed before the tables are loaded there are no ratings
                    // yet and this is skipped; LoadDataForOutgame walks the buffer again and does
                    // it then.
                    const uint16_t subId = m_overlay.SubIdAt(at);
                    platform::WriteU16LE(&m_originalRatings[2u * id], platform::ReadU16LE(&m_originalRatings[2u * subId]));
                }
                break;
            case kLikeness:
                if (id >= m_numLikenesses) m_numLikenesses = id + 1;
                break;
            default: break;
        }
        at += m_overlay.EntryLength(at);
    }
    // The walk stopped at the end mark or where no further header fits, so this offset is where
    // the next entry goes.
    m_overlay.SetUsedLength(at);
    m_overlayParsed = true;
    // The buffer now matches what was loaded, so nothing counts as changed.
    m_changed[0] = m_changed[1] = false;
    WriteMirrors();
    return true;
}

// Copies the whole fixed-size buffer, unused space included, because DeserialiseCustomisations
// accepts exactly that size.
std::vector<uint8_t> StatsDatabase::SerialiseCustomisations() const {
    return std::vector<uint8_t>(m_overlay.Bytes(), m_overlay.Bytes() + kBufferSize);
}

bool StatsDatabase::DeserialiseCustomisations(const uint8_t* bytes, size_t size) {
    // Tested before anything is touched, so a wrong size leaves the current customisations in
    // place. Bad contents are found only after the copy, and then the buffer ends up empty.
    if (size != kBufferSize) return false;
    PrepareForFullLoad();
    std::memcpy(m_overlay.Bytes(), bytes, kBufferSize);
    // The record tables are not rebuilt here; a later LoadDataForOutgame copies the entries in
    // when the full preparation runs.
    return ParseLoadedData();
}
