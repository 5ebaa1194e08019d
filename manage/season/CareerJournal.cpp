/*
 * Turns a career journal into the bytes of the save and back. Encoding leaves room for the card's
 * header, appends the start, the overlay, each step and the digest as length-prefixed records, and
 * seals the whole last. Decoding checks the size, magic, checksum, tag and version before it
 * parses any record, then gives each payload a reader of its own. Writing and reading of a step
 * must list the same fields in the same order, since the records carry no field names. The
 * caller's journal is replaced only when the whole image has been accepted.
 */
#include "manage/season/CareerJournal.h"

#include <cstdio>
#include <cstring>

#include "core/MemCard.h"
#include "platform/ByteOrder.h"

namespace {

// Four characters with no terminating zero, so it has to be compared by length and not as a
// string.
constexpr char kTag[4] = {'C', 'A', 'R', 'R'};
constexpr uint16_t kVersion = 1;
constexpr size_t kBodyHeader = 12;  // tag, version, zero, record count
constexpr size_t kRandomSize = 12;
constexpr size_t kMaxHumans = 64;
constexpr size_t kMaxName = 63;

// These kinds share one number space with CareerStep, whose values 3 to 7 fill the gap between
// overlay and digest. A new step must not reuse 1, 2 or 8.
enum RecordKind : uint8_t { kStart = 1, kOverlay = 2, kDigest = 8 };

class Writer {
public:
    std::vector<uint8_t> bytes;

    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        uint8_t b[2];
        platform::WriteU16LE(b, v);
        bytes.insert(bytes.end(), b, b + 2);
    }
    void U32(uint32_t v) {
        uint8_t b[4];
        platform::WriteU32LE(b, v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Raw(const uint8_t* p, size_t n) { bytes.insert(bytes.end(), p, p + n); }
    void Random(const CareerRandomState& r) {
        U32(r.season);
        U32(r.shared);
        U32(r.clock);
    }
    // A record's kind and a length filled in by End.
    size_t Begin(uint8_t kind) {
        U8(kind);
        U32(0);
        return bytes.size();
    }
    void End(size_t payloadStart) {
        // The length sits in the four bytes just before the payload. A record begun at offset 20
        // has its kind there, its length at 21 to 24 and its payload from 25; ending at 39 stores
        // 14.
        platform::WriteU32LE(bytes.data() + payloadStart - 4, static_cast<uint32_t>(bytes.size() - payloadStart));
    }
};

// Reads a payload; every read past its end fails the reader, which then
// answers zeros.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_ok && m_at == m_n; }
    // Hands out a pointer into the image without copying, so it is valid only as long as the image
    // is. Once a read has failed, later ones fail too, which lets callers read a run of fields and
    // check once at the end.
    const uint8_t* Take(size_t n) {
        // Comparing with what is left, rather than adding n to the position, cannot overflow when
        // a damaged length is huge.
        if (!m_ok || m_n - m_at < n) {
            m_ok = false;
            return nullptr;
        }
        const uint8_t* p = m_p + m_at;
        m_at += n;
        return p;
    }
    uint8_t U8() {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0;
    }
    uint16_t U16() {
        const uint8_t* p = Take(2);
        return p ? platform::ReadU16LE(p) : 0;
    }
    uint32_t U32() {
        const uint8_t* p = Take(4);
        return p ? platform::ReadU32LE(p) : 0;
    }
    CareerRandomState Random() {
        CareerRandomState r;
        r.season = U32();
        r.shared = U32();
        r.clock = U32();
        return r;
    }

private:
    const uint8_t* m_p;
    size_t m_n;
    size_t m_at = 0;
    bool m_ok = true;
};

// Always returns false, so that a caller can report and leave in one statement. A null error is
// allowed, and text beyond the buffer is cut off.
bool Fail(std::string* error, const char* format, unsigned a = 0, unsigned b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    if (error) *error = text;
    return false;
}

// The step's own value serves as the record kind. Only the fields its kind uses are written; the
// others come back from decoding with their defaults.
void WriteEntry(Writer& w, const CareerEntry& e) {
    const size_t at = w.Begin(static_cast<uint8_t>(e.step));
    switch (e.step) {
    case CareerStep::Day:
        w.U16(e.day);
        w.Random(e.random);
        break;
    case CareerStep::HumanDay:
        w.U16(e.day);
        w.U16(e.fixture);
        w.Random(e.random);
        break;
    case CareerStep::Result:
        w.U16(e.result.fixture);
        w.U16(e.result.shootoutGoals[0]);
        w.U16(e.result.shootoutGoals[1]);
        w.Random(e.random);
        for (const auto& goals : e.result.goals) {
            w.U8(static_cast<uint8_t>(goals.size()));
            for (uint32_t g : goals) w.U32(g);
        }
        for (const auto& players : e.result.players) {
            w.U8(static_cast<uint8_t>(players.size()));
            for (const auto& record : players) w.Raw(record.data(), record.size());
        }
        break;
    case CareerStep::Market:
        w.U8(static_cast<uint8_t>(e.move.action));
        // Negative numbers keep their bit pattern: a player of -1 is stored as 65535 and cast back
        // to -1 when read.
        w.U16(static_cast<uint16_t>(e.move.player));
        w.U16(static_cast<uint16_t>(e.move.club));
        w.U32(e.move.amount);
        w.U8(e.move.flag);
        w.Random(e.random);
        break;
    case CareerStep::SeasonEnd:
        w.Random(e.random);
        break;
    }
    w.End(at);
}

// Fills the entry from one payload. Counts and the market action are checked as they are read,
// while a payload that is too short or too long is caught by the single check at the end.
bool ReadEntry(uint8_t kind, Reader& r, CareerEntry& e, unsigned index, std::string* error) {
    e.step = static_cast<CareerStep>(kind);
    switch (kind) {
    case static_cast<uint8_t>(CareerStep::Day):
        e.day = r.U16();
        e.random = r.Random();
        break;
    case static_cast<uint8_t>(CareerStep::HumanDay):
        e.day = r.U16();
        e.fixture = r.U16();
        e.random = r.Random();
        break;
    case static_cast<uint8_t>(CareerStep::Result): {
        e.result.fixture = r.U16();
        e.result.shootoutGoals[0] = r.U16();
        e.result.shootoutGoals[1] = r.U16();
        e.random = r.Random();
        for (auto& goals : e.result.goals) {
            const unsigned n = r.U8();
            // The count byte could say up to 255, so 251 to 255 can be stored but are refused
            // here.
            if (n > CareerResult::kMaxGoals) return Fail(error, "record %u: %u goals, more than a match holds", index, n);
            for (unsigned i = 0; i < n && r.Ok(); ++i) goals.push_back(r.U32());
        }
        for (auto& players : e.result.players) {
            const unsigned n = r.U8();
            if (n > CareerResult::kMaxPlayers)
                return Fail(error, "record %u: %u player records, more than a side holds", index, n);
            for (unsigned i = 0; i < n; ++i) {
                const uint8_t* p = r.Take(CareerResult::kPlayerRecordSize);
                // A short payload only ends the loop; the reader remembers the failure and the
                // length check below reports it.
                if (!p) break;
                CareerResult::PlayerRecord record;
                std::memcpy(record.data(), p, record.size());
                players.push_back(record);
            }
        }
        break;
    }
    case static_cast<uint8_t>(CareerStep::Market): {
        const uint8_t action = r.U8();
        // Checked before the cast, so the entry never holds an action outside the enumeration's
        // four.
        if (action < 1 || action > 4) return Fail(error, "record %u: unknown market move %u", index, action);
        e.move.action = static_cast<CareerMarketAction>(action);
        e.move.player = static_cast<int16_t>(r.U16());
        e.move.club = static_cast<int16_t>(r.U16());
        e.move.amount = r.U32();
        e.move.flag = r.U8();
        e.random = r.Random();
        break;
    }
    case static_cast<uint8_t>(CareerStep::SeasonEnd):
        e.random = r.Random();
        break;
    default:
        return Fail(error, "record %u: unknown kind %u", index, kind);
    }
    // Holds for every kind: a short payload has failed the reader and a long one leaves bytes
    // unread. A market move, for example, must be exactly 1 + 2 + 2 + 4 + 1 + 12 = 22 bytes.
    if (!r.AtEnd()) return Fail(error, "record %u (kind %u): wrong length", index, kind);
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeCareer(const CareerJournal& journal) {
    Writer w;
    // Room for the card's header, filled in by Seal once the body is complete.
    w.bytes.resize(kMcHeaderSize);
    w.Raw(reinterpret_cast<const uint8_t*>(kTag), 4);
    w.U16(kVersion);
    w.U16(0);
    // The three extra records are the start, the overlay and the digest, so a journal of 5 steps
    // announces 8.
    w.U32(static_cast<uint32_t>(journal.entries.size() + 3));

    size_t at = w.Begin(kStart);
    w.U16(journal.start.year);
    w.U32(static_cast<uint32_t>(journal.start.seed));
    w.U8(static_cast<uint8_t>(journal.start.humans.size()));
    for (uint16_t team : journal.start.humans) w.U16(team);
    // Cut to the longest name decoding accepts; a name of 70 bytes is stored as its first 63.
    const size_t nameLength = std::min(journal.start.seasonName.size(), kMaxName);
    w.U8(static_cast<uint8_t>(nameLength));
    w.Raw(reinterpret_cast<const uint8_t*>(journal.start.seasonName.data()), nameLength);
    w.Random(journal.start.random);
    w.End(at);

    at = w.Begin(kOverlay);
    w.U32(journal.overlaySize);
    w.Raw(journal.overlay.data(), journal.overlay.size());
    w.End(at);

    for (const CareerEntry& e : journal.entries) WriteEntry(w, e);

    at = w.Begin(kDigest);
    w.U16(journal.digestDay);
    w.U32(journal.digestSteps);
    w.Raw(journal.digest.data(), journal.digest.size());
    w.End(at);

    McChecksumFile header;
    // Must stay the last change to the bytes, because the checksum covers the body and any later
    // edit would make the image fail to decode.
    header.Seal(w.bytes.data(), w.bytes.size());
    // A member of a local is not moved implicitly on return, so without the move the whole image
    // would be copied.
    return std::move(w.bytes);
}

bool DecodeCareer(const uint8_t* image, size_t size, CareerJournal* journal, std::string* error) {
    // Also guarantees that the tag, version and record count below can be read, so the first Take
    // cannot return null.
    if (size < kMcHeaderSize + kBodyHeader) return Fail(error, "%u bytes, too short for a career", unsigned(size));
    if (std::memcmp(image, kMcMagic, 4) != 0) return Fail(error, "not a memory-card save (bad magic)");
    // Comes before any parsing, so a damaged file is reported as damaged and not as some odd
    // record.
    if (platform::ReadU32LE(image + 4) != McChecksumFile::ComputeChecksum(image, size))
        return Fail(error, "checksum mismatch");
    Reader body(image + kMcHeaderSize, size - kMcHeaderSize);
    if (std::memcmp(body.Take(4), kTag, 4) != 0) return Fail(error, "not a career save");
    const unsigned version = body.U16();
    if (version != kVersion) return Fail(error, "career save version %u, this program reads %u", version, kVersion);
    body.U16();
    const uint32_t records = body.U32();
    // Each record takes at least its five header bytes.
    if (records < 3 || records > (size - kMcHeaderSize - kBodyHeader) / 5)
        return Fail(error, "%u records do not fit the file", records);

    CareerJournal out;
    for (uint32_t i = 0; i < records; ++i) {
        const uint8_t kind = body.U8();
        const uint32_t length = body.U32();
        const uint8_t* payload = body.Take(length);
        if (!payload) return Fail(error, "record %u: runs past the end of the file", i);
        // Limited to this record's payload, so a wrong count inside it cannot read on into the
        // next record.
        Reader r(payload, length);
        const bool first = i == 0, second = i == 1, last = i + 1 == records;
        // Comparing the two conditions catches both errors at once: another kind in this place,
        // and this kind in another place. The next two lines work the same way.
        if (first != (kind == kStart)) return Fail(error, "record %u: the career's start must come first, once", i);
        if (second != (kind == kOverlay)) return Fail(error, "record %u: the overlay must come second, once", i);
        if (last != (kind == kDigest)) return Fail(error, "record %u: the digest must come last, once", i);
        if (kind == kStart) {
            out.start.year = r.U16();
            out.start.seed = static_cast<int32_t>(r.U32());
            const unsigned humans = r.U8();
            // A payload that ends before this byte reads as zero teams and is refused here too.
            if (humans == 0 || humans > kMaxHumans) return Fail(error, "record 0: %u human teams", humans);
            for (unsigned h = 0; h < humans; ++h) out.start.humans.push_back(r.U16());
            const unsigned nameLength = r.U8();
            if (nameLength > kMaxName) return Fail(error, "record 0: a season name of %u bytes", nameLength);
            if (const uint8_t* name = r.Take(nameLength))
                out.start.seasonName.assign(reinterpret_cast<const char*>(name), nameLength);
            out.start.random = r.Random();
            if (!r.AtEnd()) return Fail(error, "record 0 (start): wrong length");
        } else if (kind == kOverlay) {
            out.overlaySize = r.U32();
            // Ok is tested first because a payload under four bytes would make the subtraction
            // wrap. The stored bytes may be fewer than the full size: 10 bytes of an overlay of
            // 100 mean that the other 90 are zero.
            if (!r.Ok() || length - 4 > out.overlaySize)
                return Fail(error, "record 1: the overlay's bytes do not fit its size");
            out.overlay.assign(payload + 4, payload + length);
        } else if (kind == kDigest) {
            out.digestDay = r.U16();
            out.digestSteps = r.U32();
            // Covering fewer steps than the journal holds is allowed, since a result may have been
            // appended after the digest was taken; covering more is not.
            if (out.digestSteps > records - 3) return Fail(error, "record %u: the digest covers %u steps", i, out.digestSteps);
            if (const uint8_t* digest = r.Take(16)) std::memcpy(out.digest.data(), digest, 16);
            if (!r.AtEnd()) return Fail(error, "record %u (digest): wrong length", i);
        } else {
            CareerEntry e;
            if (!ReadEntry(kind, r, e, i, error)) return false;
            out.entries.push_back(std::move(e));
        }
    }
    if (!body.AtEnd()) return Fail(error, "bytes after the last record");
    *journal = std::move(out);
    return true;
}

std::string CareerDigestText(const std::array<uint8_t, 16>& digest) {
    std::string text;
    // Two digits and the terminating zero; the format pads, so a byte of 10 gives 0a and the text
    // keeps its 32 digits.
    char hex[3];
    for (uint8_t byte : digest) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}
