#pragma once
// A source document compiled and parsed in a main-heap buffer, for tests
// that feed a loader a document written inline.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MemPool.h"
#include "core/Xml.h"
#include "tools/xmlc/XmlCompiler.h"

namespace test {

class Document {
public:
    explicit Document(const std::string& text, const char* name = "test.xml") {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(xmlc::CompileText(text, name, ".", bytes, error)) << error;
        m_block = static_cast<uint8_t*>(Malloc(static_cast<unsigned>(bytes.size())));
        std::memcpy(m_block, bytes.data(), bytes.size());
        m_file.Attach(m_block, static_cast<uint32_t>(bytes.size()), name);
    }
    ~Document() {
        m_file.Unload();
        Free(m_block);
    }
    XmlNode* Root() const { return m_file.RootNode(); }

private:
    uint8_t* m_block = nullptr;
    XmlFile m_file;
};

// A compiled document in a main-heap block, as a chunk's entry lies, for
// tests that hand it to a chunk loader (which reads it in place).
struct CompiledEntry {
    uint8_t* bytes = nullptr;
    int size = 0;
    explicit CompiledEntry(const std::string& text) {
        std::vector<uint8_t> compiled;
        std::string error;
        EXPECT_TRUE(xmlc::CompileText(text, "entry.xml", ".", compiled, error)) << error;
        size = int(compiled.size());
        bytes = static_cast<uint8_t*>(Malloc(unsigned(size)));
        std::memcpy(bytes, compiled.data(), compiled.size());
    }
    ~CompiledEntry() { Free(bytes); }
    CompiledEntry(const CompiledEntry&) = delete;
    CompiledEntry& operator=(const CompiledEntry&) = delete;
};

}  // namespace test
