// The customisation operations: every user edit becomes an entry of the
// buffer, never a change of the disc's tables (except the copy made for
// quicker look-ups once the buffer has been applied).
#include <algorithm>
#include <cstring>
#include <functional>

#include "data/StatsDatabase.h"
#include "platform/ByteOrder.h"

using namespace Customisation;

namespace {

// Covers plain letters and the Latin-1 ones, whose cases also lie 32 apart: 0xE9 becomes 0xC9.
// 0xF7 is the division sign and has no capital, so it is left out.
uint16_t Capital(uint16_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<uint16_t>(c - 32);
    return c;
}

// Stops at the limit, so a name that fills its whole array needs no terminator.
int Length(const uint16_t* text, int limit) {
    int n = 0;
    while (n < limit && text[n]) ++n;
    return n;
}

// Equal in capitals, ignoring the trailing spaces of `typed`.
bool SameName(const uint16_t* stored, const uint16_t* typed) {
    // Only the typed text is trimmed: "Berg " matches a stored "BERG", but a stored name that ends
    // in a space matches no typed one.
    int typedLength = Length(typed, NameText::kMaxChars);
    while (typedLength > 0 && typed[typedLength - 1] == ' ') --typedLength;
    const int storedLength = Length(stored, NameText::kMaxChars);
    if (storedLength != typedLength) return false;
    for (int i = 0; i < typedLength; ++i)
        if (Capital(stored[i]) != Capital(typed[i])) return false;
    return true;
}

// A name's entry bytes: the text cut to leave its terminator, zero-padded.
std::vector<uint8_t> NameBytes(const uint16_t* text, uint32_t size) {
    std::vector<uint8_t> bytes(size, 0);
    // `size` counts bytes, two for each character: a size of 32 gives 15 characters and leaves the
    // last two bytes zero as the terminator.
    const int chars = static_cast<int>(size / 2) - 1;
    const int n = Length(text, chars);
    for (int i = 0; i < n; ++i) platform::WriteU16LE(&bytes[2 * i], text[i]);
    return bytes;
}

}  // namespace

// A negative team marks the buffer as changed without marking a team, as AddNewPlayerStats needs
// for a player who is in no squad yet.
void StatsDatabase::MarkChanged(int16_t team) {
    m_changed[0] = m_changed[1] = true;
    if (team >= 0) m_overlay.SetTeamCustomised(team, true);
}

// Leaves the cursor on the entry for RemoveCustomisation to act on. A miss sets it to 0, which is
// a valid position in a filled buffer, so remove only after a true result.
bool StatsDatabase::FindCustomisation(uint16_t type, int32_t id) {
    const int32_t at = m_overlay.Find(type, id);
    m_cursor = at < 0 ? 0 : static_cast<uint32_t>(at);
    return at >= 0;
}

// `data` must hold as many bytes as the buffer keeps for this type. `subId` counts only for a new
// entry; an existing one keeps its own, so a created player still names the player he was copied
// from after later edits.
bool StatsDatabase::CustomiseEntry(uint16_t type, uint16_t id, uint16_t subId, const uint8_t* data, int16_t team) {
    const int32_t at = m_overlay.Find(type, id);
    if (at >= 0) {
        std::memcpy(m_overlay.DataAt(static_cast<uint32_t>(at)), data, m_overlay.DataLength(type));
    } else if (!m_overlay.Append(type, id, subId, data)) {
        return false;
    }
    MarkChanged(team);
    return true;
}

// Ids at or above the file's count belong to created records, which have no row in the table; they
// are passed over and live in the buffer alone.
template <typename Record>
void StatsDatabase::CopyIntoTable(std::vector<Record>& table, uint32_t id, uint32_t limit, const uint8_t* data) {
    if (id < limit && id < table.size()) table[id].Decode(data);
}

bool StatsDatabase::CustomiseTeamStats(int16_t team, const TeamStats& record) {
    if (team < 0 || team >= m_numTeams) return false;
    // An unchanged record answers true without using buffer space or marking the team as
    // customised.
    if (GetTeamStats(team) == record) return true;
    uint8_t bytes[TeamStats::kSize];
    record.Encode(bytes);
    if (!CustomiseEntry(kTeam, static_cast<uint16_t>(team), 0xFFFF, bytes, team)) return false;
    // Once the buffer has been applied the table holds copies of its entries, so each edit must
    // reach both or the two would disagree.
    if (m_applied) CopyIntoTable(m_teams, team, m_header[StatsHeader::NUM_TEAMS], bytes);
    return true;
}

bool StatsDatabase::CustomisePlayerStats(int16_t team, int16_t player, const PlayerStats& given) {
    // Ids are kept as signed 16-bit values, with negative ones meaning no player.
    if (player < 0 || player >= 0x7FFF) return false;
    // The record always carries its own id: a saved buffer is checked for it.
    PlayerStats record = given;
    record.playerId = player;
    if (GetPlayerStats(player) == record) return true;
    uint8_t bytes[PlayerStats::kSize];
    record.Encode(bytes);
    // The player's own id as sub id says that he was not copied from anyone; OriginalAbilitySet
    // ends its search on it.
    if (!CustomiseEntry(kPlayer, static_cast<uint16_t>(player), static_cast<uint16_t>(player), bytes, team))
        return false;
    if (m_applied) CopyIntoTable(m_players, player, m_header[StatsHeader::NUM_PLAYERS], bytes);
    return true;
}

// Finds the file's ability set behind a player. If created player 1501 copies created player 1500,
// who copies player 20 with file set 45, the answer is 45. 0xFFFF means that none was found, and
// the limit of eight steps also ends a circle of copies.
uint16_t StatsDatabase::OriginalAbilitySet(int16_t player) const {
    const int fileAbilities = m_header[StatsHeader::NUM_ABILITY_STATS_SETS];
    // A created player's entry names the player he copies; follow a few
    // links in case that one was created too.
    for (int step = 0; step < 8 && player >= 0; ++step) {
        const uint16_t ability = GetPlayerStats(player).abilityId;
        if (ability < fileAbilities) return ability;
        const int32_t at = m_overlay.Find(kPlayer, static_cast<uint16_t>(player));
        if (at < 0) break;
        // As a signed value a sub id of 0xFFFF becomes -1, which ends the loop.
        const int16_t copied = static_cast<int16_t>(m_overlay.SubIdAt(static_cast<uint32_t>(at)));
        if (copied == player) break;
        player = copied;
    }
    return 0xFFFF;
}

// The edit belongs to the ability set, not to the player, so players who share the set's id change
// together.
bool StatsDatabase::CustomiseAbilityStats(int16_t team, int16_t player, const AbilityStats& record, int32_t sourceSet) {
    const uint16_t id = GetPlayerStats(player).abilityId;
    if (GetAbilityStats(id) == record) return true;
    uint8_t bytes[AbilityStats::kSize];
    record.Encode(bytes);
    const int fileAbilities = m_header[StatsHeader::NUM_ABILITY_STATS_SETS];
    uint16_t subId = 0xFFFF;
    // A created set notes the file set it came from: the caller's `sourceSet` if that lies in the
    // file, else the one traced through the player. A file set needs no source and keeps 0xFFFF.
    if (id >= fileAbilities)
        subId = sourceSet >= 0 && sourceSet < fileAbilities ? static_cast<uint16_t>(sourceSet) : OriginalAbilitySet(player);
    if (!CustomiseEntry(kAbility, id, subId, bytes, team)) return false;
    if (m_applied) CopyIntoTable(m_abilities, id, m_header[StatsHeader::NUM_ABILITY_STATS_SETS], bytes);
    return true;
}

bool StatsDatabase::CustomiseLikenessStats(int16_t team, int16_t player, const LikenessStats& record) {
    const uint16_t id = GetPlayerStats(player).likenessId;
    if (GetLikenessStats(id) == record) return true;
    uint8_t bytes[8] = {};
    record.Encode(bytes);
    // Set after the encoding, so that the eighth byte is 0xFF whatever Encode wrote there.
    bytes[7] = 0xFF;
    if (!CustomiseEntry(kLikeness, id, 0xFFFF, bytes, team)) return false;
    if (m_applied) CopyIntoTable(m_likenesses, id, m_header[StatsHeader::NUM_LIKENESS_STATS_SETS], bytes);
    return true;
}

// The kit is stored under its own id, which `teamKit` selects from the team's record; the team is
// needed to find that id and to be marked as customised.
bool StatsDatabase::CustomiseSingleKitData(int16_t team, int teamKit, const SingleKitData& record) {
    const uint16_t id = static_cast<uint16_t>(GetTeamStats(team).GetKitId(teamKit));
    if (GetKit(id) == record) return true;
    uint8_t bytes[SingleKitData::kSize + 1];
    record.Encode(bytes);
    // The entry is one byte longer than the encoded kit, and that byte is filled with 0xFF.
    bytes[SingleKitData::kSize] = 0xFF;
    if (!CustomiseEntry(kKit, id, 0xFFFF, bytes, team)) return false;
    if (m_applied) CopyIntoTable(m_kits, id, m_header[StatsHeader::NUM_KIT_STATS_SETS], bytes);
    return true;
}

// Like a kit, the flag is stored under the id found in the team's record, so teams with the same
// flag id share the edit.
bool StatsDatabase::CustomiseFlag(int16_t team, const LayerData& record) {
    const uint16_t id = static_cast<uint16_t>(GetTeamStats(team).FlagId());
    if (GetFlag(id) == record) return true;
    uint8_t bytes[LayerData::kSize];
    record.Encode(bytes);
    if (!CustomiseEntry(kFlag, id, 0xFFFF, bytes, team)) return false;
    if (m_applied) CopyIntoTable(m_flags, id, m_header[StatsHeader::NUM_FLAG_STATS_SETS], bytes);
    return true;
}

// Takes two edits, the team's record and then the name's text. If the second fails the first is
// taken back, so the team does not lose its short name without gaining a new full one.
bool StatsDatabase::CustomiseFullTeamName(int16_t team, const uint16_t* text) {
    if (team < 0 || team >= m_numTeams) return false;
    if (SameName(GetTeamTeamName(team).chars, text)) return true;
    const TeamStats old = GetTeamStats(team);
    TeamStats record = old;
    record.shortNameId = -1;  // the short name follows the full one from now on
    if (!CustomiseTeamStats(team, record)) return false;
    const std::vector<uint8_t> bytes = NameBytes(text, m_overlay.DataLength(kTeamName));
    // The text goes under the id the team already has; the record keeps pointing to it, and no new
    // name id is made.
    if (!CustomiseEntry(kTeamName, static_cast<uint16_t>(old.fullNameId), 0xFFFF, bytes.data(), team)) {
        // Writes the old values back over the record. An entry made by the first step stays in the
        // buffer, holding those old values.
        CustomiseTeamStats(team, old);
        return false;
    }
    // The names lie in one flat array of m_teamNameChars characters each, so name 3 starts at 3 *
    // m_teamNameChars. Places beyond the entry's text are filled with zeros.
    if (m_applied && old.fullNameId >= 0 && old.fullNameId < m_header[StatsHeader::NUM_TEAM_NAMES]) {
        for (int i = 0; i < m_teamNameChars; ++i)
            m_teamNames[static_cast<size_t>(old.fullNameId) * m_teamNameChars + i] =
                2 * i + 1 < static_cast<int>(bytes.size()) ? platform::ReadU16LE(&bytes[2 * i]) : 0;
    }
    return true;
}

// Searches the file's names and the created ones alike and gives the lowest matching id, so
// CustomiseName can reuse a name and not store it twice.
int StatsDatabase::FindFirstName(const uint16_t* text) const {
    for (int id = 0; id < m_numFirstNames; ++id)
        if (SameName(GetFirstName(static_cast<uint16_t>(id)).chars, text)) return id;
    return -1;
}

int StatsDatabase::FindSurname(const uint16_t* text) const {
    for (int id = 0; id < m_numSurnames; ++id)
        if (SameName(GetSurname(static_cast<uint16_t>(id)).chars, text)) return id;
    return -1;
}

// Points a player or manager to a name, creating the name if no stored one matches. A new name
// raises the count first, then the record gets the id, then the text is appended; each failure
// undoes the steps before it. Text equal to the present name answers false, unlike in
// CustomiseFullTeamName.
bool StatsDatabase::CustomiseName(int16_t team, int16_t player, const uint16_t* text, bool surname, bool manager) {
    if (manager && (team < 0 || team >= m_numTeams)) return false;
    TeamStats teamRecord = manager ? GetTeamStats(team) : TeamStats{};
    PlayerStats playerRecord = manager ? PlayerStats{} : GetPlayerStats(player);
    const uint16_t current = manager ? static_cast<uint16_t>(surname ? teamRecord.managerSurnameId
                                                                     : teamRecord.managerFirstNameId)
                                     : (surname ? playerRecord.surnameId : playerRecord.firstNameId);
    const NameText currentText = surname ? GetSurname(current) : GetFirstName(current);
    if (SameName(currentText.chars, text)) return false;

    // A reference, so the increases and rollbacks below act on the right one of the two counters.
    int& count = surname ? m_numSurnames : m_numFirstNames;
    int id = surname ? FindSurname(text) : FindFirstName(text);
    const bool isNew = id < 0;
    if (isNew) {
        if (count >= 0x7FFF) return false;
        // The old count is the new id: with 2000 names the new one gets id 2000 and the count
        // becomes 2001.
        id = count++;
        WriteMirrors();
    }
    if (id == current) return true;

    // Starts from the record as read at the top, so calling it again with `current` restores the
    // original.
    auto setId = [&](uint16_t value) {
        if (manager) {
            TeamStats r = teamRecord;
            (surname ? r.managerSurnameId : r.managerFirstNameId) = static_cast<int16_t>(value);
            return CustomiseTeamStats(team, r);
        }
        PlayerStats r = playerRecord;
        (surname ? r.surnameId : r.firstNameId) = value;
        return CustomisePlayerStats(team, player, r);
    };
    // The record could not be stored, so a new id is given back before anything refers to it.
    if (!setId(static_cast<uint16_t>(id))) {
        if (isNew) --count;
        WriteMirrors();
        return false;
    }
    if (isNew) {
        const uint16_t type = surname ? kSurname : kFirstName;
        const std::vector<uint8_t> bytes = NameBytes(text, m_overlay.DataLength(type));
        // Appended directly: the id has just been made, so there is no earlier entry to overwrite.
        if (!m_overlay.Append(type, static_cast<uint16_t>(id), 0xFFFF, bytes.data())) {
            --count;
            WriteMirrors();
            // The record already points to the id that has just been given back, so it must return
            // to its former name.
            setId(current);
            return false;
        }
        MarkChanged(team);
    }
    return true;
}

// In these four wrappers the first flag selects the surname and the second the manager.
bool StatsDatabase::CustomiseFirstName(int16_t team, int16_t player, const uint16_t* text) {
    return CustomiseName(team, player, text, false, false);
}
bool StatsDatabase::CustomiseSurname(int16_t team, int16_t player, const uint16_t* text) {
    return CustomiseName(team, player, text, true, false);
}
bool StatsDatabase::CustomiseManagerFirstName(int16_t team, const uint16_t* text) {
    // A manager's name sits in the team's record, so the player id is not used and -1 will do.
    return CustomiseName(team, -1, text, false, true);
}
bool StatsDatabase::CustomiseManagerSurname(int16_t team, const uint16_t* text) {
    return CustomiseName(team, -1, text, true, true);
}

// Keeps a generated player as a seed and an ability id, from which GenerateNewPlayer makes the
// full record again when the buffer is applied.
bool StatsDatabase::CustomiseNewPlayer(int16_t team, int16_t player, uint16_t ability, const NewPlayerSeed& seed) {
    if (player < 0 || player >= 0x7FFF) return false;
    const PlayerStats regenerated = GenerateNewPlayer(seed, player, ability);
    // A player who already has a full entry gets the generated record written over it, and no seed
    // entry is made.
    const int32_t playerAt = m_overlay.Find(kPlayer, player);
    if (playerAt >= 0) {
        regenerated.Encode(m_overlay.DataAt(static_cast<uint32_t>(playerAt)));
    } else {
        uint8_t bytes[NewPlayerSeed::kSize];
        seed.Encode(bytes);
        const int32_t seedAt = m_overlay.Find(kNewPlayer, player);
        if (seedAt >= 0) {
            // The ability id is kept as the sub id, so it must change along with the seed; the two
            // together produce the record.
            m_overlay.SetSubIdAt(static_cast<uint32_t>(seedAt), ability);
            std::memcpy(m_overlay.DataAt(static_cast<uint32_t>(seedAt)), bytes, NewPlayerSeed::kSize);
        } else if (!m_overlay.Append(kNewPlayer, static_cast<uint16_t>(player), ability, bytes)) {
            return false;
        }
    }
    // Updated whether or not the buffer has been applied, since a seed entry doesn't contain the
    // finished record.
    if (static_cast<size_t>(player) < m_players.size()) m_players[player] = regenerated;
    // The id may lie beyond the present count: player 1500 raises a count of 1490 to 1501.
    if (player >= m_numPlayers) m_numPlayers = player + 1;
    WriteMirrors();
    MarkChanged(team);
    return true;
}

// Adds a copy of `record` as a new player with the given likeness and ability ids. Returns his id,
// or -1 when the buffer has no room or the ids run out.
int StatsDatabase::AddNewPlayerStats(const PlayerStats& record, uint16_t likeness, uint16_t ability) {
    if (m_overlay.FreeBytes() < kEntryHeaderSize + PlayerStats::kSize || m_numPlayers >= 0x7FFF) return -1;
    const int id = m_numPlayers;
    PlayerStats created = record;
    created.likenessId = likeness;
    created.abilityId = ability;
    created.playerId = static_cast<int16_t>(id);
    uint8_t bytes[PlayerStats::kSize];
    created.Encode(bytes);
    // The sub id is the id in the given record, not the new one: it names the player copied, which
    // OriginalAbilitySet follows later.
    if (!m_overlay.Append(kPlayer, static_cast<uint16_t>(id), static_cast<uint16_t>(record.playerId), bytes))
        return -1;
    // Raised only after the entry is stored, so a failure leaves nothing to undo.
    ++m_numPlayers;
    WriteMirrors();
    MarkChanged(-1);
    return id;
}

// ---- Removal ----

int StatsDatabase::CountCustomisationReferences(uint16_t type, uint16_t id) {
    // RemoveCustomisation calls this between reading the entry at m_cursor and removing it, so the
    // cursor must come back as it was.
    const uint32_t cursor = m_cursor;
    int count = 0;
    // Entries differ in length, so the next one is found by adding the length of the present one.
    // The tables are not searched; the count covers the buffer alone.
    for (uint32_t at = 0; at < m_overlay.UsedLength(); at += m_overlay.EntryLength(at)) {
        const uint16_t entryType = m_overlay.TypeAt(at);
        TeamStats team;
        PlayerStats player;
        if (entryType == kTeam) team.Decode(m_overlay.DataAt(at));
        if (entryType == kPlayer) player.Decode(m_overlay.DataAt(at));
        const int16_t sid = static_cast<int16_t>(id);
        switch (type) {
            case kPlayer:
                // A team counts once, however many of its slots hold the player.
                if (entryType == kTeam)
                    count += std::count(std::begin(team.squad), std::end(team.squad), sid) > 0;
                break;
            case kTeamName: count += entryType == kTeam && team.fullNameId == sid; break;
            case kShortTeamName: count += entryType == kTeam && team.shortNameId == sid; break;
            case kFirstName:
                count += (entryType == kTeam && team.managerFirstNameId == sid) ||
                         (entryType == kPlayer && player.firstNameId == id);
                break;
            case kSurname:
                count += (entryType == kTeam && team.managerSurnameId == sid) ||
                         (entryType == kPlayer && player.surnameId == id);
                break;
            case kAbility: count += entryType == kPlayer && player.abilityId == id; break;
            case kLikeness: count += entryType == kPlayer && player.likenessId == id; break;
            case kKit:
                // Unlike players, kits count for each use: a team with the same kit in two of its
                // four places adds 2.
                if (entryType == kTeam)
                    for (int w = 0; w < 4; ++w) count += team.KitIdAt(w) == id;
                break;
            case kFlag: count += entryType == kTeam && team.FlagId() == id; break;
            default: break;
        }
    }
    m_cursor = cursor;
    return count;
}

// Every team entry (and, with the buffer applied, every table team) and
// every player entry passes through `edit`, which answers whether it changed
// the record.
static void EditEntries(CustomisationBuffer& overlay, const std::function<bool(TeamStats&)>& team,
                        const std::function<bool(PlayerStats&)>& player) {
    // Walks the buffer's entries alone; callers adjust the tables themselves when the buffer has
    // been applied. An empty function skips its type of record.
    for (uint32_t at = 0; at < overlay.UsedLength(); at += overlay.EntryLength(at)) {
        const uint16_t type = overlay.TypeAt(at);
        if (type == kTeam && team) {
            TeamStats record;
            record.Decode(overlay.DataAt(at));
            if (team(record)) record.Encode(overlay.DataAt(at));
        } else if (type == kPlayer && player) {
            PlayerStats record;
            record.Decode(overlay.DataAt(at));
            if (player(record)) record.Encode(overlay.DataAt(at));
        }
    }
}

// Lowers every id above `removed` of the entries of a type by one.
static void LowerEntryIds(CustomisationBuffer& overlay, uint16_t type, uint16_t removed) {
    // Call it after the entry itself has gone: with 1500 removed, entry 1501 takes over the number
    // 1500 and the numbers stay without a gap.
    for (uint32_t at = 0; at < overlay.UsedLength(); at += overlay.EntryLength(at))
        if (overlay.TypeAt(at) == type && overlay.IdAt(at) > removed)
            overlay.SetIdAt(at, static_cast<uint16_t>(overlay.IdAt(at) - 1));
}

// Removes the entry at m_cursor, so FindCustomisation must have succeeded first. Removing a
// created record closes the gap in the ids, and each reference to a higher id has to move down
// with it, in the entries and, once applied, in the tables.
bool StatsDatabase::RemoveCustomisation() {
    if (m_cursor >= m_overlay.UsedLength()) return false;
    const uint16_t type = m_overlay.TypeAt(m_cursor);
    const uint16_t id = m_overlay.IdAt(m_cursor);
    // Everything that can refuse is decided here, before anything changes.
    switch (type) {
        case kTeam: case kTeamName: case kShortTeamName: case kKit: case kFlag: case kAbility: case kLikeness:
        case kPlayer:
            break;
        // A name still used by a team or player entry must stay, or that entry would point to a
        // different name after the renumbering.
        case kFirstName: case kSurname:
            if (CountCustomisationReferences(type, id) > 0) return false;
            break;
        default: return false;
    }
    // From here the cursor stands on the following entry or the end, which is why type and id were
    // read before.
    m_overlay.RemoveAt(m_cursor);
    const int16_t sid = static_cast<int16_t>(id);
    // Lowers the ids above the removed one: with 1500 removed, slots 20 and 1502 become 20 and
    // 1501.
    auto lowerSquad = [sid](TeamStats& t) {
        bool changed = false;
        for (int16_t& p : t.squad)
            if (p > sid) {
                --p;
                changed = true;
            }
        return changed;
    };
    switch (type) {
        case kPlayer:
            // Removing the edit of a player from the file brings back his file record, and his id
            // stays in use; only created players leave a gap.
            if (id >= m_header[StatsHeader::NUM_PLAYERS]) {
                EditEntries(m_overlay, lowerSquad, [id](PlayerStats& p) {
                    if (static_cast<uint16_t>(p.playerId) <= id) return false;
                    --p.playerId;
                    return true;
                });
                // Lowers the entries' ids to match the player ids just lowered inside their
                // records; the two must agree.
                LowerEntryIds(m_overlay, kPlayer, id);
                if (m_applied)
                    for (TeamStats& t : m_teams) lowerSquad(t);
                --m_numPlayers;
            }
            break;
        case kFirstName:
        case kSurname: {
            const bool surname = type == kSurname;
            EditEntries(
                m_overlay,
                [&](TeamStats& t) {
                    int16_t& m = surname ? t.managerSurnameId : t.managerFirstNameId;
                    if (m <= sid) return false;
                    --m;
                    return true;
                },
                [&](PlayerStats& p) {
                    uint16_t& n = surname ? p.surnameId : p.firstNameId;
                    if (n <= id) return false;
                    --n;
                    return true;
                });
            // The tables hold copies of the applied entries, which the walk over the buffer
            // doesn't reach.
            if (m_applied) {
                for (TeamStats& t : m_teams) {
                    int16_t& m = surname ? t.managerSurnameId : t.managerFirstNameId;
                    if (m > sid) --m;
                }
                // The applied table holds the customised players' copies too.
                for (PlayerStats& p : m_players) {
                    uint16_t& n = surname ? p.surnameId : p.firstNameId;
                    if (n > id) --n;
                }
            }
            LowerEntryIds(m_overlay, type, id);
            --(surname ? m_numSurnames : m_numFirstNames);
            break;
        }
        case kAbility:
        case kLikeness:
            // As with players, a set from the file keeps its number when its edit goes; only
            // created sets are closed up.
            if (id >= m_header[type == kAbility ? StatsHeader::NUM_ABILITY_STATS_SETS
                                                : StatsHeader::NUM_LIKENESS_STATS_SETS]) {
                // Team records refer to neither abilities nor likenesses, so no function is given
                // for them.
                EditEntries(m_overlay, nullptr, [&](PlayerStats& p) {
                    uint16_t& n = type == kAbility ? p.abilityId : p.likenessId;
                    if (n <= id) return false;
                    --n;
                    return true;
                });
                LowerEntryIds(m_overlay, type, id);
                if (m_applied)
                    for (PlayerStats& p : m_players) {
                        uint16_t& n = type == kAbility ? p.abilityId : p.likenessId;
                        if (n > id) --n;
                    }
                --(type == kAbility ? m_numAbilities : m_numLikenesses);
            }
            break;
        // Teams, team names, kits and flags need no renumbering; removing the entry is enough.
        default: break;
    }
    WriteMirrors();
    const bool empty = m_overlay.UsedLength() == 0;
    // With the last entry gone there is nothing left to save, so the marks are cleared and not
    // set.
    m_changed[0] = m_changed[1] = !empty;
    // Removing the last entry leaves the cursor at the end, so it returns to the start.
    if (m_cursor >= m_overlay.UsedLength()) m_cursor = 0;
    return true;
}

// Empties the buffer and takes the counts back to those in the file's header, so ids of created
// records are no longer counted.
void StatsDatabase::ClearCustomisations() {
    m_overlay.Reset();
    m_cursor = 0;
    m_numTeams = m_header[StatsHeader::NUM_TEAMS];
    RestoreCountsToFile();
    m_numTeamNames = m_header[StatsHeader::NUM_TEAM_NAMES];
    m_numShortTeamNames = m_header[StatsHeader::NUM_SHORT_TEAM_NAMES];
    m_numKits = m_header[StatsHeader::NUM_KIT_STATS_SETS];
    m_numFlags = m_header[StatsHeader::NUM_FLAG_STATS_SETS];
    WriteMirrors();
    m_changed[0] = m_changed[1] = false;
    m_applied = m_link->FullPreparationRuns();
    // Runs last, so that it meets the emptied buffer and the restored counts.
    CalculateTeamRatings();
}

// Gathers the ids of all that belongs to the team before removing anything, because the record
// reads differently once its entry has gone. A team without customisations answers true at once.
bool StatsDatabase::DeleteCustomisedTeam(int16_t team) {
    if (!m_overlay.IsTeamCustomised(team)) return true;
    const TeamStats record = GetTeamStats(team);
    std::vector<uint16_t> players, likenesses, abilities, firstNames, surnames;
    const int fileFirst = m_header[StatsHeader::NUM_FIRST_NAMES], fileSur = m_header[StatsHeader::NUM_SURNAMES];
    for (int16_t id : record.squad) {
        if (id < 0) continue;
        const PlayerStats p = GetPlayerStats(id);
        players.push_back(static_cast<uint16_t>(id));
        likenesses.push_back(p.likenessId);
        abilities.push_back(p.abilityId);
        // Only created names are collected; ids below the file's count are names from the file.
        if (p.firstNameId >= fileFirst) firstNames.push_back(p.firstNameId);
        if (p.surnameId >= fileSur) surnames.push_back(p.surnameId);
    }
    if (record.managerFirstNameId >= fileFirst) firstNames.push_back(static_cast<uint16_t>(record.managerFirstNameId));
    if (record.managerSurnameId >= fileSur) surnames.push_back(static_cast<uint16_t>(record.managerSurnameId));

    auto removeAll = [this](uint16_t type, std::vector<uint16_t> ids) {
        // Highest first: removing a created record renumbers those above it.
        std::sort(ids.begin(), ids.end(), std::greater<>());
        // A repeated id would, the second time, hit the record that has just moved down into that
        // number.
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        // Ids without an entry are passed over. A refused removal is ignored, so a name that
        // another entry uses stays.
        for (uint16_t id : ids)
            if (FindCustomisation(type, id)) RemoveCustomisation();
    };
    // The team and its players go before the names, since RemoveCustomisation refuses a name while
    // their entries still refer to it.
    removeAll(kTeam, {static_cast<uint16_t>(team)});
    removeAll(kPlayer, players);
    removeAll(kLikeness, likenesses);
    removeAll(kAbility, abilities);
    removeAll(kTeamName, {static_cast<uint16_t>(record.fullNameId)});
    removeAll(kKit, {static_cast<uint16_t>(record.KitIdAt(0)), static_cast<uint16_t>(record.KitIdAt(1)),
                     static_cast<uint16_t>(record.KitIdAt(2)), static_cast<uint16_t>(record.KitIdAt(3))});
    removeAll(kFlag, {static_cast<uint16_t>(record.FlagId())});
    removeAll(kFirstName, firstNames);
    removeAll(kSurname, surnames);
    // Removing the entries doesn't clear the team's own mark, so that is done here.
    m_overlay.SetTeamCustomised(team, false);
    ReCalculateTeamRating(team);
    return true;
}

std::set<int16_t> StatsDatabase::GetCustomisedTeamsList() const {
    std::set<int16_t> teams;
    for (int16_t team = 0; team < m_numTeams; ++team)
        if (m_overlay.IsTeamCustomised(team)) teams.insert(team);
    return teams;
}

void StatsDatabase::ApplyCustomisationsForQuickerSimulation() {
    // Does nothing unless m_applied is already set, so SaveLineupToCustomisationBuffer can call it
    // after each save.
    if (!m_applied || m_overlay.UsedLength() == 0) return;
    for (uint32_t at = 0; at < m_overlay.UsedLength(); at += m_overlay.EntryLength(at)) {
        const uint16_t id = m_overlay.IdAt(at);
        const uint8_t* data = m_overlay.DataAt(at);
        switch (m_overlay.TypeAt(at)) {
            case kTeam: CopyIntoTable(m_teams, id, m_header[StatsHeader::NUM_TEAMS], data); break;
            case kPlayer: CopyIntoTable(m_players, id, m_header[StatsHeader::NUM_PLAYERS], data); break;
            case kTeamName:
                // The last character of the row is set to zero whatever the entry holds, so the
                // name ends within its row.
                if (id < m_header[StatsHeader::NUM_TEAM_NAMES])
                    for (int i = 0; i < m_teamNameChars; ++i)
                        m_teamNames[static_cast<size_t>(id) * m_teamNameChars + i] =
                            i + 1 < m_teamNameChars ? platform::ReadU16LE(data + 2 * i) : 0;
                break;
            // These names are not copied to a table; their entries in the buffer are left as they
            // are.
            case kShortTeamName: case kFirstName: case kSurname: break;
            case kAbility: CopyIntoTable(m_abilities, id, m_header[StatsHeader::NUM_ABILITY_STATS_SETS], data); break;
            case kLikeness:
                CopyIntoTable(m_likenesses, id, m_header[StatsHeader::NUM_LIKENESS_STATS_SETS], data);
                break;
            case kKit: CopyIntoTable(m_kits, id, m_header[StatsHeader::NUM_KIT_STATS_SETS], data); break;
            case kFlag: CopyIntoTable(m_flags, id, m_header[StatsHeader::NUM_FLAG_STATS_SETS], data); break;
            // The entry holds just the seed, so the record is generated again, with the sub id as
            // the ability id, as CustomiseNewPlayer stored it.
            case kNewPlayer:
                if (id < m_header[StatsHeader::NUM_PLAYERS] && id < m_players.size()) {
                    NewPlayerSeed seed;
                    seed.Decode(data);
                    m_players[id] = GenerateNewPlayer(seed, static_cast<int16_t>(id), m_overlay.SubIdAt(at));
                }
                break;
            // An unknown type drops all customisations. The buffer being walked is then empty, so
            // the method must return and not go on to the next entry.
            default:
                ClearCustomisations();
                return;
        }
    }
}

bool StatsDatabase::AddCamFacePlayer(int16_t player, const char* fileName) {
    // A refused picture changes nothing, so the buffer is not marked as changed.
    if (!m_overlay.AddCamFacePlayer(player, fileName)) return false;
    m_changed[0] = m_changed[1] = true;
    return true;
}

// Marks the buffer as changed without checking whether the player had a picture.
void StatsDatabase::RemoveCamFacePlayer(int16_t player) {
    m_overlay.RemoveCamFacePlayer(player);
    m_changed[0] = m_changed[1] = true;
}
