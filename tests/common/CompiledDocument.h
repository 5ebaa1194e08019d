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

}  // namespace test
