/*
 * Checks how frame events are fired, handed to handlers, merged and copied. The fixture builds one
 * event leaf by hand and points a track at it; positioning or advancing the track puts events into
 * a pending list, which the tests read and free. Events and handler elements come from pools, so
 * the layer must be initialised first and pending events freed before it shuts down. Two tests end
 * by checking that a pool has nothing left in use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "anim/layer/AnimationLayer.h"
#include "anim/layer/FrameEvents.h"
#include "platform/ByteOrder.h"

namespace {

// An event leaf of id 128: frames with a 2-byte payload each.
std::vector<uint8_t> EventChunk(std::vector<uint32_t> frames) {
    // An 8-byte header, 6 bytes for each event (a 4-byte frame and the payload) and 8 zero bytes
    // at the end: 28 bytes for two events.
    std::vector<uint8_t> b(8 + 6 * frames.size() + 8, 0);
    platform::WriteU16LE(&b[0], 128 << 1);
    platform::WriteU16LE(&b[2], static_cast<uint16_t>(frames.size()));
    platform::WriteU32LE(&b[4], 6);
    for (size_t i = 0; i < frames.size(); ++i) {
        platform::WriteU32LE(&b[8 + 6 * i], frames[i]);
        // The first payload byte tells the events apart: 0xA0 for the first, 0xA1 for the second.
        b[8 + 6 * i + 4] = static_cast<uint8_t>(0xA0 + i);
    }
    return b;
}

class FrameEventsTest : public testing::Test {
protected:
    void SetUp() override {
        InitAnimationLayer(0.02f);
        // 30 fps, 31 frames: D = 1000 ms; events at frames 3 and 27 (100 and 900 ms).
        chunk = EventChunk({3, 27});
        // The track keeps a bare pointer into the vector, so the chunk must not be resized while
        // the track is in use.
        track.chunk = chunk.data();
        track.framesPerMs = 0.03f;
        track.duration = 1000.0f;
        track.looping = 1;
        track.eventId = 128;
    }
    void TearDown() override {
        FreeEvents(pending);
        ShutdownAnimationLayer();
    }
    // Returns the times in firing order and empties the list, so each call sees only what fired
    // since the one before.
    std::vector<float> Fired() {
        std::vector<float> times;
        for (IAL0_EventStruct* e : pending) times.push_back(e->time);
        FreeEvents(pending);
        return times;
    }
    std::vector<uint8_t> chunk;
    AL0_EventTrack track;
    IAL0_EventVector pending;
};

TEST_F(FrameEventsTest, TracksFireEachPassedEventOnceInOrder) {
    struct Step {
        float dt;
        std::vector<float> fired;
    };
    struct Case {
        const char* what;
        bool looping;
        float start;
        std::vector<Step> steps;
    };
    // In the first case 950 + 200 wraps to 150 and passes the event at 100; the next step ends at
    // 250 and passes none. In the third the track goes 750, 50, 950, 850.
    const Case cases[] = {
        {"a wrap past the end fires the event after the start once", true, 950.0f, {{200.0f, {100.0f}}, {100.0f, {}}}},
        {"two unfired events passed in one step both fire", true, 0.0f, {{950.0f, {100.0f, 900.0f}}, {20.0f, {}}}},
        {"backwards from 950 the events fire downwards, and a wrap to 950 passes none", true, 950.0f,
         {{-200.0f, {900.0f}}, {-700.0f, {100.0f}}, {-100.0f, {}}, {-100.0f, {900.0f}}}},
        {"a clip that does not loop fires once and stops at its end", false, 50.0f,
         {{1200.0f, {100.0f, 900.0f}}, {100.0f, {}}}},
    };
    for (const Case& c : cases) {
        track.looping = c.looping;
        PositionTrack(track, pending, c.start);
        // None of the start times falls on an event, so positioning alone must fire nothing.
        EXPECT_TRUE(Fired().empty()) << c.what;
        for (const Step& s : c.steps) {
            AdvanceTrack(track, pending, s.dt);
            EXPECT_EQ(Fired(), s.fired) << c.what << ", step " << s.dt;
        }
    }
    // Relies on the case that doesn't loop being last: its time is held at the end and not wrapped
    // to 0.
    EXPECT_EQ(track.time, 1000.0f);
}

TEST_F(FrameEventsTest, AnEventExactlyAtThePositionFiresThereWithItsPayload) {
    PositionTrack(track, pending, 100.0f);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0]->eventId, 128);
    ASSERT_EQ(pending[0]->payloadSize, 2);
    EXPECT_EQ(pending[0]->payload[0], 0xA0);
    // The event fired on positioning must not fire again when the track moves off it.
    AdvanceTrack(track, pending, 5.0f);
    EXPECT_EQ(pending.size(), 1u);
}

// Logs which handler ran, plus the event's state, into the vector passed as user data: 100 for
// state 0.
void CountA(IAL0_AnimatedSkeleton*, IAL0_FrameCard*, IAL0_EventStruct& e, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(100 + e.state);
}
void CountB(IAL0_AnimatedSkeleton*, IAL0_FrameCard*, IAL0_EventStruct& e, void* user) {
    static_cast<std::vector<int>*>(user)->push_back(200 + e.state);
}

TEST_F(FrameEventsTest, HandlersRunInOrderAndRemovalTakesEveryRegistration) {
    std::vector<int> calls;
    IAL0_EventManager manager;
    manager.AddHandler(128, CountA, &calls);
    manager.AddHandler(128, CountB, &calls);
    manager.AddHandler(128, CountA, &calls);
    manager.AddHandler(131, CountB, &calls);
    IAL0_EventStruct e;
    IAL0_EventManager::Notify(*manager.Find(128), nullptr, nullptr, e);
    EXPECT_EQ(calls, (std::vector<int>{100, 200, 100}));
    manager.RemoveHandler(128, CountA);
    calls.clear();
    IAL0_EventManager::Notify(*manager.Find(128), nullptr, nullptr, e);
    EXPECT_EQ(calls, (std::vector<int>{200}));
    manager.RemoveHandler(128, CountB);
    // Find still gives a valid address for an id whose handlers are all gone; what it points to is
    // null, an empty list.
    EXPECT_EQ(*manager.Find(128), nullptr);
    // Of the four registrations only the one for id 131 is left.
    EXPECT_EQ(manager.Elements().size(), 1u);
    manager.RemoveHandler(999, CountB);  // nothing registered: nothing happens
    manager.ReleaseAll();
    EXPECT_EQ(AL0_EventElem::g_Pool->used(), 0u);
}

TEST_F(FrameEventsTest, MergeKeepsIdsBothSidesFiredAndCopiesAreDeep) {
    IAL0_EventVector a, b, copy;
    const uint8_t pa[1] = {1}, pb[1] = {2};
    FireEvent(a, pa, 1, 128, 10.0f);
    FireEvent(a, pa, 1, 131, 10.0f);
    FireEvent(b, pb, 1, 128, 20.0f);
    FireEvent(b, pb, 1, 140, 20.0f);
    // Only id 128 is in both lists, so 131 and 140 are dropped, and the event from b is chained
    // behind the one from a.
    MergeEvents(a, b);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_TRUE(b.empty());
    ASSERT_NE(a[0]->next, nullptr);
    EXPECT_EQ(a[0]->next->payload[0], 2);
    CopyEvents(copy, a);
    // The chained event must be a new object as well, or freeing both lists would free it twice.
    EXPECT_NE(copy[0]->next, a[0]->next);
    EXPECT_EQ(copy[0]->next->payload[0], 2);
    FreeEvents(a);
    FreeEvents(copy);
    // Zero also proves that the merge gave the dropped events back to the pool.
    EXPECT_EQ(IAL0_EventStruct::g_Pool->used(), 0u);
}

}  // namespace
