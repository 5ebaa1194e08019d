#pragma once
// Named points of the scene from a "LOCATOR" element: single points, frames
// of four points, and eight-word records. Every word is written in the
// document as the hexadecimal form of its 32 bits (a float's bit pattern)
// and kept bit for bit. A word its text leaves out holds kUnset, which
// readers of optional words test for.
#include <cstdint>
#include <vector>

class XmlNode;

class Locator {
public:
    static constexpr uint32_t kUnset = 0xCCCCCCCCu;

    // "LABEL" (at most 32 characters kept); "PTH" children with "NUM": NUM
    // of them are points, 4 x NUM of them frames, any other number reads
    // nothing; "PTVH" children fill the first NUM records (more are
    // ignored). A missing "LABEL", a "PTH" or "PTVH" without "NUM", or a
    // NUM outside 0 to 65535 stops the program naming the document.
    Locator(const XmlNode* element, const char* document);
    virtual ~Locator() = default;

    const char* Label() const { return m_label; }
    uint32_t PointCount() const { return static_cast<uint32_t>(m_points.size() / 4); }
    uint32_t RecordCount() const { return static_cast<uint32_t>(m_records.size() / 8); }
    uint32_t FrameCount() const { return static_cast<uint32_t>(m_frames.size() / 16); }
    // Four words: x, y, z, unset.
    const uint32_t* Point(uint32_t i) const { return &m_points[4 * i]; }
    const uint32_t* Record(uint32_t i) const { return &m_records[8 * i]; }
    // Four rows of four words (x, y, z, unset).
    const uint32_t* Frame(uint32_t i) const { return &m_frames[16 * i]; }
    // A word's float value.
    static float AsFloat(uint32_t word);

private:
    char m_label[33] = {};
    std::vector<uint32_t> m_points;
    std::vector<uint32_t> m_records;
    std::vector<uint32_t> m_frames;
};
