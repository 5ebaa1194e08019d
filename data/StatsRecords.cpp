/*
 * Moves the fixed-size game records between their structs and little-endian byte images, and
 * unpacks the bit fields kept inside some of them. Decode and Encode of a record use the same
 * offsets, so a change to one needs the same change in the other and in the record's kSize.
 * Neither checks a length: the caller must supply at least kSize bytes. Several comparisons look
 * only at the meaningful bits, so two records that compare equal can still encode to different
 * bytes. Player ages come from day numbers by way of calendar dates.
 */
#include "data/StatsRecords.h"

#include <cstring>

#include "manage/season/Date.h"
#include "platform/ByteOrder.h"

using platform::ReadS16LE;
using platform::ReadU16LE;
using platform::WriteS16LE;
using platform::WriteU16LE;

// The arrays follow each other without gaps: 26 squad ids fill bytes 18 to 69, 13 shirt words 70
// to 95 and 4 kit words 96 to 103. The three last words then end at byte 109, which makes the 110
// of kSize.
void TeamStats::Decode(const uint8_t* b) {
    teamId = ReadS16LE(b + 0);
    fullNameId = ReadS16LE(b + 2);
    shortNameId = ReadS16LE(b + 4);
    managerSurnameId = ReadS16LE(b + 6);
    managerFirstNameId = ReadS16LE(b + 8);
    std::memcpy(managerLooks, b + 10, 5);
    managerSwitch = b[15];
    countryId = ReadU16LE(b + 16);
    for (int i = 0; i < kNumSquadSlots; ++i) squad[i] = ReadS16LE(b + 18 + 2 * i);
    for (int i = 0; i < 13; ++i) shirtWords[i] = ReadU16LE(b + 70 + 2 * i);
    for (int i = 0; i < 4; ++i) kitWords[i] = ReadU16LE(b + 96 + 2 * i);
    word104 = ReadU16LE(b + 104);
    word106 = ReadU16LE(b + 106);
    word108 = ReadU16LE(b + 108);
}

void TeamStats::Encode(uint8_t* b) const {
    WriteS16LE(b + 0, teamId);
    WriteS16LE(b + 2, fullNameId);
    WriteS16LE(b + 4, shortNameId);
    WriteS16LE(b + 6, managerSurnameId);
    WriteS16LE(b + 8, managerFirstNameId);
    std::memcpy(b + 10, managerLooks, 5);
    b[15] = managerSwitch;
    WriteU16LE(b + 16, countryId);
    for (int i = 0; i < kNumSquadSlots; ++i) WriteS16LE(b + 18 + 2 * i, squad[i]);
    for (int i = 0; i < 13; ++i) WriteU16LE(b + 70 + 2 * i, shirtWords[i]);
    for (int i = 0; i < 4; ++i) WriteU16LE(b + 96 + 2 * i, kitWords[i]);
    WriteU16LE(b + 104, word104);
    WriteU16LE(b + 106, word106);
    WriteU16LE(b + 108, word108);
}

// Slot 5 lives in word 2 (5 / 2), shifted by 7, so its number takes bits 7-13. The mask clears
// just those bits and keeps the neighbour's number and the formation flag in bits 14-15. The
// number is cut to 7 bits, so 130 is stored as 2; a slot outside the squad is ignored.
void TeamStats::SetShirtNumber(int slot, int number) {
    if (slot < 0 || slot >= kNumSquadSlots) return;
    uint16_t& word = shirtWords[slot / 2];
    const int shift = (slot & 1) * 7;
    word = static_cast<uint16_t>((word & ~(0x7F << shift)) | ((number & 0x7F) << shift));
}

int TeamStats::GetShirtNumber(int slot) const {
    if (slot < 0 || slot >= kNumSquadSlots) return 0;
    return (shirtWords[slot / 2] >> ((slot & 1) * 7)) & 0x7F;
}

// The word is picked by the slot itself, not by slot / 2 as for shirt numbers: the flag of slot 5
// sits in word 5, beside the shirt numbers of slots 10 and 11. The mask 0x3FFF keeps both of those
// numbers.
void TeamStats::SetFormationFlag(int slot, int flag) {
    if (slot < 0 || slot > 10) return;
    shirtWords[slot] = static_cast<uint16_t>((shirtWords[slot] & 0x3FFF) | ((flag & 3) << 14));
}

// Slots past the eleven starting ones have no flag bits and read as 1.
int TeamStats::GetFormationFlag(int slot) const {
    if (slot < 0 || slot > 10) return 1;
    return shirtWords[slot] >> 14;
}

// Clothing 0 and 4 come in four colours, 1, 2, 3 and 5 in three. The test for 4 must come first,
// because the range below includes it.
bool TeamStats::IsValidManagerClothingColour(int colour, int clothing) {
    if (clothing == 0 || clothing == 4) return colour < 4;
    if (clothing >= 1 && clothing <= 5) return colour < 3;
    return false;
}

// Kits 1 and 2 change places: outfield away is kit 2 but word 1, at offset 98. The mask keeps the
// table index within 0 to 3.
int TeamStats::KitWordOfTeamKit(int teamKit) {
    static constexpr int kWord[4] = {0, 2, 1, 3};
    return kWord[teamKit & 3];
}

void PlayerStats::Decode(const uint8_t* b) {
    firstNameId = ReadU16LE(b + 0);
    surnameId = ReadU16LE(b + 2);
    likenessId = ReadU16LE(b + 4);
    // Read as signed, so the bytes FF FF give the -1 of a generated player.
    originalIndex = ReadS16LE(b + 6);
    playerId = ReadS16LE(b + 8);
    abilityId = ReadU16LE(b + 10);
    birthDay = ReadU16LE(b + 12);
    flags = ReadU16LE(b + 14);
}

void PlayerStats::Encode(uint8_t* b) const {
    WriteU16LE(b + 0, firstNameId);
    WriteU16LE(b + 2, surnameId);
    WriteU16LE(b + 4, likenessId);
    WriteS16LE(b + 6, originalIndex);
    WriteS16LE(b + 8, playerId);
    WriteU16LE(b + 10, abilityId);
    WriteU16LE(b + 12, birthDay);
    WriteU16LE(b + 14, flags);
}

// Encode still writes bits 11-15 of the flags, though they are left out here.
bool PlayerStats::operator==(const PlayerStats& o) const {
    return firstNameId == o.firstNameId && surnameId == o.surnameId && likenessId == o.likenessId &&
           originalIndex == o.originalIndex && playerId == o.playerId && abilityId == o.abilityId &&
           birthDay == o.birthDay && (flags & 0x07FF) == (o.flags & 0x07FF);
}

// The day is cut to 16 bits before the conversion, so 65536 would be taken as day 0.
CalendarDate DayNumberToDate(uint32_t dayNumber) {
    unsigned y, m, d;
    Date::DayNumberToYmd(static_cast<uint16_t>(dayNumber), y, m, d);
    return {static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

uint32_t DateToDayNumber(int year, int month, int day) {
    return Date::DayNumberFromYmd(static_cast<unsigned>(year), static_cast<unsigned>(month),
                                  static_cast<unsigned>(day));
}

int PlayerStats::GetAge(uint16_t day) const { return GetAge(DayNumberToDate(day < kEarliestDay ? kEarliestDay : day)); }

// For a birth date of 10 May 2000, 1 October 2002 gives 2002 - 2000 - 1 + 1 = 2, while 1 March
// 2002 gives 1 because the birthday has not come yet.
int PlayerStats::GetAge(const CalendarDate& now) const {
    const CalendarDate born = DayNumberToDate(birthDay);
    // Someone born on 29 February reaches the birthday on 1 March in a common year.
    const bool reached = now.month > born.month || (now.month == born.month && now.day >= born.day);
    // The clamp comes last: in the year of birth the count must stay 0.
    const int age = now.year - born.year - 1 + (reached ? 1 : 0);
    return age < 0 ? 0 : age;
}

// Counts days over the mean year length: birth day 30224 on day 37529 is 7305 / 365.25 = 20.0.
// Unlike GetAge it has no clamp at 0, so a birth after the day gives a negative age.
float PlayerStats::GetAgeReal(uint16_t day) const {
    const int on = day < kEarliestDay ? kEarliestDay : day;
    return static_cast<float>(on - static_cast<int>(birthDay)) / 365.25f;
}

void AbilityStats::Decode(const uint8_t* b) {
    position = b[0];
    age = b[1];
    rating = ReadU16LE(b + 2);
    std::memcpy(abilities, b + 4, kNumAbilities);
}

void AbilityStats::Encode(uint8_t* b) const {
    b[0] = position;
    b[1] = age;
    WriteU16LE(b + 2, rating);
    std::memcpy(b + 4, abilities, kNumAbilities);
}

bool AbilityStats::operator==(const AbilityStats& o) const {
    return std::memcmp(abilities, o.abilities, kNumAbilities) == 0;
}

namespace {

// Room for the longest name, 20 characters, and its terminator.
constexpr size_t kDisplayNameChars = 24;
// The order is that of AbilityStats::abilities: a name's place here is the ability's index.
const char kAbilityDisplayNames[kNumAbilities][kDisplayNameChars] = {
    "Stamina", "Strength", "Speed", "Acceleration", "BallControl", "Dribbling", "KickPower",
    "PassingAccuracy", "PassingVision", "ShootingAccuracy", "Finishing", "Tackling", "HeadingJump",
    "HeadingAccuracy", "WorkRate", "AttackingMindedness", "OffensivePositioning", "DefensivePositioning",
    "DecisionMaking", "AbilityWithOtherFoot", "Composure", "InjuryResistance", "ShotStopping", "Agility",
    "Handling", "CrossCatching",
};

}  // namespace

const char* AbilityStats::DisplayName(int index) {
    return index >= 0 && index < kNumAbilities ? kAbilityDisplayNames[index] : nullptr;
}

int AbilityStats::FindDisplayName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kNumAbilities; ++i)
        if (std::strcmp(kAbilityDisplayNames[i], name) == 0) return i;
    return -1;
}

void LikenessStats::Decode(const uint8_t* in) { std::memcpy(bytes, in, kSize); }
void LikenessStats::Encode(uint8_t* out) const { std::memcpy(out, bytes, kSize); }

// Byte 5 counts with its low six bits and byte 6 with its low seven, so 0x40 and 0x00 in byte 5
// are equal.
bool LikenessStats::operator==(const LikenessStats& o) const {
    return std::memcmp(bytes, o.bytes, 5) == 0 && (bytes[5] & 0x3F) == (o.bytes[5] & 0x3F) &&
           (bytes[6] & 0x7F) == (o.bytes[6] & 0x7F);
}

// Colour i takes bytes 4i to 4i + 3, in the order code, r, g, b.
static void DecodeColours(RawColour* colours, int count, const uint8_t* b) {
    for (int i = 0; i < count; ++i) colours[i] = {b[4 * i], b[4 * i + 1], b[4 * i + 2], b[4 * i + 3]};
}

static void EncodeColours(const RawColour* colours, int count, uint8_t* b) {
    for (int i = 0; i < count; ++i) {
        b[4 * i] = colours[i].code;
        b[4 * i + 1] = colours[i].r;
        b[4 * i + 2] = colours[i].g;
        b[4 * i + 3] = colours[i].b;
    }
}

// The 40 colours of 4 bytes fill the first 160, so the 13 options start there.
void SingleKitData::Decode(const uint8_t* b) {
    DecodeColours(colours, 40, b);
    std::memcpy(options, b + 160, 13);
}

void SingleKitData::Encode(uint8_t* b) const {
    EncodeColours(colours, 40, b);
    std::memcpy(b + 160, options, 13);
}

void LayerData::Decode(const uint8_t* b) { DecodeColours(colours, 8, b); }
void LayerData::Encode(uint8_t* b) const { EncodeColours(colours, 8, b); }

void NewPlayerSeed::Decode(const uint8_t* b) {
    birthDay = ReadU16LE(b);
    nationality = b[2];
    // Signed on the way in: 0xFF becomes -1, and Encode turns it back into the same byte.
    position = static_cast<int8_t>(b[3]);
}

void NewPlayerSeed::Encode(uint8_t* b) const {
    WriteU16LE(b, birthDay);
    b[2] = nationality;
    b[3] = static_cast<uint8_t>(position);
}

// The sources are merged with OR, so none takes away a flag another has set. A kit maker also
// implies kUniqueKit: no UNIQUE_KIT text, a kit maker and an international team give 2 + 4 + 1 =
// 7. Any other UNIQUE_KIT text sets nothing.
uint8_t TeamFileNameFlags(const char* uniqueKit, bool hasKitMaker, bool international) {
    uint8_t flags = 0;
    if (uniqueKit) {
        if (std::strcmp(uniqueKit, "BADGE") == 0) flags |= TeamFileName::kUniqueBadge;
        else if (std::strcmp(uniqueKit, "SPONSOR") == 0) flags |= TeamFileName::kUniqueKit;
        else if (std::strcmp(uniqueKit, "BADGE_AND_SPONSOR") == 0)
            flags |= TeamFileName::kUniqueBadge | TeamFileName::kUniqueKit;
    }
    if (hasKitMaker) flags |= TeamFileName::kUniqueKit | TeamFileName::kKitMaker;
    if (international) flags |= TeamFileName::kUniqueBadge;
    return flags;
}
