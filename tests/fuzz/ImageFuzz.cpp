// ".pim" images given from memory, with their upload: any bytes set up as a
// bitmap, every reference of the texel and CLUT upload packets checked to lie
// inside the image, and mip levels made from it. An image that does not hold
// together is refused naming it; a packet that would send bytes from outside
// the image, a sanitizer report, a hang or running out of memory is a fault.
#include "core/DmaStream.h"
#include "core/MemPool.h"
#include "gfx/BitMap.h"
#include "gfx/PimWriter.h"
#include "platform/ByteOrder.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Walks a packet of cnt and ref tags; every ref must lie in [begin, end).
void CheckPacket(const uint8_t* packet, uint32_t quadwords, uint32_t begin, uint32_t end) {
    for (uint32_t q = 0; q < quadwords;) {
        const uint32_t word = platform::ReadU32LE(packet + 16 * q);
        const uint32_t count = word & 0xFFFF, id = word & 0x70000000u;
        if (id == kDmaTagRef) {
            const uint64_t from = platform::ReadU32LE(packet + 16 * q + 4);
            if (from < begin || from + 16ull * count > end) __builtin_trap();
            q += 1;
        } else if (id == kDmaTagCnt) {
            q += 1 + count;
        } else {
            __builtin_trap();
        }
    }
}

PimImage Image(uint8_t format, uint16_t width, uint16_t height, uint8_t mips, size_t clutBytes, size_t texelBits) {
    PimImage image;
    image.formatCode = format;
    image.width = width;
    image.height = height;
    image.mipLevels = mips;
    image.clut.assign(clutBytes, 0x40);
    for (int k = 0; k <= mips; ++k)
        image.levels.push_back(std::vector<uint8_t>(((width >> k) * (height >> k) * texelBits + 7) / 8, uint8_t(k)));
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles(".pim")) seeds.push_back({path, fuzz::ReadDiscFile(path)});
    seeds.push_back({"handmade-ct32-mips", WritePim(Image(0, 16, 8, 2, 0, 32))});
    std::vector<uint8_t> oneTexel = WritePim(Image(1, 1, 1, 0, 0, 24));
    seeds.push_back({"handmade-ct24-1x1", oneTexel});
    oneTexel.resize(16 + 3);  // without the padding its upload sends
    seeds.push_back({"handmade-ct24-1x1-unpadded", oneTexel});
    seeds.push_back({"handmade-t8", WritePim(Image(3, 16, 16, 0, 1024, 8))});
    seeds.push_back({"handmade-t4-mips", WritePim(Image(4, 8, 8, 1, 64, 4))});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::HeapCopy image(data, size);
    fuzz::Run([&] {
        BitMap bitmap;
        bitmap.InitPim(image.data(), image.size(), "fuzz.pim");
        const uint32_t begin = DmaAddress(image.data()), end = begin + image.size();
        if (bitmap.m_texelPacket != nullptr) CheckPacket(bitmap.m_texelPacket, bitmap.m_texelPacketQuadwords, begin, end);
        if (bitmap.m_clutPacket != nullptr)
            CheckPacket(bitmap.m_clutPacket, BitMap::kClutPacketQuadwords, begin, end);
        if (size > 0 && (data[size - 1] & 1)) bitmap.GenerateMipmaps(data[size - 1] >> 5);
    });
    // Texels the bitmap made wait some frames before they are released; no
    // frames pass here.
    CMemPoolGlobal::globalHeap.FlushDeferredFrees(true);
    return 0;
}
