/*
 * Takes the away team's two power bars through start, stop and cancel in a running match, checking
 * return codes and durations. A listener on the global event manager logs both bars' events for a
 * final comparison.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ai/framework/AiGame.h"
#include "ai/framework/MatchEvents.h"
#include "ai/framework/Player.h"
#include "ai/framework/Team.h"
#include "core/EventManager.h"
#include "tests/common/MatchHarness.h"

namespace {

struct BarListener {
    void OnFirst(const PowerBarEvent& e) { events.push_back({0, e.kind, e.side}); }
    void OnSecond(const SecondPowerBarEvent& e) { events.push_back({1, e.kind, e.side}); }
    struct Seen {
        int32_t bar, kind, side;
        bool operator==(const Seen&) const = default;
    };
    // Both handlers append here, so the order across the two bars is checked too.
    std::vector<Seen> events;
};

TEST(PowerBar, StartStopCancelAndDuration) {
    test::MatchHarness match;
    match.StartMatch();
    BarListener listener;
    EventManager::ms_instance.Connect(&listener, &BarListener::OnFirst);
    EventManager::ms_instance.Connect(&listener, &BarListener::OnSecond);
    Ai::Team& away = *match.GameRef().GetTeam(1);
    Ai::Player* kicker = away.GetPlayer(7);
    Ai::Player* other = away.GetPlayer(8);
    Ai::TimedActivity& bar = away.GetPowerBar(0);
    EXPECT_EQ(bar.Stop(), 0);  // not running
    EXPECT_EQ(bar.Start(kicker), 1);
    EXPECT_EQ(bar.Start(kicker), 0);  // already running: no second event
    // 30 frames make 0.5 s, so one frame is 1/60 s.
    match.Run(30);
    const float running = bar.GetDuration();
    EXPECT_NEAR(running, 0.5f, 1e-4f);
    match.Run(30);
    EXPECT_GT(bar.GetDuration(), running);
    EXPECT_EQ(bar.Stop(), 1);
    EXPECT_EQ(bar.Stop(), 0);
    const float stopped = bar.GetDuration();
    // Frames keep passing after the stop, which shows that the duration is frozen.
    match.Run(30);
    EXPECT_FLOAT_EQ(bar.GetDuration(), stopped);

    Ai::TimedActivity& second = away.GetPowerBar(1);
    EXPECT_EQ(second.Start(kicker), 1);
    EXPECT_EQ(second.Cancel(other), 0);  // only its starter cancels it
    EXPECT_EQ(second.Cancel(kicker), 1);
    // Cancelling wipes start time and player, while a stopped bar keeps its duration.
    EXPECT_EQ(second.GetStartTime(), Ai::TimedActivity::kUnset);
    EXPECT_EQ(second.GetPlayer(), nullptr);
    EXPECT_FALSE(second.IsRunning());
    // The listener is a local, so it must be disconnected before the test returns.
    EventManager::ms_instance.Disconnect(&listener, &BarListener::OnFirst);
    EventManager::ms_instance.Disconnect(&listener, &BarListener::OnSecond);
    // Kind 2 is a start, 3 a stop or a cancel; the four refused calls add nothing.
    const std::vector<BarListener::Seen> expected = {{0, 2, 1}, {0, 3, 1}, {1, 2, 1}, {1, 3, 1}};
    EXPECT_EQ(listener.events, expected);
}

}  // namespace
