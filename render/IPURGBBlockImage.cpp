#include "render/IPURGBBlockImage.h"

#include <cstring>

#include "core/MemPool.h"

uint32_t IpuBlockBytes(int pixelFormat) {
    switch (pixelFormat) {
    case 0: return 1024;
    case 2: return 512;
    case 20: return 128;
    default: return 0;
    }
}

IPURGBBlockImage::IPURGBBlockImage(int width, int height, int pixelFormat, uint8_t* pixels)
    : m_pixelFormat(pixelFormat), m_widthBlocks(width / 16), m_heightBlocks(height / 16),
      m_blockBytes(IpuBlockBytes(pixelFormat)) {
    if (pixels) {
        m_pixels = pixels;
    } else {
        const uint32_t bytes = DataBytes();
        m_pixels = static_cast<uint8_t*>(MallocAligned(128, bytes ? bytes : 16));
        std::memset(m_pixels, 0, bytes ? bytes : 16);
        m_ownsPixels = 1;
    }
}

IPURGBBlockImage::~IPURGBBlockImage() {
    if (m_ownsPixels) Free(m_pixels);
}
