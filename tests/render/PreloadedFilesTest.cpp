/*
 * Checks the set of files that chunk loading can keep in memory for later look-up by name. Entries
 * reach the set through the loader registered for their tag, and only while the set exists. The
 * loader table and the set are both global, so the test clears them again at its end.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/ChunkFile.h"
#include "platform/ByteOrder.h"
#include "render/PreloadedFiles.h"

namespace {

// A chunk table record for the entry, as chunk-file dispatch hands it over.
std::vector<uint8_t> Record(const char* name, uint32_t size, const char* tag) {
    // The zero fill also ends the name, which is copied without its terminator.
    std::vector<uint8_t> r(ChunkFormat::kRecordBytes, 0);
    std::memcpy(&r[ChunkFormat::kName], name, std::strlen(name));
    platform::WriteU32LE(&r[ChunkFormat::kSize], size);
    std::memcpy(&r[ChunkFormat::kTag], tag, 4);
    return r;
}

TEST(PreloadedFiles, PriEntriesAreFoundByBareNameWhileTheSetExists) {
    ClearFileTypeLoaders();
    RegisterFileTypeLoader(".pri", AddPreloadedFile);
    char first[] = "first", second[] = "second", early[] = "early";

    // No set: nothing is kept.
    DispatchChunkEntry(Record("stadium/early.bin", 5, ".pri").data(), early);
    CreatePreloadedFileSet();
    EXPECT_EQ(FindPreloadedFile("early.bin", nullptr, nullptr), nullptr);

    DispatchChunkEntry(Record("stadium\\Pitch.msh", 5, ".pri").data(), first);
    DispatchChunkEntry(Record("other/pitch.msh", 6, ".pri").data(), second);
    bool owns = true;
    int size = 0;
    // Any directory, any case; the first record of a name wins.
    EXPECT_EQ(FindPreloadedFile("resources/PITCH.MSH", &owns, &size), first);
    // The pointer found is the very buffer that was dispatched, and the caller is told it does not
    // own it. The size of 5 instead of 6 confirms that the first record answered.
    EXPECT_FALSE(owns);
    EXPECT_EQ(size, 5);
    // The extension is part of the name.
    EXPECT_EQ(FindPreloadedFile("pitch", nullptr, nullptr), nullptr);

    DestroyPreloadedFileSet();
    EXPECT_FALSE(PreloadedFileSetExists());
    EXPECT_EQ(FindPreloadedFile("pitch.msh", nullptr, nullptr), nullptr);
    ClearFileTypeLoaders();
}

TEST(PreloadedFiles, StripFileDirectory) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"a/b\\c.x", "b\\c.x"}, {"a\\b/c.x", "c.x"}, {"a\\b\\c.x", "c.x"}, {"c.x", "c.x"}, {"dir/", ""}};
    for (const auto& c : cases) EXPECT_STREQ(StripFileDirectory(c.path), c.name) << c.path;
}

}  // namespace
