/*
 * Checks the order, count and removal of event handlers. Handlers append coded integers to one
 * shared log, and a test compares the whole log after emitting, so a missing, extra or misplaced
 * call fails. OpenManager must come first in a test, since it opens the manager and empties that
 * log. Later tests change the handler list from inside a handler, emit again from inside one, and
 * run past the fixed limits in a child process.
 */
#include "core/EventManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::vector<int> gCalls;

// The code tag * 100 + payload names both handler and value: tag 2 with payload 6 logs 206. This
// stays readable while payloads are below 100.
struct Listener {
    int tag;
    void OnEvent(const int& payload) { gCalls.push_back(tag * 100 + payload); }
};

// Takes the 900 range, so payload 5 logs 905 and cannot be mistaken for a Listener unless one is
// tagged 9.
void FunctionHandler(const int& payload) { gCalls.push_back(900 + payload); }

std::unique_ptr<EventManager> OpenManager() {
    auto manager = std::make_unique<EventManager>();
    manager->Open();
    gCalls.clear();
    return manager;
}

TEST(EventManagerTest, IdsAreGivenInOrderOfFirstUseAndKept) {
    auto em = OpenManager();
    struct First {};
    struct Second {};
    // Both types are local to this test, so no other test can have given them an id; -1 means none
    // has been given yet.
    EXPECT_EQ(Event<Second>::m_id, -1);
    em->Emit(Second{});  // emitting without handlers calls nothing but takes an id
    // The unary plus turns the lambda into a plain function pointer, as template deduction does
    // not convert a closure by itself. Connecting also takes an id, here the second one.
    em->Connect(+[](const First&) { gCalls.push_back(1); });
    EXPECT_EQ(Event<Second>::m_id, 0);
    EXPECT_EQ(Event<First>::m_id, 1);
    em->Emit(First{});
    em->Emit(Second{});
    EXPECT_EQ(em->IdOf<First>(), 1);
    EXPECT_EQ(gCalls, std::vector<int>({1}));
}

TEST(EventManagerTest, HandlersRunInConnectionOrderAndDisconnectKeepsTheRest) {
    auto em = OpenManager();
    Listener a{1}, b{2};
    em->Connect(&a, &Listener::OnEvent);
    em->Connect(&FunctionHandler);
    em->Connect(&b, &Listener::OnEvent);
    em->Emit(5);
    EXPECT_EQ(gCalls, std::vector<int>({105, 905, 205}));

    int id = em->IdOf<int>();
    Listener stranger{7};
    em->Disconnect(&stranger, &Listener::OnEvent);  // never connected: nothing changes
    EXPECT_EQ(em->HandlerCount(id), 3);
    em->Disconnect(&FunctionHandler);
    EXPECT_EQ(em->HandlerCount(id), 2);
    gCalls.clear();
    em->Emit(6);
    EXPECT_EQ(gCalls, std::vector<int>({106, 206}));

    // The same object connected twice is two handlers; one disconnect removes one.
    em->Connect(&a, &Listener::OnEvent);
    // The list is a, b, a at this point. The log 207, 107 shows that the earliest match is removed
    // and the later one keeps its place.
    em->Disconnect(&a, &Listener::OnEvent);
    gCalls.clear();
    em->Emit(7);
    EXPECT_EQ(gCalls, std::vector<int>({207, 107}));
}

TEST(EventManagerTest, MemberHandlerWithNullObjectIsSkipped) {
    auto em = OpenManager();
    Listener b{2};
    // The cast gives the template a class type to deduce, which a bare nullptr lacks.
    em->Connect(static_cast<Listener*>(nullptr), &Listener::OnEvent);
    em->Connect(&b, &Listener::OnEvent);
    em->Emit(3);
    EXPECT_EQ(gCalls, std::vector<int>({203}));
}

// Handlers that change the handler list of the event being emitted.
struct Mutator {
    EventManager* em;
    int tag;
    Listener* victim = nullptr;
    bool disconnectSelf = false;
    Listener* late = nullptr;
    void OnEvent(const int& payload) {
        gCalls.push_back(tag * 100 + payload);
        if (victim) em->Disconnect(victim, &Listener::OnEvent);
        if (disconnectSelf) em->Disconnect(this, &Mutator::OnEvent);
        if (late) em->Connect(late, &Listener::OnEvent);
        // Clearing both pointers makes these changes happen once, so a second emission does not
        // disconnect or connect again.
        victim = nullptr;
        late = nullptr;
    }
};

TEST(EventManagerTest, ChangesDuringEmissionAreSafe) {
    auto em = OpenManager();
    Listener second{2}, fourth{4}, late{5};
    Mutator first{em.get(), 1};
    first.victim = &fourth;
    first.disconnectSelf = true;
    first.late = &late;
    em->Connect(&first, &Mutator::OnEvent);
    em->Connect(&second, &Listener::OnEvent);
    Mutator third{em.get(), 3};
    em->Connect(&third, &Mutator::OnEvent);
    em->Connect(&fourth, &Listener::OnEvent);

    // first removes itself and fourth and adds late: second and third still
    // run, fourth does not, late waits for the next emission.
    em->Emit(1);
    EXPECT_EQ(gCalls, std::vector<int>({101, 201, 301}));
    // Four were connected, two left and one joined: 4 - 2 + 1 = 3.
    EXPECT_EQ(em->HandlerCount(em->IdOf<int>()), 3);
    gCalls.clear();
    em->Emit(2);
    EXPECT_EQ(gCalls, std::vector<int>({202, 302, 502}));
}

TEST(EventManagerTest, NestedEmissionOfTheSameEvent) {
    auto em = OpenManager();
    // Logs before it emits again, so the nested calls appear from the outside in: 2, 1, 0. Payload
    // 0 ends the recursion.
    struct Echo {
        EventManager* em;
        void OnEvent(const int& payload) {
            gCalls.push_back(payload);
            if (payload > 0) em->Emit(payload - 1);
        }
    } echo{em.get()};
    em->Connect(&echo, &Echo::OnEvent);
    em->Emit(2);
    EXPECT_EQ(gCalls, std::vector<int>({2, 1, 0}));
}

TEST(EventManagerDeathTest, LimitsStopTheProgram) {
    EXPECT_EXIT(
        {
            auto em = OpenManager();
            Listener l[EventManager::kMaxHandlersPerEvent + 1];
            for (Listener& each : l) em->Connect(&each, &Listener::OnEvent);
        },
        testing::ExitedWithCode(1), "EventManager: more than 16 handlers for event id 0");

    // The fold emits one more distinct integral_constant type than kMaxEventTypes allows. Each is
    // a type of its own and so needs its own id, and the last one finds none left.
    EXPECT_EXIT(
        {
            auto em = OpenManager();
            []<int... N>(EventManager& m, std::integer_sequence<int, N...>) {
                (m.Emit(std::integral_constant<int, N>{}), ...);
            }(*em, std::make_integer_sequence<int, EventManager::kMaxEventTypes + 1>{});
        },
        testing::ExitedWithCode(1), "EventManager: more than 32 event types");
}

}  // namespace
