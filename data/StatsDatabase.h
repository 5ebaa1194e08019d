#pragma once
// The team and player database: the disc's tables, the user's customisation
// buffer over them, and the queries, search and transfers that read and
// change them. One instance, gStatsDatabase.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/CustomisationBuffer.h"
#include "data/ManagementLink.h"
#include "data/StaticTeamData.h"
#include "data/StatsFiles.h"
#include "data/StatsRecords.h"

inline constexpr int kMaxTeams = 935;
inline constexpr uint32_t kOriginalRatingsSize = 48620;
inline constexpr int kNumNationalities = 176;

// Search criteria of the transfer screens; the comments give the reset
// values ("any" unless said).
struct SearchCriteria {
    uint8_t positionGroup = 0;   // 0 keepers, 1 defenders, 2 midfielders, 3 strikers
    uint8_t valueBand = 8;       // 0-7, 8 any
    int16_t nationality = -1;
    int32_t transferStatus = 0;  // 0 any, 1-3: status 0-2
    int32_t countryRefusal = 0;
    uint8_t ratingBand = 5;      // 0-4, 5 any
    int16_t surnameInitial = -1;
    int16_t teamScope = -1;      // -1: the professional players
    int16_t singleTeam = -1;
    uint8_t ageBand = 5;         // 0-4, 5 any
    int16_t excludedTeam = -1;   // the searching club
    int16_t extraTeam = -1;
};

// A name of the tables: 16-bit characters, zero-terminated.
struct NameText {
    static constexpr int kMaxChars = 128;
    uint16_t chars[kMaxChars + 1] = {};
    const uint16_t* c_str() const { return chars; }
    bool Empty() const { return chars[0] == 0; }
    // The name in single-byte characters (characters above 255 become '?').
    std::string Ascii() const;
    static NameText FromAscii(const char* text);
};

class FormStats;
class UnicodeString;

// A player the season retires at its end, and his team.
struct PlayerToRetire {
    int16_t player = -1;
    int16_t team = -1;
};

// One entry of a nationality's name pool.
struct NamePoolEntry {
    uint16_t firstNameAndPosition;  // first name id bits 0-12, position bits 13-15
    uint16_t surnameId;
    uint16_t likenessId;
};

class StatsDatabase {
public:
    StatsDatabase();
    ~StatsDatabase();
    StatsDatabase(const StatsDatabase&) = delete;
    StatsDatabase& operator=(const StatsDatabase&) = delete;

    // ---- Files and loading ----
    // Where the files come from (not owned); the file layer until another
    // is set (the tools read a disc directory, the tests memory).
    void SetFileSource(StatsFileSource* source) { m_files = source; }
    void SetManagementLink(ManagementLink* link) { m_link = link ? link : &m_defaultLink; }
    ManagementLink& Link() const { return *m_link; }
    StatsFileSource& Files() const { return *m_files; }

    // The two data-set codes of a game version and language.
    static void DataSetCodes(int gameVersion, int language, char team[4], char names[4]);
    void SelectDataSet(int gameVersion, int language);
    const char* TeamDataSet() const { return m_teamDataSet; }
    const char* NameDataSet() const { return m_nameDataSet; }
    void LoadStatsHeader();
    void LoadDataForOutgame();
    void UnloadData();
    void PrepareForFullLoad();
    bool ParseLoadedData();
    bool IsLoaded() const { return m_loaded; }

    // The buffer as saved, and loading a saved one: a buffer that is not
    // exactly the buffer's size, or that fails the parse, is refused whole
    // and the database keeps the disc's records.
    std::vector<uint8_t> SerialiseCustomisations() const;
    bool DeserialiseCustomisations(const uint8_t* bytes, size_t size);

    // ---- Counts ----
    const StatsHeader& Header() const { return m_header; }
    int NumTeams() const { return m_numTeams; }
    int NumPlayers() const { return m_numPlayers; }
    int NumFirstNames() const { return m_numFirstNames; }
    int NumSurnames() const { return m_numSurnames; }
    int NumAbilitySets() const { return m_numAbilities; }
    int NumLikenessSets() const { return m_numLikenesses; }
    int NumTeamNames() const { return m_numTeamNames; }
    int NumShortTeamNames() const { return m_numShortTeamNames; }
    int NumKits() const { return m_numKits; }
    int NumFlags() const { return m_numFlags; }
    bool AreCustomisationsApplied() const { return m_applied; }
    void SetCustomisationsApplied(bool applied) { m_applied = applied; }
    bool CustomisationsChanged() const { return m_changed[0] || m_changed[1]; }

    // ---- Look-ups (Queries) ----
    TeamStats GetTeamStats(int16_t team) const;
    // GetTeamStats(team).countryId, without copying the record.
    uint16_t GetTeamCountry(int16_t team) const;
    // Appends every team whose country is `country`, in id order.
    void ListTeamsOfCountry(uint16_t country, std::vector<int16_t>& teams) const;
    PlayerStats GetPlayerStats(int16_t player) const;
    AbilityStats GetAbilityStats(uint16_t ability) const;
    AbilityStats GetPlayerAbilityStats(int16_t player) const;
    LikenessStats GetLikenessStats(uint16_t likeness) const;
    LikenessStats GetPlayerLikenessStats(int16_t player) const;
    SingleKitData GetKit(uint16_t kit) const;
    SingleKitData GetTeamOutfieldHomeKit(int16_t team) const { return GetKit(GetTeamStats(team).KitIdAt(0)); }
    SingleKitData GetTeamOutfieldAwayKit(int16_t team) const { return GetKit(GetTeamStats(team).KitIdAt(1)); }
    SingleKitData GetTeamKeeperHomeKit(int16_t team) const { return GetKit(GetTeamStats(team).KitIdAt(2)); }
    SingleKitData GetTeamKeeperAwayKit(int16_t team) const { return GetKit(GetTeamStats(team).KitIdAt(3)); }
    LayerData GetFlag(uint16_t flag) const;
    LayerData GetTeamFlagData(int16_t team) const { return GetFlag(GetTeamStats(team).FlagId()); }
    // Names, copied out of the tables or the buffer (always terminated).
    NameText GetTeamName(int16_t nameId) const;
    NameText GetTeamTeamName(int16_t team) const { return GetTeamName(GetTeamStats(team).fullNameId); }
    // The nation's name: the full name of the team that the first AREA of
    // "stats/countries.xml" with this ID names by its NAMEID (not -1, a team
    // of the database); else text 2157.
    static constexpr int kUnknownNationalityText = 2157;
    void GetNationalityString(UnicodeString& out, int nationality) const;
    // Empty for a team without a short name (id -1).
    NameText GetTeamShortTeamName(int16_t team) const;
    NameText GetFirstName(uint16_t id) const;
    NameText GetSurname(uint16_t id) const;
    NameText GetPlayerFirstName(int16_t player) const { return GetFirstName(GetPlayerStats(player).firstNameId); }
    NameText GetPlayerSurname(int16_t player) const { return GetSurname(GetPlayerStats(player).surnameId); }
    uint8_t GetTeamRating(int16_t team) const;
    uint16_t GetOriginalStatsRating(uint16_t ability) const;
    bool HasUniqueHead(int16_t originalIndex) const;
    const char* GetFileNameString(int16_t team) const;
    bool HasUniqueBadge(int16_t team) const;
    bool HasUniqueKit(int16_t team) const;
    bool UsesUniqueKit(int16_t team, int teamKit) const;
    int16_t GetBaseSquadPlayerId(int16_t team, int slot) const;
    bool IsClubTeam(int16_t team) const;
    bool IsInternationalTeam(int16_t team) const;
    bool IsSchoolTeam(int16_t team) const;
    bool IsTimeWarpTeam(int16_t team) const;
    int16_t GetPlayersTeam(int16_t player) const;
    uint32_t GetPlayerValue(int16_t player) const;

    // ---- Teams for a match or the squad screens ----
    // The squad, roles, formation, shirt numbers and abilities.
    void LoadTeamBasicData(int16_t team, StaticTeamData& out) const;
    // All of it: names, kits, flag, file name and the players' records too.
    // gMatchData's Load{Home,Away}Team{Full,Basic}Data fill its teams
    // through these.
    void LoadTeamFullData(int16_t team, StaticTeamData& out) const;

    // ---- Bank balances ----
    uint32_t GetTeamBankBalance(int16_t team) const;
    void SetTeamBankBalance(int16_t team, uint32_t amount);
    void AddToTeamBankBalance(int16_t team, uint32_t amount);
    int32_t SubtractFromTeamBankBalance(int16_t team, uint32_t amount);
    void ClearTeamBankBalances();

    // ---- Search ----
    SearchCriteria& Criteria() { return m_criteria; }
    void ResetSearchCriteria();
    // `filter`, when given, has one flag per player id; a player passes only
    // with a non-zero flag.
    void Search(const uint8_t* filter = nullptr);
    const std::vector<int16_t>& SearchResult() const { return m_searchResult; }
    std::vector<int16_t>& SearchTeamList() { return m_searchTeams; }
    bool PassesSearch(int16_t player, const uint8_t* filter) const;
    // The rating band a search tests the player against.
    int SearchRatingBand(int16_t player) const;
    static int PositionGroup(int position);
    static int AgeBand(int age);
    static int RatingBand(int rating);

    // ---- Transfers ----
    // False, changing nothing, when the player is not in the seller's squad
    // or the buyer has no empty slot.
    bool TransferPlayer(int16_t player, int16_t seller, int16_t buyer, uint32_t fee, int wantedNumber);
    bool InsertNewPlayerIntoTeam(int16_t team, int16_t copyOf, int slot);
    // The lowest number from `from` to `to` that no slot of the team uses; 0
    // when all are taken.
    static int LowestFreeShirtNumber(const TeamStats& team, int from, int to);

    // ---- Customisations ----
    bool FindCustomisation(uint16_t type, int32_t id);
    bool RemoveCustomisation();
    int CountCustomisationReferences(uint16_t type, uint16_t id);
    int FindFirstName(const uint16_t* text) const;
    int FindSurname(const uint16_t* text) const;
    bool CustomiseTeamStats(int16_t team, const TeamStats& record);
    bool CustomisePlayerStats(int16_t team, int16_t player, const PlayerStats& record);
    // A set beyond the file's count records the set whose original rating it
    // takes: `sourceSet`, or by default the set of the player he was made from.
    bool CustomiseAbilityStats(int16_t team, int16_t player, const AbilityStats& record, int32_t sourceSet = -1);
    bool CustomiseLikenessStats(int16_t team, int16_t player, const LikenessStats& record);
    bool CustomiseSingleKitData(int16_t team, int teamKit, const SingleKitData& record);
    bool CustomiseFlag(int16_t team, const LayerData& record);
    bool CustomiseFullTeamName(int16_t team, const uint16_t* text);
    bool CustomiseFirstName(int16_t team, int16_t player, const uint16_t* text);
    bool CustomiseSurname(int16_t team, int16_t player, const uint16_t* text);
    bool CustomiseManagerFirstName(int16_t team, const uint16_t* text);
    bool CustomiseManagerSurname(int16_t team, const uint16_t* text);
    bool CustomiseNewPlayer(int16_t team, int16_t player, uint16_t ability, const NewPlayerSeed& seed);
    // The new player's id, or -1 when the buffer is full.
    int AddNewPlayerStats(const PlayerStats& record, uint16_t likeness, uint16_t ability);
    void ClearCustomisations();
    bool DeleteCustomisedTeam(int16_t team);
    std::set<int16_t> GetCustomisedTeamsList() const;
    void ApplyCustomisationsForQuickerSimulation();
    bool AddCamFacePlayer(int16_t player, const char* fileName);
    void RemoveCamFacePlayer(int16_t player);
    const char* GetPlayerCamFaceFilename(int16_t player) const { return m_overlay.GetCamFaceFilename(player); }
    bool HasPlayerGotCamFace(int16_t player) const { return GetPlayerCamFaceFilename(player) != nullptr; }
    const CustomisationBuffer& Overlay() const { return m_overlay; }
    uint32_t FreeCustomisationBytes() const { return m_overlay.FreeBytes(); }

    // ---- Ratings, values, ageing and form ----
    void CalculateTeamRatings();
    void ReCalculateTeamRating(int16_t team);
    // The ageing curves, read once (the front end's program asks first).
    void LoadAgeingStats();
    void CalculatePlayerValues();
    // The form model of the current load; null while nothing is loaded.
    FormStats* Form() const { return m_form.get(); }
    // The table's ability record, to be changed in place; null when the
    // tables do not hold it (not loaded, or read through the overlay).
    AbilityStats* MutableAbilityStats(uint16_t ability);

    // ---- Retirement and regeneration ----
    void BuildNamePools();
    void FreeNamePools() {
        m_namePools.clear();
        m_namePoolPositions.clear();
        m_regenerated.clear();
    }
    uint16_t PickFromNamePool(uint32_t seed, int what, int nationality, int position) const;
    // A regenerated player's record from its seed.
    PlayerStats GenerateNewPlayer(const NewPlayerSeed& seed, int16_t player, uint16_t ability) const;
    // The player's id passes to a new young player of his nationality with
    // the ability set `ability`.
    bool ReplaceWithNewPlayer(int16_t player, int16_t team, uint16_t ability);
    // Null: nothing to do.
    void RetirePlayers(const std::vector<PlayerToRetire>* players);
    // Reloads so that ages (and values) are those of the season's day.
    void AgePlayers(bool apply);

private:
    // The file's ability set a player's own set derives from; 0xFFFF when none.
    uint16_t OriginalAbilitySet(int16_t player) const;
    void RequireFile(const char* path, std::vector<uint8_t>& out);
    template <typename Record>
    void LoadTable(const char* path, int count, std::vector<Record>& table);
    void LoadNames(const char* path, int count, int chars, std::vector<uint16_t>& table);
    void LoadZeroFilled(const char* path, size_t capacity, std::vector<uint8_t>& table);
    void LoadTeamFileNames();
    void WriteMirrors() const;
    void RestoreCountsToFile();
    void MarkChanged(int16_t team);
    // Ageing and form on every player of the file, as the full load does.
    void AgeAndApplyForm();
    // A dry walk of the buffer: false when any entry is of an unknown type,
    // runs past the entry area, or names an id outside its table or the
    // range a created record can take.
    bool CheckOverlay() const;

    // Current records from the overlay (clear applied flag) or the tables.
    int32_t OverlayEntryFor(uint16_t type, uint16_t id) const;
    template <typename Record>
    Record CurrentRecord(uint16_t type, int id, const std::vector<Record>& table, int fileCount,
                         bool overlayBeyondFile) const;
    static NameText NameFromTable(const std::vector<uint16_t>& table, int chars, int id);
    NameText NameFromOverlay(uint32_t at) const;

    bool CustomiseEntry(uint16_t type, uint16_t id, uint16_t subId, const uint8_t* data, int16_t team);
    bool CustomiseName(int16_t team, int16_t player, const uint16_t* text, bool surname, bool manager);
    void RemoveEntryRenumbering(uint16_t type, uint16_t id);
    template <typename Record>
    void CopyIntoTable(std::vector<Record>& table, uint32_t id, uint32_t limit, const uint8_t* data);
    bool PassesSearch(int16_t player, const uint8_t* filter, const TeamStats* excluded, const CalendarDate& today) const;
    CalendarDate SearchDate() const;

    bool m_applied = false;
    CustomisationBuffer m_overlay;
    uint32_t m_cursor = 0;
    bool m_overlayParsed = true;
    bool m_changed[2] = {false, false};

    StatsHeader m_header;
    int m_numTeams = 0, m_numTeamNames = 0, m_numShortTeamNames = 0, m_numKits = 0, m_numFlags = 0;
    int m_numPlayers = 0, m_numFirstNames = 0, m_numSurnames = 0, m_numAbilities = 0, m_numLikenesses = 0;
    int m_firstNameChars = 0, m_surnameChars = 0, m_teamNameChars = 0, m_shortTeamNameChars = 0;

    std::vector<TeamStats> m_teams;
    std::vector<PlayerStats> m_players;
    std::vector<AbilityStats> m_abilities;
    std::vector<LikenessStats> m_likenesses;
    std::vector<SingleKitData> m_kits;
    std::vector<LayerData> m_flags;
    std::vector<uint16_t> m_teamNames, m_shortTeamNames, m_firstNames, m_surnames;
    std::vector<uint8_t> m_headIndex;
    std::vector<uint8_t> m_originalRatings;  // u16 per ability set, as on the disc
    std::vector<TeamFileName> m_fileNames;
    std::vector<uint32_t> m_playerValues;
    std::vector<uint8_t> m_teamRatings;
    std::vector<std::vector<NamePoolEntry>> m_namePools;
    // Per pool, one bit for each position code its entries hold.
    std::vector<uint8_t> m_namePoolPositions;
    // The last rebuild of each regenerated player id over the current pools:
    // its inputs, its record and the shared generator's state after it (a
    // rebuild draws from that generator, and whoever draws next must see the
    // same numbers whether the record was rebuilt or remembered).
    struct Regenerated {
        bool known = false;
        NewPlayerSeed seed;
        uint16_t ability = 0;
        PlayerStats record;
        uint32_t seedAfter = 0;
    };
    mutable std::vector<Regenerated> m_regenerated;
    // The applied table's record where a look-up would answer with it, else
    // null.
    const PlayerStats* AppliedPlayer(int16_t player) const;
    const AbilityStats* AppliedAbility(uint16_t ability) const;
    PlayerStats BuildNewPlayer(const NewPlayerSeed& seed, int16_t player, uint16_t ability) const;
    std::unique_ptr<FormStats> m_form;
    uint32_t m_balances[kMaxTeams] = {};

    SearchCriteria m_criteria;
    std::vector<int16_t> m_searchResult;
    std::vector<int16_t> m_searchTeams;
    bool m_loaded = false;

    char m_teamDataSet[4] = "eng";
    char m_nameDataSet[4] = "eng";
    int m_gameVersion = 0;

    StatsFileSource* m_files = nullptr;
    FileLayerSource m_defaultFiles;
    ManagementLink m_defaultLink;
    ManagementLink* m_link = &m_defaultLink;
};

extern StatsDatabase gStatsDatabase;

// Mirrors of the current counts for code without the database at hand.
struct StatsCounts {
    static int32_t NumTotalTeams;
    static int32_t NumTotalTeamNames;
    static int32_t NumTotalShortTeamNames;
    static int32_t NumTotalKits;
    static int32_t NumTotalFlags;
    static int32_t NumTotalPlayers;
    static int32_t NumTotalAbilities;
    static int32_t NumTotalLikenesses;
    static int32_t NumTotalFirstNames;
    static int32_t NumTotalSurnames;
};
