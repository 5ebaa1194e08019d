#pragma once
// The career the front end runs between matches: its start, its days (left
// to the computer, or a human fixture played in the program), the human
// manager's moves in the market and the end of each season. Every step is
// taken through the season driver and journaled with the random states it
// started from (manage/season/CareerJournal.h), so that the career can be
// saved before a match lets the season go and restored after it.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "manage/season/CareerJournal.h"
#include "manage/season/SeasonDriver.h"
#include "manage/transfers/HumanManagerMarket.h"

class MatchAdmin;

class Career {
public:
    bool IsRunning() const { return m_running; }
    const CareerJournal& Journal() const { return m_journal; }

    // A new career in gSeason; the stats database as the front end has it
    // (its customisation overlay) is the career's starting world.
    void Start(const SeasonDriver::CareerSettings& settings);
    // Forgets the career (the season stays as it is).
    void Stop();

    // Today played to its end with every fixture left to the computer
    // (a transfer day's business first when it is one), then left for the
    // next day. False, doing nothing, once the season is over or while a
    // human fixture is begun.
    bool SimulateDay();
    bool HasHumanFixtureToday() const;
    // The human fixture of today to be played in the program: the day's
    // start (a transfer day's business, retirements) and, before the day's
    // last human fixture, the day's other fixtures. -1 when today has none.
    int BeginHumanDay();
    // The fixture begun and not yet played; -1 when none. The market takes
    // no move of the human manager's meanwhile.
    int PendingHumanFixture() const { return m_pendingFixture; }
    // The pending fixture's result as the match administration holds it at
    // the end of the match: journaled and applied (the season's result
    // processing), then the rest of the day and the next day. False when
    // the administration holds another fixture. After a match that let the
    // season go, CareerCard::AppendResult keeps the result for the restore.
    bool RecordPlayedResult(MatchAdmin& admin);
    // The journal's form of the administration's result.
    static CareerResult ResultOf(MatchAdmin& admin);

    HumanManagerMarket::Answer PlaceBid(int16_t player, uint32_t amount);
    HumanManagerMarket::Answer AnswerBid(int16_t player, int16_t biddingClub, bool accept);
    HumanManagerMarket::Answer SetShortListed(int16_t player, bool shortListed);
    HumanManagerMarket::Answer SetListed(int16_t player, bool listed);

    // The human club's medals over the career: its league division's first,
    // second and third places, and gold for winning any other competition.
    // Counted as each season ends (a restore counts them again).
    struct Medals {
        uint16_t gold = 0;
        uint16_t silver = 0;
        uint16_t bronze = 0;
    };
    const Medals& GetMedals() const { return m_medals; }

    bool IsSeasonOver() const { return m_seasonOver; }
    // The end of the finished season and, when the career goes on, the
    // change to the next.
    SeasonDriver::EndOfSeasonOutcome EndSeason();

    // A digest of the career's state: the season's date, the fixtures (and
    // so the tables), the season statistics, the news, the market, the human
    // club's money figures, every club's balance and squad and the
    // customisation overlay.
    static std::array<uint8_t, 16> StateDigest();
    // The journal with the digest of the state now, to be saved; while a
    // human fixture is begun, with the digest of the state its day began
    // in (what the match's set-up and the team-management screens change
    // before the match is not the career's: the restore after the match
    // comes back to the day as it began).
    CareerJournal Snapshot() const;
    // The stats database set back to the journal's starting overlay, the
    // career started again and its steps replayed. False (the career not
    // running, `error` saying why) when the overlay is refused, a step does
    // not replay, or the covered steps do not lead to the saved digest.
    bool Restore(const CareerJournal& journal, std::string* error);

    // The random states a step starts from.
    static CareerRandomState CaptureRandom();

private:
    static void SetRandom(const CareerRandomState& random);
    // The stats database under the overlay, its tables loaded on the
    // career's first day; false when the overlay is refused.
    static bool LoadWorldOnStartDay(const CareerStart& start, const std::vector<uint8_t>& overlay);
    // Each step as taken live and as replayed.
    bool Run(const CareerEntry& entry, std::string* error);
    void RunDay();
    int RunHumanDayStart();
    void RunResult(const CareerResult& result);
    HumanManagerMarket::Answer RunMarket(const CareerMarketMove& move);
    // Takes a move and journals it when the market took it.
    HumanManagerMarket::Answer TakeMarketMove(const CareerMarketMove& move);
    // Journals a step with today's random states, then takes it.
    CareerEntry NewEntry(CareerStep step) const;
    // The finished season's end (its report kept for the screens when
    // `keepReport`), its medals counted, and the next season when there
    // is one.
    SeasonDriver::EndOfSeasonOutcome RunSeasonEnd(bool keepReport);
    // The human club's place in its league division, 0 the first; -1
    // without one.
    static int HumanLeaguePosition();

    bool m_running = false;
    bool m_seasonOver = false;
    int m_pendingFixture = -1;
    std::array<uint8_t, 16> m_humanDayDigest = {};
    CareerJournal m_journal;
    SeasonDriver::EndOfSeasonOutcome m_lastOutcome;
    Medals m_medals;
};

// The one career of the program.
extern Career gCareer;
