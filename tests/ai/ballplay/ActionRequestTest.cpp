/*
 * Checks how a request searches a ball's predicted path for a contact a player can reach. The
 * fixture starts a match and stands one player at the origin; each test gives a request a made-up
 * trajectory and a client that judges reach at a fixed speed and counts how often it is asked.
 * Solve walks the trajectory's entries, while SolveAtBall and SolveAtPoint try given positions.
 * The tests then read the found entry, plan, contact time and refusal counts. Requests are plain
 * heap objects that each test deletes itself, before its client goes out of scope.
 */
#include <gtest/gtest.h>

#include "ai/ballplay/ActionRequest.h"
#include "ai/ballplay/PlanValues.h"
#include "ai/framework/AiClock.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "tests/ai/ballplay/FakeTrajectory.h"
#include "tests/common/MatchHarness.h"

namespace {

using test::FakeTrajectory;
using test::ReachClient;

class ActionRequestTest : public testing::Test {
protected:
    void SetUp() override {
        m_match.StartMatch();
        // The player is fetched only after StartMatch and belongs to the match, so no test deletes
        // him. The reach sums below rely on his standing at the origin.
        m_player = m_match.GameRef().GetTeam(0)->GetPlayer(5);
        m_player->SetPosition(Vector3(0.0f, 0.0f, 0.0f, 1.0f));
    }

    // A request of the kind over a ball rolling along +x from 4 m behind
    // the player at 5 m/s, entries every 0.1 s from 0.1 s.
    Ai::ActionRequest* Make(int32_t kind, ReachClient& client, int32_t count = 20) {
        // The caller must delete the request. The trajectory goes with it and is not deleted by
        // the tests, but the client is only borrowed and has to outlive the request.
        auto* request = new Ai::ActionRequest(m_player, kind);
        request->SetClient(&client);
        request->SetTrajectory(
            FakeTrajectory::Rolling(Vector3(-4.0f, 0.1f, 3.0f, 1.0f), Vector3(5.0f, 0.0f, 0.0f), count, 0.1f, 0.1f));
        return request;
    }

    test::MatchHarness m_match;
    Ai::Player* m_player = nullptr;
};

// The runner (5 m/s from the origin) meets the ball rolling 3 m away first at
// t = 0.7 s (entry 6; at 0.6 s the ball is 3.6 m off).
constexpr int32_t kEarliestReachable = 6;

TEST_F(ActionRequestTest, SearchKindsFindTheirEntry) {
    struct Case {
        int32_t kind;
        int32_t found;
    };
    // The last of the 20 entries is 19, so the latest search ends there. Entry i comes at 0.1 +
    // 0.1 * i seconds: with a target of 1.25 s, entry 11 (1.2 s) is the last one before it, and as
    // it is in reach the search need not move outwards.
    const Case cases[] = {
        {Ai::ActionRequest::kSearchEarliest, kEarliestReachable},
        {Ai::ActionRequest::kSearchLatest, 19},
        {Ai::ActionRequest::kSearchProbe, kEarliestReachable},
        {3, kEarliestReachable},
        {1, kEarliestReachable},
        // Outwards from the last entry before the target time.
        {Ai::ActionRequest::kSearchAroundTime, 11},
    };
    for (const Case& c : cases) {
        ReachClient client(m_player->GetPosition(), 5.0f);
        Ai::ActionRequest* request = Make(c.kind, client);
        request->m_targetTime = 1.25f;
        ASSERT_TRUE(request->Solve()) << "kind " << c.kind;
        EXPECT_EQ(request->m_foundIndex, c.found) << "kind " << c.kind;
        ASSERT_NE(request->GetFoundPlan(), nullptr);
        EXPECT_NEAR(request->GetTimeToContact(), 0.1f + 0.1f * float(c.found), 1e-4f);
        EXPECT_EQ(request->GetContactPoint().x, request->GetTrajectory()->GetPosition(c.found).x);
        delete request;
    }
}

TEST_F(ActionRequestTest, KindsFiveAndSixDoNotSearch) {
    for (int32_t kind : {5, 6}) {
        ReachClient client(m_player->GetPosition(), 5.0f);
        Ai::ActionRequest* request = Make(kind, client);
        EXPECT_FALSE(request->Solve());
        // Zero tries shows that Solve gave up without asking the client, not that the client
        // refused.
        EXPECT_EQ(client.tries, 0);
        delete request;
    }
}

TEST_F(ActionRequestTest, LatestTimeBeforeEveryEntryStopsAtTheFirst) {
    ReachClient client(m_player->GetPosition(), 5.0f);
    // m_latestTime is an absolute AI time, hence the release time added to the offset. Entry times
    // run from the release and only grow, so one late entry rules out those after it and the
    // search stops at index 0.
    Ai::ActionRequest* request = Make(Ai::ActionRequest::kSearchEarliest, client);
    // 0.05 s after the release: every entry (0.1 s on) is too late.
    request->m_latestTime = Ai::GetBallReleaseTime() + 0.05f;
    EXPECT_FALSE(request->Solve());
    EXPECT_EQ(request->m_lastTried, 0);
    // Tried on its own, an entry answers that it was refused as too late.
    EXPECT_TRUE(request->TryIndex(1));
    // TryIndex's true therefore does not mean a contact was found: the client was not asked and
    // there is no plan.
    EXPECT_EQ(client.tries, 0);
    EXPECT_EQ(request->GetFoundPlan(), nullptr);
    delete request;
}

TEST_F(ActionRequestTest, EntriesBeyondTheTouchLineByMoreThanHalfAMetreAreNeverTried) {
    const float line = Ai::Pitch::m_pInstance->GetWidth() * 0.5f;
    for (float beyond : {0.6f, 0.4f}) {
        // At 50 m/s reach is no obstacle, so only the distance beyond the line separates the two
        // cases: 0.6 m is refused before the client is asked, 0.4 m is tried once and accepted.
        ReachClient client(m_player->GetPosition(), 50.0f);
        auto* request = new Ai::ActionRequest(m_player, Ai::ActionRequest::kSearchEarliest);
        request->SetClient(&client);
        request->SetTrajectory(new FakeTrajectory({{Vector3(0.0f, 0.1f, line + beyond, 1.0f), 1.0f}}));
        EXPECT_EQ(request->Solve(), beyond < 0.5f) << beyond;
        EXPECT_EQ(client.tries, beyond < 0.5f ? 1 : 0) << beyond;
        delete request;
    }
}

TEST_F(ActionRequestTest, EmptyRangeIsCountedAsARefusal) {
    for (int32_t kind : {0, 2, 4, 7}) {
        // The refusal count is shared by all requests, so it is cleared for each kind to make the
        // expected 1 belong to that kind alone.
        Ai::ClearContactRequest();
        ReachClient client(m_player->GetPosition(), 5.0f);
        auto* request = new Ai::ActionRequest(m_player, kind);
        request->SetClient(&client);
        request->SetTrajectory(new FakeTrajectory({}));
        EXPECT_FALSE(request->Solve());
        EXPECT_EQ(Ai::GetContactRefusalCount(), 1) << kind;
        EXPECT_EQ(Ai::GetLastContactRefusal(), Ai::kRefusalEmptyRange);
        delete request;
    }
}

TEST_F(ActionRequestTest, BallAtRestIsTriedAtItsOwnPositionOnly) {
    const Vector3 spot(6.0f, 0.108f, -2.0f, 1.0f);
    m_match.GameRef().GetBall().PlaceAt(spot);
    ReachClient client(m_player->GetPosition(), 5.0f);
    Ai::ActionRequest* request = Make(Ai::ActionRequest::kSearchEarliest, client);
    EXPECT_TRUE(request->SolveAtBall());
    EXPECT_EQ(client.tries, 1);
    // The client receives -1 in place of an arrival time, and m_lastTried stays at -1 because no
    // trajectory entry was used.
    EXPECT_EQ(client.lastTime, -1.0f);
    EXPECT_NEAR(client.lastPoint.x, spot.x, 1e-4f);
    EXPECT_NEAR(client.lastPoint.z, spot.z, 1e-4f);
    EXPECT_NEAR(request->GetContactPoint().x, spot.x, 1e-4f);
    EXPECT_EQ(request->m_lastTried, -1);
    delete request;
}

TEST_F(ActionRequestTest, ExplicitPointTriesThreeVariantsAndKeepsItsTime) {
    ReachClient client(m_player->GetPosition(), 5.0f);
    Ai::ActionRequest* request = Make(Ai::ActionRequest::kSearchEarliest, client);
    // Out of reach in 0.5 s: every variant is tried.
    EXPECT_FALSE(request->SolveAtPoint(Vector3(10.0f, 0.1f, 0.0f, 1.0f), 0.5f));
    // In 0.5 s the player covers 2.5 m, so 10 m fails for all three variants. The point 2 m away
    // succeeds on its first, taking the running count from 3 to 4.
    EXPECT_EQ(client.tries, 3);
    EXPECT_TRUE(request->SolveAtPoint(Vector3(2.0f, 0.1f, 0.0f, 1.0f), 0.5f));
    EXPECT_EQ(client.tries, 4);
    EXPECT_EQ(request->GetTimeToContact(), 0.5f);
    EXPECT_EQ(request->GetContactPoint().x, 2.0f);
    delete request;
}

TEST_F(ActionRequestTest, CopyCountsUpTheTrajectoryAndPlans) {
    ReachClient client(m_player->GetPosition(), 5.0f);
    Ai::ActionRequest* request = Make(Ai::ActionRequest::kSearchEarliest, client);
    ASSERT_TRUE(request->Solve());
    MotionUnit::CServerSidePlan* plan = request->GetFoundPlan();
    // Counts are compared with these starting values, since other holders may already have
    // references.
    const int32_t planRefs = plan->GetReferenceCount();
    const int32_t trajectoryRefs = request->GetTrajectory()->GetReferenceCount();
    auto* copy = new Ai::ActionRequest(request);
    EXPECT_EQ(copy->GetFoundPlan(), plan);
    EXPECT_EQ(plan->GetReferenceCount(), planRefs + 1);
    EXPECT_EQ(copy->GetTrajectory()->GetReferenceCount(), trajectoryRefs + 1);
    EXPECT_EQ(copy->m_foundIndex, request->m_foundIndex);
    // Deleting the original gives back only its own reference; the copy still holds the plan until
    // it is deleted too.
    delete request;
    EXPECT_EQ(plan->GetReferenceCount(), planRefs);
    delete copy;
}

}  // namespace
