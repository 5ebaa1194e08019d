/*
 * Packs a frame's differences into groups and unpacks them again. Encode walks the values once,
 * picking a group's class from the current value and the one after it, and passes them to a
 * Writer, which fills in a group's header when the group closes. The two-byte count goes in last,
 * once the length is known. Decode checks its reads against that count and its writes against the
 * caller's room.
 */
#include "camera/replay/ReplayCoding.h"

#include "platform/ByteOrder.h"

namespace ReplayCoding {
namespace {

int ClassOf(uint32_t v) {
    // Read as signed so that small negative differences stay short: 0xFFFFFFFF is -1 and takes one
    // byte, while 200 takes a word.
    const int32_t s = static_cast<int32_t>(v);
    if (s == 0) return 0;
    return s >= -128 && s <= 127 ? 1 : 2;
}

class Writer {
public:
    explicit Writer(uint8_t* out) : m_out(out), m_pos(2) {}

    void Open(int cls) {
        Close();
        m_header = m_pos++;
        m_class = cls;
        m_count = 0;
    }
    void Put(uint32_t v) {
        if (m_class == 1) {
            m_out[m_pos++] = static_cast<uint8_t>(v);
        } else if (m_class == 2) {
            platform::WriteU32LE(m_out + m_pos, v);
            m_pos += 4;
        }
        ++m_count;
    }
    void Close() {
        // The count is stored less one, so 64 fits the low six bits. An empty group writes
        // nothing, which lets Open call this on a fresh writer.
        if (m_count > 0) m_out[m_header] = static_cast<uint8_t>((m_class << 6) | (m_count - 1));
        m_count = 0;
    }
    int Class() const { return m_class; }
    int Count() const { return m_count; }
    size_t Length() const { return m_pos; }

private:
    uint8_t* m_out;
    size_t m_pos;
    size_t m_header = 0;
    int m_class = 0;
    int m_count = 0;
};

}  // namespace

size_t Encode(const uint32_t* d, size_t n, uint8_t* out) {
    // The value after the last difference is taken as 0, so the repeated
    // last value costs no bytes.
    auto next = [&](size_t i) { return i + 1 < n ? ClassOf(d[i + 1]) : 0; };
    Writer w(out);
    w.Open(ClassOf(d[0]) > next(0) ? ClassOf(d[0]) : next(0));
    w.Put(d[0]);
    for (size_t i = 1; i < n; ++i) {
        const int cur = ClassOf(d[i]);
        const int nxt = next(i);
        const int g = w.Class();
        // A narrower value stays in the group when its successor has the group's class; a new
        // group takes the wider class of the two. The differences 5, 0, 0 give the bytes 40 05 02:
        // a byte group of one, then three zeros, the extra value included.
        if (w.Count() == 64 || cur > g || (cur < g && nxt != g)) w.Open(cur > nxt ? cur : nxt);
        w.Put(d[i]);
    }
    if (w.Count() == 64 || w.Class() != 0) w.Open(0);
    w.Put(d[n - 1]);
    w.Close();
    const size_t count = w.Length() - 2;
    if (count > 0xFFFF) return 0;
    platform::WriteU16LE(out, static_cast<uint16_t>(count));
    return w.Length();
}

int32_t Decode(const uint8_t* in, size_t inBytes, uint32_t* out, size_t outWords) {
    if (inBytes < 2) return -1;
    const size_t end = 2 + platform::ReadU16LE(in);
    if (end > inBytes) return -1;
    size_t pos = 2;
    size_t values = 0;
    while (pos < end) {
        const int cls = in[pos] >> 6;
        const size_t count = (in[pos] & 63u) + 1;
        ++pos;
        if (cls == 3) return -1;
        for (size_t k = 0; k < count; ++k) {
            uint32_t v = 0;
            if (cls == 1) {
                if (pos + 1 > end) return -1;
                v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(in[pos++])));
            } else if (cls == 2) {
                if (pos + 4 > end) return -1;
                v = platform::ReadU32LE(in + pos);
                pos += 4;
            }
            // The repeated last value has room after the record's words.
            if (values > outWords) return -1;
            if (values < outWords) out[values] = v;
            ++values;
        }
    }
    return values == 0 ? -1 : static_cast<int32_t>(values - 1);
}

}  // namespace ReplayCoding
