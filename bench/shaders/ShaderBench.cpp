// The shader manager's load of the match's shader document (every pass
// compiled into its register packet) against a walk that reads every
// element's name and text of the same document; and, per draw, a pass's
// test and fog state (AddShaderTestState, AddShaderFogState) against copying
// its packet into the list. Both sides parse a fresh copy of the compiled
// bytes each time, as a load does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "core/FrameHeaps.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "gfx/BitMap.h"
#include "gfx/PimWriter.h"
#include "gfx/TexManager.h"
#include "render/DrawList.h"
#include "render/ShaderManager.h"
#include "render/ShaderState.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

// The document's textures, registered up front so that loading it makes
// variants instead of reading the disc.
const char* const kTextures[] = {"ShaderOverrideTex.pim", "stand.pim", "grass.pim", "net.pim",
                                 "shadow.pim",            "flare.pim", "flash.pim", "cameraflash.pim", "grass_layers.pim",
                                 "particle.pim",          "rain0.pim"};

struct Data {
    std::vector<uint8_t> compiled;
    std::vector<std::unique_ptr<uint8_t[]>> pims;
    Data() {
        std::string error;
        if (!xmlc::CompileFile(SHADER_DOCUMENT, compiled, error)) std::fprintf(stderr, "%s\n", error.c_str());
        TexManager::Init(0x100000, 0, 0);
        for (const char* name : kTextures) {
            PimImage p;
            p.width = 32;
            p.height = 32;
            p.clutCount = 0;
            p.levels = {std::vector<uint8_t>(32 * 32 * 4, 0x80)};
            const std::vector<uint8_t> bytes = WritePim(p);
            auto* image = static_cast<uint8_t*>(MallocAligned(64, static_cast<unsigned>(bytes.size())));
            std::memcpy(image, bytes.data(), bytes.size());
            BitMap* b = new BitMap(false);
            b->InitPim(image, static_cast<uint32_t>(bytes.size()), name);
            TexManager::AddTex(b, name, Texture::kPermanent, Texture::kPermanent, nullptr, true);
        }
    }
    // A parsed copy of the document in arena memory; the buffer is the
    // caller's to free.
    std::unique_ptr<XmlFile> Parse(uint8_t** buffer) const {
        *buffer = static_cast<uint8_t*>(MallocAligned(64, static_cast<unsigned>(compiled.size())));
        std::memcpy(*buffer, compiled.data(), compiled.size());
        auto file = std::make_unique<XmlFile>();
        file->Attach(*buffer, static_cast<uint32_t>(compiled.size()), "globalshaders.xml");
        return file;
    }
};

Data& Get() {
    static Data* data = new Data;
    return *data;
}

size_t Walk(const XmlNode* n) {
    size_t sum = std::strlen(n->NodeName()) + std::strlen(n->NodeValue());
    for (const XmlNode* c = n->FirstChild(); c != nullptr; c = c->NextSibling()) sum += Walk(c);
    return sum;
}

void BM_LoadShaders(benchmark::State& state) {
    Data& d = Get();
    for (auto _ : state) {
        uint8_t* buffer = nullptr;
        ShaderManager::LoadShaders(d.Parse(&buffer), "globalshaders.xml", "resources\\", "InGame");
        benchmark::DoNotOptimize(ShaderManager::Shaders().data());
        ShaderManager::ReleaseDocuments();
        ShaderManager::ReleaseShaders();
        Free(buffer);
    }
}
BENCHMARK(BM_LoadShaders)->Unit(benchmark::kMicrosecond);

void BM_WalkDocument(benchmark::State& state) {
    Data& d = Get();
    for (auto _ : state) {
        uint8_t* buffer = nullptr;
        std::unique_ptr<XmlFile> file = d.Parse(&buffer);
        benchmark::DoNotOptimize(Walk(file->RootNode()));
        file.reset();
        Free(buffer);
    }
}
BENCHMARK(BM_WalkDocument)->Unit(benchmark::kMicrosecond);

// Every pass of every shader once: the draw-time state against the packet
// copies alone.
struct Passes {
    std::vector<const ShaderPass*> passes;
    uint8_t* buffer = nullptr;
    static constexpr uint32_t kBytes = 1 << 16;
    Passes() {
        Data& d = Get();
        uint8_t* doc = nullptr;
        ShaderManager::LoadShaders(d.Parse(&doc), "globalshaders.xml", "resources\\", "InGame");
        for (const Shader* s : ShaderManager::Shaders())
            for (int k = 0; k < s->PassCount(); ++k) passes.push_back(s->PassAt(k));
        buffer = static_cast<uint8_t*>(MallocAligned(64, kBytes));
    }
};

Passes& GetPasses() {
    static Passes* p = new Passes;
    return *p;
}

void BM_PassState(benchmark::State& state) {
    Passes& p = GetPasses();
    DrawList list;
    list.Open(p.buffer, nullptr, Passes::kBytes);
    list.m_test = 0x30000;
    for (auto _ : state) {
        list.m_cursor = list.m_start;
        for (const ShaderPass* pass : p.passes) {
            AddShaderTestState(*pass, list);
            AddShaderFogState(*pass, list);
        }
        benchmark::DoNotOptimize(list.m_cursor);
    }
}
BENCHMARK(BM_PassState)->Unit(benchmark::kMicrosecond);

void BM_PacketCopy(benchmark::State& state) {
    Passes& p = GetPasses();
    for (auto _ : state) {
        uint8_t* at = p.buffer;
        for (const ShaderPass* pass : p.passes) {
            const uint32_t bytes = pass->packetQwords * 16u;
            if (bytes) std::memcpy(at, pass->packet, bytes);
            at += bytes;
        }
        benchmark::DoNotOptimize(at);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PacketCopy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, {
        {"BM_LoadShaders", "BM_WalkDocument", "microseconds per document"},
        {"BM_PassState", "BM_PacketCopy", "microseconds for every pass"}
    });
}
