/*
 * Reads layer templates held in memory and also writes them for tools. LayerTemplate::Read checks
 * the header and keeps pointers into the caller's bytes, so those bytes must outlive the template.
 * NumberIdsInTemplate and DecodeLayerMask both go through DesignTable, which checks the design's
 * table on each call; a design or layer the template lacks gives 0 or false, while damaged offsets
 * stop the program. WriteLayerTemplate lays out the same format, with masks coded by
 * EncodeMaskCodes.
 */
#include "gfx/LayerTemplate.h"

#include <cstring>

#include "core/CrashScreen.h"
#include "platform/ByteOrder.h"

using platform::ReadU16LE;
using platform::ReadU32LE;

namespace {

constexpr uint32_t kHeaderBytes = 16;

}  // namespace

LayerTemplate LayerTemplate::Read(const void* data, uint32_t size, const char* name) {
    LayerTemplate t;
    t.data = static_cast<const uint8_t*>(data);
    t.size = size;
    t.name = name;
    if (data == nullptr || size < kHeaderBytes) FatalErrorf("Layer template %s is truncated: %u bytes", name, size);
    t.width = ReadU16LE(t.data + 4);
    t.height = ReadU16LE(t.data + 6);
    const uint32_t shading = ReadU32LE(t.data + 8);
    // The offset is compared with the size first, so the subtraction after it cannot wrap below
    // zero.
    if (t.width == 0 || t.height == 0 || shading < kHeaderBytes || shading > size ||
        uint64_t(t.Pixels()) * 3 > size - shading)
        FatalErrorf("Layer template %s is corrupt: %u x %u, shading at %u of %u bytes", name, t.width, t.height,
                    shading, size);
    t.shading = t.data + shading;
    // The design table runs up to the first thing that follows it.
    uint32_t end = shading;
    // The file holds no design count, so it is found by shrinking the end while reading. With the
    // shading at 1000 and a first entry of 24, the end drops to 24 and (24 - 16) / 4 gives 2
    // designs.
    for (uint32_t at = kHeaderBytes; at + 4 <= end; at += 4) {
        const uint32_t table = ReadU32LE(t.data + at);
        if (table >= kHeaderBytes && table < end) end = table;
    }
    t.designs = (end - kHeaderBytes) / 4;
    return t;
}

namespace {

// The offset of a design's layer table, 0 when there is none.
uint32_t DesignTable(const LayerTemplate& t, int design) {
    // 0 can stand for "none" because the header fills the first 16 bytes and no table can start
    // there.
    if (design < 0 || uint32_t(design) >= t.designs) return 0;
    const uint32_t table = ReadU32LE(t.data + kHeaderBytes + 4 * uint32_t(design));
    // The sums are made in 64 bits so that a huge offset or count cannot wrap round and pass.
    if (table < kHeaderBytes || uint64_t(table) + 4 > t.size)
        FatalErrorf("Layer template %s is corrupt: design %d's table at %u of %u bytes", t.name, design, table, t.size);
    const uint32_t ids = ReadU32LE(t.data + table);
    if (uint64_t(table) + 4 + uint64_t(ids) * 4 > t.size)
        FatalErrorf("Layer template %s is corrupt: design %d's %u layers run past the file", t.name, design, ids);
    return table;
}

}  // namespace

int NumberIdsInTemplate(const LayerTemplate& templ, int design) {
    const uint32_t table = DesignTable(templ, design);
    return table == 0 ? 0 : static_cast<int>(ReadU32LE(templ.data + table));
}

bool DecodeLayerMask(const LayerTemplate& t, int design, int layerId, uint8_t* out) {
    const uint32_t table = DesignTable(t, design);
    if (table == 0 || layerId < 0 || uint32_t(layerId) >= ReadU32LE(t.data + table)) return false;
    const uint32_t at = ReadU32LE(t.data + table + 4 + 4 * uint32_t(layerId));
    const uint32_t total = t.Pixels();
    if (at == 0 || at >= t.size)
        FatalErrorf("Layer template %s is corrupt: mask %d of design %d at %u of %u bytes", t.name, layerId, design, at,
                    t.size);
    const uint8_t* in = t.data + at;
    const uint8_t* end = t.data + t.size;
    const bool transposed = *in++ != 0;
    std::memset(out, 0, total);
    uint32_t n = 0;
    for (;;) {
        if (in >= end) FatalErrorf("Layer template %s: mask %d of design %d runs past the file", t.name, layerId, design);
        const uint8_t code = *in++;
        if (code != 0) {
            if (n >= total)
                FatalErrorf("Layer template %s: mask %d of design %d writes past %u values", t.name, layerId, design, total);
            out[n++] = code;
            continue;
        }
        if (end - in < 3) FatalErrorf("Layer template %s: mask %d of design %d runs past the file", t.name, layerId, design);
        const uint8_t value = in[0];
        const uint16_t count = ReadU16LE(in + 1);
        in += 3;
        // The end code is tested before the room check, which would otherwise reject its count of
        // 65535 as a run that is too long.
        if (value == 0 && count == 0xFFFF) break;
        if (count > total - n)
            FatalErrorf("Layer template %s: mask %d of design %d writes past %u values", t.name, layerId, design, total);
        std::memset(out + n, value, count);
        n += count;
    }
    if (transposed) {
        // Finds the whole square root of the pixel count, 256 for 65536, since a transposed mask
        // is taken to be square.
        uint32_t side = 0;
        while ((side + 1) * (side + 1) <= total) ++side;
        // Only pairs above the diagonal are swapped; going over the full square would swap each
        // pair back.
        for (uint32_t y = 0; y < side; ++y)
            for (uint32_t x = y + 1; x < side; ++x) {
                const uint8_t v = out[y * side + x];
                out[y * side + x] = out[x * side + y];
                out[x * side + y] = v;
            }
    }
    if (total > 0 && out[total - 1] == 0) out[total - 1] = 1;
    return true;
}

// Values 7 7 7 are written as they are, while four 7s become 0, 7, 4, 0. A single zero also needs
// the coded form, because a plain 0 byte starts a code.
void EncodeMaskCodes(const uint8_t* values, uint32_t count, std::vector<uint8_t>& out) {
    uint32_t i = 0;
    while (i < count) {
        // The cap of 0xFFFE keeps a run of zeros from looking like the end code: 65536 zeros
        // become runs of 65534 and 2.
        uint32_t run = 1;
        while (i + run < count && values[i + run] == values[i] && run < 0xFFFE) ++run;
        // A lone non-zero value is one byte; zeros and longer runs are coded.
        if (values[i] != 0 && run < 4) {
            for (uint32_t k = 0; k < run; ++k) out.push_back(values[i]);
        } else {
            out.push_back(0);
            out.push_back(values[i]);
            out.push_back(uint8_t(run & 0xFF));
            out.push_back(uint8_t(run >> 8));
        }
        i += run;
    }
    out.insert(out.end(), {0, 0, 0xFF, 0xFF});
}

std::vector<uint8_t> WriteLayerTemplate(const LayerTemplateSource& source) {
    const uint32_t pixels = uint32_t(source.width) * source.height;
    const uint32_t designs = static_cast<uint32_t>(source.designs.size());
    // The buffer grows as tables and masks are added, so positions are kept as offsets and the
    // data pointer is fetched again for each write.
    std::vector<uint8_t> out(kHeaderBytes + 4 * designs, 0);
    out[0] = 'L', out[1] = 'Y', out[2] = 'R', out[3] = '2';
    platform::WriteU16LE(out.data() + 4, source.width);
    platform::WriteU16LE(out.data() + 6, source.height);
    for (uint32_t d = 0; d < designs; ++d) {
        const auto& layers = source.designs[d];
        const uint32_t table = static_cast<uint32_t>(out.size());
        platform::WriteU32LE(out.data() + kHeaderBytes + 4 * d, table);
        out.resize(out.size() + 4 + 4 * layers.size());
        platform::WriteU32LE(out.data() + table, static_cast<uint32_t>(layers.size()));
        for (size_t id = 0; id < layers.size(); ++id) {
            platform::WriteU32LE(out.data() + table + 4 + 4 * id, static_cast<uint32_t>(out.size()));
            std::vector<uint8_t> values(layers[id].begin(), layers[id].end());
            values.resize(pixels, 0);
            if (source.transposed) {
                const uint32_t side = source.width;
                // This reads the source mask itself and not the padded copy, so a transposed mask
                // must hold all side x side values.
                for (uint32_t y = 0; y < side; ++y)
                    for (uint32_t x = 0; x < side; ++x) values[x * side + y] = layers[id][y * side + x];
            }
            out.push_back(source.transposed ? 1 : 0);
            EncodeMaskCodes(values.data(), pixels, out);
        }
    }
    // The shading goes last, so its offset can be filled in only now; a short picture is padded
    // with zeros.
    const uint32_t shading = static_cast<uint32_t>(out.size());
    platform::WriteU32LE(out.data() + 8, shading);
    out.insert(out.end(), source.shading.begin(), source.shading.end());
    out.resize(shading + pixels * 3, 0);
    return out;
}
