#pragma once
// The customisation buffer: the user's edits of the stats database in one
// fixed block that the menus save to and load from the memory card whole.
//
//   0-935        one flag byte per team id (1: customised)
//   936-2135     100 CamFace slots of 12 bytes: s16 player id (-1 free) and
//                a zero-terminated face file name of 10 bytes
//   2136-end     entries one after another, the rest filled with 0xFF
//
// Entry: u16 type, u16 id, u16 sub-id, then the record's bytes, padded to an
// even length. This class only keeps the bytes in order; what an entry means
// is the database's business.
#include <cstddef>
#include <cstdint>

namespace Customisation {

enum Type : uint16_t {
    kTeam = 1,
    kPlayer = 2,
    kTeamName = 3,
    kShortTeamName = 4,
    kFirstName = 5,
    kSurname = 6,
    kAbility = 7,
    kLikeness = 8,
    kKit = 9,
    kFlag = 10,
    kNewPlayer = 11,
    kEnd = 0xFFFF,
};

inline constexpr uint32_t kBufferSize = 297984;
inline constexpr uint32_t kTeamFlagsSize = 936;
inline constexpr uint32_t kCamFaceSize = 1200;
inline constexpr uint32_t kNumCamFaceSlots = 100;
inline constexpr uint32_t kCamFaceSlotSize = 12;
inline constexpr uint32_t kCamFaceNameSize = 10;
inline constexpr uint32_t kEntryAreaStart = kTeamFlagsSize + kCamFaceSize;
inline constexpr uint32_t kEntryAreaSize = kBufferSize - kEntryAreaStart;
inline constexpr uint32_t kEntryHeaderSize = 6;

// Entry lengths in bytes of the four name records (the stats header's).
struct NameEntrySizes {
    uint32_t teamName = 0;
    uint32_t shortTeamName = 0;
    uint32_t firstName = 0;
    uint32_t surname = 0;
};

}  // namespace Customisation

class CustomisationBuffer {
public:
    CustomisationBuffer();
    ~CustomisationBuffer();
    CustomisationBuffer(const CustomisationBuffer&) = delete;
    CustomisationBuffer& operator=(const CustomisationBuffer&) = delete;

    void SetNameSizes(const Customisation::NameEntrySizes& sizes) { m_names = sizes; }
    const Customisation::NameEntrySizes& NameSizes() const { return m_names; }

    // Data length of an entry type, pad byte included; 0 for an unknown type.
    uint32_t DataLength(uint16_t type) const;

    uint8_t* Bytes() { return m_bytes; }
    const uint8_t* Bytes() const { return m_bytes; }

    // Team flags and entries back to the empty state; CamFace slots stay.
    void Reset();
    // The entry area only: all 0xFF, nothing used.
    void ClearEntries();

    uint32_t UsedLength() const { return m_used; }
    void SetUsedLength(uint32_t used) { m_used = used; }
    uint32_t FreeBytes() const { return Customisation::kEntryAreaSize - m_used; }

    // ---- Entries, by offset from the entry area's start ----
    uint16_t TypeAt(uint32_t offset) const;
    uint16_t IdAt(uint32_t offset) const;
    uint16_t SubIdAt(uint32_t offset) const;
    void SetIdAt(uint32_t offset, uint16_t id);
    void SetSubIdAt(uint32_t offset, uint16_t subId);
    uint8_t* DataAt(uint32_t offset) { return EntryAt(offset) + Customisation::kEntryHeaderSize; }
    const uint8_t* DataAt(uint32_t offset) const { return EntryAt(offset) + Customisation::kEntryHeaderSize; }
    // Full length of the entry at the offset (header, data and pad).
    uint32_t EntryLength(uint32_t offset) const {
        return Customisation::kEntryHeaderSize + DataLength(TypeAt(offset));
    }

    // The offset of the first entry of the type whose id matches (id -1
    // matches any), from `from` on; -1 when none.
    int32_t Find(uint16_t type, int32_t id, uint32_t from = 0) const;
    // Appends an entry (the data is `DataLength(type)` bytes; a pad byte is
    // written as 0xFF). False, changing nothing, when it does not fit.
    bool Append(uint16_t type, uint16_t id, uint16_t subId, const uint8_t* data);
    // Removes the entry at the offset: the tail moves down over it and the
    // freed end is refilled with 0xFF.
    void RemoveAt(uint32_t offset);

    // ---- Team flags ----
    bool IsTeamCustomised(int team) const;
    void SetTeamCustomised(int team, bool customised);

    // ---- CamFace slots ----
    void ClearCamFaces();
    bool AddCamFacePlayer(int16_t player, const char* fileName);
    void RemoveCamFacePlayer(int16_t player);
    // Null when the player has no slot. The name is always terminated.
    const char* GetCamFaceFilename(int16_t player) const;

private:
    uint8_t* EntryAt(uint32_t offset) { return m_bytes + Customisation::kEntryAreaStart + offset; }
    const uint8_t* EntryAt(uint32_t offset) const { return m_bytes + Customisation::kEntryAreaStart + offset; }
    int CamFaceSlotOf(int16_t player) const;

    uint8_t* m_bytes;
    uint32_t m_used = 0;
    Customisation::NameEntrySizes m_names;
};
