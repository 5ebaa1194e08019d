// Shared main of every test executable.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The heaps take a lock and host services run threads: death tests must
    // re-execute rather than fork a copy that may hold a lock.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
