#pragma once
// The stadiums matches can be played in, read from "config\stadiums.xml",
// and the record of the stadium picked for the next match. Throughout, an
// index equal to the count means "a random stadium".
#include <cstdint>
#include <string>
#include <vector>

#include "data/MatchData.h"

class XmlNode;

// A text of the language's table by id. The table is not in yet: the
// stand-in answers "Text <id>".
using TextLookupFn = std::u16string (*)(int id);
std::u16string StandInText(int id);

struct Stadium {
    static constexpr int kPathChars = 256;
    static constexpr int kImageChars = 32;

    int32_t id = 0;  // compared as an unsigned byte
    char path[kPathChars] = {};
    std::u16string categoryLabel;
    std::u16string longName;
    char dayImage[kImageChars] = {}, nightImage[kImageChars] = {}, overcastImage[kImageChars] = {};
    int32_t hasNight = 0;
    int32_t hasMultipleWeather = 0;
    int32_t randomSelectable = 0;
    int32_t available = 0;
    int32_t floodLighting = 0;  // 0 surround, 1 corners, 2 side, 3 end
    int32_t sunDirection = 0;   // 0 NXNZ, 1 PXNZ
    int32_t crowdSeat = 0;      // 1 blue, 2 red, else 0
    int32_t cutSceneId = 0;
    int32_t tunnelPosition = -1;  // 0 corner, 1 near, 2 far
    int32_t benchPosition = -1;   // 0 near, 1 far
    int32_t benchType = 0;
    int32_t region = -1;  // 0 school, 1 amateur, 2 jungle, 3 Asia, 4 Europe, 5 Americas, 6 South America, 7 Oceania
    int32_t regionNumber = 0;
    int32_t municipal = 0;
    int32_t joke = 0;
    int32_t pitchWearType = 1;
    int32_t nightOnly = 0;

    // Reads one "STADIUM" element.
    static Stadium FromElement(const XmlNode* element, TextLookupFn text);
    // A fixed text for seven ids, else the long name.
    std::u16string GetLongName(TextLookupFn text = &StandInText) const;
};

// The stadium chosen for the next match, as the scene reads it.
struct PickedStadium {
    static constexpr int kNameChars = 64;
    char resourceName[kNameChars] = {};
    const char* baseName = resourceName;  // after the last '/'
    int32_t id = 0, floodLighting = 0, sunDirection = 0, cutSceneId = 0, hasNight = 0, hasMultipleWeather = 0,
            nightOnly = 0, region = -1, tunnelPosition = -1, benchPosition = -1, benchType = 0, crowdSeat = 0,
            municipal = 0, pitchWearType = 1;
};

class Stadiums {
public:
    static constexpr const char* kFileName = "config\\stadiums.xml";
    static constexpr const char* kTeamMapFileName = "stats/TeamToStadium.xml";
    // The running season's mode (0 and 6: none that restricts the choice).
    using SeasonModeFn = int (*)();

    // Built at start-up from the disc's document.
    static void Create();
    static void Destroy();
    static Stadiums* m_instance;
    static PickedStadium m_PickedStadium;

    Stadiums() = default;
    void LoadFromDocument(const XmlNode* root, TextLookupFn text = &StandInText);
    void SetSeasonMode(SeasonModeFn mode) { m_seasonMode = mode; }

    int Count() const { return static_cast<int>(m_stadiums.size()); }
    const Stadium& At(int index) const { return m_stadiums[index]; }
    void ResetList() { m_cursor = 0; }
    const Stadium* GetNextStadium();

    int GetStadiumIndexFromId(int id) const;
    void UnlockStadium(int id);
    void LockStadium(int id);
    bool IsRandom(int index) const { return index == Count(); }

    int GetIsStadiumHasNight(int index) const;
    int GetIsStadiumHasMultipleWeather(int index) const;
    int GetIsBasicRandomSelectable(int index) const;
    int GetIsSchool(int index) const;
    int GetIsSemiPro(int index) const;
    int GetIsStadiumAvailable(int index) const;
    int GetNumberOfSchoolStadiums() const { return CountRegion(0); }
    int GetNumberOfAmateurStadiums() const { return CountRegion(1); }
    int GetNumberOfBasicRandomStadiums() const;
    int GetOtherSchoolStadium(int index) const { return OtherOfRegion(0, index); }
    int GetOtherSemiproStadium(int index) const { return OtherOfRegion(1, index); }

    // The stadium id a team plays at by the map document: the last entry for
    // the team, 0 when none.
    static int TeamToStadiumId(const XmlNode* mapRoot, int team);
    // The team's mapped stadium, else the (team mod b)-th of the b
    // random-selectable stadiums; reads the map document from the disc.
    int GetTeamsStadium(int team) const;
    int GetTeamsStadium(int team, const XmlNode* mapRoot) const;

    // A random stadium: draws one value of the random generator (seeded from
    // the cycle counter) and picks with it.
    int RandomPick() const;
    // The pick for a drawn value x. With nothing eligible the first stadium
    // is taken (and reported) rather than indexing with x itself.
    int PickWith(uint32_t x) const;
    // Copies the stadium (a random one for the random index) into the picked
    // record; the night scenery when the time of day resolves to night.
    void SavePickedStadium(int index, MatchSettings::TimeOfDayType& timeOfDay);
    void SavePickedStadium(int index) { SavePickedStadium(index, gMatchData.settings.timeOfDay); }
    static int GetPickedStadiumCutsceneId() { return m_PickedStadium.cutSceneId; }

private:
    bool SeasonRestricts() const;
    int CountRegion(int region) const;
    int OtherOfRegion(int region, int index) const;
    const Stadium* Valid(int index) const {
        return index >= 0 && index < Count() ? &m_stadiums[index] : nullptr;
    }

    std::vector<Stadium> m_stadiums;
    int m_cursor = 0;
    SeasonModeFn m_seasonMode = nullptr;
};
