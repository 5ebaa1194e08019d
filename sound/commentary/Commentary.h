#pragma once
// What the commentary's triggers see of the match: small read-only queries
// of the score, clock, competition, statistics, squads and setting, the
// commentary's memory of the last players named, its own draws and the
// scoreline. Sides are 0 (home) and 1 (away); a side above 1 reads as 0.
// Player ids are database ids, -1 none. A missing record answers 0 (or -1
// where said).
#include <cstdint>

namespace Commentary {

// ---- The match and its competition ----
int GetGoals(int side);
int GetShootoutGoals(int side);
bool IsShootoutDecided(int homeGoals, int awayGoals);
int GetAggregate(int side);
bool IsTwoLegged();
int GetLegNumber();
bool IsDecidingFinal();
int GetCompetitionId();
int GetRoundPhase();
int GetRoundType();
int GetGameEndRule();
bool IsReplayNeeded();
// Tackles won x 100 / (tackles won + fouls); -1 when both are 0.
int GetTackleSuccess(int side);
int GetOffsides(int side);
int GetSideCounter(int side);
// The season around the match: its stage (0 none, 1 no match played yet, 2
// half the matches played, 3 one match left) and the table band (1 top
// quarter, 2 middle, 3 bottom quarter) of the outcome analysis.
int GetSeasonStage();
int GetTableBand();
// Whether the result (0 the side wins, 1 a draw, 2 it loses) of this match
// would bring the outcome of that kind about for the side.
bool GetOutcomeFlag(int result, int kind, int side);
// The season's human teams: how many, whether one plays in this match, and
// the side of the first one (1 when he is the away team, else 0).
int GetHumanTeamCount();
bool IsHumanTeamPlaying();
int GetHumanTeamSide();
// The match administration's match counter (0 home and 1 away: the match
// AI's possession counts).
int GetMatchCounter(int index);
// The side whose lead is `side`'s: goals of the side less the other's.
int GetLead(int side);

// ---- A player's statistics of this match ----
int GetPlayerGoals(int side, int player);
int GetPlayerShots(int side, int player);
// Good passes x 100 / all passes; -1 when he made none.
int GetPlayerPassCompletion(int side, int player);
int GetPlayerAssists(int side, int player);
int GetPlayerShotsSaved(int side, int player);
int GetPlayerOffsides(int side, int player);
int GetPlayerTacklesWon(int side, int player);
int GetPlayerGoodCrosses(int side, int player);
int GetPlayerTackleSuccess(int side, int player);
// Over the side's players; -1 when none of them made a pass.
int GetTeamPassCompletion(int side);
// His season's cards in the competition (yellows + reds + second-yellow
// reds); -1 without a record.
int GetSeasonCards(int side, int player);
int GetSeasonGoals(int side, int player);

// ---- Squads and notices ----
// The squad entry's shirt number; 0 without him.
int GetShirtNumber(int side, int player);
// The position mapped 1 and 2 to 1, 3 and 4 to 2, 5 to 3, else 0.
int GetPositionClass(int side, int player);
// The age byte of the player's ability record by class: 22 or less 0, 23 to
// 30 class 1, 31 or more class 2 (an unknown player is class 0).
int GetAgeClass(int side, int player);
bool IsSubstituted(int side, int player);
bool IsInjured(int side, int player);
int GetCaptain(int side);
int GetPenaltyTaker(int side);
// The side's ready substitutions, and the first one's players (0 when none).
int GetPendingSubstitutionCount(int side);
void GetFirstSubstitution(int side, int* playerOff, int* playerOn);
// The kind of the player's notice, -1 without one.
int GetNoticeKind(int player);
bool IsNoticeKindOne(int player);
bool IsBackFromInjury(int player);

// ---- The match on the pitch ----
int GetMinute();
float GetTime();
// Tests: the match minute and AI time without a match AI (null: the AI's).
void SetClockForTests(int (*minute)(), float (*seconds)());
// 0 for no player, a side other than 0 and 1 or the keeper; 2 for a player
// his team does not hold; else 1 + the third of his formation place.
int IsInMatch(int side, int player);
// Tests: who is in the match without a match AI (null: the AI's).
void SetInMatchForTests(int (*inMatch)(int side, int player));
int GetTeamSide(int team);
// The player's place as fractions of the pitch's half length (x) and half
// width (y); 0, 0 without him.
void GetPlayerPosition(int side, int player, float* x, float* y);
float GetPlayerDepth(int side, int player);
// A pitch point (metres) in the same fractions.
void ToPitchFractions(float metresAlong, float metresAcross, float* x, float* y);
float GetNearestOpponentDistance(int side, int player);
// The side's keeper (the squad's keeper place, slot 0) stands off his line:
// his depth's magnitude is above 1.2 or below 0.8. False without a match AI
// or a keeper.
bool IsKeeperOffLine(int side);
bool IsPenaltyShootOut();
bool IsSetPiece();
// The penalty shoot-out: the side kicking now and its round (0 the first),
// and the player the set pieces pick for the side's next kick (-1 none).
int GetShootoutKickingSide();
int GetShootoutRound();
int ChooseShootoutTaker(int side);
// Tests: a shoot-out kick at its set piece without a match AI, whose takers
// `taker` names (null: the AI's).
void SetShootoutForTests(int (*taker)(int side));

// ---- The setting ----
// The game's settings as the commentary reads them: its game version, the
// current language's id and its text label. The application hands over its
// reader at start-up (sound sits below it); until then version 0, language
// 0 and "english".
using SettingsReader = void (*)(int* gameVersion, int* language, const char** label);
void SetSettingsReader(SettingsReader reader);
const char* GetLanguageLabel();
int GetLanguage();
int GetGameVersion();
int GetStadiumId();
int GetWeather();
int GetTimeOfDay();
int GetGameMode();
// The index of the side's team in the lists that name teams (its place in
// the language's team-name table), -1 when the table does not name it.
int GetTeamNameIndex(int side);
// The team's rating (its squad record's).
int GetTeamRating(int side);
// The crowd figures of the two ends added; -1 without a crowd.
int GetCrowdFill();
// The crowd's mood of a side: its happiness (0 to 50) and its excitement
// (0 to 40); 0 without a crowd mood.
float GetCrowdMood(int side);
float GetCrowdExcitement(int side);

// ---- What the language may say ----
bool IsLongIntroLanguage();
bool IsPhraseIdAllowed(int id);
bool IsTeamNameSpeakable(int side, int kind);
bool IsPlayerNameSpeakable(int side, int player);

// ---- Memory and draws ----
void RememberPlayer(int player, int form);
bool WasRecentlyNamed(int player, int form);
void ForgetPlayers();
bool Chance(int percent);
int Random(int n);

// The current score from the small table (both sides at most 5) or the
// large one (at most 10); nothing outside it.
void SayScore(bool large);

}  // namespace Commentary
