/*
 * Builds and parses MPEG-2 program streams in memory. Writer appends pack headers and PES packets
 * to one byte vector, and Finish closes it with the end code. For reading, ParseAt decodes one
 * unit and classifies it, and both demultiplexers loop over it: Demultiplex reports a cut unit as
 * an error, while DemultiplexSome stops in front of it. Packet payloads point into the caller's
 * buffer, so they last no longer than that buffer. The remaining functions code the small headers
 * that open the video and audio streams.
 */
#include "platform/ProgramStream.h"

#include <cstdio>
#include <cstring>

#include "platform/ByteOrder.h"

namespace platform::pss {
namespace {

constexpr size_t kMaxPayload = 2000;

// Spreads 33 bits over five bytes in groups of 3, 15 and 15, each closed by a marker bit of 1,
// with the prefix in the top four bits. One second, t = 90000 with prefix 2, becomes 21 00 05 BF
// 21.
void PutTimeStamp(std::vector<uint8_t>& out, unsigned prefix, int64_t t) {
    const uint64_t v = uint64_t(t) & ((uint64_t(1) << 33) - 1);
    out.push_back(uint8_t(prefix << 4 | ((v >> 30) & 7) << 1 | 1));
    out.push_back(uint8_t(v >> 22));
    out.push_back(uint8_t(((v >> 15) & 0x7F) << 1 | 1));
    out.push_back(uint8_t(v >> 7));
    out.push_back(uint8_t((v & 0x7F) << 1 | 1));
}

// Reverses PutTimeStamp. The three marker bits are checked, the prefix is not, and *t stays
// unchanged on failure.
bool TimeStamp(const uint8_t* p, int64_t* t) {
    if ((p[0] & 1) == 0 || (p[2] & 1) == 0 || (p[4] & 1) == 0) return false;
    *t = int64_t((uint64_t(p[0] >> 1) & 7) << 30 | uint64_t(p[1]) << 22 | uint64_t(p[2] >> 1) << 15 |
                 uint64_t(p[3]) << 7 | uint64_t(p[4] >> 1));
    return true;
}

std::string At(const char* what, size_t offset) {
    char text[128];
    std::snprintf(text, sizeof text, "%s at byte %zu", what, offset);
    return text;
}

}  // namespace

void Writer::Add(uint8_t streamId, const uint8_t* payload, size_t size, int64_t pts, int64_t dts) {
    // Pack header: SCR 0, mux rate 25,200 (x 50 bytes a second), no stuffing.
    const uint8_t pack[] = {0x00, 0x00, 0x01, 0xBA, 0x44, 0x00, 0x04, 0x00, 0x04, 0x01, 0x01, 0x89, 0xC3, 0xF8};
    m_bytes.insert(m_bytes.end(), pack, pack + sizeof pack);
    bool first = true;
    // The body runs at least once, so an empty payload still gives a packet. 4,500 bytes become
    // packets of 2,000, 2,000 and 500.
    do {
        const size_t n = size < kMaxPayload ? size : kMaxPayload;
        // A negative pts suppresses both stamps, even when a dts is given.
        const bool stamps = first && pts >= 0;
        const size_t headerData = stamps ? (dts >= 0 ? 10 : 5) : 0;
        // Counts what follows the length field: three header bytes, five bytes for each stamp, and
        // the payload. The largest value is 3 + 10 + 2000 = 2013, which fits the 16-bit field.
        const size_t length = 3 + headerData + n;
        m_bytes.insert(m_bytes.end(), {0x00, 0x00, 0x01, streamId, uint8_t(length >> 8), uint8_t(length)});
        m_bytes.push_back(0x81);  // '10', original
        m_bytes.push_back(uint8_t(stamps ? (dts >= 0 ? 0xC0 : 0x80) : 0x00));
        m_bytes.push_back(uint8_t(headerData));
        if (stamps) {
            // The prefix has to agree with the flags byte above: 2 for a pts alone (0x80), 3 and
            // then 1 for a pts followed by a dts (0xC0).
            PutTimeStamp(m_bytes, dts >= 0 ? 3 : 2, pts);
            if (dts >= 0) PutTimeStamp(m_bytes, 1, dts);
        }
        m_bytes.insert(m_bytes.end(), payload, payload + n);
        payload += n;
        size -= n;
        first = false;
    } while (size > 0);
}

std::vector<uint8_t> Writer::Finish() {
    m_bytes.insert(m_bytes.end(), {0x00, 0x00, 0x01, 0xB9});
    // Moves the bytes out instead of copying them, so the writer no longer holds the stream.
    return std::move(m_bytes);
}

namespace {

// kCut means that more bytes could complete the unit; kBad means that the bytes already present
// are wrong.
enum class Step { kPacket, kOther, kEnd, kCut, kBad };

// One pack header or packet at `at`; *next is where the following one starts.
Step ParseAt(const uint8_t* data, size_t size, size_t at, Packet* p, size_t* next, std::string* error) {
    // Callers keep at < size, so this subtraction cannot wrap. The comma expressions set the
    // message and then return the step.
    if (size - at < 4) return *error = At("no start code", at), Step::kCut;
    if (data[at] != 0 || data[at + 1] != 0 || data[at + 2] != 1) return *error = At("no start code", at), Step::kBad;
    const uint8_t code = data[at + 3];
    if (code == 0xB9) return *next = at + 4, Step::kEnd;
    if (code == 0xBA) {
        if (size - at < 14) return *error = At("a pack header is cut or not MPEG-2", at), Step::kCut;
        if ((data[at + 4] & 0xC0) != 0x40) return *error = At("a pack header is cut or not MPEG-2", at), Step::kBad;
        // The low three bits count the stuffing bytes after the 14-byte header, 0 to 7; the 0xF8
        // that Writer puts there means none.
        const size_t stuffing = data[at + 13] & 7;
        if (size - at < 14 + stuffing) return *error = At("a pack header is cut", at), Step::kCut;
        *next = at + 14 + stuffing;
        return Step::kOther;
    }
    if (code < 0xBB) return *error = At("an unknown start code", at), Step::kBad;
    if (size - at < 6) return *error = At("a packet is cut", at), Step::kCut;
    const size_t length = size_t(data[at + 4]) << 8 | data[at + 5];
    // Six bytes are known to be present, so comparing the remainder with length cannot wrap.
    if (size - at - 6 < length) return *error = At("a packet runs past the end of the stream", at), Step::kCut;
    *next = at + 6 + length;
    // Other streams, padding among them, are stepped over by their length without a look at their
    // headers.
    if (code != kVideoStream && code != kPrivateStream1) return Step::kOther;
    const uint8_t* h = data + at + 6;
    // The length test comes first, so that h[0] to h[2] lie inside the packet. h[2] is the size of
    // the optional header data, which must fit as well.
    if (length < 3 || (h[0] & 0xC0) != 0x80 || size_t(3) + h[2] > length)
        return *error = At("a packet's header is not MPEG-2", at), Step::kBad;
    *p = Packet();
    p->streamId = code;
    p->offset = at;
    const unsigned flags = h[1] >> 6;
    // Flags 2 means a pts, 3 a pts and a dts. With 0 or 1 both stamps keep kNoTimeStamp.
    if (flags >= 2) {
        if (h[2] < 5 || !TimeStamp(h + 3, &p->pts)) return *error = At("a bad presentation time stamp", at), Step::kBad;
        if (flags == 3 && (h[2] < 10 || !TimeStamp(h + 8, &p->dts)))
            return *error = At("a bad decoding time stamp", at), Step::kBad;
    }
    p->payload = h + 3 + h[2];
    p->size = length - 3 - h[2];
    return Step::kPacket;
}

}  // namespace

std::string Demultiplex(const uint8_t* data, size_t size, const std::function<void(const Packet&)>& packet) {
    size_t at = 0;
    while (at < size) {
        Packet p;
        size_t next = 0;
        std::string error;
        switch (ParseAt(data, size, at, &p, &next, &error)) {
        // Bytes after the end code are not looked at.
        case Step::kEnd: return "";
        case Step::kCut:
        case Step::kBad: return error;
        case Step::kPacket: packet(p); break;
        case Step::kOther: break;
        }
        at = next;
    }
    return "the stream ends without its end code";
}

std::string DemultiplexSome(const uint8_t* data, size_t size, const std::function<bool(const Packet&)>& packet,
                            size_t* consumed, bool* ended) {
    size_t at = 0;
    *ended = false;
    std::string error;
    while (at < size && !*ended) {
        Packet p;
        size_t next = 0;
        const Step step = ParseAt(data, size, at, &p, &next, &error);
        if (step == Step::kBad) break;
        // A cut or refused unit is no error, so the message ParseAt may have left is cleared.
        // Since at has not moved, *consumed ends in front of this unit and the caller can offer it
        // again.
        if (step == Step::kCut || (step == Step::kPacket && !packet(p))) {
            error.clear();
            break;
        }
        *ended = step == Step::kEnd;
        at = next;
    }
    *consumed = at;
    return error;
}

void PutSequenceHeader(std::vector<uint8_t>& out, int width, int height, int picturesPerSecond) {
    // Each dimension keeps 12 bits, and the two share the middle byte: 640 x 448 (0x280, 0x1C0) is
    // written as 28 01 C0.
    const uint32_t w = uint32_t(width) & 0xFFF, h = uint32_t(height) & 0xFFF;
    out.insert(out.end(), {0x00, 0x00, 0x01, 0xB3, uint8_t(w >> 4), uint8_t((w & 15) << 4 | h >> 8), uint8_t(h),
                           uint8_t(picturesPerSecond)});
}

void PutAudioHeader(uint8_t out[kAudioHeaderBytes], const AudioHeader& header) {
    std::memset(out, 0, kAudioHeaderBytes);
    std::memcpy(out, "APCM", 4);
    WriteU32LE(out + 4, uint32_t(kAudioHeaderBytes));
    WriteU32LE(out + 8, header.rate);
    WriteU16LE(out + 12, header.channels);
    WriteU16LE(out + 14, header.bits);
    WriteU32LE(out + 16, header.dataBytes);
}

std::string ReadAudioHeader(const uint8_t bytes[kAudioHeaderBytes], AudioHeader* header) {
    if (std::memcmp(bytes, "APCM", 4) != 0 || ReadU32LE(bytes + 4) != kAudioHeaderBytes)
        return "the audio stream does not start with its 40-byte header";
    header->rate = ReadU32LE(bytes + 8);
    header->channels = ReadU16LE(bytes + 12);
    header->bits = ReadU16LE(bytes + 14);
    header->dataBytes = ReadU32LE(bytes + 16);
    // The fields are already stored in *header here, so a refused header still shows its values.
    if (header->rate != 48000 || header->channels != 2 || header->bits != 16) {
        char text[128];
        std::snprintf(text, sizeof text, "the audio is %u Hz, %u channels, %u bits (48,000 Hz stereo 16-bit plays)",
                      unsigned(header->rate), unsigned(header->channels), unsigned(header->bits));
        return text;
    }
    return "";
}

}  // namespace platform::pss
