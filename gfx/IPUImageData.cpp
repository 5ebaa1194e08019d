/*
 * Turns coded data into pixels by two routes, beside a base whose operations only answer 1. The
 * run-length kind codes an image's bytes into a buffer it owns and expands them again; with no
 * data its Decode answers 1 and writes nothing. The intra-coded kind borrows its stream, hands it
 * to IPUManager and synchronises before it returns.
 */
#include "gfx/IPUImageData.h"

#include <cstring>
#include <vector>

#include "core/MemPool.h"
#include "render/IPUManager.h"
#include "render/IPURGBBlockImage.h"

IPUImageData::~IPUImageData() {
    if (m_data) Free(m_data);
}

int IPUImageData::Encode(const IPURGBBlockImage&) { return 1; }

int IPUImageData::Decode(uint8_t*, uint32_t) { return 1; }

int IPUImageData::Decode(IPURGBBlockImage& image) { return Decode(image.m_pixels, image.DataBytes()); }

int IPURunLengthImageData::Encode(const IPURGBBlockImage& image) {
    const uint8_t* in = image.m_pixels;
    const uint32_t n = image.DataBytes();
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < n;) {
        // Runs stop at 254 because a length byte of 255 would read as the code for a single 0xFF.
        // Three bytes 0x07 become 0xFF 0x03 0x07, and 300 equal bytes become runs of 254 and 46.
        uint32_t run = 1;
        while (i + run < n && run < 254 && in[i + run] == in[i]) ++run;
        if (run >= 2) {
            out.insert(out.end(), {0xFF, uint8_t(run), in[i]});
        } else if (in[i] == 0xFF) {
            out.insert(out.end(), {0xFF, 0xFF});
        } else {
            out.push_back(in[i]);
        }
        i += run;
    }
    if (m_data) Free(m_data);
    // An empty image asks for one byte rather than none, while m_length stays 0.
    m_data = static_cast<uint8_t*>(MallocAligned(16, out.empty() ? 1 : out.size()));
    if (!out.empty()) std::memcpy(m_data, out.data(), out.size());
    m_length = uint32_t(out.size());
    m_imageBytes = n;
    return 1;
}

int IPURunLengthImageData::Decode(uint8_t* buffer, uint32_t length) {
    if (length < m_imageBytes) return -1;
    if (m_data == nullptr) return 1;
    uint32_t at = 0;
    for (uint32_t i = 0; i < m_length;) {
        if (m_data[i] != 0xFF) {
            if (at == m_imageBytes) return -1;
            buffer[at++] = m_data[i++];
            continue;
        }
        if (i + 1 >= m_length) return -1;
        if (m_data[i + 1] == 0xFF) {
            if (at == m_imageBytes) return -1;
            buffer[at++] = 0xFF;
            i += 2;
            continue;
        }
        if (i + 2 >= m_length) return -1;
        const uint32_t run = m_data[i + 1];
        // The position never passes m_imageBytes, so this subtraction cannot wrap as an unsigned
        // value.
        if (run > m_imageBytes - at) return -1;
        std::memset(buffer + at, m_data[i + 2], run);
        at += run;
        i += 3;
    }
    return 1;
}

int IPUCodedImageData::Decode(uint8_t* buffer, uint32_t length) {
    if (length < uint32_t(m_width) * uint32_t(m_height) * 4) return -1;
    IPUManager::DecodeImage(m_stream, m_streamLength, m_width, m_height, 0, buffer, false, "a coded image");
    IPUManager::Synchronise();
    return 1;
}

int IPUCodedImageData::Decode(IPURGBBlockImage& image) {
    if (image.m_widthBlocks != m_width / 16 || image.m_heightBlocks != m_height / 16) return -1;
    IPUManager::DecodeImage(m_stream, m_streamLength, image, nullptr, nullptr, "a coded image");
    IPUManager::Synchronise();
    return 1;
}
