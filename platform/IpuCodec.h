#pragma once
// Our intra-picture codec for the image-processing unit: the bit source the
// unit reads its input through, the MPEG-2 intra decoder behind IDEC (the
// macroblock layer of an I picture, written from the public standard), the
// colour conversion to 32- or 16-bit macroblocks, and the matching encoder
// that our tools make movies with.
//
// A picture as the unit reads it (the engine's movie streams hold these one
// after another):
//   one control byte: bits 0-1 intra-DC precision, bit 2 "a dct_type bit
//     precedes each macroblock's blocks", bit 4 alternate scan, bit 5 intra
//     VLC table one, bit 6 non-linear quantiser scale, bit 7 MPEG-1 mode;
//   the macroblocks (address increment, type, optional quantiser scale code,
//     optional dct_type, four luminance and two chrominance blocks);
//   zero bits up to the next byte, then a start code: 00 00 01 B0 after every
//   picture, and 00 00 01 B1 once at the end of the stream.
// A picture ends where 23 zero bits follow a macroblock (no macroblock can
// start so), which is how the decoder finds the picture's size.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::ipu {

constexpr uint32_t kPictureEndCode = 0x000001B0;
constexpr uint32_t kStreamEndCode = 0x000001B1;

// The picture-coding fields of the unit's control register.
struct CodingFields {
    int dcPrecision = 0;  // 0..3: 8 to 11 bits
    bool alternateScan = false;
    bool intraVlcTableOne = false;
    bool nonLinearQuantiser = false;
    bool mpeg1 = false;
};

// The picture's control byte split into its fields; bit 2 (dct_type present)
// is returned through dctTypePresent.
CodingFields ControlByteFields(uint8_t byte, bool* dctTypePresent);
uint8_t ControlByteOf(const CodingFields& fields, bool dctTypePresent);

// Bits, most significant first, over bytes appended as they arrive. When a
// read needs more than is buffered the refill is asked; it appends what it
// can and returns false when nothing more will come.
class BitSource {
public:
    using Refill = bool (*)(void* context);

    void SetRefill(Refill refill, void* context) {
        m_refill = refill;
        m_refillContext = context;
    }
    void Append(const uint8_t* bytes, size_t count);
    // Drops every buffered bit (the unit's BCLR).
    void Clear();
    // True when at least `bits` bits are buffered, after refilling.
    bool Ensure(unsigned bits);
    // Up to 32 bits; bits past the end read as zero (Ensure says whether
    // they were real).
    uint32_t Peek(unsigned bits);
    void Skip(unsigned bits);
    uint32_t Get(unsigned bits) {
        const uint32_t v = Peek(bits);
        Skip(bits);
        return v;
    }
    void AlignToByte() { Skip((8 - m_bitPos % 8) % 8); }
    size_t BufferedBits() const { return m_bytes.size() * 8 - m_bitPos; }
    // Bits read since the source was made or cleared.
    uint64_t BitsRead() const { return m_bitsRead; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_bitPos = 0;
    uint64_t m_bitsRead = 0;
    Refill m_refill = nullptr;
    void* m_refillContext = nullptr;
};

// One decoded macroblock in YCbCr 4:2:0.
struct YCbCrMacroblock {
    uint8_t y[16 * 16];
    uint8_t cb[8 * 8];
    uint8_t cr[8 * 8];
};

// The standard's default intra matrix, raster order.
extern const uint8_t kDefaultIntraMatrix[64];
// Scan orders: position k of the coded order -> raster index.
extern const uint8_t kZigZagScan[64];
extern const uint8_t kAlternateScan[64];

// The inverse DCT in integers: a separable transform with 14-bit cosines and
// 64-bit sums, rounded once per pass, so every host gives the same pixels.
void InverseDct(const int32_t in[64], int32_t out[64]);
// The plain floating-point form the benchmark compares with.
void ReferenceInverseDct(const int32_t in[64], int32_t out[64]);
void ForwardDct(const double in[64], double out[64]);

// Alpha of the colour conversion: 0 where red, green and blue are all below
// threshold 0, 0x40 where all are below threshold 1, else 0x80.
struct AlphaThresholds {
    uint32_t th0 = 0;
    uint32_t th1 = 0;
};

// Colour conversion (ITU-R BT.601, studio range) of one macroblock: 16 x 16
// pixels in raster order, R G B A bytes or 16-bit A1 B5 G5 R5 little-endian.
void MacroblockToRgba32(const YCbCrMacroblock& mb, const AlphaThresholds& th, uint8_t out[1024]);
void MacroblockToRgb16(const YCbCrMacroblock& mb, const AlphaThresholds& th, uint8_t out[512]);
uint16_t Rgba32ToRgb16(const uint8_t* rgba, const AlphaThresholds& th);

// Decodes the macroblocks of one picture from the source (positioned after
// the control byte); each macroblock goes to `sink`. Returns null on
// success, or what was wrong.
class IntraDecoder {
public:
    using MacroblockSink = void (*)(const YCbCrMacroblock& mb, void* context);

    IntraDecoder();
    void LoadIntraMatrix(const uint8_t zigzagOrder[64]);
    void UseDefaultMatrix();
    const char* DecodePicture(BitSource& bits, const CodingFields& fields, bool dctTypePresent,
                              int quantiserScaleCode, MacroblockSink sink, void* context);
    // Macroblocks of the last picture.
    int Macroblocks() const { return m_macroblocks; }
    // The floating-point inverse DCT instead of ours (the benchmark's
    // reference path).
    void UseReferenceIdct(bool reference) { m_referenceIdct = reference; }

private:
    const char* DecodeBlock(BitSource& bits, const CodingFields& fields, int component, int quantiserScale,
                            int32_t coefficients[64]);
    uint8_t m_intraMatrix[64];  // raster order
    int m_dcPredictor[3] = {};
    int m_macroblocks = 0;
    bool m_referenceIdct = false;
};

// Bits, most significant first, into a byte vector.
class BitWriter {
public:
    void Put(uint32_t value, unsigned bits);
    // Zero bits up to the next byte.
    void PadToByte();
    void PutStartCode(uint32_t code);
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_acc = 0;
    unsigned m_accBits = 0;
};

struct EncoderSettings {
    int quantiserScaleCode = 2;  // linear scale: twice the code
    bool intraVlcTableOne = false;
    bool alternateScan = false;
    int dcPrecision = 1;
};

// Encodes one RGBA picture (width and height multiples of 16) as the unit
// reads it, ending with the picture-end start code.
void EncodeIntraPicture(const uint8_t* rgba, int width, int height, const EncoderSettings& settings,
                        BitWriter& out);
// Every picture, then the stream-end start code.
std::vector<uint8_t> EncodeIntraStream(const std::vector<const uint8_t*>& pictures, int width, int height,
                                       const EncoderSettings& settings);

// Peak signal-to-noise ratio of two RGB(A) pictures over red, green and blue.
double RgbPsnr(const uint8_t* a, const uint8_t* b, int width, int height);

}  // namespace platform::ipu
