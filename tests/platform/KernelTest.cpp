/*
 * Checks semaphore counting and waiting: signals beyond the maximum leave the count there, a poll
 * at zero fails at once, and a deleted id is refused.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/Kernel.h"

namespace {

TEST(Semaphore, CountsStayWithinTheMaximum) {
    SemaParam p;
    p.initCount = 1;
    p.maxCount = 2;
    int id = CreateSema(&p);
    ASSERT_GT(id, 0);
    EXPECT_EQ(SignalSema(id), 0);
    EXPECT_EQ(SignalSema(id), 0);  // already at the maximum: stays there
    EXPECT_EQ(ReferSemaCount(id), 2);
    EXPECT_EQ(PollSema(id), 0);
    EXPECT_EQ(PollSema(id), 0);
    EXPECT_EQ(PollSema(id), -1);
    EXPECT_EQ(DeleteSema(id), 0);
    EXPECT_EQ(SignalSema(id), -1);
    EXPECT_EQ(DeleteSema(id), -1);
}

TEST(Semaphore, WaitWakesOnSignalFromAnotherThread) {
    SemaParam p;
    p.initCount = 0;
    p.maxCount = 1;
    int id = CreateSema(&p);
    // Either thread may run first: a signal sent before the wait is kept in the count.
    std::thread t([id] { SignalSema(id); });
    EXPECT_EQ(WaitSema(id), 0);
    t.join();
    DeleteSema(id);
}

}  // namespace
