#pragma once
// Pixel data kept coded and expanded on demand: the base keeps an owned data
// pointer and its length; its kinds say how the data becomes pixels.
//   - IPURunLengthImageData: bytes run-length coded (0xFF escapes);
//   - IPUCodedImageData: an intra-coded picture that the image-processing
//     unit decodes;
//   - the base itself (the plain kind): nothing to do, every operation
//     answers 1.
// Operations answer 1 on success, -1 when the data or the buffer cannot
// serve.
#include <cstdint>

class IPURGBBlockImage;

class IPUImageData {
public:
    IPUImageData() = default;
    virtual ~IPUImageData();
    IPUImageData(const IPUImageData&) = delete;
    IPUImageData& operator=(const IPUImageData&) = delete;

    virtual int Encode(const IPURGBBlockImage& image);
    virtual int Decode(uint8_t* buffer, uint32_t length);
    // Into the image's pixels: Decode with its pixels and its bytes (width x
    // height x bits a pixel / 8).
    virtual int Decode(IPURGBBlockImage& image);

    // Owned (freed with the data).
    uint8_t* m_data = nullptr;
    uint32_t m_length = 0;
};

// A run of 2 to 254 equal bytes is 0xFF, its length, the byte; a single
// 0xFF is 0xFF 0xFF; any other single byte stands for itself.
class IPURunLengthImageData : public IPUImageData {
public:
    int Encode(const IPURGBBlockImage& image) override;
    // -1 when the buffer is smaller than the image the data was made from,
    // or when the data is damaged (a code cut at its end, or more bytes than
    // the image held): nothing is written past the image's size.
    int Decode(uint8_t* buffer, uint32_t length) override;
    using IPUImageData::Decode;

    // The bytes of the image the data was made from.
    uint32_t m_imageBytes = 0;
};

// An intra-coded picture of width x height pixels (the unit's stream,
// platform/IpuCodec.h), decoded through the IPU manager; the stream is the
// caller's. Encoding does nothing.
class IPUCodedImageData : public IPUImageData {
public:
    IPUCodedImageData(const uint8_t* stream, uint32_t length, int width, int height)
        : m_stream(stream), m_streamLength(length), m_width(width), m_height(height) {}
    // 32-bit pixels in raster order; -1 when the buffer is smaller.
    int Decode(uint8_t* buffer, uint32_t length) override;
    // In the image's own format and block order; -1 for another size.
    int Decode(IPURGBBlockImage& image) override;

    const uint8_t* m_stream;
    uint32_t m_streamLength;
    int m_width;
    int m_height;
};
