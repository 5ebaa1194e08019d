#pragma once
// A team prepared for a match or the squad screens: its record, names, kits
// and flag resolved, and one entry per squad slot with the player's names and
// records. Built by StatsDatabase::LoadTeamBasicData and LoadTeamFullData.
#include <cstddef>
#include <cstdint>

#include "data/StatsRecords.h"

struct StaticPlayerData {
    static constexpr int kNameChars = 40;

    int16_t playerId = -1;  // -1: empty slot (the rest is then left as it was)
    uint16_t firstName[kNameChars] = {};
    uint16_t surname[kNameChars] = {};
    char firstNameAscii[kNameChars] = {};
    char surnameAscii[kNameChars] = {};
    int16_t surnameId = 0;
    uint8_t shirtNumber = 0;
    LikenessStats likeness;
    int16_t originalIndex = -1;
    uint16_t birthDay = 0;
    uint8_t playerFlag = 0;   // bit 0 of the flags word
    uint8_t looks = 0;        // bits 1-5
    uint8_t looks2 = 0;       // bits 6-7
    uint8_t sleeves = 0;      // bits 9-10
    uint8_t lookSwitch = 0;   // bit 8
    AbilityStats ability;
    // Two words the match's scene fills; -1 until then.
    int16_t sceneSlots[2] = {-1, -1};

    // The surname alone without a first name, the first name alone without
    // a surname, else the first name's initial, a space and the surname.
    void GetFullName(uint16_t* out, size_t outChars) const;
};

struct StaticTeamData {
    static constexpr int kNameChars = 40;
    static constexpr int kShortNameChars = 8;

    int16_t teamId = -1;
    uint16_t fullName[kNameChars] = {};
    uint16_t shortName[kShortNameChars] = {};
    uint16_t managerFirstName[kNameChars] = {};
    uint16_t managerSurname[kNameChars] = {};
    uint8_t managerLooks[3] = {};
    int32_t managerSwitch = 0;
    uint8_t managerLooks45[2] = {};
    int16_t fullNameId = -1;  // -1 when the full name is customised
    uint8_t numDefenders = 0, numMidfielders = 0, numForwards = 0;
    // Formation flags of the lines' places; 255 for unused places.
    uint8_t defenderFlags[5], midfielderFlags[5], forwardFlags[5];
    uint8_t strategy = 0, captain = 0, penaltyTaker = 0, setPieceTaker0 = 0, setPieceTaker2 = 0, setPieceTaker3 = 0;
    StaticPlayerData players[kNumSquadSlots];
    SingleKitData kits[4];  // TeamKit order
    uint8_t kitOption = 0, kitOption11 = 0, flagOption = 0, teamRating = 0;
    LayerData flag;
    // Filled by the match data (data/MatchData.h): the main shirt colour and
    // its contrast at a full load, the kit selection flags and the armband
    // colour (chosenContrast) at the match set-up.
    uint8_t mainShirtColour[3] = {}, contrastColour[3] = {};
    uint8_t kitOption12 = 0;
    int32_t kitSelection[6] = {};
    uint16_t countryId = 0;
    char fileName[TeamFileName::kNameSize] = {};
    uint8_t fileNameFlags = 0;
    int32_t usesUniqueKit[4] = {};
    int32_t kitCustomised[4] = {};
    uint8_t chosenContrast[3] = {};
    // Six words the match's scene fills; -1 until then.
    int16_t sceneSlots[6] = {-1, -1, -1, -1, -1, -1};

    StaticTeamData();

    // 1 for the keeper's place 0; then the defenders', midfielders' and
    // forwards' flags in place order.
    int GetFormationFlag(int place) const;
    // The name used in lists such as goal scorers, in capitals; false when no
    // slot holds the player.
    bool GetPlayerNameById(int16_t player, char* out, size_t outSize) const;
    // How many letters of the player's first name (a slot of this squad)
    // that name puts before his surname: 0 when no other player of the squad has his surname (or he
    // has no first name, or another shares its first two letters too, so
    // no letters tell them apart), 1 the initial, 2 when another shares the
    // initial. Letters and surnames compare without regard to case.
    int FirstNameLettersToTellApart(const StaticPlayerData& player) const;
    // Writes the line-up (squad order, shirt numbers, roles, formation and
    // strategy) back into the team's record in gStatsDatabase as a
    // customisation and applies it; false when the overlay refuses it or the
    // team is not in the database.
    bool SaveLineupToCustomisationBuffer() const;
};
