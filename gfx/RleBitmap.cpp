/*
 * Parses BMP files held in memory, expands run-length coded ones into plain rows, and keeps
 * pictures and r, g, b palettes in named collections. Init is where a picture's headers are read,
 * and the pixel pointer stays null until its checks have passed, so HasData tells whether a
 * picture can be used. DecodeRleBitmap relies on those checks, builds a complete BMP image in a
 * new buffer and hands it to a constructor that parses it through Init again. The collections look
 * a name up before creating an object, and delete one on removal only if m_owned says it is
 * theirs.
 */
#include "gfx/RleBitmap.h"

#include <cstring>
#include <string>

#include "core/MemPool.h"
#include "core/Xml.h"
#include "platform/ByteOrder.h"
#include "platform/Print.h"
#include "render/ResourceFiles.h"

using platform::ReadU16LE;
using platform::ReadU32LE;

// ---- RleBitmap ----

RleBitmap::RleBitmap(const char* path) {
    bool owns = true;
    int size = 0;
    void* image = LoadResourceData(path, &owns, &size);
    // A negative size becomes 0 instead of a huge unsigned value, so Init refuses the image as too
    // short.
    Init(image, size < 0 ? 0u : uint32_t(size), owns, path);
}

RleBitmap::RleBitmap(void* image, uint32_t size, bool ownsImage, const char* name) {
    Init(image, size, ownsImage, name);
}

RleBitmap::~RleBitmap() {
    if (m_ownsImage && m_image != nullptr) Free(m_image);
}

bool RleBitmap::Init(void* image, uint32_t size, bool ownsImage, const char* name) {
    // Init can run again on a live object: an owned earlier image is freed first, unless the same
    // buffer is being handed in again.
    if (m_ownsImage && m_image != nullptr && m_image != image) Free(m_image);
    m_image = static_cast<uint8_t*>(image);
    m_size = size;
    // Ownership is taken before the checks, so an owned image that is refused below is still freed
    // by the destructor.
    m_ownsImage = ownsImage;
    // Cleared before the first return, so a failed second Init does not leave pointers into the
    // previous image.
    m_palette = m_pixels = nullptr;
    m_file = {};
    m_info = {};
    if (m_image == nullptr) return false;
    if (size < kHeaderBytes) {
        platform::Printf("Picture %s: %u bytes, too short for its headers\n", name, size);
        return false;
    }
    const uint8_t* p = m_image;
    // The fields are read at fixed byte offsets because the 32-bit ones are not aligned: the file
    // size, for instance, sits at byte 2, where a compiler would normally pad a struct.
    m_file.type = ReadU16LE(p);
    m_file.fileSize = ReadU32LE(p + 2);
    m_file.reserved1 = ReadU16LE(p + 6);
    m_file.reserved2 = ReadU16LE(p + 8);
    m_file.dataOffset = ReadU32LE(p + 10);
    m_info.size = ReadU32LE(p + 14);
    m_info.width = platform::ReadS32LE(p + 18);
    m_info.height = platform::ReadS32LE(p + 22);
    m_info.planes = ReadU16LE(p + 26);
    m_info.bitCount = ReadU16LE(p + 28);
    m_info.compression = ReadU32LE(p + 30);
    m_info.imageSize = ReadU32LE(p + 34);
    m_info.xResolution = platform::ReadS32LE(p + 38);
    m_info.yResolution = platform::ReadS32LE(p + 42);
    m_info.coloursUsed = ReadU32LE(p + 46);
    m_info.coloursImportant = ReadU32LE(p + 50);
    // The palette is read at byte 54: only the 40-byte info header puts it there.
    if (m_info.size != kInfoHeaderBytes) {
        platform::Printf("Picture %s: info header of %u bytes, not %u\n", name, m_info.size, kInfoHeaderBytes);
        return false;
    }
    // Widened before the sign is changed, because the lowest 32-bit value has no positive
    // counterpart in 32 bits; here it becomes 2147483648 and fails the 65535 limit below.
    const int64_t height = m_info.height < 0 ? -int64_t(m_info.height) : int64_t(m_info.height);
    const bool depthKnown = m_info.bitCount == 4 || m_info.bitCount == 8 || m_info.bitCount == 24 || m_info.bitCount == 32;
    // The size limits also keep later sums small: 65535 pixels of 32 bits make a row of 262140
    // bytes. A data offset equal to the file size passes here.
    if (m_info.width <= 0 || height == 0 || height > 65535 || m_info.width > 65535 || !depthKnown ||
        m_file.dataOffset < kHeaderBytes || m_file.dataOffset > size) {
        platform::Printf("Picture %s: corrupt headers (%d x %d, %u bits, pixels at %u of %u bytes)\n", name,
                         m_info.width, m_info.height, m_info.bitCount, m_file.dataOffset, size);
        return false;
    }
    // Run-length data has no size that follows from the headers, so its bounds are checked code by
    // code in DecodeRleBitmap. The subtraction cannot wrap, since the offset was just found to be
    // no larger than the size.
    if (m_info.compression == kNone && uint64_t(RowBytes()) * uint64_t(height) > size - m_file.dataOffset) {
        platform::Printf("Picture %s: its rows run past the file (%u bytes)\n", name, size);
        return false;
    }
    m_palette = m_image + kHeaderBytes;
    m_pixels = m_image + m_file.dataOffset;
    return true;
}

uint32_t RleBitmap::RowBytes() const {
    // Rounds up to whole bytes, then to a multiple of 4: five 4-bit pixels are 20 bits, 3 bytes,
    // stored as 4; three 24-bit pixels are 9 bytes, stored as 12.
    const uint64_t bits = uint64_t(uint32_t(m_info.width)) * m_info.bitCount;
    return static_cast<uint32_t>(((bits + 7) / 8 + 3) & ~uint64_t(3));
}

uint32_t RleBitmap::ColourCount() const {
    if (m_info.coloursUsed != 0) return m_info.coloursUsed;
    // With one plane, 8 bits give 256. At 32 bits or more the answer is 0, as the shift would be
    // undefined.
    const uint32_t bits = uint32_t(m_info.bitCount) * m_info.planes;
    return bits >= 32 ? 0 : 1u << bits;
}

uint32_t RleBitmap::PaletteBytes() const {
    // Pixels at byte 1078 leave 1024 bytes of palette, or 256 four-byte entries. The offset test
    // keeps the subtraction from wrapping on a picture whose headers were not read.
    return m_image == nullptr || m_file.dataOffset < kHeaderBytes ? 0 : m_file.dataOffset - kHeaderBytes;
}

// ---- Run-length decoding ----

namespace {

// Output cursor over the padded rows. After a full row x rests at width, and the step to the next
// row waits for the next Put. An end-of-row code that follows a full row therefore moves down one
// row, not two.
struct RleWriter {
    uint8_t* out;
    uint32_t stride, width, height;
    bool four;
    uint32_t x = 0, y = 0;

    // False when the pixel would land past the last row.
    bool Put(uint8_t value) {
        if (x >= width) {
            x = 0;
            ++y;
        }
        if (y >= height) return false;
        if (four) {
            // Two pixels share a byte, the even x in the high half; the other half is kept.
            uint8_t& b = out[y * stride + x / 2];
            b = (x & 1) ? uint8_t((b & 0xF0) | (value & 0x0F)) : uint8_t((b & 0x0F) | (value << 4));
        } else {
            out[y * stride + x] = value;
        }
        ++x;
        return true;
    }
};

}  // namespace

// Returns a new picture that the caller must delete or register. The source is left unchanged.
RleBitmap* DecodeRleBitmap(const RleBitmap& source, const char* name) {
    const uint32_t compression = source.m_info.compression;
    if (!source.HasData() || (compression != RleBitmap::kRle8 && compression != RleBitmap::kRle4)) return nullptr;
    const bool four = compression == RleBitmap::kRle4;
    if (source.m_info.bitCount != (four ? 4 : 8)) {
        platform::Printf("Picture %s: run-length codes for %u-bit pixels\n", name, source.m_info.bitCount);
        return nullptr;
    }
    const uint32_t width = uint32_t(source.Width()), height = uint32_t(source.Height());
    const uint32_t stride = ((four ? (width + 1) / 2 : width) + 3) & ~3u;
    const uint32_t offset = source.m_file.dataOffset;
    // Summed in 64 bits, since a picture of the largest accepted size would come close to the
    // 32-bit limit. The cap below makes the later narrowing to 32 bits exact.
    const uint64_t bytes = uint64_t(offset) + uint64_t(stride) * height;
    if (bytes > (256u << 20)) {
        platform::Printf("Picture %s: %u x %u is too large\n", name, width, height);
        return nullptr;
    }
    uint8_t* image = static_cast<uint8_t*>(MallocAligned(16, static_cast<unsigned>(bytes)));
    // Copies everything ahead of the pixels, palette included, so the data offset in the copied
    // header stays right.
    std::memcpy(image, source.m_image, offset);
    // Rows ended early, skipped pixels and the rest after the last code are 0.
    std::memset(image + offset, 0, bytes - offset);
    RleWriter w{image + offset, stride, width, height, four};

    const uint8_t* in = source.m_pixels;
    const uint8_t* end = source.m_image + source.m_size;
    const char* fault = nullptr;
    while (fault == nullptr) {
        // Each code takes at least two bytes. Data that stops without an end-of-image code ends up
        // here too and counts as a fault.
        if (end - in < 2) {
            fault = "its codes run past the file";
            break;
        }
        const uint8_t count = in[0], value = in[1];
        in += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its value, high half first: count 5 with
            // value 0x3A writes 3, A, 3, A, 3.
            for (uint32_t i = 0; i < count && fault == nullptr; ++i)
                if (!w.Put(four ? uint8_t((i & 1) ? value & 0x0F : value >> 4) : value)) fault = "its codes run past the image";
            continue;
        }
        if (value == 0) {  // end of row
            // y may step past the last row here. That is no fault by itself, because Put refuses
            // only when another pixel follows.
            w.x = 0;
            ++w.y;
        } else if (value == 1) {  // end of image
            break;
        } else if (value == 2) {  // delta
            if (end - in < 2) {
                fault = "its codes run past the file";
                break;
            }
            // The move is worked out as one linear position, so an x beyond the row carries into
            // the next. At width 10, from x 8, y 1, a delta of 5 and 2 gives 10 + 8 + 5 + 20 = 43,
            // which is x 3, y 4.
            const uint64_t at = uint64_t(w.y) * width + w.x + in[0] + uint64_t(in[1]) * width;
            in += 2;
            // A position just past the last pixel is allowed, since an end-of-image code may
            // follow; a pixel written there fails in Put.
            if (at > uint64_t(width) * height) {
                fault = "its codes run past the image";
                break;
            }
            w.y = static_cast<uint32_t>(at / width);
            w.x = static_cast<uint32_t>(at % width);
        } else {  // literal run, padded to an even byte count
            const uint32_t n = value;
            const uint32_t literalBytes = four ? (n + 1) / 2 : n;
            // Five 4-bit literals fill 3 bytes but take up 4 in the file; the padding must be
            // skipped or the next code would be read one byte early.
            const uint32_t padded = (literalBytes + 1) & ~1u;
            if (uint32_t(end - in) < padded) {
                fault = "its codes run past the file";
                break;
            }
            for (uint32_t i = 0; i < n && fault == nullptr; ++i) {
                const uint8_t v = four ? uint8_t((i & 1) ? in[i / 2] & 0x0F : in[i / 2] >> 4) : in[i];
                if (!w.Put(v)) fault = "its codes run past the image";
            }
            in += padded;
        }
    }
    if (fault != nullptr) {
        platform::Printf("Picture %s: %s\n", name, fault);
        // A picture with a fault is dropped whole; pixels decoded so far are not returned.
        Free(image);
        return nullptr;
    }
    const uint32_t imageSize = stride * height;
    // Only the file size, compression and image size change. The height keeps its sign, so the row
    // order stays that of the source.
    platform::WriteU32LE(image + 2, static_cast<uint32_t>(bytes));
    platform::WriteU32LE(image + 30, RleBitmap::kNone);
    platform::WriteU32LE(image + 34, imageSize);
    // Init reads the patched headers back, and the buffer now belongs to the new picture.
    return new RleBitmap(image, static_cast<uint32_t>(bytes), true, name);
}

// ---- ActPalette ----

ActPalette::ActPalette(const char* path) {
    bool owns = true;
    int size = 0;
    m_colours = static_cast<uint8_t*>(LoadResourceData(path, &owns, &size));
    m_ownsData = owns;
    // An incomplete last triplet is not counted: 772 bytes give 257 colours.
    m_count = size < 0 ? 0u : uint32_t(size) / 3;
}

ActPalette::ActPalette(const char* path, uint32_t size) : ActPalette(path) {
    // Only the count shrinks; the whole file stays loaded, and a size beyond the file changes
    // nothing.
    if (size / 3 < m_count) m_count = size / 3;
}

ActPalette::ActPalette(void* data, uint32_t size, bool ownsData)
    : m_count(size / 3), m_colours(static_cast<uint8_t*>(data)), m_ownsData(ownsData) {}

ActPalette::~ActPalette() {
    if (m_ownsData && m_colours != nullptr) Free(m_colours);
}

// ---- Collections ----

namespace {

const char* ChildText(const XmlNode* element, const char* name) {
    const XmlNode* n = element->SelectSingleNode(name);
    return n != nullptr ? n->NodeValue() : nullptr;
}

// Calls add(path, group) for every "FILENAME" of the element under "PATH".
template <class Add>
int ForEachListedFile(const XmlNode* element, Add add) {
    const char* folder = ChildText(element, "PATH");
    const char* group = ChildText(element, "LABEL");
    int added = 0;
    for (const XmlNode* f = element->FirstChild(); f != nullptr; f = f->NextSibling()) {
        if (std::strcmp(f->NodeName(), "FILENAME") != 0 || f->NodeValue() == nullptr) continue;
        // The joined path is also the name registered: PATH "a/b" with FILENAME "c.bmp" gives
        // "a/b/c.bmp". Without a PATH the file name is used as it stands.
        const std::string path =
            folder != nullptr && folder[0] != '\0' ? std::string(folder) + "/" + f->NodeValue() : std::string(f->NodeValue());
        // Counts what was really added, so a name that is already registered does not add to the
        // total.
        if (add(path.c_str(), group != nullptr ? group : "")) ++added;
    }
    return added;
}

}  // namespace

void BitMapCollection::DestroyResource(void* handle) {
    auto owned = m_owned.find(handle);
    if (owned != m_owned.end() && owned->second) delete static_cast<RleBitmap*>(handle);
    // The entry goes as well, so a later object at the same address does not inherit this
    // ownership.
    if (owned != m_owned.end()) m_owned.erase(owned);
}

int BitMapCollection::LoadFromXml(const XmlNode* element) {
    return ForEachListedFile(element, [this](const char* path, const char* group) { return AddFromFile(path, group) != nullptr; });
}

RleBitmap* BitMapCollection::AddFromFile(const char* path, const char* group) {
    // Looked up first, so a file already registered is not loaded again; null here means nothing
    // new was added.
    if (Find(path) != nullptr) return nullptr;
    RleBitmap* bitmap = new RleBitmap(path);
    // A picture whose headers were refused is still registered and returned, so callers need
    // HasData and not just a null test.
    if (!Add(bitmap, path, group, true)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

RleBitmap* BitMapCollection::AddFromMemory(void* data, uint32_t size, const char* name, const char* group) {
    if (Find(name) != nullptr) return nullptr;
    // Two separate ownerships: the data stays the caller's and must outlive the picture, while the
    // picture object belongs to the collection.
    RleBitmap* bitmap = new RleBitmap(data, size, false, name);
    if (!Add(bitmap, name, group, true)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

RleBitmap* BitMapCollection::GetBitmap(const RleBitmap* source) {
    if (source == nullptr) return nullptr;
    auto name = m_namesByHandle.find(const_cast<RleBitmap*>(source));
    auto label = m_labelByHandle.find(const_cast<RleBitmap*>(source));
    const std::string sourceName = name != m_namesByHandle.end() ? std::string(name->second.c_str()) : std::string();
    const std::string decodedName = sourceName + "*";
    const std::string group = (label != m_labelByHandle.end() ? std::string(label->second.c_str()) : std::string()) + "*";
    // A decoded copy from an earlier call is reused until it is removed: "logo" is looked for as
    // "logo*".
    if (void* known = Find(decodedName.c_str())) return static_cast<RleBitmap*>(known);
    RleBitmap* decoded = DecodeRleBitmap(*source, sourceName.c_str());
    if (decoded == nullptr) return nullptr;
    Add(decoded, decodedName.c_str(), group.c_str(), true);
    return decoded;
}

void ActPaletteCollection::DestroyResource(void* handle) {
    auto owned = m_owned.find(handle);
    if (owned != m_owned.end() && owned->second) delete static_cast<ActPalette*>(handle);
    if (owned != m_owned.end()) m_owned.erase(owned);
}

int ActPaletteCollection::LoadFromXml(const XmlNode* element) {
    return ForEachListedFile(element, [this](const char* path, const char* group) { return AddFromFile(path, group) != nullptr; });
}

ActPalette* ActPaletteCollection::AddFromFile(const char* path, const char* group) {
    if (Find(path) != nullptr) return nullptr;
    ActPalette* palette = new ActPalette(path);
    if (!Add(palette, path, group, true)) {
        delete palette;
        return nullptr;
    }
    return palette;
}

ActPalette* ActPaletteCollection::AddFromFile(const char* path, uint32_t size, const char* group) {
    // The name is the path alone, so a palette already registered from this file is a duplicate
    // even when the size differs.
    if (Find(path) != nullptr) return nullptr;
    ActPalette* palette = new ActPalette(path, size);
    if (!Add(palette, path, group, true)) {
        delete palette;
        return nullptr;
    }
    return palette;
}

ActPalette* ActPaletteCollection::AddFromMemory(void* data, uint32_t size, const char* name, const char* group) {
    if (Find(name) != nullptr) return nullptr;
    ActPalette* palette = new ActPalette(data, size, false);
    if (!Add(palette, name, group, true)) {
        delete palette;
        return nullptr;
    }
    return palette;
}
