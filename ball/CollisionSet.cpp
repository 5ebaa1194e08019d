/*
 * Carries the collision set between three forms: text in metres, binary records in centimetres,
 * and the faces in metres that the ball searches. CollisionSetDesc is the hub: ParseCollisionText
 * and ReadCollisionSet produce it, while WriteCollisionSet and the CollisionSet constructor
 * consume it. Load runs the path from file bytes through the description to faces with normals.
 * Binary input is bounds-checked at each read, and bad input stops through FatalErrorf instead of
 * returning a partial set.
 */
#include "ball/CollisionSet.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"

namespace {

// One stride serves both kinds of vertex. A face vertex fills bytes 0 to 5, a footprint vertex
// bytes 0 to 1 and 4 to 5; the writer leaves the rest zero.
constexpr uint32_t kVertexBytes = 8;
constexpr uint32_t kFaceHeaderBytes = 8;

// Grows the file image at its end and hands out positions as byte offsets, not pointers, because a
// later Reserve may move the vector's storage. U32At and S16At only overwrite, so the bytes they
// touch must have been reserved first.
class Writer {
public:
    uint32_t Here() const { return static_cast<uint32_t>(m_bytes.size()); }
    uint32_t Reserve(uint32_t n) {
        uint32_t at = Here();
        // The new bytes are zero, so fields nothing writes later, such as a face's first 8 bytes,
        // come out as 0.
        m_bytes.resize(m_bytes.size() + n, 0);
        return at;
    }
    void U32At(uint32_t at, uint32_t v) { platform::WriteU32LE(&m_bytes[at], v); }
    void S16At(uint32_t at, int16_t v) { platform::WriteS16LE(&m_bytes[at], v); }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

uint32_t Count32(size_t n) { return static_cast<uint32_t>(n); }

class Reader {
public:
    Reader(const uint8_t* data, size_t size, const char* name) : m_data(data), m_size(size), m_name(name) {}

    uint32_t U32(uint64_t at, const char* what) const {
        Need(at, 4, what);
        return platform::ReadU32LE(m_data + at);
    }
    int16_t S16(uint64_t at, const char* what) const {
        Need(at, 2, what);
        return platform::ReadS16LE(m_data + at);
    }
    // A count followed by `each` bytes per entry must lie inside the file.
    uint32_t Count(uint64_t at, uint64_t each, const char* what) const {
        uint32_t n = U32(at, what);
        // The product is formed in 64 bits, so even a count of 4,294,967,295 cannot wrap round to
        // a small size. In a 100-byte file, a count of 20 at byte 0 with 8 bytes each needs 160
        // bytes from byte 4 and stops here, before a caller sizes anything by it.
        Need(at + 4, each * n, what);
        return n;
    }
    void Need(uint64_t at, uint64_t bytes, const char* what) const {
        // The order of the tests matters: once at is within the size, m_size - at cannot wrap
        // below zero. In 100 bytes, 8 bytes at 96 fail because only 4 remain, while 0 bytes at 100
        // pass.
        if (at > m_size || bytes > m_size - at)
            FatalErrorf("Collision file \"%s\" is truncated or corrupt: %s at byte %llu lies beyond its %zu bytes",
                        m_name, what, static_cast<unsigned long long>(at), m_size);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    const char* m_name;
};

}  // namespace

// Lays records out parent first: each is reserved at the end of the image, then its offset is
// written into the slot its parent kept for it. One region with a 4-point footprint and one list
// holding one triangle gives the set at 0 (8 bytes), the region at 8 (44), the list at 52 (8) and
// the face at 60 (36), 96 bytes in all.
std::vector<uint8_t> WriteCollisionSet(const CollisionSetDesc& desc) {
    Writer w;
    uint32_t setAt = w.Reserve(4 + 4 * Count32(desc.regions.size()));
    w.U32At(setAt, Count32(desc.regions.size()));
    for (size_t r = 0; r < desc.regions.size(); ++r) {
        const CollisionSetDesc::Region& region = desc.regions[r];
        uint32_t footprintCount = Count32(region.footprint.size() / 2);
        uint32_t regionAt = w.Reserve(4 + 4 * Count32(region.faceLists.size()) + 4 + kVertexBytes * footprintCount);
        w.U32At(setAt + 4 + 4 * Count32(r), regionAt);
        w.U32At(regionAt, Count32(region.faceLists.size()));
        uint32_t footAt = regionAt + 4 + 4 * Count32(region.faceLists.size());
        w.U32At(footAt, footprintCount);
        for (uint32_t i = 0; i < footprintCount; ++i) {
            w.S16At(footAt + 4 + kVertexBytes * i, region.footprint[2 * i]);
            w.S16At(footAt + 4 + kVertexBytes * i + 4, region.footprint[2 * i + 1]);
        }
        for (size_t l = 0; l < region.faceLists.size(); ++l) {
            const auto& faces = region.faceLists[l];
            uint32_t listAt = w.Reserve(4 + 4 * Count32(faces.size()));
            w.U32At(regionAt + 4 + 4 * Count32(l), listAt);
            w.U32At(listAt, Count32(faces.size()));
            for (size_t f = 0; f < faces.size(); ++f) {
                uint32_t faceAt = w.Reserve(kFaceHeaderBytes + 4 + kVertexBytes * Count32(faces[f].size()));
                w.U32At(listAt + 4 + 4 * Count32(f), faceAt);
                w.U32At(faceAt + kFaceHeaderBytes, Count32(faces[f].size()));
                for (size_t v = 0; v < faces[f].size(); ++v) {
                    uint32_t at = faceAt + kFaceHeaderBytes + 4 + kVertexBytes * Count32(v);
                    w.S16At(at, faces[f][v].x);
                    w.S16At(at + 2, faces[f][v].y);
                    w.S16At(at + 4, faces[f][v].z);
                }
            }
        }
    }
    return w.Take();
}

namespace {

// The bytes the set's records take, counting each record once per offset
// that reaches it. A sound file shares no record, so this never exceeds its
// size; offsets that all point at the same records describe far more than
// the file holds, and would be read into that much memory. Walks counts and
// offsets only, and stops as soon as the total passes the file's size (each
// step adds at least 4 bytes, so that is soon).
void CheckDescribedBytes(const Reader& in, size_t size, const char* fileName) {
    // Each Count proves that one table fits in the file; the running total catches tables that fit
    // singly but overlap. A 96-byte file with one region, a 4-point footprint, one list and one
    // triangle adds 8 + 44 + 8 + 36 = 96 and passes, since only a larger total stops.
    uint64_t total = 0;
    auto add = [&](uint64_t bytes) {
        total += bytes;
        if (total > size)
            FatalErrorf("Collision file \"%s\" is corrupt: its offsets describe more than its %zu bytes", fileName,
                        size);
    };
    const uint32_t regionCount = in.Count(0, 4, "region table");
    add(4 + 4ull * regionCount);
    for (uint32_t r = 0; r < regionCount; ++r) {
        const uint64_t regionAt = in.U32(4 + 4ull * r, "region offset");
        const uint32_t listCount = in.Count(regionAt, 4, "face-list table");
        const uint64_t footAt = regionAt + 4 + 4ull * listCount;
        const uint32_t footCount = in.Count(footAt, kVertexBytes, "footprint");
        // The 8 covers two counts, the face lists' and the footprint's, which sit in the same
        // record.
        add(8 + 4ull * listCount + uint64_t(kVertexBytes) * footCount);
        for (uint32_t l = 0; l < listCount; ++l) {
            const uint64_t listAt = in.U32(regionAt + 4 + 4ull * l, "face-list offset");
            const uint32_t faceCount = in.Count(listAt, 4, "face table");
            add(4 + 4ull * faceCount);
            for (uint32_t f = 0; f < faceCount; ++f) {
                const uint64_t faceAt = in.U32(listAt + 4 + 4ull * f, "face offset");
                in.Need(faceAt, kFaceHeaderBytes, "face header");
                const uint32_t vertexCount = in.Count(faceAt + kFaceHeaderBytes, kVertexBytes, "face vertices");
                add(kFaceHeaderBytes + 4 + uint64_t(kVertexBytes) * vertexCount);
            }
        }
    }
}

}  // namespace

CollisionSetDesc ReadCollisionSet(const uint8_t* data, size_t size, const char* fileName) {
    Reader in(data, size, fileName);
    // Must run before the first resize below, so that the memory asked for stays in proportion to
    // the file's length.
    CheckDescribedBytes(in, size, fileName);
    CollisionSetDesc desc;
    uint32_t regionCount = in.Count(0, 4, "region table");
    desc.regions.resize(regionCount);
    for (uint32_t r = 0; r < regionCount; ++r) {
        CollisionSetDesc::Region& region = desc.regions[r];
        uint64_t regionAt = in.U32(4 + 4ull * r, "region offset");
        uint32_t listCount = in.Count(regionAt, 4, "face-list table");
        uint64_t footAt = regionAt + 4 + 4ull * listCount;
        uint32_t footCount = in.Count(footAt, kVertexBytes, "footprint");
        region.footprint.resize(2ull * footCount);
        for (uint32_t i = 0; i < footCount; ++i) {
            region.footprint[2 * i] = in.S16(footAt + 4 + kVertexBytes * i, "footprint vertex");
            region.footprint[2 * i + 1] = in.S16(footAt + 4 + kVertexBytes * i + 4, "footprint vertex");
        }
        region.faceLists.resize(listCount);
        for (uint32_t l = 0; l < listCount; ++l) {
            uint64_t listAt = in.U32(regionAt + 4 + 4ull * l, "face-list offset");
            uint32_t faceCount = in.Count(listAt, 4, "face table");
            auto& faces = region.faceLists[l];
            faces.resize(faceCount);
            for (uint32_t f = 0; f < faceCount; ++f) {
                uint64_t faceAt = in.U32(listAt + 4 + 4ull * f, "face offset");
                in.Need(faceAt, kFaceHeaderBytes, "face header");
                uint32_t vertexCount = in.Count(faceAt + kFaceHeaderBytes, kVertexBytes, "face vertices");
                faces[f].resize(vertexCount);
                for (uint32_t v = 0; v < vertexCount; ++v) {
                    uint64_t at = faceAt + kFaceHeaderBytes + 4 + kVertexBytes * v;
                    faces[f][v] = {in.S16(at, "face vertex"), in.S16(at + 2, "face vertex"),
                                   in.S16(at + 4, "face vertex")};
                }
            }
        }
    }
    return desc;
}

namespace {

[[noreturn]] void TextError(const char* fileName, int line, const char* what) {
    FatalErrorf("Collision description \"%s\" line %d: %s", fileName, line, what);
}

// Converts one metre value to whole centimetres. Rounding matters because decimals are rarely
// exact in binary: 0.29 * 100 comes to just under 29, and a plain cast would give 28. The limit is
// tested on the rounded value, so 327.67 gives 32767 and is kept, while 327.68 stops.
int16_t Centimetres(const std::string& token, const char* fileName, int line) {
    errno = 0;
    char* end = nullptr;
    double metres = std::strtod(token.c_str(), &end);
    // An empty token needs its own test, since strtod then stops at the terminator as if all had
    // been read. The end test rejects trailing text such as 12m, errno catches overflow such as
    // 1e999, and isfinite rejects inf and nan, which strtod accepts.
    if (token.empty() || *end != '\0' || errno != 0 || !std::isfinite(metres))
        TextError(fileName, line, "expected a number in metres");
    double cm = std::round(metres * 100.0);
    if (cm < -32768.0 || cm > 32767.0) TextError(fileName, line, "coordinate beyond 327.67 m");
    return static_cast<int16_t>(cm);
}

}  // namespace

// Statements add to the last region and last face list opened, so their order in the text carries
// the nesting.
CollisionSetDesc ParseCollisionText(const std::string& text, const char* fileName) {
    CollisionSetDesc desc;
    std::istringstream lines(text);
    std::string raw;
    int lineNo = 0;
    while (std::getline(lines, raw)) {
        ++lineNo;
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::string keyword;
        // Blank and comment-only lines are skipped after being counted, so reported line numbers
        // match the text.
        if (!(words >> keyword)) continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        if (keyword == "region") {
            desc.regions.emplace_back();
        } else if (keyword == "footprint" || keyword == "face") {
            if (desc.regions.empty()) TextError(fileName, lineNo, "no region opened yet");
            CollisionSetDesc::Region& region = desc.regions.back();
            bool isFace = keyword == "face";
            size_t per = isFace ? 3 : 2;
            // A face of 9 or 12 values passes; 10 fail the remainder test and 6 the minimum. For a
            // footprint 6 is already enough.
            if (args.size() % per != 0 || args.size() < 3 * per)
                TextError(fileName, lineNo, isFace ? "a face needs at least 3 points of x y z"
                                                   : "a footprint needs at least 3 points of x z");
            if (isFace) {
                if (region.faceLists.empty()) TextError(fileName, lineNo, "no face list opened yet");
                std::vector<CollisionVertexCm> face;
                for (size_t i = 0; i < args.size(); i += 3)
                    face.push_back({Centimetres(args[i], fileName, lineNo), Centimetres(args[i + 1], fileName, lineNo),
                                    Centimetres(args[i + 2], fileName, lineNo)});
                region.faceLists.back().push_back(std::move(face));
            } else {
                if (!region.footprint.empty()) TextError(fileName, lineNo, "the region already has a footprint");
                for (const std::string& a : args) region.footprint.push_back(Centimetres(a, fileName, lineNo));
            }
        } else if (keyword == "facelist") {
            if (desc.regions.empty()) TextError(fileName, lineNo, "no region opened yet");
            if (!args.empty()) TextError(fileName, lineNo, "facelist takes no values");
            desc.regions.back().faceLists.emplace_back();
        } else {
            TextError(fileName, lineNo, "unknown statement");
        }
    }
    // Waits until the end because a footprint may follow its region's face lists. Text with no
    // regions passes and gives an empty set.
    for (const auto& region : desc.regions)
        if (region.footprint.empty()) FatalErrorf("Collision description \"%s\": a region has no footprint", fileName);
    return desc;
}

// Flattens each region's face lists into one run, in file order, and turns centimetres into
// metres: 250 becomes 2.5. Footprints stay in centimetres.
CollisionSet::CollisionSet(const CollisionSetDesc& desc) {
    for (const auto& r : desc.regions) {
        Region region;
        region.footprint = r.footprint;
        for (const auto& list : r.faceLists)
            for (const auto& face : list) {
                CollisionFace f;
                for (const CollisionVertexCm& v : face) f.AddPoint(BallVec(v.x / 100.0f, v.y / 100.0f, v.z / 100.0f));
                f.Normal();  // computed once, here, rather than in the frame's search
                region.faces.push_back(std::move(f));
            }
        m_regions.push_back(std::move(region));
    }
}

CollisionSet CollisionSet::Load(const char* path) {
    int size = 0;
    uint8_t* data = static_cast<uint8_t*>(LoadFile_func(nullptr, path, &size));
    CollisionSet set = FromBytes(data, size_t(size), path);
    // The set keeps its own copies, so the file buffer can be released before returning.
    Free(data);
    return set;
}

size_t CollisionSet::FaceCount() const {
    size_t n = 0;
    for (const Region& r : m_regions) n += r.faces.size();
    return n;
}
