/*
 * Turns the disc's edition number into the game version, language, menu keys and executable name,
 * and settles a finished match into tokens and user results. ReadSkuFile comes first, since the
 * later steps read the stored number and version; ApplyEditionSettings then refines both version
 * and language from the language already set. Language and version are static state that the text
 * and picture choices read. The match part starts from the phase event and passes through
 * AwardMatchTokens, which gathers the inputs for two functions that only calculate.
 */
#include "app/GameSettings.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/framework/MatchEvents.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/Controller.h"
#include "core/EventManager.h"
#include "data/MatchData.h"
#include "data/UserProfile.h"
#include "manage/match/MatchAdmin.h"
#include "manage/rewards/RewardHandler.h"
#include "manage/season/SeasonAdmin.h"
#include "menu/MenuItemControl.h"
#include "menu/PadMenu.h"
#include "menu/text/TextTable.h"
#include "platform/Disc.h"

// In the order of the Edition enumerators: EditionOfNumber turns the index found here straight
// into an edition.
const int32_t kEditionNumbers[kEditionCount] = {40120, 40131, 40142, 40153, 40164, 40175, 40186, 40197};

uint8_t KzGameSettings::m_Language = 1;
int32_t KzGameSettings::m_GameVersion = 0;
int32_t KzGameSettings::m_CanPlayMenuMusic = 0;
int32_t KzGameSettings::m_Radar = 1;
int32_t KzGameSettings::m_RadarOrientation = 0;
CSkuManager CSkuManager::m_Instance;

namespace {

char gDiscExecutableName[32] = "";

// The executable-name prefixes: versions 10 and 11, version 9, the others.
constexpr const char* kPrefixVersions10And11 = "FBLJ";
constexpr const char* kPrefixVersion9 = "FBLU";
constexpr const char* kPrefixOther = "FBLE";

}  // namespace

Edition EditionOfNumber(int32_t number) {
    for (int i = 0; i < kEditionCount; ++i)
        if (kEditionNumbers[i] == number) return static_cast<Edition>(i);
    return kEditionA;
}

int32_t GameVersionOfEdition(Edition edition) {
    // Indexed by edition. These are starting versions; ApplyEditionSettings can replace them, as
    // it does for edition C, where 0 becomes 4.
    static const int32_t kVersions[kEditionCount] = {0, 0, 0, 0, 1, 2, 3, 5};
    return kVersions[edition];
}

// Languages 3 and 7 have their own name only in version 0; otherwise the version alone decides,
// with 1291 for the rest.
int KzGameSettings::GameNameTextId() {
    if (m_GameVersion == 0 && m_Language == 3) return 1294;
    if (m_GameVersion == 0 && m_Language == 7) return 1295;
    if (m_GameVersion == 1) return 1296;
    if (m_GameVersion == 2) return 1292;
    if (m_GameVersion == 9) return 1293;
    return 1291;
}

void KzGameSettings::ReplaceGameName(UnicodeString& text) {
    const int id = GameNameTextId();
    text.Replace("%gameNameFull", GetText(id));
    // Full names are texts 1291 to 1296 and short names 1297 to 1302 in the same order, so 1296
    // pairs with 1302.
    text.Replace("%gameNameShort", GetText(id + 6));
}

void KzGameSettings::OnMatchPhase(const MatchPhaseEvent& event) {
    // Other phases pass by. Each event of this kind makes an award, so a match must send it only
    // once.
    if (event.kind != kMatchOutcomeDecided) return;
    MatchResultCounts result;
    result.homeGoals = gMatchAdmin.m_homeGoals;
    result.awayGoals = gMatchAdmin.m_awayGoals;
    result.shootOutWinner = gMatchAdmin.GetShootoutWinner();
    // TODO(management): the possession counts, once the match statistics
    // keep them.
    AwardMatchTokens(result);
}

void KzGameSettings::Connect(EventManager& events) { events.Connect(&KzGameSettings::OnMatchPhase); }
void KzGameSettings::Disconnect(EventManager& events) { events.Disconnect(&KzGameSettings::OnMatchPhase); }

void CSkuManager::ReadSkuFile() {
    char path[32];
    std::snprintf(path, sizeof path, "%s%s", "cdrom0:", "\\SKU.TXT");
    // Set beforehand, so a file that can't be opened or parsed leaves edition A.
    int32_t number = kEditionNumbers[kEditionA];
    int fd = qobOpen(path, platform::QOB_RDONLY);
    if (fd >= 0) {
        char text[33] = {};
        int n = qobRead(fd, text, 32);
        // The buffer has one byte more than is read, which leaves room for the terminator after a
        // full 32 bytes; a failed read gives an empty text.
        text[n > 0 ? n : 0] = 0;
        int parsed = 0;
        if (std::sscanf(text, "%d", &parsed) == 1)
            number = parsed;
        else
            LogPrintf(kLogInfo, "%s holds no edition number; edition A\n", path);
        qobClose(fd);
    }
    SetSku(number);
    m_languageSelection = 0;
}

void CSkuManager::SetSku(int32_t number) {
    Edition edition = EditionOfNumber(number);
    // Stores the table's number rather than the argument, so an unknown number is kept as 40120.
    m_sku = kEditionNumbers[edition];
    KzGameSettings::m_GameVersion = GameVersionOfEdition(edition);
}

// Edition A in version 0 gives "FBLE_401.20". The prefix follows the version at the time of the
// call, and a later call overwrites the same buffer.
const char* BuildDiscExecutableName() {
    int32_t version = KzGameSettings::m_GameVersion;
    const char* prefix = (version == 10 || version == 11) ? kPrefixVersions10And11
                         : version == 9                   ? kPrefixVersion9
                                                          : kPrefixOther;
    int32_t sku = CSkuManager::m_Instance.Sku();
    std::snprintf(gDiscExecutableName, sizeof gDiscExecutableName, "%s_%d.%d", prefix, sku / 100, sku % 100);
    return gDiscExecutableName;
}

const char* DiscExecutableName() { return gDiscExecutableName; }

// The version decides first; the edition is asked only when the version doesn't settle the
// language. Edition E starts as version 1 and gets language 2 from the first switch, while edition
// G starts as version 3 and reaches the inner one.
void ApplyEditionSettings() {
    const int L = KzGameSettings::m_Language;
    int language = L;
    int32_t version = KzGameSettings::m_GameVersion;
    switch (version) {
        case 1: language = 2; break;
        case 5: language = 4; break;
        case 6:
        case 7: language = 5; break;
        case 9: language = 1; break;
        case 10: language = 0; break;
        case 11: language = 16; break;
        default:
            switch (CSkuManager::m_Instance.GetEdition()) {
                // Edition A keeps the language and derives the version from it: 17 gives 8, 12 to
                // 15 give 12, and others 0.
                case kEditionA: version = L == 17 ? 8 : (L >= 12 && L <= 15) ? 12 : 0; break;
                case kEditionB:
                    // Only these four languages are kept; any other, such as 1, becomes 4.
                    language = (L == 2 || L == 4 || L == 5 || L == 6) ? L : 4;
                    version = 0;
                    break;
                case kEditionC: language = 1; version = 4; break;
                case kEditionD: language = 12; version = 0; break;
                case kEditionE: break;
                case kEditionF: language = 1; version = 2; break;
                case kEditionG: language = L == 6 ? 6 : 2; version = 3; break;
                case kEditionH: language = 4; version = 0; break;
            }
            break;
    }
    KzGameSettings::m_Language = static_cast<uint8_t>(language);
    KzGameSettings::m_GameVersion = version;
    // Comes after the version is stored, because the key layout is chosen from it.
    AssignMenuKeys();
}

void SetLanguageAndVersion(uint8_t language, int32_t version) {
    KzGameSettings::m_Language = language;
    KzGameSettings::m_GameVersion = version;
    AssignMenuKeys();
}

void ApplyCommandLineLanguage(int code) {
    // Codes 9 and 10 stand for a version with a fixed language, so they must not reach the cast
    // below as language ids.
    if (code == 9) return SetLanguageAndVersion(2, 1);
    if (code == 10) return SetLanguageAndVersion(2, 3);
    SetLanguageAndVersion(static_cast<uint8_t>(code), (code >= 12 && code <= 15) ? 12 : 0);
}

// Has to run again after a version change. SetSku doesn't call it, so the keys follow a new
// edition only once ApplyEditionSettings has run.
void AssignMenuKeys() {
    const bool swapped = KzGameSettings::m_GameVersion == 10 || KzGameSettings::m_GameVersion == 11;
    const uint16_t select = swapped ? kPadCircle : kPadCross;
    MenuItemControl::MenuKeySelect = select;
    MenuItemControl::MenuKeyGotoNextMenu = select;
    MenuItemControl::MenuKeyAccept = select;
    MenuItemControl::MenuKeyBack = swapped ? kPadCross : kPadTriangle;
    MenuItemControl::MenuKeySpecialFunction = swapped ? kPadTriangle : kPadCircle;
}

uint8_t LauncherLanguageToLanguage(uint16_t code) {
    // Indexed by the launcher's code: code 2 gives language 4. Codes from 13 up fall back to 1.
    static const uint8_t kLanguages[13] = {1, 2, 4, 3, 5, 6, 7, 0, 14, 12, 15, 13, 16};
    return code < 13 ? kLanguages[code] : 1;
}

int ComputeMatchTokens(const MatchTokenInputs& m, TokenAwardLookup award) {
    if (!m.homeHuman && !m.awayHuman) return 0;
    const float multiplier = m.difficultyMultiplier;

    // Goals of a side without a human count as 0 here, so they can't earn the goals award.
    const int h = m.homeHuman ? m.homeGoals : 0;
    const int a = m.awayHuman ? m.awayGoals : 0;
    const char* goalsAward = nullptr;
    // Only the highest band reached pays, and the limits are exclusive: 10 goals still earn the
    // award for more than 5, and 3 goals earn none.
    if (h > 10 || a > 10)
        goalsAward = "SCORE_GREATER_THAN_10_GOALS";
    else if (h > 5 || a > 5)
        goalsAward = "SCORE_GREATER_THAN_5_GOALS";
    else if (h > 3 || a > 3)
        goalsAward = "SCORE_GREATER_THAN_3_GOALS";
    float total = (goalsAward != nullptr ? award(goalsAward) : 0.0f) * multiplier;

    // A match without any possession count gives no share to either side.
    const int possession = m.homePossession + m.awayPossession;
    const float homeShare = m.homeHuman && possession > 0 ? float(m.homePossession) / float(possession) : 0.0f;
    const float awayShare = m.awayHuman && possession > 0 ? float(m.awayPossession) / float(possession) : 0.0f;
    // The share must exceed 0.8: 81 of 100 pays, 80 doesn't. Two human sides can't both exceed it,
    // so it is paid at most once.
    if (homeShare > 0.8f || awayShare > 0.8f) total += award("GREATER_THAN_80PC_POSESSION") * multiplier;

    if (m.exhibition) {
        // Compares the goals alone; a match settled by a shoot-out counts as a draw here.
        if (m.homeGoals == m.awayGoals) {
            total += award("DRAW");
        } else {
            const bool homeWon = m.homeGoals > m.awayGoals;
            const bool humanWon = (m.homeHuman && homeWon) || (m.awayHuman && !homeWon);
            if (!humanWon) {
                total += award("LOSE");
            } else if (m.homeHuman && m.awayHuman) {
                // With humans on both sides the win is paid without the multiplier or a rating
                // bonus, as are a draw and a loss.
                total += award("WIN");
            } else {
                float win = award("WIN");
                const int winner = homeWon ? m.homeRating : m.awayRating;
                const int loser = homeWon ? m.awayRating : m.homeRating;
                if (winner < loser) {
                    char name[24];
                    // A lone human who beats a higher-rated team gets a bonus by tens of rating:
                    // 60 beating 85 gives 25 / 10, so "RANGE_2". A gap below 10 gives "RANGE_0".
                    std::snprintf(name, sizeof name, "RANGE_%d", (loser - winner) / 10);
                    win += award(name);
                }
                total += win * multiplier;
            }
        }
    }
    // Any fraction rounds up to a whole token, so 10.2 pays 11; a total of zero or less pays
    // nothing.
    return total > 0.0f ? static_cast<int>(std::ceil(total)) : 0;
}

namespace {

// A plain function, because the lookup type can't hold a member function bound to the handler.
float HandlerTokenAward(const char* name) { return gRewardHandler.GetTokenAward(name); }

}  // namespace

int AwardMatchTokens(const MatchResultCounts& result) {
    MatchTokenInputs m;
    int sides[kControllerCount];
    int links[kControllerCount];
    for (int c = 0; c < kControllerCount; ++c) {
        sides[c] = gMatchData.GetControllerSide(c);
        links[c] = gMatchData.GetControllerUser(c);
        if (sides[c] == MatchData::kSideHome) m.homeHuman = true;
        if (sides[c] == MatchData::kSideAway) m.awayHuman = true;
    }
    // Leaves before the results are recorded too, so a changed pad configuration costs both the
    // tokens and the profile entries.
    if ((!m.homeHuman && !m.awayHuman) || PadMenu::m_ConfigModified) return 0;
    m.homeGoals = result.homeGoals;
    m.awayGoals = result.awayGoals;
    m.homePossession = result.homePossession;
    m.awayPossession = result.awayPossession;
    m.exhibition = gpSeason->GetMode() == 6 && gMatchData.matchType == 1;
    m.homeRating = gMatchData.HomeTeam().teamRating;
    m.awayRating = gMatchData.AwayTeam().teamRating;
    m.difficultyMultiplier = gRewardHandler.GetDifficultyBonus(gMatchData.difficulty);
    const int tokens = ComputeMatchTokens(m, &HandlerTokenAward);
    if (tokens > 0) gRewardHandler.AddTokens(tokens);
    LogPrintf(kLogInfo, "Match: %d tokens earned, balance %d\n", tokens, gRewardHandler.GetCurrentAmountOfZELTokens());

    // Eight controllers form the most pairs when split evenly, 4 * 4 = 16, which is the size of
    // this array.
    HeadToHeadResult results[kMaxHeadToHeadResults];
    const int count =
        HeadToHeadResults(sides, links, result.homeGoals, result.awayGoals, result.shootOutWinner, results);
    for (int i = 0; i < count; ++i)
        gUserProfile.RecordMatch(results[i].homeUser, results[i].awayUser, results[i].homeGoals, results[i].awayGoals);
    return tokens;
}

int HeadToHeadResults(const int sides[8], const int links[8], int homeGoals, int awayGoals, int shootOutWinner,
                      HeadToHeadResult out[kMaxHeadToHeadResults]) {
    // Changes only the local copies: a 1-1 match won by home on penalties is recorded as 2-1.
    if (shootOutWinner == 0) ++homeGoals;
    if (shootOutWinner == 1) ++awayGoals;
    auto userOf = [&](int controller) {
        // Link 3 is user 2; link 0 becomes -1, which means no user.
        const int user = links[controller] - 1;
        return (user >= 0 && user < 8) ? user : -1;
    };
    int count = 0;
    for (int j = 0; j < 8; ++j) {
        if (sides[j] != MatchData::kSideHome || userOf(j) < 0) continue;
        for (int k = 0; k < 8; ++k) {
            if (sides[k] != MatchData::kSideAway || userOf(k) < 0 || userOf(k) == userOf(j)) continue;
            // One entry for each pair of controllers: two home users against one away user give
            // two results with the same score.
            out[count++] = {userOf(j), userOf(k), homeGoals, awayGoals};
        }
    }
    return count;
}
