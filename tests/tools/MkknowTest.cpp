/*
 * Runs the mkknow tool on small text lists and checks its exit status, error text and binary
 * output. Each data line becomes one little-endian 32-bit word, team in the high half and number
 * in the low. The last test reads the map already staged on disc.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ByteOrder.h"
#include "tests/common/TestPaths.h"
#include "tests/tools/ToolRun.h"

namespace {

TEST(Mkknow, OneWordPerTeamInListOrder) {
    const std::string list = TempPath("map.txt"), map = TempPath("map.bin");
    // The comment and blank lines yield no word, so three entries make 12 bytes.
    WriteFile(list, "# teams and their knowledge files\n\n718 0x0001   # scripted\n0 0xFFFE\n65535 16\n");
    std::string err;
    ASSERT_EQ(RunTool(std::string(MKKNOW_PATH) + " " + list + " " + map + " >/dev/null", err), 0) << err;
    const std::string bytes = ReadFile(map);
    ASSERT_EQ(bytes.size(), 12u);
    EXPECT_EQ(platform::ReadU32LE(bytes.data()), (718u << 16) | 1u);
    EXPECT_EQ(platform::ReadU32LE(bytes.data() + 4), 0xFFFEu);
    EXPECT_EQ(platform::ReadU32LE(bytes.data() + 8), (65535u << 16) | 16u);
}

TEST(Mkknow, BadLinesNameTheFileAndLine) {
    for (const char* line : {"718", "718 1 2", "-1 1", "70000 1", "718 0x10000", "x 1"}) {
        const std::string list = TempPath("bad.txt");
        WriteFile(list, std::string("# first\n") + line + "\n");
        std::string err;
        EXPECT_EQ(RunTool(std::string(MKKNOW_PATH) + " " + list + " " + TempPath("bad.bin"), err), 1) << line;
        EXPECT_EQ(err, "mkknow: " + list + " line 2: expected \"TEAM NUMBER\" (each 0 to 65535)\n") << line;
    }
}

// The sample disc's map is the list in content/, compiled.
TEST(Mkknow, SampleDiscCarriesTheCompiledMap) {
    const std::string bytes = ReadFile(test::BuildDir() + "/disc-stage/Ai/Ac/Knowledge/AcKnowledgeMap.bin");
    // Stops here on a missing or short map, before the read below.
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.size() % 4, 0u);
    EXPECT_EQ(platform::ReadU32LE(bytes.data()), (718u << 16) | 1u);
}

}  // namespace
