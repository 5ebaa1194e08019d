// Drawing threads must leave local memory byte for byte as drawing on the
// caller's thread does, whatever the caller does between primitives:
// drawing into a texture and sampling it, uploading into or reading back a
// frame still being drawn, loading a colour table from drawn pixels, new
// texels over a texture still sampled, buffers laid over each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/DmaRecording.h"
#include "platform/Gs.h"
#include "tests/common/GsMatchFrame.h"
#include "tests/common/GsRandomScenes.h"

namespace {

using namespace platform;

// A chip driven by register writes, as the scenarios below need it.
struct Driver {
    GsChip& chip;
    void Reg(uint8_t r, uint64_t v) const { chip.WriteRegister(r, v); }
    // The frame at page `page`, `width` x 64 pixels wide, 32-bit, drawn in
    // its first `rows` rows; depth (GEQUAL, written) at page 100 when
    // `depth`.
    void Frame(uint32_t page, uint32_t width = 1, bool depth = true, uint32_t rows = 256) const {
        Reg(kGsRegFrame_1, page | (uint64_t(width) << 16));
        Reg(kGsRegZbuf_1, 100 | (uint64_t(depth ? 0 : 1) << 32));
        Reg(kGsRegTest_1, 1u << 16 | (depth ? 2u : 1u) << 17);
        Reg(kGsRegScissor_1, (uint64_t(width * 64 - 1) << 16) | (uint64_t(rows - 1) << 48));
    }
    void Triangle(uint32_t prim, uint32_t seed, uint32_t w = 64) const {
        Reg(kGsRegPrim, kGsTriangle | prim);
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t s = seed * 7 + k * 13;
            Reg(kGsRegRgbaq, (s * 0x2F1D37u) | (uint64_t(0x3F800000) << 32));
            Reg(kGsRegUv, ((s * 37) & 1023) | (((s * 91) & 1023) << 16));
            const uint32_t x = (s * 97) % (w * 16 + 64), y = (s * 61 + k * 900) % (260 * 16);
            Reg(kGsRegXyz2, x | (uint64_t(y) << 16) | (uint64_t(0xF0000000u + s * 4099 % 0x0FFFFFFFu) << 32));
        }
    }
    void Triangles(uint32_t prim, uint32_t count, uint32_t seed, uint32_t w = 64) const {
        for (uint32_t i = 0; i < count; ++i) Triangle(prim, seed + i, w);
    }
    // Texture at page `page` (64 x 64, 32-bit, or 8-bit through a colour
    // table at page `clutPage` loaded now), bilinear.
    void Texture(uint32_t page, bool indexed = false, uint32_t clutPage = 0) const {
        Reg(kGsRegTex0_1, uint64_t(page * 32) | (uint64_t(1) << 14) | (uint64_t(indexed ? kPsmT8 : kPsmCt32) << 20) |
                              (uint64_t(6) << 26) | (uint64_t(6) << 30) | (uint64_t(1) << 34) |
                              (uint64_t(clutPage * 32) << 37) | (uint64_t(indexed ? 1 : 0) << 61));
        Reg(kGsRegTex1_1, (uint64_t(1) << 5) | (uint64_t(1) << 6));
    }
    // An upload of w x h 32-bit pixels at (x, y) into the buffer at page
    // `page`, `width` x 64 wide.
    void Upload(uint32_t page, uint32_t width, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint8_t seed) const {
        Reg(kGsRegBitbltbuf, (uint64_t(page * 32) << 32) | (uint64_t(width) << 48) | (uint64_t(kPsmCt32) << 56));
        Reg(kGsRegTrxpos, (uint64_t(x) << 32) | (uint64_t(y) << 48));
        Reg(kGsRegTrxreg, w | (uint64_t(h) << 32));
        Reg(kGsRegTrxdir, 0);
        std::vector<uint8_t> data(size_t(w) * h * 4);
        for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + seed);
        chip.ImageData(data.data(), uint32_t(data.size()));
    }
    // A read-back of the frame's rows 20 to 139, kept in `out`.
    void ReadBack(std::vector<uint8_t>& out) const {
        Reg(kGsRegBitbltbuf, 0 | (uint64_t(1) << 16) | (uint64_t(kPsmCt32) << 24));
        Reg(kGsRegTrxpos, uint64_t(20) << 16);
        Reg(kGsRegTrxreg, 64 | (uint64_t(120) << 32));
        Reg(kGsRegTrxdir, 1);
        std::vector<uint8_t> bytes(64 * 120 * 4);
        chip.ReadImage(bytes.data(), uint32_t(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
};

struct Scenario {
    const char* name;
    std::function<void(const Driver&, std::vector<uint8_t>&)> run;
};

const Scenario kScenarios[] = {
    {"drawn into a texture, then sampled",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Frame(40);
         d.Triangles(kGsPrimIip, 30, 1);
         d.Frame(0);
         d.Texture(40);
         d.Triangles(kGsPrimIip | kGsPrimTme | kGsPrimFst, 30, 2);
     }},
    {"drawn into a texture twice around other drawing, then sampled",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Frame(40);
         d.Triangles(kGsPrimIip, 20, 30);
         d.Frame(0);
         d.Triangles(kGsPrimIip, 40, 31);
         d.Frame(40);
         d.Triangles(kGsPrimIip | kGsPrimAbe, 20, 32);
         d.Frame(0);
         d.Triangles(kGsPrimIip, 40, 33);
         d.Texture(40);
         d.Triangles(kGsPrimIip | kGsPrimTme | kGsPrimFst, 30, 34);
     }},
    {"an upload into a frame being drawn, and a read-back",
     [](const Driver& d, std::vector<uint8_t>& out) {
         d.Frame(0);
         d.Triangles(kGsPrimIip, 40, 3);
         d.Upload(0, 1, 5, 30, 40, 90, 7);
         d.Triangles(kGsPrimIip | kGsPrimAbe, 40, 4);
         d.ReadBack(out);
     }},
    {"a colour table loaded from drawn pixels",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Frame(60, 1, false);
         d.Triangles(0, 20, 5);
         d.Frame(0);
         d.Texture(48, true, 60);
         d.Triangles(kGsPrimTme | kGsPrimFst, 30, 6);
     }},
    {"new texels over a texture still being sampled",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Upload(48, 1, 0, 0, 64, 64, 1);
         d.Reg(kGsRegTexflush, 0);
         d.Frame(0);
         d.Texture(48);
         d.Triangles(kGsPrimTme | kGsPrimFst, 30, 7);
         d.Upload(48, 1, 0, 0, 64, 64, 2);
         d.Reg(kGsRegTexflush, 0);
         d.Triangles(kGsPrimTme | kGsPrimFst, 30, 8);
     }},
    {"new texels round after round over textures still being sampled",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Frame(0);
         for (uint32_t i = 0; i < 24; ++i) {
             const uint32_t page = i % 2 == 0 ? 48 : 110 + 2 * (i % 4);
             d.Upload(page, 1, 0, 0, 64, 64, uint8_t(i));
             d.Reg(kGsRegTexflush, 0);
             d.Texture(page);
             d.Triangles(kGsPrimTme | kGsPrimFst, 4, 20 + i);
         }
     }},
    {"a wider buffer laid over one being drawn",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Frame(0);
         d.Triangles(kGsPrimIip, 30, 9);
         d.Frame(0, 2);
         d.Triangles(kGsPrimIip | kGsPrimAbe, 30, 10, 128);
         d.Frame(8);
         d.Triangles(kGsPrimIip, 30, 11);
     }},
    // A picture of 64 x 64 is the caller's to draw while the threads go on
    // with the frame: over a depth buffer they still draw, over the frame
    // itself, and sampled at once.
    {"small pictures drawn between the frame's primitives",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Frame(0);
         d.Triangles(kGsPrimIip, 300, 40);
         d.Frame(40, 1, true, 64);
         d.Triangles(kGsPrimIip, 20, 41);
         d.Frame(0);
         d.Texture(40);
         d.Triangles(kGsPrimIip | kGsPrimTme | kGsPrimFst, 300, 42);
         d.Frame(0, 1, false, 64);
         d.Triangles(kGsPrimIip | kGsPrimAbe, 20, 43);
         d.Frame(0);
         d.Triangles(kGsPrimIip, 40, 44);
     }},
    {"a depth buffer inside its own frame",
     [](const Driver& d, std::vector<uint8_t>&) {
         d.Frame(96);
         d.Triangles(kGsPrimIip, 40, 12);
     }},
};

// Memory after the scenario (and what it read back), drawn with `threads`.
std::vector<uint8_t> RunScenario(const Scenario& s, int threads, uint64_t* pixels) {
    auto chip = std::make_unique<GsChip>();
    chip->SetDrawThreads(threads);
    uint8_t* mem = chip->Memory().Bytes();
    for (uint32_t i = 0; i < kGsMemoryBytes; ++i) mem[i] = uint8_t(i * 2654435761u >> 13);
    const Driver d{*chip};
    d.Reg(kGsRegPrmodecont, 1);
    d.Reg(kGsRegColclamp, 1);
    d.Reg(kGsRegAlpha_1, 0x44);
    std::vector<uint8_t> out;
    s.run(d, out);
    const GsChip& done = *chip;
    const uint8_t* bytes = done.Memory().Bytes();
    out.insert(out.end(), bytes, bytes + kGsMemoryBytes);
    *pixels = chip->PixelsWritten();
    return out;
}

TEST(GsDrawThreads, EveryScenarioLeavesMemoryAsTheCallersThreadDoes) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        uint64_t alone = 0, banded = 0;
        const std::vector<uint8_t> expected = RunScenario(s, 0, &alone);
        for (const int threads : {1, 3}) {
            EXPECT_TRUE(RunScenario(s, threads, &banded) == expected) << threads << " threads";
            EXPECT_EQ(banded, alone);
        }
        EXPECT_GT(alone, 1000u);
    }
}

// Drawing threads may still sample texels the texture cache lets go of, so
// it hands them to its fence, which frees them once that drawing is done:
// they must reach it whole, at the address handed out, however they are
// let go of.
struct KeepingFence : GsMemoryFence {
    std::vector<GsSharedTexels> released;
    void BeforeRead(uint32_t, uint32_t) override {}
    void Release(GsSharedTexels texels) override { released.push_back(std::move(texels)); }
};

TEST(GsDrawThreads, TexelsLetGoOfReachTheFenceWhole) {
    GsMemory memory;
    GsClutBuffer clut;
    const auto fill = [&](uint32_t block, uint32_t blocks, uint8_t seed) {
        uint8_t* bytes = memory.Bytes() + size_t(block) * kGsBlockBytes;
        for (uint32_t i = 0; i < blocks * kGsBlockBytes; ++i) bytes[i] = uint8_t(i * 7 + seed);
    };
    // A 32-bit texture at `block`, `size` pixels square (size * size / 64
    // blocks).
    const auto level = [&](GsTextureCache& cache, uint32_t block, uint32_t size) {
        return cache.Level(memory, clut, 0, block, size / 64, size, size, 0);
    };
    struct Case {
        const char* name;
        uint32_t size;  // of the texture at block 0
        std::function<void(GsTextureCache&)> letGo;
    };
    const Case cases[] = {
        {"new bytes under a texture decoded again", 64,
         [&](GsTextureCache& cache) {
             fill(0, 64, 2);
             cache.Flush();
             level(cache, 0, 64);
         }},
        {"the oldest texture evicted", 64,
         [&](GsTextureCache& cache) {
             for (uint32_t i = 1; i <= GsTextureCache::kMaxEntries; ++i) {
                 fill(i * 64, 64, uint8_t(i));
                 level(cache, i * 64, 64);
             }
         }},
        {"a texture too big to keep a copy of, dropped at TEXFLUSH", 1024,
         [&](GsTextureCache& cache) { cache.Flush(); }},
        {"texels shared with the same bytes placed a page on, both given new bytes", 64,
         [&](GsTextureCache& cache) {
             const uint8_t* bytes = memory.Bytes();
             std::memcpy(memory.Bytes() + 64 * kGsBlockBytes, bytes, 64 * kGsBlockBytes);
             const uint32_t* shared = level(cache, 0, 64).texels;
             EXPECT_EQ(level(cache, 64, 64).texels, shared);
             fill(0, 128, 3);
             cache.Flush();
             EXPECT_NE(level(cache, 0, 64).texels, shared);
             EXPECT_NE(level(cache, 64, 64).texels, shared);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsTextureCache cache;
        KeepingFence fence;
        cache.SetFence(&fence);
        fill(0, c.size * c.size / 64, 1);
        const GsTexLevel first = level(cache, 0, c.size);
        ASSERT_NE(first.texels, nullptr);
        const std::vector<uint32_t> texels(first.texels, first.texels + size_t(c.size) * c.size);
        c.letGo(cache);
        const auto kept = std::find_if(fence.released.begin(), fence.released.end(),
                                       [&](const GsSharedTexels& t) { return t->data() == first.texels; });
        ASSERT_NE(kept, fence.released.end());
        EXPECT_TRUE(std::equal((*kept)->begin(), (*kept)->end(), texels.begin(), texels.end()));
    }
}

// Every drawing state and primitive kind of the random scenes, and the
// match-like frame, are drawn the same by four threads. The scenes include
// scissors wider than their buffers (scene 995's rows then alias others').
TEST(GsDrawThreads, RandomScenesAndTheMatchFrameAreTheSame) {
    EXPECT_EQ(test::RandomScenesDigest(900, 300, 4), test::RandomScenesDigest(900, 300));
    const DmaRecording frame = test::BuildMatchFrame({.triangles = 4000, .sprites = 60});
    std::vector<uint8_t> pictures[2];
    for (int k = 0; k < 2; ++k) {
        auto chip = std::make_unique<GsChip>();
        chip->SetDrawThreads(k * 4);
        GsDmaSink sink(*chip);
        ReplayDmaRecording(frame, sink);
        const uint8_t* bytes = chip->Memory().Bytes();
        pictures[k].assign(bytes, bytes + kGsMemoryBytes);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace
