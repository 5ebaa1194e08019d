/*
 * Checks how functions are registered for the start and end of the vertical blank and in what
 * order they run. Each test function appends its own letter to one shared string, so after a
 * simulated blank the string shows who ran, how often and in which order. The registrations
 * outlive a single test, which is why the fixture removes them all afterwards. Other checks look
 * at the installed handlers, the interrupt's enable count and what a display reset does to the
 * start callback.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DmaStream.h"
#include "core/VSyncInts.h"
#include "platform/Interrupts.h"
#include "platform/VBlank.h"

namespace {

std::string gCalls;
void A(int) { gCalls += 'a'; }
void B(int) { gCalls += 'b'; }
void C(int) { gCalls += 'c'; }
void D(int) { gCalls += 'd'; }
void E(int) { gCalls += 'e'; }
void F(int) { gCalls += 'f'; }

class VSyncIntsTest : public testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    void TearDown() override {
        // Removing a function that was not registered changes nothing, so the whole set can be
        // taken out whatever the test used.
        for (VSyncInts::Function f : {A, B, C, D, E, F}) VSyncInts::RemoveVSyncFunction(VSyncInts::kBoth, f);
    }
};

TEST_F(VSyncIntsTest, BothTimingsPutTheFunctionInBothListsAndRunItAtStartAndEnd) {
    VSyncInts::SetVSyncFunction(VSyncInts::kBoth, A);
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, B);
    EXPECT_TRUE(VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, A));
    EXPECT_TRUE(VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankEnd, A));
    EXPECT_FALSE(VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, B));
    EXPECT_TRUE(VSyncInts::HandlerInstalled(VSyncInts::kBlankStart));
    EXPECT_TRUE(VSyncInts::HandlerInstalled(VSyncInts::kBlankEnd));
    platform::WaitVBlank();
    // The start list runs first and gives "a"; the end list then gives "ab", in order of
    // registration.
    EXPECT_EQ(gCalls, "aab");
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, A);
    EXPECT_FALSE(VSyncInts::HandlerInstalled(VSyncInts::kBlankStart));
    platform::WaitVBlank();
    // A was taken out of the start list alone, so the second blank adds just the end list's "ab".
    EXPECT_EQ(gCalls, "aabab");
}

TEST_F(VSyncIntsTest, ASixthFunctionIsIgnoredUntilASlotFrees) {
    // These five fill every slot of the start list, and a further function is dropped without an
    // error.
    for (VSyncInts::Function f : {A, B, C, D, E}) VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, f);
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, F);
    EXPECT_FALSE(VSyncInts::IsVSyncFunctionSet(VSyncInts::kBlankStart, F));
    EXPECT_EQ(VSyncInts::FunctionCount(VSyncInts::kBlankStart), 5);
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, F);  // never registered: nothing changes
    EXPECT_EQ(VSyncInts::FunctionCount(VSyncInts::kBlankStart), 5);
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, C);
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, F);
    platform::WaitVBlank();
    EXPECT_EQ(gCalls, "abfde");  // F took C's slot
}

TEST_F(VSyncIntsTest, TheLastEndFunctionLeavingDisablesTheInterruptButKeepsTheHandler) {
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, A);
    const int id = VSyncInts::EndHandlerId();
    EXPECT_GE(id, 1);
    EXPECT_EQ(VSyncInts::InterruptEnableCount(platform::kIntcVBlankEnd), 1);
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankEnd, A);
    EXPECT_EQ(VSyncInts::InterruptEnableCount(platform::kIntcVBlankEnd), 0);
    EXPECT_FALSE(platform::InterruptEnabled(platform::kIntcVBlankEnd));
    EXPECT_EQ(platform::InterruptHandlerCount(platform::kIntcVBlankEnd), 1);
    // Disabling below zero must not wrap the 8-bit count.
    VSyncInts::DisableInterrupt(platform::kIntcVBlankEnd);
    EXPECT_EQ(VSyncInts::InterruptEnableCount(platform::kIntcVBlankEnd), 0);
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankEnd, B);
    // An unchanged id shows that the handler kept from the first registration is used again, not
    // installed a second time.
    EXPECT_EQ(VSyncInts::EndHandlerId(), id);
    platform::WaitVBlank();
    EXPECT_EQ(gCalls, "b");
}

TEST_F(VSyncIntsTest, DisplayResetReinstallsTheStartDispatcherOnlyWhileInstalled) {
    VSyncInts::SetVSyncFunction(VSyncInts::kBlankStart, A);
    // The blank after this reset must still reach A, so the dispatcher has to be in place again
    // once the reset returns.
    ResetDisplay(0, 1, 3, 1);
    platform::WaitVBlank();
    EXPECT_EQ(gCalls, "a");
    VSyncInts::RemoveVSyncFunction(VSyncInts::kBlankStart, A);
    // With no start function left, a reset must not bring the dispatcher back.
    ResetDisplay(0, 1, 3, 1);
    EXPECT_EQ(platform::GsVBlankStartCallback(), nullptr);
}

}  // namespace
