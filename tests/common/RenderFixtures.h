#pragma once
// What the render tests' fixtures do alike: a ".pim" image registered as a
// permanent texture, and a document written inline compiled and parsed, both
// in the fixture's own blocks so that they outlive the calls.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "tests/common/TestHeapBlocks.h"
#include "tools/xmlc/XmlCompiler.h"

namespace test {

inline void AddPermanentTexture(TestHeapBlocks& memory, const char* name, const PimImage& p) {
    const std::vector<uint8_t> bytes = WritePim(p);
    uint8_t* image = memory.Alloc(bytes.size(), 64);
    std::memcpy(image, bytes.data(), bytes.size());
    BitMap* b = new BitMap(false);
    b->InitPim(image, static_cast<uint32_t>(bytes.size()), name);
    TexManager::AddTex(b, name, Texture::kPermanent, Texture::kPermanent, nullptr, true);
}

inline const XmlNode* ParseInline(TestHeapBlocks& memory, std::vector<std::unique_ptr<XmlFile>>& docs,
                                  const std::string& text) {
    std::vector<uint8_t> compiled;
    std::string error;
    EXPECT_TRUE(xmlc::CompileText(text, "test.xml", ".", compiled, error)) << error;
    uint8_t* buffer = memory.Alloc(compiled.size(), 16);
    std::memcpy(buffer, compiled.data(), compiled.size());
    docs.push_back(std::make_unique<XmlFile>());
    docs.back()->Attach(buffer, static_cast<uint32_t>(compiled.size()), "test.xml");
    return docs.back()->RootNode();
}

}  // namespace test
