/*
 * Packs bytes into run streams and unpacks them again. RunStreamEncode writes the size header,
 * then an Encoder indexes the input by three-byte hash and emits groups of up to 30 items, trying
 * the four splits for each. RunStreamDecode reads the same groups back until the size in the
 * header is reached, checking each read and back-reference first. The split s trades length bits
 * for distance bits, so both directions must shift by the same 14 - s.
 */
#include "core/RunStream.h"

#include <algorithm>

#include "platform/ByteOrder.h"

namespace {

constexpr int kGroupItems = 30;
constexpr uint32_t kHeaderBytes = 4;

}  // namespace

uint32_t RunStreamSize(const void* stream) {
    const uint8_t* b = static_cast<const uint8_t*>(stream);
    return b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16);
}

bool RunStreamDecode(const void* stream, size_t streamSize, void* output) {
    const uint8_t* in = static_cast<const uint8_t*>(stream);
    uint8_t* out = static_cast<uint8_t*>(output);
    if (streamSize < kHeaderBytes) return false;
    const uint32_t size = RunStreamSize(stream);
    size_t pos = kHeaderBytes;
    uint32_t written = 0;
    while (written < size) {
        // pos has not passed streamSize here, so the unsigned difference cannot wrap.
        if (streamSize - pos < 4) return false;
        const uint32_t control = platform::ReadU32BE(in + pos);
        pos += 4;
        const uint32_t s = control & 3;
        // Reaching the size ends the group early; the control bits left over are not looked at.
        for (int bit = 31; bit >= 2 && written < size; --bit) {
            if (((control >> bit) & 1) == 0) {
                if (pos >= streamSize) return false;
                out[written++] = in[pos++];
                continue;
            }
            if (streamSize - pos < 2) return false;
            const uint32_t v = (uint32_t(in[pos]) << 8) | in[pos + 1];
            pos += 2;
            // With s = 1, v = 0x2005 gives length (0x2005 >> 13) + 3 = 4 and distance 5 + 1 = 6.
            uint32_t length = (v >> (14 - s)) + 3;
            const uint32_t distance = (v & (0x3FFFu >> s)) + 1;
            if (distance > written) return false;
            if (length > size - written) length = size - written;
            const uint8_t* from = out + written - distance;
            // The order matters when distance is less than length: distance 1 with length 5
            // repeats the last byte five times. A block copy would read bytes not yet written.
            for (uint32_t i = 0; i < length; ++i) out[written + i] = from[i];
            written += length;
        }
    }
    return true;
}

namespace {

constexpr uint32_t kMinMatch = 3;
constexpr int kChainDepth = 48;
constexpr uint32_t kHashBits = 15;

uint32_t MaxDistance(uint32_t s) { return (0x3FFFu >> s) + 1; }
// Split 0 reaches 16384 bytes back for up to 6 bytes, split 3 reaches 2048 back for up to 34.
uint32_t MaxLength(uint32_t s) { return (1u << (2 + s)) + 2; }

uint32_t Hash3(const uint8_t* p) {
    uint32_t k = p[0] | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    // Keeps the top 15 bits, the index range of head. Different bytes can share a hash, so Match
    // still compares them.
    return (k * 2654435761u) >> (32 - kHashBits);
}

// Greedy matching over chains of earlier positions with the same three-byte
// hash. Each group takes the split that moves furthest per byte written.
class Encoder {
public:
    // Links each position to the nearest earlier one with the same hash, -1 ending the chain. The
    // last two positions have no three bytes to hash and keep -1.
    Encoder(const uint8_t* data, uint32_t size) : m_data(data), m_size(size), m_prev(size, -1) {
        std::vector<int32_t> head(size_t(1) << kHashBits, -1);
        for (uint32_t i = 0; i + kMinMatch <= size; ++i) {
            uint32_t h = Hash3(data + i);
            m_prev[i] = head[h];
            head[h] = static_cast<int32_t>(i);
        }
    }

    void Encode(std::vector<uint8_t>& out) {
        uint32_t pos = 0;
        while (pos < m_size) {
            Item best[kGroupItems];
            uint32_t bestS = 0, bestCount = 0, bestEnd = 0;
            double bestRate = -1.0;
            for (uint32_t s = 0; s < 4; ++s) {
                Item items[kGroupItems];
                // bytes starts at 4 for the control word: 30 literals score 30 / 34.
                uint32_t count = 0, p = pos, bytes = 4;
                while (count < kGroupItems && p < m_size) {
                    Item it = Match(p, s);
                    items[count++] = it;
                    p += it.length;
                    bytes += it.distance != 0 ? 2 : 1;
                }
                double rate = double(p - pos) / bytes;
                // On a tie the smaller split stays. The start value of -1 lets the first trial in.
                if (rate > bestRate) {
                    bestRate = rate;
                    bestS = s;
                    bestCount = count;
                    bestEnd = p;
                    for (uint32_t i = 0; i < count; ++i) best[i] = items[i];
                }
            }
            uint32_t control = bestS;
            // Item 0 takes bit 31 and item 29 bit 2, which leaves the split in bits 0-1 untouched.
            for (uint32_t i = 0; i < bestCount; ++i)
                if (best[i].distance != 0) control |= 1u << (31 - i);
            out.push_back(uint8_t(control >> 24));
            out.push_back(uint8_t(control >> 16));
            out.push_back(uint8_t(control >> 8));
            out.push_back(uint8_t(control));
            uint32_t p = pos;
            for (uint32_t i = 0; i < bestCount; ++i) {
                if (best[i].distance == 0) {
                    out.push_back(m_data[p]);
                } else {
                    // The reverse of the decoder's unpacking: length 10 at distance 100 with split
                    // 2 is (7 << 12) | 99 = 0x7063.
                    uint32_t v = ((best[i].length - 3) << (14 - bestS)) | (best[i].distance - 1);
                    out.push_back(uint8_t(v >> 8));
                    out.push_back(uint8_t(v));
                }
                p += best[i].length;
            }
            pos = bestEnd;
        }
    }

private:
    struct Item {
        uint32_t length;    // 1 for a literal
        uint32_t distance;  // 0 for a literal
    };

    // Finds the longest match for p that split s can express, or a literal. Candidates come
    // nearest first and must be strictly longer to win, so equal lengths keep the shortest
    // distance.
    Item Match(uint32_t p, uint32_t s) const {
        Item best{1, 0};
        if (p + kMinMatch > m_size) return best;
        // The cap at the end of the data keeps p + n in range. A candidate may run on past p,
        // which the decoder's bytewise copy reproduces.
        const uint32_t maxLength = std::min(MaxLength(s), m_size - p);
        const uint32_t maxDistance = MaxDistance(s);
        int depth = kChainDepth;
        // Distances grow along the chain, so the first one too far ends the search.
        for (int32_t c = m_prev[p]; c >= 0 && p - uint32_t(c) <= maxDistance && depth-- > 0; c = m_prev[c]) {
            uint32_t n = 0;
            while (n < maxLength && m_data[uint32_t(c) + n] == m_data[p + n]) ++n;
            if (n >= kMinMatch && n > best.length) {
                best = Item{n, p - uint32_t(c)};
                if (n == maxLength) break;
            }
        }
        return best;
    }

    const uint8_t* m_data;
    uint32_t m_size;
    std::vector<int32_t> m_prev;
};

}  // namespace

// Empty data gives the four header bytes alone. A refusal leaves out unchanged.
bool RunStreamEncode(const void* data, size_t size, std::vector<uint8_t>& out) {
    if (size > kRunStreamMaxSize) return false;
    const uint32_t n = static_cast<uint32_t>(size);
    out.push_back(uint8_t(n));
    out.push_back(uint8_t(n >> 8));
    out.push_back(uint8_t(n >> 16));
    out.push_back(0);
    Encoder(static_cast<const uint8_t*>(data), n).Encode(out);
    return true;
}
