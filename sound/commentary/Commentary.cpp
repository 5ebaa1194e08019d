/*
 * Answers the commentary's questions about the match, the season, the players, the crowd and the
 * settings, and speaks the score. The queries read the game's global objects when called and hold
 * no copies, and where a source or record is absent they fall back to a neutral value such as 0 or
 * -1, which callers must tell from a real answer. Side numbers are mostly forced to 0 or 1 before
 * they index anything. The state kept here is the memory of players lately named, the settings
 * reader and the hooks that let tests replace the clock, the line-up and the shootout.
 */
#include "sound/commentary/Commentary.h"

#include <cmath>

#include "ai/framework/AiInterface.h"
#include "ai/framework/AiGame.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "ai/setpieces/PenaltyShootout.h"
#include "data/MatchData.h"
#include "data/Stadiums.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchManager.h"
#include "manage/match/PlayerMatchStats.h"
#include "manage/season/SeasonAdmin.h"
#include "manage/season/SeasonStatistics.h"
#include "scene/crowd/CrowdManager.h"
#include "sound/commentary/CommentaryDirector.h"

namespace Commentary {
namespace {

// Anything but 1 counts as side 0, so even -1 gives a valid index into the two-sided tables.
int Side(int side) { return side == 1 ? 1 : 0; }

const PlayerMatchStats* MatchStats(int side, int player) {
    if (player < 0) return nullptr;
    return gMatchAdmin.FindPlayerMatchStats(static_cast<int16_t>(player), Side(side));
}

int Stat(int side, int player, int type) {
    const PlayerMatchStats* s = MatchStats(side, player);
    // A player without a record counts as 0, so the rates built on this cannot tell him from one
    // who did nothing.
    return s ? static_cast<int>(s->GetStat(type)) : 0;
}

const PlayerMatchStats* SeasonStats(int side, int player) {
    if (player < 0) return nullptr;
    // The season's records are looked up by team id as well, not by the side in this match.
    const int16_t team = gMatchData.Team(Side(side)).teamId;
    return gSeasonStatistics.GetPlayerMatchStatsPtr(static_cast<int16_t>(player), static_cast<uint16_t>(team));
}

// The last two players named in the first form, and the one named in the
// second.
struct Memory {
    // -1 marks an empty entry; `current` is the entry to be written next, which after two names is
    // the older one.
    int ring[2] = {-1, -1};
    int current = 0;
    int second = -1;
};
Memory gMemory;

Ai::Interface* Ai() { return Ai::Interface::m_pInstance; }

SettingsReader gSettings = nullptr;
int (*gShootoutTaker)(int side) = nullptr;

void ReadSettings(int* version, int* language, const char** label) {
    *version = 0;
    *language = 0;
    *label = "english";
    // The defaults are set first, so without a reader the answers are version 0, language 0 and
    // "english".
    if (gSettings != nullptr) gSettings(version, language, label);
}

}  // namespace

int GetGoals(int side) { return Side(side) ? gMatchAdmin.m_awayGoals : gMatchAdmin.m_homeGoals; }
int GetShootoutGoals(int side) { return gMatchAdmin.m_shootoutGoals[Side(side)]; }
bool IsShootoutDecided(int homeGoals, int awayGoals) { return gMatchAdmin.IsShootoutDecided(homeGoals, awayGoals); }

int GetAggregate(int side) {
    int32_t home = 0, away = 0, homeAway = 0, awayAway = 0;
    gMatchAdmin.GetAggregateScore(home, away, homeAway, awayAway);
    return Side(side) ? away : home;
}

bool IsTwoLegged() { return gMatchAdmin.m_twoLegged != 0; }
int GetLegNumber() { return gMatchAdmin.m_legNumber; }

bool IsDecidingFinal() {
    if (!gMatchAdmin.IsFinalPhase()) return false;
    // A final over one match decides at once. Over two legs the first never does, and a later one
    // does unless another leg is still needed.
    return !gMatchAdmin.m_twoLegged || (gMatchAdmin.m_isLaterLeg && !gMatchAdmin.m_anotherLegNeeded);
}

int GetSeasonStage() { return gMatchAdmin.m_seasonStage; }
int GetTableBand() { return gMatchAdmin.m_tableBand; }
bool GetOutcomeFlag(int result, int kind, int side) { return gMatchAdmin.GetOutcomeFlag(result, kind, side) != 0; }

int GetHumanTeamCount() { return gpSeason ? static_cast<int>(gpSeason->GetHumanTeamIds().size()) : 0; }

bool IsHumanTeamPlaying() {
    return gpSeason != nullptr &&
           (gpSeason->IsHumanTeam(gMatchData.Team(1).teamId) || gpSeason->IsHumanTeam(gMatchData.Team(0).teamId));
}

int GetHumanTeamSide() {
    // The count is 0 without a season too, so this guards both the pointer and the [0] below. Side
    // 0 is also the answer when no human team is playing; IsHumanTeamPlaying tells the cases
    // apart.
    if (GetHumanTeamCount() == 0) return 0;
    return gMatchData.Team(1).teamId == gpSeason->GetHumanTeamIds()[0] ? 1 : 0;
}

int GetCompetitionId() { return gMatchAdmin.m_compId; }
int GetRoundPhase() { return gMatchAdmin.m_roundPhase; }
int GetRoundType() { return gMatchAdmin.m_roundType; }
int GetGameEndRule() { return gMatchAdmin.m_gameEndRule; }
bool IsReplayNeeded() { return gMatchAdmin.m_replayNeeded != 0; }

int GetTackleSuccess(int side) {
    const int won = gMatchAdmin.GetTeamTacklesWon(Side(side)), fouls = gMatchAdmin.GetSquadFouls(Side(side));
    // Seven tackles won and three fouls give 70. -1 means there is nothing to judge, which differs
    // from a true 0 percent.
    return won + fouls == 0 ? -1 : won * 100 / (won + fouls);
}

int GetOffsides(int side) { return gMatchAdmin.GetTeamOffsides(Side(side)); }
int GetSideCounter(int side) { return gMatchAdmin.m_counters[Side(side) ? 6 : 5]; }

int GetMatchCounter(int index) { return index >= 0 && index < MatchAdmin::kCounters ? gMatchAdmin.m_counters[index] : 0; }
// Negative when the side is behind: at 1-3, side 0 gets -2 and side 1 gets 2.
int GetLead(int side) { return GetGoals(side) - GetGoals(Side(side) ? 0 : 1); }

int GetPlayerGoals(int side, int player) { return Stat(side, player, PlayerMatchStats::kGoals); }
int GetPlayerShots(int side, int player) {
    return Stat(side, player, PlayerMatchStats::kShotsOnTarget) + Stat(side, player, PlayerMatchStats::kShotsOffTarget);
}
int GetPlayerPassCompletion(int side, int player) {
    const int good = Stat(side, player, PlayerMatchStats::kGoodPasses);
    const int bad = Stat(side, player, PlayerMatchStats::kBadPasses);
    // Rounded down: two good passes out of three give 66.
    return good + bad == 0 ? -1 : good * 100 / (good + bad);
}
int GetPlayerAssists(int side, int player) { return Stat(side, player, PlayerMatchStats::kAssists); }
int GetPlayerShotsSaved(int side, int player) { return Stat(side, player, PlayerMatchStats::kSaves); }
int GetPlayerOffsides(int side, int player) { return Stat(side, player, PlayerMatchStats::kOffsides); }
int GetPlayerTacklesWon(int side, int player) { return Stat(side, player, PlayerMatchStats::kTacklesWon); }
int GetPlayerGoodCrosses(int side, int player) { return Stat(side, player, PlayerMatchStats::kGoodCrosses); }
int GetPlayerTackleSuccess(int side, int player) {
    const int won = Stat(side, player, PlayerMatchStats::kTacklesWon);
    const int lost = Stat(side, player, PlayerMatchStats::kTacklesLost);
    // Without a tackle this is 0, not the -1 of the pass completion.
    return won + lost == 0 ? 0 : won * 100 / (won + lost);
}

int GetTeamPassCompletion(int side) {
    // A side without a pass has no completion: -1, as a player's, rather
    // than a division by zero.
    int good = 0, all = 0;
    const PlayerMatchStats* records = gMatchAdmin.GetPlayerRecords(Side(side));
    // The passes are summed before dividing, so busy players weigh more: 1 of 1 and 1 of 9 make 20
    // percent, not the mean of 100 and 11.
    for (int i = 0; i < gMatchAdmin.GetNumPlayerRecords(Side(side)); ++i) {
        good += static_cast<int>(records[i].GetStat(PlayerMatchStats::kGoodPasses));
        all += static_cast<int>(records[i].GetStat(PlayerMatchStats::kGoodPasses) +
                                records[i].GetStat(PlayerMatchStats::kBadPasses));
    }
    return all == 0 ? -1 : good * 100 / all;
}

int GetSeasonCards(int side, int player) {
    const PlayerMatchStats* s = SeasonStats(side, player);
    // -1 means no season record, while 0 means a record without a card.
    if (s == nullptr) return -1;
    return static_cast<int>(s->GetStat(PlayerMatchStats::kYellows) + s->GetStat(PlayerMatchStats::kReds) +
                            s->GetStat(PlayerMatchStats::kSecondYellowReds));
}

int GetSeasonGoals(int side, int player) {
    const PlayerMatchStats* s = SeasonStats(side, player);
    return s ? static_cast<int>(s->GetStat(PlayerMatchStats::kGoals)) : -1;
}

namespace {

const StaticPlayerData* SquadPlayer(int side, int player) {
    // Negative ids mean no player and must not match a squad entry that holds one.
    if (player < 0) return nullptr;
    const StaticTeamData& team = gMatchData.Team(Side(side));
    for (const StaticPlayerData& p : team.players)
        if (p.playerId == player) return &p;
    return nullptr;
}

}  // namespace

int GetShirtNumber(int side, int player) {
    const StaticPlayerData* p = SquadPlayer(side, player);
    return p ? p->shirtNumber : 0;
}

int GetPositionClass(int side, int player) {
    const StaticPlayerData* p = SquadPlayer(side, player);
    const int position = p ? p->ability.position : 0;
    // Positions 1 and 2 form class 1, 3 and 4 class 2, and 5 class 3. Class 0 covers the rest, a
    // player missing from the squad included.
    return position == 1 || position == 2 ? 1 : position == 3 || position == 4 ? 2 : position == 5 ? 3 : 0;
}

int GetAgeClass(int side, int player) {
    const StaticPlayerData* p = SquadPlayer(side, player);
    const int age = p ? p->ability.age : 0;
    // The bounds are inclusive: 22 is class 0, 23 and 30 are class 1, and 31 is class 2. An
    // unknown player has age 0 here and so falls into class 0.
    return age <= 22 ? 0 : age <= 30 ? 1 : 2;
}

bool IsSubstituted(int side, int player) {
    return player >= 0 && gMatchManager.GetTeamManager(Side(side)).IsSubstituted(static_cast<int16_t>(player));
}

bool IsInjured(int side, int player) {
    return player >= 0 && gMatchManager.GetTeamManager(Side(side)).IsPlayerInjured(static_cast<int16_t>(player));
}

int GetCaptain(int side) { return gMatchManager.GetTeamManager(Side(side)).GetCaptain(); }
int GetPenaltyTaker(int side) { return gMatchManager.GetTeamManager(Side(side)).GetPenaltyTaker(); }

int GetPendingSubstitutionCount(int side) {
    return static_cast<int>(gMatchManager.GetTeamManager(Side(side)).GetReadySubstitutions().size());
}

void GetFirstSubstitution(int side, int* playerOff, int* playerOn) {
    // With no substitution ready both ids come back as 0, so check GetPendingSubstitutionCount
    // before using them.
    const auto ready = gMatchManager.GetTeamManager(Side(side)).GetReadySubstitutions();
    *playerOff = ready.empty() ? 0 : ready.front()->playerOff;
    *playerOn = ready.empty() ? 0 : ready.front()->playerOn;
}

int GetNoticeKind(int player) {
    for (int i = 0; i < gSeasonStatistics.GetNumPlayerNotices(); ++i) {
        const PlayerNotice& notice = gSeasonStatistics.GetPlayerNotice(i);
        // The first notice for the player decides, and just the low four bits are its kind: 0x21
        // reads as 1.
        if (notice.player == player) return notice.kind & 0xF;
    }
    return -1;
}

bool IsNoticeKindOne(int player) { return GetNoticeKind(player) == 1; }
bool IsBackFromInjury(int player) { return GetNoticeKind(player) == 2; }

namespace {
int (*gTestMinute)() = nullptr;
float (*gTestSeconds)() = nullptr;
}  // namespace

void SetClockForTests(int (*minute)(), float (*seconds)()) {
    // A null hook brings back the match's own clock; minute and seconds can be replaced
    // separately.
    gTestMinute = minute;
    gTestSeconds = seconds;
}

int GetMinute() {
    if (gTestMinute != nullptr) return gTestMinute();
    if (Ai() == nullptr) return 0;
    int32_t minutes = 0, seconds = 0;
    Ai()->GetMatchTime(minutes, seconds);
    return minutes;
}

float GetTime() {
    if (gTestSeconds != nullptr) return gTestSeconds();
    return Ai() ? Ai()->GetAiTime() : 0.0f;
}

namespace {
int (*gTestInMatch)(int side, int player) = nullptr;
}  // namespace

void SetInMatchForTests(int (*inMatch)(int side, int player)) { gTestInMatch = inMatch; }

int IsInMatch(int side, int player) {
    // Here the side is checked rather than forced, so an odd side is not in the match, even for
    // the test hook.
    if (side != 0 && side != 1) return 0;
    if (gTestInMatch != nullptr) return gTestInMatch(side, player);
    if (player == -1 || Ai() == nullptr) return 0;
    // The 1 is added so that the lowest third, 0, still reads as being in the match.
    return 1 + Ai()->GetPlayerDefaultThird(side, static_cast<int16_t>(player));
}

int GetTeamSide(int team) { return Ai() ? Ai()->GetTeamSide(team) : team; }
void ToPitchFractions(float along, float across, float* x, float* y) {
    const Ai::Pitch* pitch = Ai::Pitch::m_pInstance;
    // The origin is the centre of the pitch: on a length of 100, 25 along gives 0.5. Beyond the
    // goal line the result passes 1, as it is not clamped. Without a pitch both fractions are 0.
    const float halfLength = pitch ? pitch->GetLength() * 0.5f : 0.0f;
    const float halfWidth = pitch ? pitch->GetWidth() * 0.5f : 0.0f;
    *x = halfLength > 0.0f ? along / halfLength : 0.0f;
    *y = halfWidth > 0.0f ? across / halfWidth : 0.0f;
}

void GetPlayerPosition(int side, int player, float* x, float* y) {
    *x = *y = 0.0f;
    if (Ai() == nullptr || player < 0) return;
    const Vector3 p = Ai()->GetPlayerPosition(Side(side), static_cast<int16_t>(player));
    // Only the ground plane counts: x runs along the pitch and z across it.
    ToPitchFractions(p.x, p.z, x, y);
}

float GetPlayerDepth(int side, int player) {
    float x, y;
    GetPlayerPosition(side, player, &x, &y);
    return x;
}

float GetNearestOpponentDistance(int side, int player) {
    if (Ai() == nullptr || player < 0) return Ai::Interface::kNoOpponentDistance;
    return Ai()->GetNearestOpponentDistance(static_cast<int16_t>(player), Side(side));
}

bool IsKeeperOffLine(int side) {
    const int keeper = gMatchData.Team(Side(side)).players[0].playerId;
    // Without this return the position would read as 0, which the test below takes for a keeper
    // far off his line.
    if (Ai() == nullptr || keeper < 0) return false;
    // The absolute value serves either end of the pitch. The keeper is on his line from 0.8 to 1.2
    // of the half length, that is 40 to 60 on a pitch 100 long; at -0.75 he is off it.
    const float depth = std::fabs(GetPlayerDepth(side, keeper));
    return depth > 1.2f || depth < 0.8f;
}

// Setting the taker hook alone makes both this and IsSetPiece true, so a test needs no running
// match.
bool IsPenaltyShootOut() { return gShootoutTaker != nullptr || (Ai() && Ai()->IsPenaltyShootOut()); }
bool IsSetPiece() { return gShootoutTaker != nullptr || (Ai() && Ai()->IsSetPiece()); }

int GetShootoutKickingSide() { return Side(gMatchAdmin.m_kickingSide); }
int GetShootoutRound() { return gMatchAdmin.m_shootoutRound; }

int ChooseShootoutTaker(int side) {
    if (gShootoutTaker != nullptr) return gShootoutTaker(Side(side));
    const Ai::GsPenaltyShootout* state = Ai::GsPenaltyShootout::Current();
    const Ai::Game* game = Ai::Game::m_pInstance;
    const Ai::Team* team = game ? game->GetTeam(Side(side)) : nullptr;
    // Each lookup depends on the one before, so a missing game or team ends in a null role and the
    // answer -1.
    Ai::TeamRole* role = team ? team->FindTeamRole(Ai::CLASS_TRPENALTYSHOOTOUT) : nullptr;
    if (state == nullptr || role == nullptr) return -1;
    // The cast relies on the class id passed to FindTeamRole, which has to be the one for this
    // role type.
    const Ai::Player* taker = static_cast<Ai::TrPenaltyShootout*>(role)->PickTaker(Side(side), state->GetRound());
    return taker ? taker->GetPlayerId() : -1;
}

void SetShootoutForTests(int (*taker)(int side)) { gShootoutTaker = taker; }

void SetSettingsReader(SettingsReader reader) { gSettings = reader; }

const char* GetLanguageLabel() {
    int version, language;
    const char* label;
    ReadSettings(&version, &language, &label);
    // The text belongs to the settings reader, or is the literal default; the caller must not free
    // it.
    return label;
}

int GetLanguage() {
    int version, language;
    const char* label;
    ReadSettings(&version, &language, &label);
    return language;
}

int GetGameVersion() {
    int version, language;
    const char* label;
    ReadSettings(&version, &language, &label);
    return version;
}
int GetStadiumId() { return Stadiums::m_PickedStadium.id; }
int GetWeather() { return gMatchData.settings.weather.current; }
int GetTimeOfDay() { return gMatchData.settings.timeOfDay.current; }
int GetGameMode() { return gMatchData.matchMode; }

int GetTeamNameIndex(int side) { return CommentaryDirector::GetInstance().GetTeamNameIndex(Side(side)); }

int GetTeamRating(int side) { return gMatchData.Team(Side(side)).teamRating; }

int GetCrowdFill() {
    const CrowdManager* crowd = CrowdManager::m_pInstance;
    // The two fills are added, not averaged. -1 means there is no crowd manager.
    return crowd ? crowd->GetFill(0) + crowd->GetFill(1) : -1;
}

float GetCrowdMood(int side) { return CrowdAi::m_instance ? CrowdAi::m_instance->GetHappiness(Side(side)) : 0.0f; }
float GetCrowdExcitement(int side) {
    return CrowdAi::m_instance ? CrowdAi::m_instance->GetExcitement(Side(side)) : 0.0f;
}

bool IsLongIntroLanguage() {
    const int language = GetLanguage();
    if (language == 1 || language == 3 || language == 4 || language == 7) return true;
    return GetGameVersion() == 3 || GetGameVersion() == 9;
}

bool IsPhraseIdAllowed(int id) {
    if (id == -1) return false;
    const int language = GetLanguage(), version = GetGameVersion();
    // Some phrase ranges are closed to certain settings. Language 7 loses 13975 to 14010 through
    // this line and the next, while version 8 loses just 14003 to 14010.
    if (language == 7 && id >= 13975 && id < 14003) return false;
    if ((version == 8 || language == 7) && id >= 14003 && id <= 14010) return false;
    // This range works the other way round and is open solely to version 8 or language 1: id 13800
    // is refused for language 0 with version 0 but allowed for language 1.
    if (id >= 13711 && id <= 13926 && !(version == 8 || language == 1)) return false;
    return true;
}

bool IsTeamNameSpeakable(int side, int kind) {
    const CommentaryDirector& d = CommentaryDirector::GetInstance();
    // Any kind but 2 asks for form 0 of the name.
    const CommentaryPhrase* name = d.TeamName(Side(side), kind == 2 ? 2 : 0);
    return name != nullptr && IsPhraseIdAllowed(name->id);
}

bool IsPlayerNameSpeakable(int side, int player) {
    const CommentaryDirector& d = CommentaryDirector::GetInstance();
    for (int i = 0; i < CommentaryDirector::kNameEntries; ++i) {
        const CommentaryDirector::NameEntry& entry = d.PlayerName(Side(side), i);
        // Player -1 never matches, even against an entry that holds -1. An entry without a first
        // form is passed over, and the search goes on.
        if (entry.playerId != player || player == -1 || entry.forms[0] == nullptr) continue;
        const int id = entry.forms[0]->id;
        // Ids 14089 to 14440 need language 1 or version 8; names outside that range can be spoken
        // in any setting.
        return GetLanguage() == 1 || GetGameVersion() == 8 || id < 14089 || id > 14440;
    }
    return false;
}

void RememberPlayer(int player, int form) {
    if (form == 1) {
        gMemory.second = player;
        // Naming a player in the second form also drops the older of two first-form names, without
        // moving on. After 7 and 9, naming 4 this way leaves the ring as -1 and 9, so 7 no longer
        // counts as recent.
        gMemory.ring[gMemory.current] = -1;
        return;
    }
    gMemory.ring[gMemory.current] = player;
    gMemory.current ^= 1;
}

bool WasRecentlyNamed(int player, int form) {
    if (form == 1) return gMemory.second == player;
    // Empty entries hold -1, so asking about player -1 can answer true; pass a real id.
    return gMemory.ring[0] == player || gMemory.ring[1] == player;
}

void ForgetPlayers() { gMemory = Memory(); }

bool Chance(int percent) { return CommentaryDirector::Chance(percent); }
int Random(int n) { return CommentaryDirector::Random(n); }

void SayScore(bool large) {
    CommentaryDirector& d = CommentaryDirector::GetInstance();
    const int h = GetGoals(0), a = GetGoals(1);
    auto sayPhrase = [&](int list, int id) {
        // FindInList gives a position in the whole phrase table, but SayIndexed wants one within
        // the list, hence the subtraction of `first`. A phrase that is not found leaves the score
        // unspoken.
        const int at = d.FindInList(list, id);
        if (at >= 0) d.SayIndexed(list, at - d.GetList(list)->first, -1);
    };
    if (!large) {
        // Six phrase ids are set aside for each home score, so a count above 5 would run into the
        // next row.
        if (h > 5 || a > 5) return;
        if (h == a) {
            // Draws have a list of their own for each score: 2-2 is list 568.
            d.Say(566 + h, -1, 0);
        } else if (h == 3 && a == 1) {
            d.Say(583, -1, 0);
        } else if (!(h == 3 && a == 2) && !(h == 2 && a == 0 && GetLanguage() == 3)) {
            // 2-1 is phrase 2463 + 12 + 1 = 2476. 3-1 has its own list above, while 3-2, and 2-0
            // in language 3, are passed over in silence.
            sayPhrase(572, 2463 + 6 * h + a);
        }
        return;
    }
    // The large form has rows of eleven, for 0 to 10 goals: 2-1 is phrase 2521 + 22 + 1 = 2544,
    // and the draw 1-1 is list 614.
    if (h > 10 || a > 10) return;
    if (h == a)
        d.Say(602 + 12 * h, -1, 0);
    else
        sayPhrase(603, 2521 + 11 * h + a);
}

}  // namespace Commentary
