/*
 * Converts animation curves between a line-based text and a packed little-endian binary, in both
 * directions. Text is parsed into a CurveDesc, which is then sorted and packed into a header,
 * channel records and one shared key table; the reverse path unpacks the bytes and prints them as
 * text. The CurveDesc is the sole link between the halves, and no state is kept between calls.
 * Packing rounds times and values, so a round trip gives back the stored values and not the typed
 * ones.
 */
#include "tools/mkcurves/CurveText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "platform/ByteOrder.h"

namespace mkcurves {
namespace {

// The position in these tables is the number stored in the file. Slot 0 is null because IndexOf
// uses 0 for an unknown word and starts its search at 1.
const char* const kComponents[4] = {nullptr, "translation", "rotation", "scale"};
const char* const kAxes[4] = {nullptr, "x", "y", "z"};

int IndexOf(const char* const names[4], const std::string& word) {
    for (int i = 1; i < 4; ++i)
        if (word == names[i]) return i;
    return 0;
}

std::string At(const std::string& name, int line) { return name + ":" + std::to_string(line) + ": "; }

}  // namespace

// Picks the exponent so that the mantissa fills 15 bits plus sign. For 1.0 frexp gives 0.5 and 1,
// so e is -14 and the mantissa 16384. Zero skips frexp and is stored as 0 with exponent -128.
void EncodeValue(float value, int16_t* mantissa, int8_t* exponent) {
    int e = -128;
    if (value != 0.0f) {
        int binary = 0;
        std::frexp(value, &binary);  // |value| = f x 2^binary, f in [0.5, 1)
        e = std::clamp(binary - 15, -128, 127);
    }
    long m = std::lround(std::ldexp(double(value), -e));
    // The float just below 1.0 starts with e = -15 and rounds to 32768, one too many for int16_t;
    // one step up in e makes it 16384.
    if (m > 32767 || m < -32768) {  // rounding reached the next power of two
        ++e;
        m = std::lround(std::ldexp(double(value), -e));
    }
    *mantissa = int16_t(std::clamp(m, -32768L, 32767L));
    *exponent = int8_t(e);
}

// Stops at the first bad line with "name:line:" in the error, leaving the channels read so far in
// desc. A text without any items succeeds with no channels.
bool ParseCurveText(const std::string& text, const std::string& name, CurveDesc* desc, std::string* error) {
    desc->channels.clear();
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string first;
        if (!(words >> first)) continue;
        if (first == "channel") {
            CurveChannel c;
            std::string component, axis, negate;
            if (!(words >> c.joint >> c.expression >> component >> axis)) {
                *error = At(name, number) + "a channel is \"channel JOINT EXPRESSION COMPONENT AXIS [negate]\"";
                return false;
            }
            c.component = IndexOf(kComponents, component);
            c.axis = IndexOf(kAxes, axis);
            if (c.component == 0 || c.axis == 0) {
                *error = At(name, number) + "unknown component or axis \"" + component + " " + axis + "\"";
                return false;
            }
            if (words >> negate) {
                if (negate != "negate") {
                    *error = At(name, number) + "unexpected \"" + negate + "\"";
                    return false;
                }
                c.negate = true;
            }
            if (c.joint < 0 || c.joint > 65535 || c.expression < 0 || c.expression > 255) {
                *error = At(name, number) + "joint 0-65535 and expression 0-255";
                return false;
            }
            desc->channels.push_back(c);
            continue;
        }
        CurveKey key;
        // The line is read again from its start because the first word has already been taken from
        // the other stream as a string.
        std::istringstream pair(line);
        std::string rest;
        if (!(pair >> key.seconds >> key.value) || (pair >> rest)) {
            *error = At(name, number) + "a key is \"SECONDS VALUE\"";
            return false;
        }
        if (desc->channels.empty()) {
            *error = At(name, number) + "a key before any channel";
            return false;
        }
        std::vector<CurveKey>& keys = desc->channels.back().keys;
        // Equal times are accepted, so a curve may jump at one instant. The range test is negated
        // as a whole so that a NaN would fail it too.
        if (!(key.seconds >= 0.0f && key.seconds <= 10.0f) || (!keys.empty() && key.seconds < keys.back().seconds)) {
            *error = At(name, number) + "key times lie in 0-10 s in increasing order";
            return false;
        }
        keys.push_back(key);
    }
    return true;
}

// Lays out 12 header bytes, 8 for each channel and 4 for each key: two channels with three keys
// between them take 12 + 16 + 12 = 40 bytes.
bool BuildCurves(const CurveDesc& desc, std::vector<uint8_t>* bytes, std::string* error) {
    std::vector<CurveChannel> channels = desc.channels;
    // A stable sort keeps channels of the same joint and expression in their text order. Keys are
    // written in this sorted order as well, so the running index matches.
    std::stable_sort(channels.begin(), channels.end(), [](const CurveChannel& a, const CurveChannel& b) {
        return a.joint != b.joint ? a.joint < b.joint : a.expression < b.expression;
    });
    size_t keys = 0;
    for (const CurveChannel& c : channels) keys += c.keys.size();
    bytes->assign(12 + 8 * channels.size() + 4 * keys, 0);
    uint8_t* out = bytes->data();
    std::memcpy(out, "FC3", 3);
    platform::WriteU32LE(out + 4, uint32_t(channels.size()));
    size_t key = 0;
    for (size_t i = 0; i < channels.size(); ++i) {
        const CurveChannel& c = channels[i];
        // The record holds the key count and first key index in 16 bits each. An empty channel
        // stores index 0, so its position does not matter.
        if (c.keys.size() > 65535 || (!c.keys.empty() && key > 65535)) {
            *error = "channel of joint " + std::to_string(c.joint) + ": its keys lie past the 16-bit key index";
            return false;
        }
        uint8_t* r = out + 12 + 8 * i;
        // Component sits in bits 0-1, axis in bits 2-3 and negate in bit 4: a negated rotation
        // about y is 2 + 8 + 16 = 0x1A.
        r[0] = uint8_t(c.component | (c.axis << 2) | (c.negate ? 0x10 : 0));
        r[1] = uint8_t(c.expression);
        platform::WriteU16LE(r + 2, uint16_t(c.joint));
        platform::WriteU16LE(r + 4, uint16_t(c.keys.size()));
        platform::WriteU16LE(r + 6, uint16_t(c.keys.empty() ? 0 : key));
        for (const CurveKey& k : c.keys) {
            uint8_t* p = out + 12 + 8 * channels.size() + 4 * key++;
            int16_t mantissa = 0;
            int8_t exponent = 0;
            EncodeValue(k.value, &mantissa, &exponent);
            platform::WriteU16LE(p, uint16_t(mantissa));
            p[2] = uint8_t(exponent);
            // Ten seconds map to 255, the most a byte holds. One second gives 25.5, is rounded to
            // 26 and reads back as about 1.02 s.
            p[3] = uint8_t(std::lround(std::clamp(k.seconds, 0.0f, 10.0f) * 25.5f));
        }
    }
    return true;
}

bool ReadCurves(const std::vector<uint8_t>& bytes, CurveDesc* desc, std::string* error) {
    desc->channels.clear();
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "FC3", 3) != 0) {
        *error = "not a curve file";
        return false;
    }
    // Held in 64 bits so that 8 * count cannot wrap for a huge count and slip past the size test.
    const uint64_t count = platform::ReadU32LE(bytes.data() + 4);
    if (12 + 8 * count > bytes.size()) {
        *error = "more channels than the file holds";
        return false;
    }
    // The division drops up to three odd bytes at the end of the file.
    const size_t keysAt = 12 + 8 * size_t(count), keyCount = (bytes.size() - keysAt) / 4;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* r = bytes.data() + 12 + 8 * i;
        CurveChannel c;
        c.component = r[0] & 3;
        c.axis = (r[0] >> 2) & 3;
        c.negate = (r[0] & 0x10) != 0;
        c.expression = r[1];
        c.joint = platform::ReadU16LE(r + 2);
        const size_t n = platform::ReadU16LE(r + 4), first = platform::ReadU16LE(r + 6);
        // Only the end of the range is tested, so channels may share keys or leave some unused.
        if (first + n > keyCount) {
            *error = "channel " + std::to_string(i) + " reads keys past the end";
            return false;
        }
        for (size_t k = 0; k < n; ++k) {
            const uint8_t* p = bytes.data() + keysAt + 4 * (first + k);
            c.keys.push_back(CurveKey{p[3] / 25.5f, float(std::ldexp(double(platform::ReadS16LE(p)), int8_t(p[2])))});
        }
        desc->channels.push_back(c);
    }
    return true;
}

std::string WriteCurveText(const CurveDesc& desc) {
    std::string text;
    char line[96];
    for (const CurveChannel& c : desc.channels) {
        // ReadCurves can deliver component or axis 0, which has no word; it is printed as
        // translation or x instead of passing a null string to snprintf.
        std::snprintf(line, sizeof line, "channel %d %d %s %s%s\n", c.joint, c.expression,
                      kComponents[c.component != 0 ? c.component : 1], kAxes[c.axis != 0 ? c.axis : 1],
                      c.negate ? " negate" : "");
        text += line;
        for (const CurveKey& k : c.keys) {
            // Nine significant digits are enough to get the same float back when the text is
            // parsed.
            std::snprintf(line, sizeof line, "  %.9g %.9g\n", double(k.seconds), double(k.value));
            text += line;
        }
    }
    return text;
}

}  // namespace mkcurves
