// The sample career saved and restored: days left to the computer, the
// human manager's bids, answers, short list and listings, a human fixture
// played in the program; what the restore replays comes out equal, and a
// broken or tampered save is refused, kept aside and never overwritten.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "core/Clock.h"
#include "core/MathUtil.h"
#include "data/StatsDatabase.h"
#include "manage/competitions/Competition.h"
#include "manage/competitions/Match.h"
#include "manage/match/MatchAdmin.h"
#include "manage/match/MatchSimulation.h"
#include "manage/season/Career.h"
#include "manage/season/CareerCard.h"
#include "manage/season/SeasonLink.h"
#include "manage/transfers/TransfersManager.h"
#include "tests/manage/ManageFixture.h"

namespace career_save_test {

// The club id the career settings name as the human's. The tests check squads, the bank balance
// and the news against it.
constexpr int16_t kHuman = 4;

// mkdtemp replaces the XXXXXX in place, so it needs the string's own writable buffer, and templ
// then holds the real path. Each call makes a new directory, so one test's save never meets
// another's. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
std::string MakeCard() {
    std::string templ = ::testing::TempDir() + "career.XXXXXX";
    EXPECT_NE(mkdtemp(templ.data()), nullptr);
    return templ;
}

// Reads the raw bytes: the stream is binary and istreambuf_iterator skips no whitespace. A file
// that cannot be opened gives an empty vector, so comparing it with a real image fails as well.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Looks the player up by id in the squad as the database holds it now, so the answer follows a
// transfer as soon as it is made.
bool InSquad(int16_t club, int16_t player) {
    for (int16_t id : gStatsDatabase.GetTeamStats(club).squad)
        if (id == player) return true;
    return false;
}

// Returns the rows by value, so a table taken before a match can still be compared after the
// season has been cleared. It is empty when the human has no league division. The cast is
// unchecked and relies on that division being a CompHuman.
std::vector<TableTeam> HumansTable() {
    std::vector<TableTeam> rows;
    auto* league = static_cast<CompHuman*>(gSeason.GetHumansLeagueDivision());
    if (league) league->GetLeagueTable(rows, 0);
    return rows;
}

// The pointer points into the caller's vector and is good only while that vector lives and is not
// changed. A team without a row gives nullptr.
const TableTeam* Row(const std::vector<TableTeam>& rows, uint16_t team) {
    for (const TableTeam& row : rows)
        if (row.teamId == team) return &row;
    return nullptr;
}

// A player of another club of the human's league, not a keeper.
int16_t SomeonesPlayer(int16_t club, int slot) { return gStatsDatabase.GetTeamStats(club).squad[slot]; }

// The world and the simulator are shared by the whole suite. The career is started anew for each
// test from the same squads and seed, so no test depends on the ones before it.
class CareerSaveTest : public ::testing::Test {
protected:
    // Runs once for the suite. The link to SeasonLink set here stays in the global database until
    // TearDownTestSuite takes it out.
    static void SetUpTestSuite() {
        test::LoadSampleWorld();
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.SetManagementLink(&SeasonLink::Instance());
        MatchSimulator::Create();
    }
    // Stops the career first, while the simulator and the data are still there, and takes the link
    // out before the data is unloaded. Nothing of this suite stays set in the global database for
    // the next one.
    static void TearDownTestSuite() {
        gCareer.Stop();
        MatchSimulator::Destroy();
        gStatsDatabase.SetManagementLink(nullptr);
        gStatsDatabase.ClearCustomisations();
        gStatsDatabase.UnloadData();
        gStatsDatabase.SetFileSource(nullptr);
    }
    void SetUp() override {
        // Every test starts from the disc's squads.
        gStatsDatabase.ClearCustomisations();
        // Transfers in an earlier test move players between squads, so the data is loaded again
        // and slots such as squad[12] mean the same player in every test.
        gStatsDatabase.LoadDataForOutgame();
        // The random seed and the frame count are globals that earlier tests leave at other
        // values, so both are set before the career starts.
        MathUtil::SeedIntFastRand(11);
        Clock::m_Instance.SetFrameCount(1000);
        SeasonDriver::CareerSettings settings;
        settings.humans = {uint16_t(kHuman)};
        settings.seed = 11;
        gCareer.Start(settings);
    }

    // Days left to the computer until the next day with a human fixture.
    static void SimulateToHumanDay() {
        while (!gCareer.HasHumanFixtureToday()) ASSERT_TRUE(gCareer.SimulateDay());
    }
};

// Saves a career that has days and market moves behind it, lets the world move on, throws the
// season away and restores it. The digest covers the state as a whole; the single comparisons
// after it show which part differs when it does not match.
TEST_F(CareerSaveTest, ACareerSavedAfterSimulatedDaysAndMarketMovesRestoresEqual) {
    // The moves are made between two runs of three days, so the replay has to put them back at the
    // right point among the days and not just at the start or the end.
    for (int day = 0; day < 3; ++day) ASSERT_TRUE(gCareer.SimulateDay());
    const int16_t target = SomeonesPlayer(7, 12);
    ASSERT_EQ(gCareer.SetShortListed(target, true), HumanManagerMarket::Answer::Done);
    ASSERT_EQ(gCareer.SetListed(SomeonesPlayer(kHuman, 20), true), HumanManagerMarket::Answer::Done);
    // A quarter of the balance keeps the bid well below the sum at which PlaceBid answers NoFunds.
    ASSERT_EQ(gCareer.PlaceBid(SomeonesPlayer(9, 14), gStatsDatabase.GetTeamBankBalance(kHuman) / 4),
              HumanManagerMarket::Answer::Done);
    // Past a transfer day, so the market has moved.
    for (int day = 0; day < 3; ++day) ASSERT_TRUE(gCareer.SimulateDay());

    const std::string card = MakeCard();
    CareerCard saver(card);
    ASSERT_TRUE(saver.Save(gCareer));
    // Everything from here to the day index is taken with no day run since the save, so it
    // describes exactly the saved state. The table, finances and infos are copies, which the five
    // further days cannot change.
    const auto digest = Career::StateDigest();
    const auto table = HumansTable();
    const uint32_t money = gStatsDatabase.GetTeamBankBalance(kHuman);
    const FinancialInfo finances = TransfersManager::m_financialInfo;
    const auto infos = TransfersMarket::m_manager->PlayerTransferInfos();
    const int day = gSeason.GetCurrentDayIndex();
    // With an empty table the row loop below would pass without comparing anything.
    ASSERT_FALSE(table.empty());

    // The world moves on and the career is lost, as a match would lose it.
    for (int d = 0; d < 5; ++d) gCareer.SimulateDay();
    // After this the season can only come from the save, and Restore has to bring back the
    // balances and the market along with it.
    gCareer.Stop();
    gSeason.Clear();

    // A second CareerCard on the same directory: nothing the first one holds in memory can help,
    // only the file.
    CareerCard loader(card);
    ASSERT_EQ(loader.Restore(gCareer), CareerCard::Load::Restored);
    EXPECT_TRUE(gCareer.IsRunning());
    EXPECT_EQ(gSeason.GetCurrentDayIndex(), day);
    EXPECT_EQ(Career::StateDigest(), digest);
    const auto restored = HumansTable();
    // The loop indexes both tables by the same i, so a difference in size has to stop the test
    // first.
    ASSERT_EQ(restored.size(), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(restored[i].teamId, table[i].teamId);
        EXPECT_EQ(restored[i].points, table[i].points);
        EXPECT_EQ(restored[i].goalsFor, table[i].goalsFor);
    }
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(kHuman), money);
    // finances is the copy from before, m_financialInfo the static the restored career now uses.
    // They are compared field by field.
    EXPECT_TRUE(std::equal(std::begin(finances.fields), std::end(finances.fields),
                           std::begin(TransfersManager::m_financialInfo.fields)));
    EXPECT_EQ(TransfersMarket::m_manager->PlayerTransferInfos().size(), infos.size());
    EXPECT_TRUE(TransfersMarket::m_manager->IsPlayerShortListed(target));
    // The restored career goes on and saves again.
    EXPECT_TRUE(gCareer.SimulateDay());
    // A card object that has restored its save may write over it, unlike the one in the FIFO test
    // below, which found something it could not read.
    EXPECT_TRUE(loader.Save(gCareer));
}

// Follows one bid from PlaceBid through the pending list to the transfer day that settles it. The
// test does not fix whether the bid succeeds; it checks that the news and the squads tell the same
// story.
TEST_F(CareerSaveTest, ABidPlacedReachesTheMarketAndSettlesOnTheNextTransferDay) {
    ASSERT_TRUE(gCareer.SimulateDay());  // day 0, a transfer day, is over
    const int16_t player = SomeonesPlayer(9, 18);
    const uint32_t before = gStatsDatabase.GetTeamBankBalance(kHuman);
    const uint32_t amount = before / 2;
    ASSERT_EQ(gCareer.PlaceBid(player, amount), HumanManagerMarket::Answer::Done);
    ASSERT_NE(HumanManagerMarket::PendingBid(player), nullptr);
    // PlaceBid is given only the player and the amount, so the selling club has been found from
    // the player.
    EXPECT_EQ(HumanManagerMarket::PendingBid(player)->sellingClub, 9);
    EXPECT_EQ(TransfersMarket::m_manager->GetNumHumanBids(player), 1);
    // Day 0 is over and the current day is 1, so the next transfer day counted from there is day
    // 4.
    EXPECT_EQ(HumanManagerMarket::NextTransferDay(gSeason.GetCurrentDayIndex()), 4);

    // Runs until day 4 itself has been processed and the index is 5; with < 4 the loop would end
    // before the bid is settled. Both branches move the day on, or the loop would not end.
    while (gSeason.GetCurrentDayIndex() <= 4) {
        if (gCareer.HasHumanFixtureToday()) {
            // A human day: begin it and give its result as the computer
            // would, through the same step.
            ASSERT_GE(gCareer.BeginHumanDay(), 0);
            // The administration has to be set up for the pending fixture before
            // RecordPlayedResult takes the result from it.
            gMatchAdmin.Initialise(unsigned(gCareer.PendingHumanFixture()));
            ASSERT_TRUE(gCareer.RecordPlayedResult(gMatchAdmin));
        } else {
            ASSERT_TRUE(gCareer.SimulateDay());
        }
    }
    EXPECT_EQ(HumanManagerMarket::PendingBid(player), nullptr) << "the bid was not settled on day 4";
    // Borrowed from the market's own message, so it is used before another day can change the
    // news. If several messages match, the last one counts.
    const TransferNewsMessage* told = nullptr;
    // Kinds 3 and 4 are the two ways a bid ends here: after 3 the player is in the human's squad,
    // after 4 he is still with his old club.
    for (const auto& message : TransfersMarket::m_manager->TransferNews())
        if (message->player == player && (message->kind == 3 || message->kind == 4)) told = message.get();
    ASSERT_NE(told, nullptr) << "no news of how the bid ended";
    EXPECT_EQ(told->amount, amount);
    // The text shown to the human has to name the player, whichever way the bid went.
    EXPECT_NE(HumanManagerMarket::NewsText(*told).find(gStatsDatabase.GetPlayerSurname(player).Ascii()),
              std::string::npos);
    // Both squads are checked after a purchase, since a player added to one club and not taken
    // from the other would be in two at once.
    if (told->kind == 3) {
        EXPECT_TRUE(InSquad(kHuman, player));
        EXPECT_FALSE(InSquad(9, player));
    } else {
        EXPECT_TRUE(InSquad(9, player));
    }
}

// First the moves that must work, a bid accepted and one turned down, then a table of moves that
// must be refused with the right answer and leave no trace in the journal.
TEST_F(CareerSaveTest, TheHumanManagerAnswersBidsForHisPlayersAndIsRefusedWhatHeMayNotDo) {
    TransfersManager& market = *TransfersMarket::m_manager;
    // The ids are read before the sale, because squad slots may hold other players after it.
    const int16_t sold = SomeonesPlayer(kHuman, 19), kept = SomeonesPlayer(kHuman, 20);
    // Two clubs' bids as a transfer day leaves them for him.
    for (int16_t player : {sold, kept}) {
        // Club 12 bids for both players. Each bid gets its news message, so the test can see that
        // an answer removes the two together.
        const Bid* bid = market.AddBid(player, kHuman, 12, 300000, 300000);
        market.AddTransferNews(0, bid, player);
    }
    const uint32_t before = gStatsDatabase.GetTeamBankBalance(kHuman);
    // Accepting moves the player and pays at once: he leaves club 4 for club 12 and the balance
    // rises by the 300000 bid.
    EXPECT_EQ(gCareer.AnswerBid(sold, 12, true), HumanManagerMarket::Answer::Done);
    EXPECT_TRUE(InSquad(12, sold));
    EXPECT_FALSE(InSquad(kHuman, sold));
    EXPECT_EQ(gStatsDatabase.GetTeamBankBalance(kHuman), before + 300000);
    EXPECT_EQ(gCareer.AnswerBid(kept, 12, false), HumanManagerMarket::Answer::Done);
    EXPECT_TRUE(InSquad(kHuman, kept));
    // One bid was accepted and one turned down, so an empty list shows that either answer takes
    // its bid out.
    EXPECT_TRUE(market.Bids().empty());
    EXPECT_TRUE(market.TransferNews().empty()) << "an answered bid's message stays";

    using A = HumanManagerMarket::Answer;
    const int16_t other = SomeonesPlayer(9, 15);
    // Each move is stored as a callable and runs only in the loop below, so the balance is read at
    // that moment. The ids -3 and 32000 lie on either side of the valid range, and the balance
    // plus 1 is the smallest bid he cannot pay.
    const struct {
        const char* name;
        std::function<A()> move;
        A expected;
    } refused[] = {
        {"a bid for his own player", [&] { return gCareer.PlaceBid(kept, 1000); }, A::OwnPlayer},
        {"a bid for nobody", [&] { return gCareer.PlaceBid(-3, 1000); }, A::UnknownPlayer},
        {"a bid past the player count", [&] { return gCareer.PlaceBid(32000, 1000); }, A::UnknownPlayer},
        {"a bid of nothing", [&] { return gCareer.PlaceBid(other, 0); }, A::ZeroAmount},
        {"a bid beyond his money",
         [&] { return gCareer.PlaceBid(other, gStatsDatabase.GetTeamBankBalance(kHuman) + 1); }, A::NoFunds},
        {"a player just sold", [&] { return gCareer.PlaceBid(sold, 1000); }, A::TransferredAlready},
        {"an answer to no bid", [&] { return gCareer.AnswerBid(kept, 12, true); }, A::NoSuchBid},
        {"an answer for another club's player", [&] { return gCareer.AnswerBid(other, 12, true); }, A::NotHisPlayer},
        {"another club's player listed", [&] { return gCareer.SetListed(other, true); }, A::NotHisPlayer},
        {"his own player short-listed", [&] { return gCareer.SetShortListed(kept, true); }, A::OwnPlayer},
    };
    // Counted after the two answers above, so that only the refused moves lie between this and the
    // comparison.
    const size_t steps = gCareer.Journal().entries.size();
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        // The streamed text is evaluated only when the comparison fails, and it then makes the
        // move a second time to name its answer.
        EXPECT_EQ(c.move(), c.expected) << HumanManagerMarket::AnswerText(c.move());
    }
    // The restore replays the journal, so a refused move must not get into it.
    EXPECT_EQ(gCareer.Journal().entries.size(), steps) << "a refused move was journaled";
    // The same player for whom 0 and too much were refused is accepted at 1000, so those refusals
    // came from the amount. A second bid is then refused although its amount differs.
    ASSERT_EQ(gCareer.PlaceBid(other, 1000), A::Done);
    EXPECT_EQ(gCareer.PlaceBid(other, 2000), A::AlreadyBid);
}

// Plays the path of a real match: begin the day, save, let the season go, keep the score, append
// it to the save, and restore as the next start of the program would.
TEST_F(CareerSaveTest, TheHumansResultLandsInTheTableAndReplaysAfterTheMatch) {
    // The first human day of a league fixture.
    const Competition* league = gSeason.GetHumansLeagueDivision();
    ASSERT_NE(league, nullptr);
    // A human day can belong to another competition. Such a day is left to the computer and the
    // search goes on, since only a league fixture shows in the league table.
    for (;;) {
        SimulateToHumanDay();
        const int next = gSeason.GetNextHumanMatchId();
        // The sign is checked before the cast, as a negative id would turn into a huge index.
        if (next >= 0 && gAllMatches[unsigned(next)].GetCompId() == league->GetCompId()) break;
        ASSERT_TRUE(gCareer.SimulateDay());
    }
    const std::string card = MakeCard();
    // The day is begun before the save, so the save holds a career that waits for this very
    // fixture.
    const int fixture = gCareer.BeginHumanDay();
    ASSERT_GE(fixture, 0);
    const int day = gSeason.GetCurrentDayIndex();
    // Saved before the match, as the front end leaves for it.
    ASSERT_TRUE(CareerCard(card).Save(gCareer));
    const Match& match = gAllMatches[unsigned(fixture)];
    // The team ids are copied out now, because the season is released and cleared before they are
    // needed again.
    const uint16_t home = match.GetHomeTeam(), away = match.GetAwayTeam();
    const auto before = HumansTable();
    // The rows are dereferenced further down, so a missing home row has to stop the test here.
    ASSERT_NE(Row(before, home), nullptr);

    // The match: set up while the season is there, which then lets go;
    // the administration keeps the score.
    gMatchAdmin.Initialise(unsigned(fixture));
    gSeason.PrepareForInGame();
    const int16_t scorer = gStatsDatabase.GetTeamStats(int16_t(home)).squad[9];
    // Two home goals and one away goal make it 2-1. In the table that is one more win and two more
    // goals for the home side, and two more against the away side.
    gMatchAdmin.AddHomeGoal(scorer, 12, false, false);
    gMatchAdmin.AddHomeGoal(scorer, 70, false, true);
    gMatchAdmin.AddAwayGoal(gStatsDatabase.GetTeamStats(int16_t(away)).squad[9], 88, false, false);
    // Every step makes its own CareerCard, so whatever passes from one to the next has gone
    // through the file.
    ASSERT_TRUE(CareerCard(card).AppendResult(gMatchAdmin)) << "the result is kept with the save";
    // A repeated result has to be turned down, or the same match would count twice in the table.
    EXPECT_FALSE(CareerCard(card).AppendResult(gMatchAdmin)) << "a second result for the same fixture";

    // The next start: restored, the result applied, the day processed.
    gCareer.Stop();
    gSeason.Clear();
    // The restore replays to the begun day, applies the appended 2-1 and finishes the day. The
    // index is therefore one further and no fixture is pending, which reads as -1.
    ASSERT_EQ(CareerCard(card).Restore(gCareer), CareerCard::Load::Restored);
    EXPECT_EQ(gSeason.GetCurrentDayIndex(), day + 1);
    EXPECT_EQ(gCareer.PendingHumanFixture(), -1);
    EXPECT_TRUE(gAllMatches[unsigned(fixture)].IsPlayed());
    EXPECT_EQ(gAllMatches[unsigned(fixture)].GetHomeGoals(), 2);
    EXPECT_EQ(gAllMatches[unsigned(fixture)].GetAwayGoals(), 1);
    const auto after = HumansTable();
    ASSERT_NE(Row(after, home), nullptr);
    EXPECT_EQ(Row(after, home)->AllWins(), Row(before, home)->AllWins() + 1);
    EXPECT_EQ(Row(after, home)->goalsFor, Row(before, home)->goalsFor + 2);
    EXPECT_EQ(Row(after, away)->goalsAgainst, Row(before, away)->goalsAgainst + 2);
    // Saved again and restored again: the same state.
    const auto digest = Career::StateDigest();
    // This save is made past the match, so the result now has to come back from the career's own
    // journal and not from an appended one.
    ASSERT_TRUE(CareerCard(card).Save(gCareer));
    gCareer.Stop();
    ASSERT_EQ(CareerCard(card).Restore(gCareer), CareerCard::Load::Restored);
    EXPECT_EQ(Career::StateDigest(), digest);
}

// The match's set-up and the team-management screens change the database
// after a human fixture's day began (line-ups, the profile); the save
// before the match keeps the day as it began, which the restore replays
// to, and the market takes no move of his meanwhile.
TEST_F(CareerSaveTest, ABegunFixtureIsSavedAsItsDayBeganAndTheMarketWaits) {
    SimulateToHumanDay();
    const int fixture = gCareer.BeginHumanDay();
    ASSERT_GE(fixture, 0);
    // The state right after the day began, which the save has to describe whatever changes later.
    const auto began = Career::StateDigest();
    // A change outside the career, as the match's set-up makes.
    gStatsDatabase.AddToTeamBankBalance(7, 1);
    // Shows that the digest notices a single unit of money; otherwise the next check would prove
    // nothing.
    ASSERT_NE(Career::StateDigest(), began);
    // The snapshot carries the digest from the start of the day. A digest taken now would include
    // club 7's extra unit, which no replay produces, and the restore would refuse the save.
    EXPECT_EQ(gCareer.Snapshot().digest, began);
    const size_t steps = gCareer.Journal().entries.size();
    // The bid would be an ordinary one on another day: another club's player and a small sum.
    // While the fixture is pending the answer is NoMarket and nothing is journaled.
    EXPECT_EQ(gCareer.PlaceBid(SomeonesPlayer(7, 12), 1000), HumanManagerMarket::Answer::NoMarket);
    EXPECT_EQ(gCareer.Journal().entries.size(), steps);
    const std::string card = MakeCard();
    ASSERT_TRUE(CareerCard(card).Save(gCareer));
    gCareer.Stop();
    ASSERT_EQ(CareerCard(card).Restore(gCareer), CareerCard::Load::Restored);
    // No result was appended, so the restored career still waits for the same fixture.
    EXPECT_EQ(gCareer.PendingHumanFixture(), fixture);
    EXPECT_EQ(Career::StateDigest(), began);
}

// Three damaged saves go the same way: refused with a message, moved to career.sav.bad byte for
// byte, and left there when a new career is saved on the same card.
TEST_F(CareerSaveTest, ABrokenOrTamperedSaveIsRefusedKeptAsideAndNeverOverwritten) {
    ASSERT_TRUE(gCareer.SimulateDay());
    const std::vector<uint8_t> good = EncodeCareer(gCareer.Snapshot());
    CareerJournal tampered = gCareer.Snapshot();
    // XOR with 0xFF changes the byte whatever its value. The journal is encoded after the change,
    // so the file is well formed and only the state reached by the replay disagrees with it.
    tampered.digest[0] ^= 0xFF;
    const std::vector<uint8_t> wrongState = EncodeCareer(tampered);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + long(good.size() / 2));
    std::vector<uint8_t> flipped = good;
    // Flips a single bit near the end and leaves the length as it was.
    flipped[good.size() - 3] ^= 0x10;
    const struct {
        const char* name;
        const std::vector<uint8_t>& image;
    } cases[] = {{"truncated", truncated}, {"a flipped byte", flipped}, {"replays to another state", wrongState}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so the .bad file found below can only come from this one.
        const std::string card = MakeCard();
        {
            // The stream lives in its own block, which closes and flushes the file before Restore
            // reads it.
            std::ofstream out(card + "/career.sav", std::ios::binary);
            out.write(reinterpret_cast<const char*>(c.image.data()), std::streamsize(c.image.size()));
        }
        testing::internal::CaptureStderr();
        CareerCard loader(card);
        EXPECT_EQ(loader.Restore(gCareer), CareerCard::Load::Refused);
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(message.find("career.sav: the career save is refused"), std::string::npos) << message;
        // SetUp left a career running, so a refused restore also has to leave none running.
        EXPECT_FALSE(gCareer.IsRunning());
        EXPECT_EQ(ReadFile(card + "/career.sav.bad"), c.image);
        // A new career saved on that card leaves the refused one alone.
        gCareer.Start(SeasonDriver::CareerSettings{"Valdoria", 2004, {uint16_t(kHuman)}, 3});
        // The refused file has been moved aside, so the same loader may save again.
        EXPECT_TRUE(loader.Save(gCareer));
        EXPECT_EQ(ReadFile(card + "/career.sav.bad"), c.image);
        EXPECT_EQ(ReadFile(card + "/career.sav").size() > 0, true);
    }
}

// Something other than a regular file stands where the save belongs. It can be neither read nor
// replaced, so Restore answers Unreadable, and Save on the same card fails.
TEST_F(CareerSaveTest, AFifoInTheSavesPlaceIsLeftAloneAndNothingIsSavedOverIt) {
    const std::string card = MakeCard();
    // An ordinary open of a FIFO for reading waits until a writer comes, so a loader that opened
    // it without looking at its type first would hang the test.
    ASSERT_EQ(mkfifo((card + "/career.sav").c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    CareerCard loader(card);
    EXPECT_EQ(loader.Restore(gCareer), CareerCard::Load::Unreadable);
    EXPECT_FALSE(loader.Save(gCareer));
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
    // The word struct is needed because the type and the function called below share the name
    // stat.
    struct stat st {};
    ASSERT_EQ(stat((card + "/career.sav").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace career_save_test
