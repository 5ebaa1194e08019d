/*
 * Checks the start-up loader table against a list of tags written out here, then looks each tag up
 * in the registry filled from that table.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/FileTypeLoaders.h"
#include "core/ChunkFile.h"

namespace {

// Registered by tag in this order; each tag's first handler is its loader.
TEST(StartUpFileTypeLoaders, SeventeenTagsInOrder) {
    // Sized by the table's constant, so a surplus tag here fails to compile.
    const char* const expected[kStartUpFileTypeLoaders] = {".hsm", ".ssm", ".bmp", ".act", "hbmp", "xbmp",
                                                          "hact", ".pim", ".fcv", ".hir", "comp", ".pri",
                                                          "mxml", "mpim", "mcur", "lsym", "msym"};
    // Handlers left registered earlier in the process could otherwise answer the lookups below.
    ClearFileTypeLoaders();
    RegisterStartUpFileTypeLoaders();
    for (int i = 0; i < kStartUpFileTypeLoaders; ++i) {
        const StartUpFileTypeLoader& entry = gStartUpFileTypeLoaders[i];
        EXPECT_EQ(std::string(entry.tag), expected[i]) << i;
        const FileTypeHandler* handler = FindFileTypeHandler(FileTypeTag(expected[i]));
        // Stops the test on a missing handler, since the next lines dereference it.
        ASSERT_NE(handler, nullptr) << expected[i];
        EXPECT_EQ(handler->loader, entry.loader) << expected[i];
        EXPECT_EQ(handler->tag, FileTypeTag(expected[i]));
    }
    ClearFileTypeLoaders();
}

}  // namespace
