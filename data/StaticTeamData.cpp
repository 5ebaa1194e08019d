/*
 * Builds a team that later code can read without going back to the database, and writes its
 * line-up back. LoadTeamBasicData fills the roles, formation flags and squad slots;
 * LoadTeamFullData calls it first, then adds names, kits, flag and looks for the slots that hold a
 * player. GetFullName and GetPlayerNameById read those names, so they need a full load before
 * them. SaveLineupToCustomisationBuffer goes the other way: it lays the line-up over the team's
 * record in gStatsDatabase and stores the result as a customisation.
 */
#include "data/StaticTeamData.h"

#include <cstdio>
#include <cstring>

#include "data/StatsDatabase.h"

namespace {

// The limit is tested before the character, so a text without a terminator is not read past
// `limit`.
int Length16(const uint16_t* s, int limit) {
    int n = 0;
    while (n < limit && s[n]) ++n;
    return n;
}

// Changes plain letters alone; accented single-byte letters pass unchanged, so SameText tells
// their two cases apart.
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

bool SameText(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return false;
    // At least one text has ended here, so this holds only if both have: "Ann" and "Anna" compare
    // 0 with 'a' and differ, while two empty texts are equal.
    return *a == *b;
}

void CopyName(uint16_t* out, int outChars, const NameText& name) {
    // One place is held back for the terminator, so `outChars` must be at least 1 and a longer
    // name is cut.
    const int n = Length16(name.chars, outChars - 1);
    std::memcpy(out, name.chars, n * sizeof(uint16_t));
    out[n] = 0;
}

// An empty name passes too, which in LoadTeamFullData ends the search for a single-byte form with
// an empty text.
bool IsSingleByte(const NameText& name) {
    for (int i = 0; i < NameText::kMaxChars && name.chars[i]; ++i)
        if (name.chars[i] >= 256) return false;
    return true;
}

void CopyAscii(char* out, int outChars, const NameText& name) {
    int i = 0;
    // The cast keeps just the low byte, so callers test IsSingleByte first. A character such as
    // 0xE9 stays one byte, so the result can go beyond 7-bit ASCII.
    for (; i < outChars - 1 && name.chars[i]; ++i) out[i] = static_cast<char>(name.chars[i]);
    out[i] = 0;
}

}  // namespace

void StaticPlayerData::GetFullName(uint16_t* out, size_t outChars) const {
    // Without room for a terminator the last line would write outside `out`.
    if (outChars == 0) return;
    const int first = Length16(firstName, kNameChars), last = Length16(surname, kNameChars);
    size_t at = 0;
    auto put = [&](uint16_t c) {
        // Characters that don't fit are dropped and the last place stays free: "J Berg" with
        // outChars 4 becomes "J B".
        if (at + 1 < outChars) out[at++] = c;
    };
    // With both names empty this branch copies nothing and the result is an empty text.
    if (first == 0) {
        for (int i = 0; i < last; ++i) put(surname[i]);
    } else if (last == 0) {
        for (int i = 0; i < first; ++i) put(firstName[i]);
    } else {
        put(firstName[0]);
        put(' ');
        for (int i = 0; i < last; ++i) put(surname[i]);
    }
    out[at] = 0;
}

StaticTeamData::StaticTeamData() {
    // The flag arrays have no initialiser in the class, so they need their "unused" value here.
    std::memset(defenderFlags, 255, sizeof defenderFlags);
    std::memset(midfielderFlags, 255, sizeof midfielderFlags);
    std::memset(forwardFlags, 255, sizeof forwardFlags);
}

// Walks down the lines by subtracting each line's size. In a 4-4-2, place 6 gives p = 5, passes
// the four defenders with p = 1 and reads midfielderFlags[1].
int StaticTeamData::GetFormationFlag(int place) const {
    if (place <= 0) return 1;
    int p = place - 1;
    // A line's count may exceed the five flags kept for it; places past the fifth answer 1, as do
    // places beyond the last forward.
    if (p < numDefenders) return p < 5 ? defenderFlags[p] : 1;
    p -= numDefenders;
    if (p < numMidfielders) return p < 5 ? midfielderFlags[p] : 1;
    p -= numMidfielders;
    return p < numForwards && p < 5 ? forwardFlags[p] : 1;
}

int StaticTeamData::FirstNameLettersToTellApart(const StaticPlayerData& player) const {
    bool sameSurname = false, sameInitial = false, sameTwo = false;
    const char* f = player.firstNameAscii;
    for (const StaticPlayerData& o : players) {
        // The player himself is recognised by address, so `player` must be an element of
        // `players`; a copy would be compared with its own slot. Empty slots may still hold old
        // names and are skipped.
        if (&o == &player || o.playerId == -1 || !SameText(o.surnameAscii, player.surnameAscii)) continue;
        sameSurname = true;
        const char* g = o.firstNameAscii;
        // Testing f[0] first keeps two missing first names from counting as a shared initial, and
        // means that g[1] is read only when g has a first letter.
        if (f[0] && Upper(f[0]) == Upper(g[0])) {
            sameInitial = true;
            if (f[1] && Upper(f[1]) == Upper(g[1])) sameTwo = true;
        }
    }
    // One team-mate who shares both letters settles it. With "Jan Berg" and "Jon Berg" Jan needs 2
    // letters; add "Jack Berg" and the answer for Jan drops to 0.
    if (!sameSurname || sameTwo || !f[0]) return 0;
    // A one-letter first name has no second letter to tell it apart.
    return !sameInitial || !f[1] ? 1 : 2;
}

bool StaticTeamData::SaveLineupToCustomisationBuffer() const {
    if (teamId < 0 || teamId >= gStatsDatabase.NumTeams()) return false;
    // Starts from the team's present record, so whatever the line-up doesn't cover is written back
    // unchanged.
    TeamStats record = gStatsDatabase.GetTeamStats(teamId);
    // A role is four bits of its word; a holder beyond them (none) keeps
    // what the record holds.
    const auto role = [](uint16_t& word, int shift, uint8_t index) {
        // Clears the four bits, then sets them: word 0x3ABC with shift 12 and index 5 becomes
        // 0x5ABC.
        if (index <= 15) word = static_cast<uint16_t>((word & ~(0xF << shift)) | (index << shift));
    };
    role(record.kitWords[0], 12, captain);
    role(record.kitWords[1], 12, penaltyTaker);
    role(record.kitWords[2], 12, setPieceTaker0);
    role(record.kitWords[3], 12, setPieceTaker2);
    role(record.word108, 0, setPieceTaker3);
    // The low 13 bits stay and the defenders go to bits 13-15: 4 is stored as 0x8000.
    record.word104 = static_cast<uint16_t>((record.word104 & 0x1FFF) | ((numDefenders & 7) << 13));
    // Midfielders take bits 0-2, forwards bits 3-5 and strategy bits 6-8; 4, 2 and 1 give 4 + 16 +
    // 64 = 0x54.
    record.word106 = static_cast<uint16_t>((record.word106 & ~0x1FF) | (numMidfielders & 7) | ((numForwards & 7) << 3) |
                                           ((strategy & 7) << 6));
    for (int place = 1; place <= 10; ++place) record.SetFormationFlag(place, GetFormationFlag(place));
    for (int slot = 0; slot < kNumSquadSlots; ++slot) {
        record.squad[slot] = players[slot].playerId;
        // An empty slot may still carry the number of an earlier player, so it is written as 0.
        record.SetShirtNumber(slot, players[slot].playerId >= 0 ? players[slot].shirtNumber : 0);
    }
    if (!gStatsDatabase.CustomiseTeamStats(teamId, record)) return false;
    gStatsDatabase.ApplyCustomisationsForQuickerSimulation();
    return true;
}

bool StaticTeamData::GetPlayerNameById(int16_t player, char* out, size_t outSize) const {
    const StaticPlayerData* self = nullptr;
    // The test against -1 keeps empty slots from matching a request for player -1.
    for (const StaticPlayerData& p : players)
        if (p.playerId == player && player != -1) self = &p;
    if (!self || outSize == 0) return false;
    char name[96];
    // Without a surname the whole first name is used. If that is empty too, the answer is an empty
    // name and still true.
    if (!self->surnameAscii[0]) {
        std::snprintf(name, sizeof name, "%s", self->firstNameAscii);
    } else {
        // Passes the slot itself, not a copy, as the address comparison in there requires.
        const int letters = FirstNameLettersToTellApart(*self);
        const char* f = self->firstNameAscii;
        if (letters == 0) std::snprintf(name, sizeof name, "%s", self->surnameAscii);
        else if (letters == 1) std::snprintf(name, sizeof name, "%c %s", f[0], self->surnameAscii);
        else std::snprintf(name, sizeof name, "%c%c %s", f[0], f[1], self->surnameAscii);
        // Capitals throughout, except the second letter of a two-letter
        // first name.
        for (char* c = name; *c; ++c) *c = Upper(*c);
        // Only with two letters does position 1 belong to the first name: "JA BERG" becomes "Ja
        // BERG".
        if (letters == 2) name[1] = Lower(name[1]);
        // A name too long for `out` is cut and terminated, and the result is still true.
        std::snprintf(out, outSize, "%s", name);
        return true;
    }
    for (char* c = name; *c; ++c) *c = Upper(*c);
    std::snprintf(out, outSize, "%s", name);
    return true;
}

// ---- Building from the database ----

void StatsDatabase::LoadTeamBasicData(int16_t team, StaticTeamData& out) const {
    const TeamStats record = GetTeamStats(team);
    out.teamId = record.teamId;
    out.captain = static_cast<uint8_t>(record.Captain());
    out.penaltyTaker = static_cast<uint8_t>(record.PenaltyTaker());
    out.setPieceTaker0 = static_cast<uint8_t>(record.SetPieceTaker0());
    out.setPieceTaker2 = static_cast<uint8_t>(record.SetPieceTaker2());
    out.setPieceTaker3 = static_cast<uint8_t>(record.SetPieceTaker3());
    out.strategy = static_cast<uint8_t>(record.Strategy());
    out.numDefenders = static_cast<uint8_t>(record.NumDefenders());
    out.numMidfielders = static_cast<uint8_t>(record.NumMidfielders());
    out.numForwards = static_cast<uint8_t>(record.NumForwards());
    // The same line order as in GetFormationFlag, which reads these arrays back by place.
    uint8_t* lines[3] = {out.defenderFlags, out.midfielderFlags, out.forwardFlags};
    const int counts[3] = {out.numDefenders, out.numMidfielders, out.numForwards};
    // Place 0 is the keeper, who has no flag here. The count runs on across the lines: in a 4-4-2
    // defenders are 1-4, midfielders 5-8 and forwards 9-10.
    int place = 1;
    for (int line = 0; line < 3; ++line) {
        // Clears flags left by an earlier load into the same object, which may have had longer
        // lines.
        std::memset(lines[line], 255, 5);
        for (int i = 0; i < counts[line]; ++i, ++place)
            if (i < 5) lines[line][i] = static_cast<uint8_t>(record.GetFormationFlag(place));
    }
    // TODO(manage): each line's flags go to ThirdFlags::SetFlags too.
    for (int slot = 0; slot < kNumSquadSlots; ++slot) {
        StaticPlayerData& p = out.players[slot];
        p.playerId = record.squad[slot];
        if (p.playerId == -1) continue;
        const PlayerStats player = GetPlayerStats(p.playerId);
        p.ability = GetAbilityStats(player.abilityId);
        p.playerFlag = player.flags & 1;
        p.shirtNumber = static_cast<uint8_t>(record.GetShirtNumber(slot));
    }
}

void StatsDatabase::LoadTeamFullData(int16_t team, StaticTeamData& out) const {
    // Must come first: the player loop below relies on the ids it puts into the slots.
    LoadTeamBasicData(team, out);
    const TeamStats record = GetTeamStats(team);
    out.kitOption = static_cast<uint8_t>(record.KitOption());
    out.kitOption11 = static_cast<uint8_t>(record.shirtWords[11] >> 14);
    out.flag = GetFlag(static_cast<uint16_t>(record.FlagId()));
    out.flagOption = static_cast<uint8_t>(record.FlagOption());
    CopyName(out.managerFirstName, StaticTeamData::kNameChars, GetFirstName(static_cast<uint16_t>(record.managerFirstNameId)));
    CopyName(out.managerSurname, StaticTeamData::kNameChars, GetSurname(static_cast<uint16_t>(record.managerSurnameId)));
    const NameText full = GetTeamName(record.fullNameId);
    CopyName(out.fullName, StaticTeamData::kNameChars, full);
    if (record.shortNameId == -1) {
        // Seven characters and a terminator fill shortName; "Rovers United" gives "Rovers " with
        // its space.
        const int n = Length16(full.chars, 7);
        std::memcpy(out.shortName, full.chars, n * sizeof(uint16_t));
        out.shortName[n] = 0;
    } else {
        CopyName(out.shortName, StaticTeamData::kShortNameChars, GetTeamShortTeamName(team));
    }
    const bool nameCustomised = record.fullNameId >= 0 && m_overlay.Find(Customisation::kTeamName, record.fullNameId) >= 0;
    out.fullNameId = nameCustomised ? -1 : record.fullNameId;
    out.teamRating = GetTeamRating(team);
    for (int k = 0; k < 4; ++k) out.kits[k] = GetKit(static_cast<uint16_t>(record.GetKitId(k)));
    out.kitOption12 = static_cast<uint8_t>(record.shirtWords[12] >> 14);
    out.countryId = record.countryId;
    // Before the file names are loaded the team has none.
    const char* fileName = GetFileNameString(team);
    // Zeroing first and copying at most kNameSize - 1 characters leaves the text terminated.
    std::memset(out.fileName, 0, sizeof out.fileName);
    std::memcpy(out.fileName, fileName, strnlen(fileName, TeamFileName::kNameSize - 1));
    // The flags are 0 for a team outside m_fileNames, which may be shorter than the team table.
    out.fileNameFlags = team >= 0 && static_cast<size_t>(team) < m_fileNames.size() ? m_fileNames[team].flags : 0;
    for (int k = 0; k < 4; ++k) {
        out.kitCustomised[k] = record.IsKitCustomised(k);
        // A customised kit takes precedence over the team's unique one, so the two are not set
        // together.
        out.usesUniqueKit[k] = !out.kitCustomised[k] && (out.fileNameFlags & TeamFileName::kUniqueKit);
    }
    out.managerLooks[0] = record.managerLooks[0];
    out.managerLooks[1] = record.managerLooks[1];
    out.managerLooks[2] = record.managerLooks[2];
    out.managerSwitch = record.managerSwitch != 0;
    out.managerLooks45[0] = record.managerLooks[3];
    out.managerLooks45[1] = record.managerLooks[4];

    const int fileSurnames = m_header[StatsHeader::NUM_SURNAMES];
    const int fileFirstNames = m_header[StatsHeader::NUM_FIRST_NAMES];
    for (StaticPlayerData& p : out.players) {
        if (p.playerId == -1) continue;
        const PlayerStats player = GetPlayerStats(p.playerId);
        // Bit 0 was taken by the basic load. Flags 0x0243 give looks 1, looks2 1, lookSwitch 0 and
        // sleeves 1.
        p.looks = static_cast<uint8_t>((player.flags >> 1) & 0x1F);
        p.looks2 = static_cast<uint8_t>((player.flags >> 6) & 3);
        p.lookSwitch = static_cast<uint8_t>((player.flags >> 8) & 1);
        p.sleeves = static_cast<uint8_t>((player.flags >> 9) & 3);
        p.birthDay = player.birthDay;
        const NameText first = GetFirstName(player.firstNameId);
        const NameText last = GetSurname(player.surnameId);
        CopyName(p.firstName, StaticPlayerData::kNameChars, first);
        CopyName(p.surname, StaticPlayerData::kNameChars, last);
        // Single-byte forms: the name itself, else the nearest earlier table
        // entry that is single-byte; a created name that is not gives none.
        auto singleByte = [&](const NameText& name, int id, int fileCount, bool surname, char* outText) {
            // Clears the text of an earlier player, so a search that finds nothing leaves an empty
            // name.
            outText[0] = 0;
            if (IsSingleByte(name)) return CopyAscii(outText, StaticPlayerData::kNameChars, name);
            if (id >= fileCount) return;
            for (int i = id; i >= 0; --i) {
                const NameText candidate = surname ? GetSurname(static_cast<uint16_t>(i)) : GetFirstName(static_cast<uint16_t>(i));
                if (IsSingleByte(candidate)) return CopyAscii(outText, StaticPlayerData::kNameChars, candidate);
            }
        };
        // The surname goes first because the next test depends on its result.
        singleByte(last, player.surnameId, fileSurnames, true, p.surnameAscii);
        // A created surname without a single-byte form drops the first name as well, so
        // GetPlayerNameById gives an empty text, not a lone first name.
        if (!p.surnameAscii[0] && player.surnameId >= fileSurnames) p.firstNameAscii[0] = 0;
        else singleByte(first, player.firstNameId, fileFirstNames, false, p.firstNameAscii);
        p.surnameId = static_cast<int16_t>(player.surnameId);
        p.originalIndex = player.originalIndex;
        p.likeness = GetLikenessStats(player.likenessId);
    }
}
