/*
 * Recolours palettes in three independent ways. AdjustClutColours takes entries through RgbToHsl
 * and HslToRgb, scaling lightness and saturation and then adding an offset. RegisterPalette stores
 * half-differences to a target palette, and SetPaletteBrightness moves the registered palettes
 * along them, both sharing one registry with its current brightness. CreateSkinTexture gives a
 * player's skin its own palette, shifted to a colour sampled from the face.
 */
#include "gfx/GraphicUtils.h"

#include <cstring>

#include "gfx/BitMap.h"
#include "gfx/KitPalette.h"
#include "gfx/Texture.h"
#include "platform/ByteOrder.h"
#include "platform/Print.h"

namespace {

constexpr int32_t kFull = 4096;
constexpr int32_t kDegrees360 = 0x168000;
constexpr int32_t kDegrees60 = 0x3c000;
constexpr int32_t kDegrees120 = 0x78000;

// One channel as a function of hue: it climbs from m1 to m2 over 0 to 60 degrees, holds m2 up to
// 180, falls back to m1 by 240 and stays there.
int32_t Hue(int32_t h, int32_t m1, int32_t m2) {
    h %= kDegrees360;
    if (h < 0) h += kDegrees360;
    if (h < kDegrees60) return m1 + static_cast<int32_t>(int64_t(m2 - m1) * h / kDegrees60);
    if (h < 0xb4000) return m2;
    if (h < 0xf0000) return m1 + static_cast<int32_t>(int64_t(m2 - m1) * (0xf0000 - h) / kDegrees60);
    return m1;
}

uint8_t Channel(int32_t v) {
    const int32_t c = v * 255 >> 12;
    return static_cast<uint8_t>(c < 0 ? 0 : c > 255 ? 255 : c);
}

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Both pointers are borrowed: the palette and the target block must stay in place until
// ClearPalettes.
struct PaletteRecord {
    uint8_t* palette;
    int8_t* deltas;
    uint32_t entries;
};

struct BrightnessRegistry {
    std::vector<PaletteRecord> records;
    float current = 0.0f;
};

BrightnessRegistry& Registry() {
    static BrightnessRegistry r;
    return r;
}

}  // namespace

Hsl RgbToHsl(uint8_t r8, uint8_t g8, uint8_t b8) {
    const int32_t r = r8 * kFull / 255, g = g8 * kFull / 255, b = b8 * kFull / 255;
    const int32_t mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    const int32_t mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    Hsl out;
    out.l = (mx + mn) / 2;
    // Grey keeps hue and saturation 0. Leaving here also keeps d and both divisors below from
    // being zero.
    if (mx == mn) return out;
    const int32_t d = mx - mn;
    out.s = mx + mn <= kFull + 1 ? d * kFull / (mx + mn) : d * kFull / (2 * kFull - (mx + mn));
    int32_t h;
    // The largest channel picks the sector, in units of 60 degrees: pure green gives 2 * 4096, and
    // times 60 that is 0x78000, or 120 degrees. With red largest and blue above green the result
    // is negative and wraps.
    if (r == mx) h = (g - b) * kFull / d;
    else if (g == mx) h = 2 * kFull + (b - r) * kFull / d;
    else h = 4 * kFull + (r - g) * kFull / d;
    h *= 60;
    if (h < 0) h += kDegrees360;
    out.h = h;
    return out;
}

void HslToRgb(int32_t h, int32_t l, int32_t s, uint8_t* r, uint8_t* g, uint8_t* b) {
    if (s == 0) {
        *r = *g = *b = Channel(l);
        return;
    }
    // m2 and m1 are the highest and lowest channel values. Pure red (h 0, l 2048, s 4096) gives m2
    // = 2048 * 8192 >> 12 = 4096 and m1 = 0; red, read 120 degrees further on, gets m2 and the
    // other two m1.
    const int32_t m2 = l <= kFull / 2 ? static_cast<int32_t>(int64_t(l) * (s + kFull) >> 12)
                                      : l + s - static_cast<int32_t>(int64_t(l) * s >> 12);
    const int32_t m1 = 2 * l - m2;
    *r = Channel(Hue(h + kDegrees120, m1, m2));
    *g = Channel(Hue(h, m1, m2));
    *b = Channel(Hue(h - kDegrees120, m1, m2));
}

void AdjustClutColours(uint8_t* clut, uint32_t bytes, const TexManager::ColourAdjustment& a) {
    if (clut == nullptr || (bytes != 1024 && bytes != 512)) return;
    const int32_t lightness = static_cast<int16_t>(a.lightness), saturation = static_cast<int16_t>(a.saturation);
    const int32_t offset = static_cast<int16_t>(a.whiteness);
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t c[3];
        uint16_t packed = 0;
        if (bytes == 1024) {
            std::memcpy(c, clut + 4 * i, 3);
        } else {
            packed = platform::ReadU16LE(clut + 2 * i);
            for (int k = 0; k < 3; ++k) c[k] = static_cast<uint8_t>(((packed >> (5 * k)) & 31) << 3);
        }
        // Scale 192 turns lightness 2048 into 3072. The offset comes after the return to RGB, in
        // steps of the 0 to 255 range.
        Hsl hsl = RgbToHsl(c[0], c[1], c[2]);
        // A negative scale would give a negative lightness: none is below 0.
        hsl.l = Clamp(hsl.l * lightness >> 7, 0, kFull);
        hsl.s = Clamp(hsl.s * saturation >> 7, 0, kFull);
        HslToRgb(hsl.h, hsl.l, hsl.s, &c[0], &c[1], &c[2]);
        // Brightened past 255 a channel stays white; darkened below 0 black.
        for (uint8_t& v : c) v = static_cast<uint8_t>(Clamp(v + offset, 0, 255));
        if (bytes == 1024) {
            std::memcpy(clut + 4 * i, c, 3);
        } else {
            // Bit 15 is carried over, just as the 32-bit path leaves the alpha byte alone.
            uint16_t out = packed & 0x8000;
            for (int k = 0; k < 3; ++k) out = static_cast<uint16_t>(out | ((c[k] >> 3) << (5 * k)));
            platform::WriteU16LE(clut + 2 * i, out);
        }
    }
}

void AdjustClutColours(uint8_t* clut, uint32_t bytes) { AdjustClutColours(clut, bytes, TexManager::GetGlobalAdjustment()); }

uint8_t* UpdateLightingInitData::Take(uint32_t bytes) {
    // Adding in 64 bits keeps a large request from wrapping past the size test. A refused request
    // leaves the offset where it was.
    if (base == nullptr || offset + uint64_t(bytes) > size) return nullptr;
    uint8_t* p = base + offset;
    offset += bytes;
    return p;
}

// Halving keeps the deltas within -127 to 127: palette byte 100 and target byte 201 give 100 - 50
// = 50. Register a palette while the current brightness is 0, since later moves take its bytes as
// they are for that brightness.
void RegisterPalette(uint8_t* palette, uint32_t entries, UpdateLightingInitData* target) {
    if (palette == nullptr || target == nullptr) return;
    uint8_t* deltas = target->Take(entries * 4);
    if (deltas == nullptr) return;
    for (uint32_t i = 0; i < entries * 4; ++i)
        deltas[i] = static_cast<uint8_t>(static_cast<int8_t>(int(deltas[i] >> 1) - int(palette[i] >> 1)));
    Registry().records.push_back({palette, reinterpret_cast<int8_t*>(deltas), entries});
}

void SetPaletteBrightness(float brightness) {
    BrightnessRegistry& r = Registry();
    if (brightness == r.current) return;
    for (const PaletteRecord& p : r.records) {
        for (uint32_t i = 0; i < p.entries * 4; ++i) {
            const uint8_t v = p.palette[i];
            const int d = p.deltas[i];
            // Takes out the old step and adds the new one, both truncated the same way, so errors
            // do not build up. Byte 100 with delta 50 goes from brightness 0 to 0.5 as 50 + 25 =
            // 75, byte 150, and back again to 100. The alpha byte moves too.
            const int half = int(v >> 1) - int(r.current * d) + int(brightness * d);
            p.palette[i] = static_cast<uint8_t>(((half << 1) & 0xFF) | (v & 1));
        }
    }
    r.current = brightness;
}

float PaletteBrightness() { return Registry().current; }
int RegisteredPalettes() { return static_cast<int>(Registry().records.size()); }

void ClearPalettes() {
    // The palettes keep the colours they have at this moment; they are not moved back to
    // brightness 0.
    Registry().records.clear();
    Registry().current = 0.0f;
}

namespace GraphicUtils {

Texture* CreateSkinTexture(const char* name, BitMap* face, int race, bool force) {
    int id = TexManager::GetTexId(name);
    if (id != -1 && !force) return TexManager::GetTexture(id);
    // The face's skin tone: the commonest index of a block of the cheek.
    int skin = -1;
    if (face != nullptr && face->m_clut != nullptr && face->m_texels != nullptr) {
        // The sampled block has 5 columns: at (88, 107) with 5 rows in a 128 x 128 face, at (183,
        // 214) with 10 rows in a 256 x 256 one.
        const uint32_t x = face->m_width == 128 ? 88 : face->m_width == 256 ? 183 : 0;
        const uint32_t y = face->m_height == 128 ? 107 : face->m_height == 256 ? 214 : 0;
        const uint32_t rows = face->m_height == 128 ? 5 : face->m_height == 256 ? 10 : 0;
        const uint32_t columns = x != 0 ? 5 : 0;
        skin = ObtainModa(face->m_texels, face->m_width, 0, x, y, columns, rows);
    }
    const char* templateName = race == 2 || race == 3 ? "D_B_SKIN.pim" : "W_M_SKIN.pim";
    Texture* templ = TexManager::GetNamedTexture(templateName);
    if (templ == nullptr || templ->Bitmap() == nullptr) {
        platform::Printf("Skin texture %s: its template %s is not loaded\n", name, templateName);
        return id != -1 ? TexManager::GetTexture(id) : nullptr;
    }
    BitMap* image;
    if (id == -1) {
        image = new BitMap();
        // The variant has its own CLUT, so the shift below leaves the template's colours alone.
        image->MakeClutVariant(*templ->Bitmap());
        id = TexManager::AddTex(image, name, Texture::kPath3, Texture::kPath3, nullptr, true);
    } else {
        image = TexManager::GetTexture(id)->Bitmap();
    }
    // skin leaves -1 just where the face and its CLUT were checked, so face->m_clut needs no
    // further test here.
    if (skin >= 0 && image != nullptr && image->m_clut != nullptr) {
        ProcessClut(face->m_clut, skin, image->m_clut, 151, false);
        // A streamed texture takes its new colours at its next upload.
        if (Texture* t = TexManager::GetTexture(id)) t->m_uploadNeeded = 1;
    }
    return TexManager::GetTexture(id);
}

}  // namespace GraphicUtils
