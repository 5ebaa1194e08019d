#pragma once
// The next match: its settings, the two teams, which kits they wear, and for
// each of the eight controllers its side, options and the user record it is
// linked to. One instance, gMatchData; the front end fills it, the match set-up
// resolves the kits, and the match reads it.
#include <cstdint>

#include "data/StaticTeamData.h"

class UserProfile;
struct UserRecord;

// Twelve 32-bit words, in the order they are saved in the user profile.
struct MatchSettings {
    static constexpr int kNumWords = 12;

    struct TimeOfDayType {
        static constexpr int32_t kDay = 0, kNight = 1, kRandom = 2;
        int32_t chosen = kDay;
        int32_t current = kDay;
        // While both hold the random code, the current value becomes a random
        // day or night; later calls keep it.
        void ResolveTimeOfDay();
    };
    struct WeatherType {
        static constexpr int32_t kClear = 0, kOvercast = 1, kRain = 2, kSnow = 3, kRandom = 4;
        int32_t chosen = kClear;
        int32_t current = kClear;
        void ResolveWeather();
    };

    int32_t frontEndOption0 = 0;
    int32_t fouls = 1;     // 0: only fouls on a keeper in possession are judged
    int32_t offside = 1;
    int32_t bookings = 0;
    int32_t refereeLevel = 1;  // 0-2
    int32_t frontEndOption5 = 6;
    int32_t frontEndOption6 = 0;
    TimeOfDayType timeOfDay;
    WeatherType weather;
    int32_t sleeves = 1;  // 1: players whose sleeve choice is 2 wear long sleeves

    void Reset() { *this = MatchSettings(); }
    // The words in save order, and back.
    void ToWords(int32_t out[kNumWords]) const;
    void FromWords(const int32_t in[kNumWords]);
};

// Which kit each team wears: 0 both home kits, 1 home on home and away on
// away, 2 both away kits, 3 home team on away and away team on home.
using KitCombo = int;
inline constexpr KitCombo kNumKitCombos = 4;
// Whether a combination puts the home (resp. away) team in its home kit.
inline bool HomeTeamInHomeKit(KitCombo combo) { return combo < 2; }
inline bool AwayTeamInHomeKit(KitCombo combo) { return combo == 0 || combo == 3; }

// The clash of two outfield kits on the pitch: lower is less clash.
using KitsDistanceFn = int (*)(const SingleKitData& a, const SingleKitData& b);

namespace Kit {
// The clash of two kits composed on the kit templates (gfx/KitClash.h):
// 0 when they share no colour, higher with more clash.
int KitsDistance(const SingleKitData& a, const SingleKitData& b);
}  // namespace Kit

// Colour distance on the red, green and blue bytes (the code byte is not
// read); two colours contrast when it exceeds 50000.
int ColourDistance(const RawColour& a, const RawColour& b);
inline bool ColoursContrast(const RawColour& a, const RawColour& b) { return ColourDistance(a, b) > 50000; }

struct HardcodedKitClash {
    // The fixed table's combination for the pair; false when the pair is not
    // there, or when a kit the combination would use is customised.
    static bool UseHardcodedKitClash(const StaticTeamData& home, const StaticTeamData& away, KitCombo* out);
    // Same team: 1. Else the fixed table's answer. Else the first of 0, 1, 3
    // (in order 0, 1, 2, 3) whose clash is below 22000, else the smallest
    // clash (first on ties).
    static KitCombo GetBestKitCombination(const StaticTeamData& home, const StaticTeamData& away,
                                          KitsDistanceFn distance = &Kit::KitsDistance);
};

// The main shirt colour and its contrast, from the outfield home kit (at a
// full team load).
void ChooseMainShirtColours(StaticTeamData& team);
// The captain's armband colour against the shirts the team wears.
void ChooseContrastingColour(StaticTeamData& team);

class MatchData {
public:
    static constexpr int kNumControllers = 8;
    static constexpr int kSideHome = 0;
    static constexpr int kSideNotPlaying = 1;
    static constexpr int kSideAway = 2;

    MatchData();
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;

    void ResetValues();
    // Controller 0 on the home side as the first user, the others out.
    void ResetTwoPlayer();

    // The profile whose user records the controllers link to (none: links
    // are kept but nothing is copied into records).
    void AttachProfile(UserProfile* profile) { m_profile = profile; }
    UserProfile* Profile() const { return m_profile; }

    // ---- Teams ----
    // Out-of-range ids are reported and replaced by team 0 rather than read
    // past the tables.
    void LoadHomeTeamFullData(int16_t team);
    void LoadAwayTeamFullData(int16_t team);
    void LoadHomeTeamBasicData(int16_t team);
    void LoadAwayTeamBasicData(int16_t team);
    StaticTeamData& HomeTeam() { return m_teams[0]; }
    StaticTeamData& AwayTeam() { return m_teams[1]; }
    const StaticTeamData& HomeTeam() const { return m_teams[0]; }
    const StaticTeamData& AwayTeam() const { return m_teams[1]; }
    StaticTeamData& Team(int index) { return m_teams[index ? 1 : 0]; }

    // ---- Kits ----
    void SetHomeAndAwayShirtCombination(KitCombo combo) { SetCombination(0, combo); }
    void SetHomeAndAwayShortsCombination(KitCombo combo) { SetCombination(2, combo); }
    void SetHomeAndAwaySocksCombination(KitCombo combo) { SetCombination(4, combo); }
    KitCombo GetHomeAndAwayShirtCombination() const;
    // The match set-up's kit choice, then both teams' armband colours.
    void ChooseKits(KitsDistanceFn distance = &Kit::KitsDistance);

    // ---- Controllers ----
    int GetControllerSide(int controller) const;
    void SetControllerSide(int controller, int side);
    int GetControllerOption(int controller) const;
    void SetControllerOption(int controller, int32_t word);
    int GetControlConfig(int controller) const;
    void SetControlConfig(int controller, int32_t config);
    // 0 none, n: user record n - 1.
    int GetControllerUser(int controller) const;
    void SetControllerUser(int controller, int link);
    bool GetControllerVibration(int controller) const;
    void SetControllerVibration(int controller, bool on, bool applyToPad, bool store);

    MatchSettings settings;
    int32_t matchOption = 5;
    int32_t difficulty = 1;  // 0-3
    int32_t halfMinutes = 3;
    int32_t matchType = 1;
    int32_t switch1 = 1, switch2 = 1;
    uint8_t vibrationBits = 0;
    uint8_t squadSize = 18;
    uint8_t startingPlayers = 11;
    uint8_t squadRule = 0;
    int32_t kitsChosen = 0;
    int32_t lastSwitch = 1;
    // The match's place: 0 a friendly, 1 a match whose legs always swap
    // venues, 2 and 3 season matches (a quit season match is forfeited).
    int32_t matchMode = 0;
    bool substitutionsAllowed = true;
    // Substitutions a side may make in the match (at most 5).
    uint8_t numSubstitutions = 3;
    // The competition's crowd effects.
    bool flares = false;
    bool tickerTape = false;
    // How big the match's crowd is (1-100; above 100 the crowd draws a
    // random size): with the score it fills the two ends.
    uint8_t crowdValue = 85;

private:
    void SetCombination(int flag, KitCombo combo);
    static bool ValidController(int controller) { return controller >= 0 && controller < kNumControllers; }
    // The user record linked to a controller, or null.
    UserRecord* LinkedRecord(int controller) const;

    StaticTeamData m_teams[2];
    int32_t m_side[kNumControllers] = {kSideNotPlaying, kSideNotPlaying, kSideNotPlaying, kSideNotPlaying,
                                       kSideNotPlaying, kSideNotPlaying, kSideNotPlaying, kSideNotPlaying};
    int32_t m_option[kNumControllers] = {};
    int32_t m_config[kNumControllers] = {};
    uint16_t m_user[kNumControllers] = {};
    UserProfile* m_profile = nullptr;
};

extern MatchData gMatchData;
