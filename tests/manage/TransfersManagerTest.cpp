// The transfer market's rule base and decisions over the sample disc's
// fuzzy-set documents and its invented world.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/MathUtil.h"
#include "data/Currency.h"
#include "data/MatchData.h"
#include "data/StatsDatabase.h"
#include "data/StatsRatings.h"
#include "manage/transfers/TransfersManager.h"
#include "tests/common/SampleDisc.h"
#include "tests/data/StatsWorldFixture.h"
#include "tests/manage/ManageFixture.h"

namespace {

// Each test gets the sample world loaded anew into the global gStatsDatabase and a manager of its
// own. Club edits, bids and transfer statuses go into these shared globals, so a test that needs
// the earlier state again has to put it back itself.
class TransfersManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::SampleDisc::Mount();
        m_source.files = GenerateWorldFromText(SampleWorldText());
        LoadIntoGameDatabase(m_source);
        // Balances are derived from each club's rating, so what a club can spend depends only on
        // the sample world.
        for (int16_t t = 0; t < gStatsDatabase.NumTeams(); ++t)
            gStatsDatabase.SetTeamBankBalance(t, CurrencyLogic::GetStartingBankBalance(gStatsDatabase.GetTeamRating(t)));
        m_manager = std::make_unique<TransfersManager>();
    }
    void TearDown() override {
        // The manager goes before the data, because the database's Link() refers to it. The file
        // source is cleared last, since m_source dies with the fixture while gStatsDatabase lives
        // on.
        m_manager.reset();
        gStatsDatabase.UnloadData();
        gStatsDatabase.SetFileSource(nullptr);
    }
    // The club's squad with only the slots kept that `keep` accepts.
    static void KeepSlots(int16_t club, bool (*keep)(int slot, int position)) {
        // The squad is edited in a local TeamStats and written back as a whole. Removed players
        // become -1 and the others keep their slot numbers, so a test can still pick a player by
        // slot afterwards. keep is a plain function pointer, so the lambdas passed to it cannot
        // capture anything.
        TeamStats stats = gStatsDatabase.GetTeamStats(club);
        for (int s = 0; s < kNumSquadSlots; ++s)
            if (stats.squad[s] >= 0 && !keep(s, gStatsDatabase.GetPlayerAbilityStats(stats.squad[s]).position))
                stats.squad[s] = -1;
        // A fatal assertion leaves only this helper, not the test that called it; that is why the
        // callers check SquadCount themselves where the size matters.
        ASSERT_TRUE(gStatsDatabase.CustomiseTeamStats(club, stats));
    }
    // An empty slot is either a negative id or 0x7FFF; neither counts as a player.
    static int SquadCount(int16_t club) {
        int n = 0;
        for (int16_t id : gStatsDatabase.GetTeamStats(club).squad) n += id >= 0 && id != 0x7FFF;
        return n;
    }
    MemoryFileSource m_source;
    std::unique_ptr<TransfersManager> m_manager;
};

TEST_F(TransfersManagerTest, ModulesHoldEveryRuleAndTheSideDocuments) {
    // Both tables are indexed by module number and need an entry for each of the kNumModules
    // modules. They differ only in the last one, which has room for 25 rules and holds 24.
    const int rules[] = {0, 18, 9, 3, 25, 51, 24};
    const int capacities[] = {0, 18, 9, 3, 25, 51, 25};
    for (int m = 0; m < TransfersManager::kNumModules; ++m) {
        const FuzzyModule& module = m_manager->GetModule(static_cast<TransfersManager::Module>(m));
        EXPECT_EQ(module.RuleCount(), rules[m]) << m;
        EXPECT_EQ(module.Capacity(), capacities[m]) << m;
        // A rule finds its output set by its own index in the module. A rule without one would
        // still get an activation but add nothing to the answer.
        for (int r = 0; r < module.RuleCount(); ++r)
            EXPECT_NE(module.Rule(r).consequent->OutputOf(r), nullptr) << m << " rule " << r;
    }
    EXPECT_EQ(m_manager->GetModule(TransfersManager::kGeneral).VariableCount(), 9);
    EXPECT_FALSE(m_manager->CountryRelationships().empty());
    EXPECT_TRUE(m_manager->AreRivals(0, 1));
    EXPECT_FALSE(m_manager->AreRivals(0, 2));
    // The test does not set this link itself; it must already point to the fixture's manager,
    // through which the database can ask about refusals by country.
    EXPECT_EQ(gStatsDatabase.Link().countryRefusal, m_manager.get());
}

TEST(TransferRulesDeathTest, DocumentWithoutANeededSetIsRefused) {
    // The second set is spelt Urgnet, so looking up Urgent must fail although the document loads
    // and None is found.
    test::Document document(R"(<F><V minimum="0" maximum="1"><S type="Triangular" name="None"><POINT x="0"/></S>
        <S type="Triangular" name="Urgnet"><POINT x="1"/></S></V></F>)",
                            "fuzzysets/test1_need.xml");
    FuzzyModule module(0);
    LoadFuzzySets(module, document.Root(), "fuzzysets/test1_need.xml");
    EXPECT_NE(TransfersManager::FindNamedSet(module, 0, "None", "fuzzysets/test1_need.xml"), nullptr);
    // EXPECT_DEATH runs the call in a child process and matches its error output, so the test goes
    // on and can try the second case. The message has to name the file, the set and the variable.
    EXPECT_DEATH(TransfersManager::FindNamedSet(module, 0, "Urgent", "fuzzysets/test1_need.xml"),
                 "fuzzysets/test1_need.xml: set \"Urgent\" of variable 0 is missing");
    // The document has a single variable, so index 3 fails before any set name is compared.
    EXPECT_DEATH(TransfersManager::FindNamedSet(module, 3, "Urgent", "fuzzysets/test1_need.xml"),
                 "fuzzysets/test1_need.xml: variable 3 is missing");
}

// The modules evaluate each condition's membership once and keep it while
// its input and set stay the same; every activation and answer must still be
// what the rules' own clauses and the outputs' own areas and centroids give,
// bit for bit, as inputs change a few at a time and the wanted-rating set is
// reshaped under an unchanged input.
TEST_F(TransfersManagerTest, ModulesAnswerAsTheirRulesClausesDo) {
    FuzzyClause* inputs[] = {&m_manager->Age, &m_manager->TeamRating, &m_manager->SeasonProgress,
                             &m_manager->RatingFit, &m_manager->IsStarter, &m_manager->SquadSize,
                             &m_manager->FitnessRank, &m_manager->IsListed, &m_manager->StatsRank,
                             &m_manager->LeaguePosition, &m_manager->SquadAge, &m_manager->RelativeRating,
                             &m_manager->LineStrength, &m_manager->Cover, &m_manager->Need,
                             &m_manager->PriceHistory, &m_manager->ValueShare, &m_manager->BidCount,
                             &m_manager->BidToValue, &m_manager->BidRaise, &m_manager->Funds,
                             &m_manager->SamePosition, &m_manager->PositionCover, &m_manager->LeagueGap,
                             &m_manager->IsRival, &m_manager->SubGap};
    // A fixed seed makes the sequence repeatable, so the round printed by a failure can be reached
    // again. Adding or moving a draw changes all the later ones.
    MathUtil::SeedIntFastRand(3);
    auto draw = [](FuzzyClause* c) {
        // Mostly in the ranges the market stores, sometimes at or past them.
        const float scale[] = {1.0f, 10.0f, 100.0f, 200.0f};
        // The first factor runs from -0.5 to 1.5: a draw of 1250 gives 0.75, which is 75 at scale
        // 100. The cast to int comes before the subtraction so that draws below 500 turn negative
        // instead of wrapping.
        c->Set(static_cast<float>(static_cast<int>(MathUtil::IntFastRand(2001)) - 500) / 1000.0f *
               scale[MathUtil::IntFastRand(4)]);
    };
    // Every input needs a value before the first round, since each round sets no more than three
    // of them.
    for (FuzzyClause* c : inputs) draw(c);
    int fired = 0;
    for (int round = 0; round < 400; ++round) {
        // The same input may be drawn twice, and the rest stay as they were. That mix of changed
        // and unchanged inputs is what puts the kept memberships to the test.
        for (int k = 0; k < 3; ++k) draw(inputs[MathUtil::IntFastRand(std::size(inputs))]);
        // This happens in rounds 25, 75 and so on up to 375. RatingFit need not change in such a
        // round, so a membership remembered by input value alone would be out of date. A peak of 3
        // gives a set from -5 to 11.
        if (round % 50 == 25) {
            const float peak = static_cast<float>(MathUtil::IntFastRand(11));
            m_manager->WantedRatingSet()->SetShape(peak, peak - 8.0f, peak + 8.0f);
        }
        // Each module listed here must hold at least one rule, because rule 0 is read below to
        // find the output variable.
        for (auto m : {TransfersManager::kNeed, TransfersManager::kSubNeed, TransfersManager::kDesire,
                       TransfersManager::kPriceFactor, TransfersManager::kBidDecision,
                       TransfersManager::kTransferList}) {
            FuzzyModule& module = m_manager->GetModule(m);
            // This call stores the activations that the loop below compares, so it has to come
            // first.
            const float answer = module.DefuzzifyWeightedAverage();
            const FuzzyVariable* out = module.Rule(0).consequent->OutputVariable();
            const float top = out ? out->Maximum() : 0.0f;
            float sumWC = 0.0f, sumW = 0.0f;
            for (int r = 0; r < module.RuleCount(); ++r) {
                const FuzzyRule& rule = module.Rule(r);
                const float activation = rule.antecedent.Evaluate() * rule.weight;
                // Comparing the bits also tells 0.0 from -0.0, which a comparison of floats would
                // not.
                ASSERT_EQ(std::bit_cast<uint32_t>(rule.activation), std::bit_cast<uint32_t>(activation))
                    << module.Name() << " rule " << r << " round " << round;
                fired += activation > 0.0f;
                const FuzzyTerm* set = rule.consequent->OutputOf(r);
                // Such a rule has its activation checked but takes no part in the average.
                if (set == nullptr) continue;
                // The sums are built in rule order and in single precision. Float addition depends
                // on order, so another order could change the last bits and fail the comparison.
                // Areas 2 and 1 with centroids 30 and 60 give 120 / 3 = 40.
                const float wA = set->GetScaledArea(top, activation);
                sumWC += wA * set->GetCentroid(top, activation);
                sumW += wA;
            }
            ASSERT_EQ(std::bit_cast<uint32_t>(answer), std::bit_cast<uint32_t>(sumW != 0.0f ? sumWC / sumW : 0.0f))
                << module.Name() << " round " << round;
        }
    }
    // Without this, a run in which hardly any rule fired would pass by comparing zeros.
    EXPECT_GT(fired, 1000);
}

TEST_F(TransfersManagerTest, PositionsLinesAndTheWantedRatingSet) {
    // Codes 1 and 2 share a line, as do 3 and 4; code 5 is the forward, and code 6 falls back to 0
    // like code 0.
    const int general[] = {0, 1, 1, 2, 2, 3, 0};
    for (int code = 0; code < 7; ++code) EXPECT_EQ(TransfersManager::GetGeneralPos(code), general[code]) << code;
    SquadAnalysis a;
    a.formation[1] = 4;
    a.formation[2] = 4;
    a.formation[3] = 2;
    const int lines[] = {0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 255};
    for (int slot = 0; slot < 12; ++slot) EXPECT_EQ(m_manager->GetLineOfSlot(a, slot), lines[slot]) << slot;

    // A rating 8 from the wanted one gains nothing from the rating rule.
    IndependentTriangularFuzzySet* wanted = m_manager->WantedRatingSet();
    // The arguments are the peak, then the left and right ends. Membership falls evenly from 1 at
    // 60 to 0 at 68, so 64 gives (68 - 64) / 8 = 0.5.
    wanted->SetShape(60, 52, 68);
    EXPECT_EQ(wanted->GetMembership(68), 0.0f);
    EXPECT_EQ(wanted->GetMembership(52), 0.0f);
    EXPECT_FLOAT_EQ(wanted->GetMembership(64), 0.5f);
    m_manager->RatingFit.Set(68);
    m_manager->Need.Set(0);
    m_manager->Age.Set(35);
    // Only the stored activation is of interest, and running the module is what brings it up to
    // date; the answer is dropped.
    m_manager->GetModule(TransfersManager::kDesire).DefuzzifyFunctionWeighted(nullptr);
    EXPECT_EQ(m_manager->GetModule(TransfersManager::kDesire).Rule(0).activation, 0.0f);
}

struct Span : TransferSeasonQueries {
    int today = 0, first = 0, last = 0;
    bool any = true;
    int TodayIndex() const override { return today; }
    bool CompetitionSpan(int16_t, int& f, int& l) const override {
        f = first;
        l = last;
        return any;
    }
};

TEST_F(TransfersManagerTest, SeasonProgress) {
    Span span;
    span.first = 10;
    span.last = 110;
    // The manager keeps this pointer and reads span anew on each call, so changing today is
    // enough. It must be cleared before span goes out of scope.
    m_manager->SetSeasonQueries(&span);
    struct Case {
        int today;
        // Day 60 of a season from 10 to 110 is 50 of 100 days, so 50 percent. A day after the last
        // one gives 0, not 100.
        float progress;
    } cases[] = {{0, 0}, {10, 0}, {60, 50}, {110, 100}, {111, 0}};
    for (const Case& c : cases) {
        span.today = c.today;
        EXPECT_FLOAT_EQ(m_manager->GetSeasonProgress(3), c.progress) << c.today;
    }
    // Day 60 would give 50 with a valid span, so the 0 can only come from the missing one.
    span.any = false;
    span.today = 60;
    EXPECT_EQ(m_manager->GetSeasonProgress(3), 0.0f);
    m_manager->SetSeasonQueries(nullptr);
}

TEST_F(TransfersManagerTest, CountryRelationsBlockByTheirDraw) {
    // The draws come from this global seed, so setting it makes the counts below repeatable.
    MathUtil::gLastSeed = 12345;
    const int16_t club = 0;  // country 0
    const int home = gStatsDatabase.GetTeamStats(club).countryId;
    int unknown = 0, listed = 0;
    for (int i = 0; i < 10000; ++i) EXPECT_FALSE(m_manager->IsBlockedByCountryCode(club, home));
    for (int i = 0; i < 10000; ++i) unknown += m_manager->IsBlockedByCountryCode(club, 30);  // no record: 5
    for (int i = 0; i < 10000; ++i) listed += m_manager->IsBlockedByCountryCode(club, 6);    // relation 85
    // Both expected counts are 99 minus the relation, as a percentage of 10000 draws: 94 for
    // relation 5 and 14 for relation 85. The tolerance of 200 is more than five standard
    // deviations in either case.
    EXPECT_NEAR(unknown, 9400, 200);
    EXPECT_NEAR(listed, 1400, 200);
    EXPECT_FALSE(m_manager->IsBlockedByCountry(club, -1));
}

TEST_F(TransfersManagerTest, SmallSquadsNeverSellAndUncoveredStartersStay) {
    const int16_t seller = 5, bidder = 40;
    TeamStats stats = gStatsDatabase.GetTeamStats(seller);
    const int16_t reserve = stats.squad[20];
    ASSERT_GE(reserve, 0);
    const uint32_t value = gStatsDatabase.GetPlayerValue(reserve);
    Bid bid;
    bid.player = reserve;
    bid.sellingClub = seller;
    bid.biddingClub = bidder;
    // The amount stays at three times the reserve's value through both cases, although bid.player
    // is changed below.
    bid.amount = value * 3;

    // 18 players: never, whatever the amount.
    KeepSlots(seller, [](int slot, int) { return slot < 18; });
    ASSERT_EQ(SquadCount(seller), 18);
    bid.player = gStatsDatabase.GetTeamStats(seller).squad[12];
    float score = -1;
    int reason = 0;
    EXPECT_FALSE(m_manager->DecideOnBid(bid, &score, &reason, true));
    // The -1 put in beforehand is still there, so the refusal came without a score being given.
    EXPECT_EQ(score, -1.0f);

    // A starting forward with no forward on the bench: reason 99.
    gStatsDatabase.CustomiseTeamStats(seller, stats);
    KeepSlots(seller, [](int slot, int position) { return slot < 11 || position != 5; });
    // More than 18 players are left, so the refusal below cannot come from the size rule.
    ASSERT_GT(SquadCount(seller), 18);
    gMatchData.LoadHomeTeamBasicData(seller);
    const StaticTeamData& squad = gMatchData.HomeTeam();
    const int forwardSlot = 10;  // the last starting slot is in the attack
    ASSERT_GT(squad.numForwards, 0);
    bid.player = squad.players[forwardSlot].playerId;
    reason = 0;
    EXPECT_FALSE(m_manager->DecideOnBid(bid, &score, &reason, true));
    EXPECT_EQ(reason, 99);
}

TEST_F(TransfersManagerTest, ExplainedBidsGiveAScoreAndAReason) {
    const int16_t seller = 5;
    const TeamStats stats = gStatsDatabase.GetTeamStats(seller);
    Bid bid;
    bid.player = stats.squad[20];
    bid.sellingClub = seller;
    bid.biddingClub = 40;
    const uint32_t value = gStatsDatabase.GetPlayerValue(bid.player);
    // Integer arithmetic rounds the half down: a value of 101 gives an offer of 151.
    bid.amount = value + value / 2;
    float score = 0;
    int reason = 0;
    m_manager->DecideOnBid(bid, &score, &reason, true);
    EXPECT_GT(score, 0.0f);
    EXPECT_LE(score, 1000.0f);
    // A reason of -1 is allowed as well as those in kBidReasons; anything else is a failure.
    bool inList = reason == -1;
    for (int r : TransfersManager::kBidReasons) inList |= r == reason;
    EXPECT_TRUE(inList) << reason;
    EXPECT_EQ(gMatchData.matchType, 2);
    // A listed reserve offered 150 % of his value goes.
    m_manager->SetPlayerTransferStatus(bid.player, 0);
    EXPECT_TRUE(m_manager->DecideOnBid(bid, &score, nullptr, false)) << score;
}

TEST_F(TransfersManagerTest, FitnessRankAndListing) {
    gMatchData.LoadHomeTeamBasicData(5);
    // This is a copy, so emptying its slots below leaves the shared match data alone.
    StaticTeamData squad = gMatchData.HomeTeam();
    const float rank = TransfersManager::GetFitnessRank(squad, squad.players[0].playerId);
    EXPECT_GE(rank, 0.0f);
    EXPECT_LE(rank, 100.0f);
    for (int s = 1; s < kNumSquadSlots; ++s) squad.players[s].playerId = -1;
    // A player with nobody left to be compared with gets the top rank.
    EXPECT_EQ(TransfersManager::GetFitnessRank(squad, squad.players[0].playerId), 100.0f);

    // 18 players never list; the score of a listed player is -1.
    KeepSlots(6, [](int slot, int) { return slot < 18; });
    EXPECT_FALSE(m_manager->ConsiderTransferListing(6));
    const int16_t player = gStatsDatabase.GetTeamStats(7).squad[15];
    m_manager->SetPlayerTransferStatus(player, 0);
    EXPECT_EQ(m_manager->GetTransferListScore(7, player, 15), -1);
    m_manager->SetPlayerTransferStatus(player, 1);
    // Club 7 becomes the loaded home team before an unlisted player is scored. The -1 for a listed
    // player is given without that.
    gMatchData.LoadHomeTeamBasicData(7);
    const int score = m_manager->GetTransferListScore(7, player, 15);
    EXPECT_GE(score, 0);
    EXPECT_LE(score, 1000);
}

}  // namespace

namespace {

TEST_F(TransfersManagerTest, SeventyPercentIsEnoughWithAGoodScore) {
    const int16_t seller = 5;
    const TeamStats stats = gStatsDatabase.GetTeamStats(seller);
    // Slot 20 offers just enough and slot 21 one unit too little, each for a different listed
    // player.
    for (int16_t slot : {20, 21}) {
        Bid bid;
        bid.player = stats.squad[slot];
        bid.sellingClub = seller;
        bid.biddingClub = 40;
        m_manager->SetPlayerTransferStatus(bid.player, 0);
        const uint32_t value = gStatsDatabase.GetPlayerValue(bid.player);
        // The smallest amount of at least 70 %, and one less.
        const uint32_t least = static_cast<uint32_t>(std::ceil(0.7 * value));
        bid.amount = least - (slot == 21);
        float score = 0;
        const bool accepted = m_manager->DecideOnBid(bid, &score, nullptr, false);
        // Both scores have to be good, or the refusal in slot 21 might be due to the score and not
        // the amount.
        ASSERT_GE(score, 520.0f);
        EXPECT_EQ(accepted, slot == 20) << "amount " << bid.amount << " of " << value;
    }
}

// The side documents' numbers were cast into their fields' types: a country
// of 300 became 44, a chance of -5 a refusal that never came.
TEST(TransferDocumentsDeathTest, NumbersOutOfRangeStopNamingTheFile) {
    // 255 and 100 are the highest values allowed, so this also checks that the limits themselves
    // are accepted.
    test::Document valid(
        "<RELATIONSHIPS><RELATIONSHIP><TEAM_A>255</TEAM_A><TEAM_B>1</TEAM_B><RELATION>100</RELATION></RELATIONSHIP>"
        "<RELATIONSHIP><TEAM_B>2</TEAM_B></RELATIONSHIP></RELATIONSHIPS>");
    const std::vector<CountryRelationship> read = TransfersManager::ReadCountryRelationships(valid.Root(), "rel.xml");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].countryA, 255);
    EXPECT_EQ(read[0].relation, 100);
    EXPECT_EQ(read[1].countryA, 0);  // a missing element reads as before
    // Each document has one bad element and leaves out the others, so the message can only be
    // about that one.
    const struct {
        const char* text;
        const char* message;
    } kRelations[] = {
        {"<R><RELATIONSHIP><TEAM_A>300</TEAM_A></RELATIONSHIP></R>", "rel.xml: TEAM_A 300 is not from 0 to 255"},
        {"<R><RELATIONSHIP><TEAM_B>-1</TEAM_B></RELATIONSHIP></R>", "rel.xml: TEAM_B -1 is not from 0 to 255"},
        {"<R><RELATIONSHIP><RELATION>-5</RELATION></RELATIONSHIP></R>", "rel.xml: RELATION -5 is not from 0 to 100"},
    };
    for (const auto& c : kRelations) {
        test::Document doc(c.text);
        EXPECT_DEATH(TransfersManager::ReadCountryRelationships(doc.Root(), "rel.xml"), c.message) << c.text;
    }
    test::Document rivals("<R><RIVALRY><TEAM_A>4</TEAM_A><TEAM_B>40000</TEAM_B></RIVALRY></R>");
    // Club numbers go up to 32767, the most a signed 16-bit field holds; a plain cast would turn
    // 40000 into -25536.
    EXPECT_DEATH(TransfersManager::ReadClubRivalries(rivals.Root(), "riv.xml"), "riv.xml: TEAM_B 40000 is not from 0 to 32767");
}

}  // namespace
