#pragma once
// The fixed-size records of the stats files and of the customisation buffer.
// Each record is decoded from and encoded to its little-endian bytes field by
// field; the world generator writes the files through the same encoders.
#include <cstddef>
#include <cstdint>

inline constexpr int kNumSquadSlots = 26;
inline constexpr int kNumAbilities = 26;

// One team (110 bytes).
struct TeamStats {
    static constexpr size_t kSize = 110;

    int16_t teamId = 0;
    int16_t fullNameId = 0;
    int16_t shortNameId = -1;
    int16_t managerSurnameId = 0;
    int16_t managerFirstNameId = 0;
    uint8_t managerLooks[5] = {};
    uint8_t managerSwitch = 0;
    uint16_t countryId = 0;
    int16_t squad[kNumSquadSlots] = {};
    // Shirt numbers (7 bits a slot, two slots a word) and the formation
    // flags of the starting slots in bits 14-15 of words 0-10.
    uint16_t shirtWords[13] = {};
    // Low 12 bits a kit id, high 4 bits a squad slot (captain, penalty taker,
    // set-piece takers of roles 0 and 2), in TeamKit-word order.
    uint16_t kitWords[4] = {};
    uint16_t word104 = 0;  // flag id, flag option, defenders
    uint16_t word106 = 0;  // midfielders, forwards, strategy, kit option
    uint16_t word108 = 0;  // set-piece taker of role 3, kit-customised bits

    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
    bool operator==(const TeamStats&) const = default;

    void SetShirtNumber(int slot, int number);
    int GetShirtNumber(int slot) const;
    void SetFormationFlag(int slot, int flag);
    int GetFormationFlag(int slot) const;
    static bool IsValidManagerClothingColour(int colour, int clothing);

    // Kit words in the order outfield home, outfield away, keeper home,
    // keeper away (offsets 96, 98, 100, 102).
    int KitIdAt(int word) const { return kitWords[word] & 0x0FFF; }
    void SetKitIdAt(int word, int kitId) {
        kitWords[word] = static_cast<uint16_t>((kitWords[word] & 0xF000) | (kitId & 0x0FFF));
    }
    // The kit word of a TeamKit (0 outfield home, 1 keeper home, 2 outfield
    // away, 3 keeper away).
    static int KitWordOfTeamKit(int teamKit);
    int GetKitId(int teamKit) const { return KitIdAt(KitWordOfTeamKit(teamKit)); }

    int Captain() const { return kitWords[0] >> 12; }
    int PenaltyTaker() const { return kitWords[1] >> 12; }
    int SetPieceTaker0() const { return kitWords[2] >> 12; }
    int SetPieceTaker2() const { return kitWords[3] >> 12; }
    int SetPieceTaker3() const { return word108 & 0x0F; }
    int FlagId() const { return word104 & 0x03FF; }
    int FlagOption() const { return (word104 >> 10) & 7; }
    int NumDefenders() const { return word104 >> 13; }
    int NumMidfielders() const { return word106 & 7; }
    int NumForwards() const { return (word106 >> 3) & 7; }
    int Strategy() const { return (word106 >> 6) & 7; }
    int KitOption() const { return word106 >> 9; }
    bool IsKitCustomised(int teamKit) const { return (word108 >> (4 + teamKit)) & 1; }
};

struct CalendarDate;

// One player (16 bytes).
struct PlayerStats {
    static constexpr size_t kSize = 16;

    uint16_t firstNameId = 0;
    uint16_t surnameId = 0;
    uint16_t likenessId = 0;
    int16_t originalIndex = -1;  // index into the head index; -1 generated
    int16_t playerId = 0;
    uint16_t abilityId = 0;
    uint16_t birthDay = 0;  // day number
    uint16_t flags = 0;

    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
    // Bits 11-15 of the flags are unused and do not count.
    bool operator==(const PlayerStats& other) const;

    // Whole years on the day (raised to kEarliestDay when earlier).
    int GetAge(uint16_t day) const;
    // The same from a day already turned into a date (a search asks once).
    int GetAge(const CalendarDate& today) const;
    float GetAgeReal(uint16_t day) const;
    static constexpr uint16_t kEarliestDay = 37529;
};

// Calendar date of a day number of the game's calendar (manage/season/Date.h:
// 1 January 1900 is day 1, so 37529 is 2002-10-01); years 1900 to 2070.
struct CalendarDate {
    int year, month, day;
};
CalendarDate DayNumberToDate(uint32_t dayNumber);
uint32_t DateToDayNumber(int year, int month, int day);

// One ability set (30 bytes).
struct AbilityStats {
    static constexpr size_t kSize = 30;

    uint8_t position = 0;  // 0 keeper … 5 striker
    uint8_t age = 0;
    uint16_t rating = 0;
    uint8_t abilities[kNumAbilities] = {};

    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
    // Only the 26 abilities count.
    bool operator==(const AbilityStats& other) const;

    // The name tuning documents give ability `index` ("Stamina" …
    // "CrossCatching"); null outside 0..25.
    static const char* DisplayName(int index);
    // The index of a display name (exact case), or -1.
    static int FindDisplayName(const char* name);
};

// One appearance (7 bytes); byte 0 is the nationality.
struct LikenessStats {
    static constexpr size_t kSize = 7;

    uint8_t bytes[7] = {};

    void Decode(const uint8_t* in);
    void Encode(uint8_t* out) const;
    int Nationality() const { return bytes[0]; }
    // Bytes 0-4 whole (byte 4 uses all its bits), the used bits of 5 and 6.
    bool operator==(const LikenessStats& other) const;
};

struct RawColour {
    uint8_t code = 0, r = 0, g = 0, b = 0;
    bool operator==(const RawColour&) const = default;
};

// One kit (173 bytes): 40 colours and 13 option bytes.
struct SingleKitData {
    static constexpr size_t kSize = 173;
    RawColour colours[40];
    uint8_t options[13] = {};

    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
    bool operator==(const SingleKitData&) const = default;
};

// One flag (32 bytes): 8 colours.
struct LayerData {
    static constexpr size_t kSize = 32;
    RawColour colours[8];

    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
    bool operator==(const LayerData&) const = default;
};

// The seed of a regenerated player (4 bytes).
struct NewPlayerSeed {
    static constexpr size_t kSize = 4;
    uint16_t birthDay = 0;
    uint8_t nationality = 0;
    int8_t position = 0;

    void Decode(const uint8_t* bytes);
    void Encode(uint8_t* bytes) const;
    bool operator==(const NewPlayerSeed&) const = default;
};

// A team's 41-byte file-name record: 40 characters and the flags byte.
struct TeamFileName {
    static constexpr size_t kNameSize = 40;
    char name[kNameSize] = {};
    uint8_t flags = 0;

    static constexpr uint8_t kUniqueBadge = 1;
    static constexpr uint8_t kUniqueKit = 2;
    static constexpr uint8_t kKitMaker = 4;
};

// Flags byte of a team's file-name record from its optional elements.
// uniqueKit: the UNIQUE_KIT text or null.
uint8_t TeamFileNameFlags(const char* uniqueKit, bool hasKitMaker, bool international);
