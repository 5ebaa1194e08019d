#pragma once
// Editions, game versions and languages. The edition is a number read once
// from the disc ("\SKU.TXT"); it fixes the game version, and the version with
// the launcher's language fixes the language. Together they decide the
// texts, pictures, menu keys and team order the program uses.
#include <cstdint>

class UnicodeString;
class EventManager;
struct MatchPhaseEvent;

// The eight editions, A (the default for any unknown number) to H.
enum Edition : int { kEditionA, kEditionB, kEditionC, kEditionD, kEditionE, kEditionF, kEditionG, kEditionH };
constexpr int kEditionCount = 8;
// The edition numbers of the disc, A to H.
extern const int32_t kEditionNumbers[kEditionCount];
// The edition of a number; A for a number that is not one of them.
Edition EditionOfNumber(int32_t number);
// The game version an edition sets.
int32_t GameVersionOfEdition(Edition edition);

// The match phase (MatchPhaseEvent::kind) at which the outcome is decided.
inline constexpr int32_t kMatchOutcomeDecided = 14;

class KzGameSettings {
public:
    // The current language's id in the language list.
    static uint8_t m_Language;
    // 0 to 12.
    static int32_t m_GameVersion;
    // Set by the menu module; the front end starts its music only when set.
    static int32_t m_CanPlayMenuMusic;
    // The match's radar: 1 shows it; orientation 1 stands its pitch upright.
    static int32_t m_Radar;
    static int32_t m_RadarOrientation;

    static uint8_t GetLanguage() { return m_Language; }
    // The order in which the two teams are named: away first in version 9.
    static bool GetIsHomeTeamFirst() { return m_GameVersion != 9; }
    // The text id of the full game name that replaces "%gameNameFull"; the
    // short name is the text six further on.
    static int GameNameTextId();
    // Fills "%gameNameFull" and "%gameNameShort" (the first of each) with the
    // game's full and short names: texts GameNameTextId() and that + 6.
    static void ReplaceGameName(UnicodeString& text);

    // Connected at start-up: the match outcome (kind 14) awards the tokens
    // and records the users' results.
    static void OnMatchPhase(const MatchPhaseEvent& event);
    static void Connect(EventManager& events);
    static void Disconnect(EventManager& events);
};

class CSkuManager {
public:
    // Reads the edition from the disc's "\SKU.TXT" (edition A when it cannot
    // be opened or holds an unknown number), then clears the language
    // selection.
    void ReadSkuFile();
    // Stores the edition number (A's for an unknown one) and sets the game
    // version from it.
    void SetSku(int32_t number);

    int32_t Sku() const { return m_sku; }
    Edition GetEdition() const { return EditionOfNumber(m_sku); }
    bool LanguageSelection() const { return m_languageSelection != 0; }

    static CSkuManager m_Instance;

private:
    int32_t m_languageSelection = 1;
    int32_t m_sku = 0;
};

// The executable's own disc name ("ABCD_123.45": prefix by game version, the
// edition number / 100, the remainder), kept for the module manager.
const char* BuildDiscExecutableName();
const char* DiscExecutableName();

// Language and game version from the game version, the edition and the
// launcher's language, then the menu keys.
void ApplyEditionSettings();
void SetLanguageAndVersion(uint8_t language, int32_t version);
// The command-line language code: 9 and 10 pick versions 1 and 3 in
// language 2; 12 to 15 version 12; any other code version 0.
void ApplyCommandLineLanguage(int code);
// Select, go-on and accept: CIRCLE with back CROSS and special TRIANGLE in
// versions 10 and 11; else CROSS, back TRIANGLE and special CIRCLE.
void AssignMenuKeys();
// The launcher's language code to a language id (1 for an unknown code).
uint8_t LauncherLanguageToLanguage(uint16_t code);

// Tokens earned by a match, from what the match administration reports.
struct MatchTokenInputs {
    bool homeHuman = false;
    bool awayHuman = false;
    int homeGoals = 0;
    int awayGoals = 0;
    int homePossession = 0;
    int awayPossession = 0;
    // The season's game mode is the exhibition and the match type is 1.
    bool exhibition = false;
    int homeRating = 0;
    int awayRating = 0;
    float difficultyMultiplier = 1.0f;
};
// The value of a named token award ("WIN", "RANGE_2" ...); 0 for an unknown name.
using TokenAwardLookup = float (*)(const char* name);
// The whole tokens a match earns, rounded up; 0 when no side is human.
int ComputeMatchTokens(const MatchTokenInputs& match, TokenAwardLookup award);

// What the match administration reports of a finished match.
struct MatchResultCounts {
    int homeGoals = 0;
    int awayGoals = 0;
    int homePossession = 0;
    int awayPossession = 0;
    int shootOutWinner = -1;  // 0 home, 1 away, -1 none
};
// The end of a match with a side on a pad, unless the pad configuration
// changed during it: the tokens it earns (values and difficulty multiplier
// from the reward handler) join the balance, and every pair of users on
// opposite sides gets the result in the user profile. Answers the tokens
// added.
int AwardMatchTokens(const MatchResultCounts& result);

// One head-to-head result between two users (indices 0 to 7) of the user
// profile.
struct HeadToHeadResult {
    int homeUser;
    int awayUser;
    int homeGoals;
    int awayGoals;
};
constexpr int kMaxHeadToHeadResults = 16;
// The results to record: one for every home controller and every away
// controller. A controller's link is its user plus one (0 for none); a pair
// in which either controller has no valid user, or both have the same user,
// is skipped. The shoot-out winner (0 home, 1 away, -1 none) gets a goal
// more. Answers the count.
int HeadToHeadResults(const int sides[8], const int links[8], int homeGoals, int awayGoals, int shootOutWinner,
                      HeadToHeadResult out[kMaxHeadToHeadResults]);
