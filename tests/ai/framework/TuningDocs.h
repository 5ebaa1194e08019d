/*
 * Both routes, a writer tree compiled in memory and a document loaded from the sample disc, end in
 * an AttachedDocument that owns the bytes and the parser together. Nodes taken from its file are
 * usable only while that object lives, so callers keep the returned pointer.
 */
#pragma once
// Compiled documents built in memory (or read from the sample disc) and
// attached, for the tuning and curve tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "tests/common/SampleDisc.h"
#include "tests/core/ArenaScratch.h"

struct AttachedDocument {
    explicit AttachedDocument(const std::vector<uint8_t>& bytes, const char* name) : buffer(bytes) {
        file.Attach(buffer.data(), buffer.size(), name);
    }
    // Declared before file so that it is destroyed after it: the parser never outlives the bytes
    // it was attached to.
    ArenaScratch buffer;
    XmlFile file;
};

inline std::unique_ptr<AttachedDocument> Compile(const XmlWriterNode& root, const char* name = "test.cml") {
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because googletest's fatal checks cannot return from a function
    // with a result.
    EXPECT_TRUE(XmlWriteDocument(root, bytes, error)) << error;
    return std::make_unique<AttachedDocument>(bytes, name);
}

// The sample disc the build made.
inline std::string DiscDir() { return FOOTBALL_TEST_DISC_DIR; }

inline std::unique_ptr<AttachedDocument> ReadFromDisc(const char* sourceName) {
    char compiled[256];
    EXPECT_TRUE(XmlCompiledName(sourceName, compiled, sizeof compiled));
    test::SampleDisc::Mount();
    EXPECT_TRUE(FileSystem::FileExists(compiled)) << compiled << " is not in the pack under " << DiscDir();
    int size = 0;
    uint8_t* data = static_cast<uint8_t*>(LoadFile_func(nullptr, compiled, &size));
    std::vector<uint8_t> bytes(data, data + size);
    // The vector has its own copy by now, so the loader's block can go.
    Free(data);
    return std::make_unique<AttachedDocument>(bytes, compiled);
}
