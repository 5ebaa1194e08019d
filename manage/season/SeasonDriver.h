#pragma once
// The calls the front end makes on the season between matches, in one
// place: a career's start, the end of a season and the change to the next.
// The season tool runs them; the career menus will.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "manage/season/SeasonAdmin.h"

struct PlayerToRetire;

class SeasonDriver {
public:
    struct CareerSettings {
        std::string seasonName = "Valdoria";
        unsigned year = 2004;
        TeamIdList humans;
        int seed = 1;
    };

    // What the end of a season produced, read before it is deleted.
    struct EndOfSeasonOutcome {
        bool hasNextSeason = false;
        std::vector<std::string> report;  // the report's lines, in order (UTF-8)
        std::vector<std::string> news;    // competition, financial, then team news (UTF-8)
        std::vector<PlayerToRetire> retired;
    };

    // A new career's first season in gSeason (mode 1, calendar kind 1):
    // set up from the season's documents, the transfer market made when
    // none exists, closed and set up afresh (listings, balances, money
    // figures), statistics and news emptied, day 0 started and the
    // retirement days chosen.
    static void StartCareer(const CareerSettings& settings);
    // After the season's last day: whether the career goes on, the deferred
    // moves' news, money and honours (through a throwaway next season), the
    // prize money, the awards and report, the retirements. With
    // `keepReport` the report's items stay with their manager for the front
    // end to show and free (a report not yet freed goes first); without it
    // they are freed here.
    static EndOfSeasonOutcome EndSeason(bool keepReport = false);
    // The next year's season from the finished one: the deferred rules move
    // the teams, the new season's fixtures are made and it becomes gSeason;
    // the market forgets the season's transfers and old history, and the
    // money figures start again.
    static void ChangeSeason();

    // The rounds registered to start today start (a career's first league
    // rounds keep their entry order); the rounds registered to end today
    // apply their promotion rules.
    static void StartTodaysRounds();
    static void EndTodaysRounds();

    // The days of the season from today to its last, every fixture
    // simulated: each day is played to its end (the one-argument
    // AdvanceToEndOfDay) and then left (AdvanceOneDay: its round ends, the
    // next day's round starts). The calls are told each day's index as it
    // starts and as it has been played; either may be empty. Every fourth
    // day is a transfer day while the market has a manager.
    static void PlaySeason(const std::function<void(int)>& dayStarts, const std::function<void(int)>& dayPlayed);

private:
    // The statistics, news and first day of a season that has just been set
    // up in gSeason.
    static void BeginSeason(bool newCareer);
    // A next season of the current one's settings and competitions, without
    // entrants.
    static void SetUpNextSeason(SeasonAdmin& next);
};
