/*
 * Checks which vibration pattern each game event starts, and on which pads. Events go through a
 * real event manager to the connected vibration object, which turns players and sides into pads
 * with the two mapping functions at the top. The result is read back from the vibration records
 * and compared for all pads at once, so a pattern on a wrong pad fails as well as a missing one.
 * The table tests reset the records before each case, since a pattern left from the previous case
 * would otherwise show up in the comparison.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ai/ballplay/BallPlayEvents.h"
#include "ai/framework/MatchEvents.h"
#include "ai/teamplay/TackleEvent.h"
#include "core/Controller.h"
#include "core/EventManager.h"
#include "core/InputDevice.h"
#include "core/Vibration.h"
#include "core/VibrationGameEvents.h"
#include "sound/SoundEvent.h"

namespace {

using P = VibrationPatternId;

// Player n of team t is driven by pad t * 4 + n; players from 100 on by none.
int PadOf(int16_t player, int team) { return player >= 100 ? -1 : team * 4 + player; }
// Pads 0-1 home, 4-5 away, the rest not playing.
int SideOf(int controller) {
    // Home is 0 and away is 2 here, while the goal events below number the sides 0 and 1; 1 here
    // means a pad that is not playing.
    if (controller <= 1) return 0;
    if (controller == 4 || controller == 5) return 2;
    return 1;
}

class VibrationEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_events = std::make_unique<EventManager>();
        m_events->Open();
        // Connecting needs the manager created and opened just above; TearDown disconnects while
        // both objects still exist.
        m_vibration.Connect(*m_events);
        Fresh();
    }
    void TearDown() override { m_vibration.Disconnect(*m_events); }

    // All records idle, every pad but 7 enabled.
    void Fresh() {
        // Initialising comes first so that the enabling below acts on fresh records. Pad 7 stays
        // off and serves as the disabled pad in the player event cases.
        InitVibration();
        for (int pad = 0; pad < 7; ++pad) SetPadVibrationEnabled(pad, true);
    }
    // The pattern a pad is playing, or Count.
    static P Playing(int pad) {
        const VibrationRecord* r = GetVibrationRecord(pad);
        for (int i = 0; i < static_cast<int>(P::Count); ++i) {
            const uint8_t* p = GetVibrationPattern(static_cast<P>(i));
            // A pattern is a count byte, the small motor's samples, a second count byte and the
            // large motor's samples, so the large samples begin at p + 2 + p[0]; with eight small
            // samples that is p + 10. Patterns are told apart by this address, not by content, and
            // a zero length means the record is idle.
            if (r->length[1] != 0 && r->samples[1] == p + 2 + p[0]) return static_cast<P>(i);
        }
        return P::Count;
    }
    // Every pad's pattern.
    static std::vector<P> All() {
        std::vector<P> v;
        for (int pad = 0; pad < kVibrationRecords; ++pad) v.push_back(Playing(pad));
        return v;
    }

    std::unique_ptr<EventManager> m_events;
    GameEventVibration m_vibration{PadOf, SideOf};
};

TEST_F(VibrationEventsTest, BallKickedByKindAndSpeed) {
    // Taken together, the rows put the lower speed step between 14.9 and 20 and the upper one
    // between 26.9 and 27. Kinds 17, 19 and 25 share one pattern, and kinds 3, 14, 27 and -1 start
    // none.
    const struct {
        int kind;
        float speed;
        P expected;
    } cases[] = {
        {1, 20.0f, P::KickLight2},  {1, 14.9f, P::KickLight1}, {26, 27.0f, P::KickLight3}, {21, 0.0f, P::KickLight1},
        {0, 10.0f, P::KickFirm1},   {20, 26.9f, P::KickFirm2}, {7, 30.0f, P::KickFirm3},   {8, 40.0f, P::Kick8},
        {11, 1.0f, P::Kick11},      {12, 1.0f, P::Kick12},     {13, 1.0f, P::Kick13},      {17, 1.0f, P::Kick17},
        {19, 1.0f, P::Kick17},      {25, 1.0f, P::Kick17},     {3, 20.0f, P::Count},       {14, 20.0f, P::Count},
        {27, 20.0f, P::Count},      {-1, 20.0f, P::Count},
    };
    for (const auto& c : cases) {
        Fresh();
        m_events->Emit(BallKickedEvent{.playerId = 1, .team = 0, .kickKind = c.kind, .ballSpeed = c.speed});
        std::vector<P> expected(kVibrationRecords, P::Count);
        // Player 1 of team 0 maps to pad 0 * 4 + 1, and the other pads must stay idle.
        expected[1] = c.expected;
        EXPECT_EQ(All(), expected) << "kind " << c.kind << " speed " << c.speed;
    }
}

TEST_F(VibrationEventsTest, TacklePairsGoToTheEventsTwoPads) {
    const struct {
        int kind, outcome;
        int16_t secondPad;
        P first, second;
    } cases[] = {
        {0, 1, 6, P::TackleDFirst, P::TackleDSecond}, {1, 2, 6, P::TackleFFirst, P::TackleFSecond},
        {0, 3, 6, P::TackleBFirst, P::TackleBSecond}, {1, 4, 6, P::TackleHFirst, P::TackleHSecond},
        {2, 1, 6, P::TackleCFirst, P::TackleCSecond}, {2, 2, 6, P::TackleEFirst, P::TackleESecond},
        {2, 3, 6, P::TackleAFirst, P::TackleASecond}, {2, 4, -1, P::TackleGFirst, P::Count},
        {3, 1, 6, P::Count, P::Count},                {0, 5, 6, P::Count, P::Count},
    };
    for (const auto& c : cases) {
        Fresh();
        // The pads 3 and secondPad travel in the event itself, so no player lookup decides the
        // result. With -1 as the second pad, the first one still plays its half of the pair.
        m_events->Emit(TackleEvent{9, 0, c.kind, c.outcome, 3, c.secondPad, 4});
        std::vector<P> expected(kVibrationRecords, P::Count);
        expected[3] = c.first;
        if (c.secondPad >= 0) expected[c.secondPad] = c.second;
        EXPECT_EQ(All(), expected) << "kind " << c.kind << " outcome " << c.outcome;
    }
}

TEST_F(VibrationEventsTest, PlayerEventsFindThePlayersPad) {
    // Pads follow PadOf: player 2 of team 1 is pad 6, and player 3 of team 1 is the disabled pad
    // 7. For strikes the last two values choose the pad, so 2, 0 gives pad 2 and 0, 1 gives pad 4.
    // Strike 6 shares the pattern of strike 5.
    const struct {
        const char* what;
        void (*emit)(EventManager&);
        int pad;
        P expected;
    } cases[] = {
        {"control 0", [](EventManager& m) { m.Emit(BallControlEvent{2, 1, 0}); }, 6, P::Control},
        {"control 3", [](EventManager& m) { m.Emit(BallControlEvent{0, 0, 3}); }, 0, P::Control},
        {"control 4", [](EventManager& m) { m.Emit(BallControlEvent{0, 0, 4}); }, -1, P::Count},
        {"no pad", [](EventManager& m) { m.Emit(BallControlEvent{100, 0, 0}); }, -1, P::Count},
        {"disabled pad", [](EventManager& m) { m.Emit(BallControlEvent{3, 1, 0}); }, -1, P::Count},
        {"hurt", [](EventManager& m) { m.Emit(SquadChangeEvent{1, 1, 1}); }, 5, P::HurtPlayer},
        {"squad swap", [](EventManager& m) { m.Emit(SquadChangeEvent{1, 1, 0}); }, -1, P::Count},
        {"strike 4", [](EventManager& m) { m.Emit(PlayerStrikeEvent{3, 1, 0, 4, 20, 2, 0}); }, 2, P::Strike4},
        {"strike 5", [](EventManager& m) { m.Emit(PlayerStrikeEvent{3, 1, 0, 5, 20, 2, 0}); }, 2, P::Strike5},
        {"strike 6", [](EventManager& m) { m.Emit(PlayerStrikeEvent{3, 1, 0, 6, 20, 0, 1}); }, 4, P::Strike5},
        {"strike 1", [](EventManager& m) { m.Emit(PlayerStrikeEvent{3, 1, 0, 1, 20, 2, 0}); }, -1, P::Count},
    };
    for (const auto& c : cases) {
        Fresh();
        c.emit(*m_events);
        std::vector<P> expected(kVibrationRecords, P::Count);
        if (c.pad >= 0) expected[c.pad] = c.expected;
        EXPECT_EQ(All(), expected) << c.what;
    }
}

TEST_F(VibrationEventsTest, GoalsShakeTheScoringSidesPads) {
    // The short names let each row below read as a picture of the eight pads, from 0 to 7.
    const P M = P::Match, _ = P::Count;
    // Outcome 1 rewards the side opposite to the one in the event; outcomes 2, 8 and 9 reward that
    // side itself; 3 and 4 shake nobody.
    const struct {
        int side, outcome;
        std::vector<P> expected;
    } cases[] = {
        {0, 1, {_, _, _, _, M, M, _, _}},  // an own goal by home: the away pads
        {1, 1, {M, M, _, _, _, _, _, _}},
        {0, 2, {M, M, _, _, _, _, _, _}},
        {1, 8, {_, _, _, _, M, M, _, _}},
        {0x101, 9, {_, _, _, _, M, M, _, _}},  // only the side's low byte counts
        {0, 4, {_, _, _, _, _, _, _, _}},
        {1, 3, {_, _, _, _, _, _, _, _}},
    };
    for (const auto& c : cases) {
        Fresh();
        m_events->Emit(ShotEvent{5, c.side, c.outcome, 2, 0});
        EXPECT_EQ(All(), c.expected) << "side " << c.side << " outcome " << c.outcome;
    }
}

TEST_F(VibrationEventsTest, SoundPauseStopsEveryPattern) {
    m_events->Emit(ShotEvent{5, 0, 2, 2, 0});
    // This sound event must leave the goal's pattern running; the one with 1 below is what stops
    // it.
    m_events->Emit(Sound::Event{6});
    EXPECT_EQ(Playing(0), P::Match);
    m_events->Emit(Sound::Event{1});
    EXPECT_EQ(All(), std::vector<P>(kVibrationRecords, P::Count));
}

TEST_F(VibrationEventsTest, OptionSwitchAndDirectPattern) {
    // Switching the option on also plays a confirming pattern on that pad, so the player feels the
    // change.
    GameEventVibration::SetPadVibrationState(7, true);
    EXPECT_TRUE(IsPadVibrationEnabled(7));
    EXPECT_EQ(Playing(7), P::Confirm);
    GameEventVibration::SetPadVibrationState(7, false);
    EXPECT_FALSE(IsPadVibrationEnabled(7));

    // PlayPattern needs a device present in the slot, and this one does nothing beyond filling it.
    struct Dummy : InputDevice {
        void Update() override {}
    } pad;
    Controller* c = gController[2];
    c->SetDevice(nullptr);
    GameEventVibration::PlayPattern(2);  // no pad in the slot
    EXPECT_EQ(Playing(2), P::Count);
    c->SetDevice(&pad);
    GameEventVibration::PlayPattern(2);
    EXPECT_EQ(Playing(2), P::Direct);
    // The controller is global and the device is local to this test, so the pointer has to be
    // cleared before the device goes out of scope.
    c->SetDevice(nullptr);
    // Pads run from 0 to 7, so both numbers fall just outside; the calls have nothing to play and
    // simply have to return.
    GameEventVibration::PlayPattern(8);
    GameEventVibration::PlayPattern(-1);
}

}  // namespace
