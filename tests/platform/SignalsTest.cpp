/*
 * Runs a table of host signals, si_code values and write flags through ExceptionCodeForSignal,
 * then reads code words by address through ReadExecutableCodeWord. The second test calls
 * FindExecutableCode before its first read and takes a function compiled into this program as the
 * address that must succeed.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include "platform/Signals.h"

namespace {

TEST(SignalsTest, HostSignalsMapToTheConsoleExceptionCodes) {
    struct Case {
        int signal;
        int siCode;
        bool write;
        uint32_t code;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, 2}, {SIGSEGV, SEGV_MAPERR, true, 3}, {SIGSEGV, SEGV_ACCERR, true, 1},
        {SIGSEGV, SEGV_ACCERR, false, 2}, {SIGBUS, BUS_ADRALN, false, 4},  {SIGBUS, BUS_ADRALN, true, 5},
        {SIGBUS, BUS_ADRERR, true, 7},    {SIGILL, ILL_ILLOPN, false, 10}, {SIGILL, ILL_PRVOPC, false, 11},
        {SIGFPE, FPE_INTOVF, false, 12},  {SIGFPE, FPE_INTDIV, false, 13}, {SIGFPE, FPE_FLTDIV, false, 15},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ExceptionCodeForSignal(c.signal, c.siCode, c.write), c.code)
            << c.signal << " " << c.siCode << " " << c.write;
    }
}

// Kept out of line so that it has a body in the executable whose first four bytes can be compared.
__attribute__((noinline)) int CodeOfOurOwn(int x) { return x * 3 + 1; }

TEST(SignalsTest, CodeWordsAreReadOnlyFromTheExecutable) {
    platform::FindExecutableCode();
    const uint64_t own = reinterpret_cast<uintptr_t>(&CodeOfOurOwn);
    uint32_t word = 0;
    ASSERT_TRUE(platform::ReadExecutableCodeWord(own, &word));
    uint32_t expected;
    std::memcpy(&expected, reinterpret_cast<const void*>(own), 4);
    EXPECT_EQ(word, expected);

    int onStack = 0;
    // A marker value: the three refused reads below must leave it untouched.
    word = 0x12345678;
    EXPECT_FALSE(platform::ReadExecutableCodeWord(reinterpret_cast<uintptr_t>(&onStack), &word));
    EXPECT_FALSE(platform::ReadExecutableCodeWord(0, &word));
    // The address is 0xFFFFFFFFFFFFFFFE, so a four-byte read from it would run past 2^64 and wrap
    // round to zero.
    EXPECT_FALSE(platform::ReadExecutableCodeWord(~uint64_t(0) - 1, &word));
    EXPECT_EQ(word, 0x12345678u);
}

}  // namespace
