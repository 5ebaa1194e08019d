/*
 * Keeps the user's edits in one heap block of fixed size: team flags, face file slots, then packed
 * entries of varying length. An entry's length is not stored but follows from its type, so Find
 * walks from header to header using DataLength, and the name sizes have to be set before name
 * entries are added or walked. m_used marks the end of the entries; Append writes there and
 * RemoveAt closes the gap.
 */
#include "data/CustomisationBuffer.h"

#include <cstring>

#include "data/StatsRecords.h"
#include "platform/ByteOrder.h"

using namespace Customisation;

CustomisationBuffer::CustomisationBuffer() : m_bytes(new uint8_t[kBufferSize]) {
    // The 0xFF fill also marks the CamFace slots as free, since their ids then read as -1. The
    // flags must be zeroed after it.
    std::memset(m_bytes, 0xFF, kBufferSize);
    std::memset(m_bytes, 0, kTeamFlagsSize);
}

CustomisationBuffer::~CustomisationBuffer() { delete[] m_bytes; }

uint32_t CustomisationBuffer::DataLength(uint16_t type) const {
    // Rounds odd lengths up, so 5 becomes 6 and the next header starts at an even offset.
    auto even = [](uint32_t n) { return (n + 1) & ~1u; };
    switch (type) {
        case kTeam: return TeamStats::kSize;
        case kPlayer: return PlayerStats::kSize;
        // The name lengths are 0 until SetNameSizes is called, and until then these types count as
        // unknown.
        case kTeamName: return even(m_names.teamName);
        case kShortTeamName: return even(m_names.shortTeamName);
        case kFirstName: return even(m_names.firstName);
        case kSurname: return even(m_names.surname);
        case kAbility: return AbilityStats::kSize;
        case kLikeness: return even(LikenessStats::kSize);
        case kKit: return even(SingleKitData::kSize);
        case kFlag: return LayerData::kSize;
        case kNewPlayer: return NewPlayerSeed::kSize;
        default: return 0;
    }
}

void CustomisationBuffer::Reset() {
    std::memset(m_bytes, 0, kTeamFlagsSize);
    ClearEntries();
}

void CustomisationBuffer::ClearEntries() {
    std::memset(m_bytes + kEntryAreaStart, 0xFF, kEntryAreaSize);
    m_used = 0;
}

// Header fields are read byte order aware, as little-endian, so the block has the same layout on
// any machine.
uint16_t CustomisationBuffer::TypeAt(uint32_t offset) const { return platform::ReadU16LE(EntryAt(offset)); }
uint16_t CustomisationBuffer::IdAt(uint32_t offset) const { return platform::ReadU16LE(EntryAt(offset) + 2); }
uint16_t CustomisationBuffer::SubIdAt(uint32_t offset) const { return platform::ReadU16LE(EntryAt(offset) + 4); }
void CustomisationBuffer::SetIdAt(uint32_t offset, uint16_t id) { platform::WriteU16LE(EntryAt(offset) + 2, id); }
void CustomisationBuffer::SetSubIdAt(uint32_t offset, uint16_t subId) {
    platform::WriteU16LE(EntryAt(offset) + 4, subId);
}

// `from` must be the start of an entry. To go on after a hit, pass its offset plus its
// EntryLength.
int32_t CustomisationBuffer::Find(uint16_t type, int32_t id, uint32_t from) const {
    for (uint32_t at = from; at < m_used; at += EntryLength(at)) {
        const uint16_t t = TypeAt(at);
        // Without a known length the next header cannot be found, so the search ends here.
        if (DataLength(t) == 0) return -1;  // the walk already refused such a buffer
        if (t == type && (id == -1 || IdAt(at) == static_cast<uint16_t>(id))) return static_cast<int32_t>(at);
    }
    return -1;
}

bool CustomisationBuffer::Append(uint16_t type, uint16_t id, uint16_t subId, const uint8_t* data) {
    const uint32_t length = DataLength(type);
    // Checked before the first write, so a refused entry leaves the buffer untouched.
    if (length == 0 || kEntryHeaderSize + length > FreeBytes()) return false;
    uint8_t* entry = EntryAt(m_used);
    platform::WriteU16LE(entry, type);
    platform::WriteU16LE(entry + 2, id);
    platform::WriteU16LE(entry + 4, subId);
    std::memset(entry + kEntryHeaderSize, 0xFF, length);
    std::memcpy(entry + kEntryHeaderSize, data, length);
    m_used += kEntryHeaderSize + length;
    return true;
}

void CustomisationBuffer::RemoveAt(uint32_t offset) {
    // Read the length first: the move overwrites the header it comes from. Entries behind this one
    // shift down, so a loop that removes must look at the same offset again, and offsets held for
    // later entries go stale.
    const uint32_t length = EntryLength(offset);
    uint8_t* entry = EntryAt(offset);
    std::memmove(entry, entry + length, m_used - offset - length);
    m_used -= length;
    // m_used is already lowered here, so this refills exactly the freed tail.
    std::memset(EntryAt(m_used), 0xFF, length);
}

// Only the value 1 counts as customised; a team outside the flags never is.
bool CustomisationBuffer::IsTeamCustomised(int team) const {
    return team >= 0 && team < static_cast<int>(kTeamFlagsSize) && m_bytes[team] == 1;
}

void CustomisationBuffer::SetTeamCustomised(int team, bool customised) {
    if (team >= 0 && team < static_cast<int>(kTeamFlagsSize)) m_bytes[team] = customised ? 1 : 0;
}

// Asking for -1 finds the first free slot, which is why the callers turn negative players away.
int CustomisationBuffer::CamFaceSlotOf(int16_t player) const {
    for (uint32_t i = 0; i < kNumCamFaceSlots; ++i)
        if (platform::ReadS16LE(m_bytes + kTeamFlagsSize + i * kCamFaceSlotSize) == player) return static_cast<int>(i);
    return -1;
}

bool CustomisationBuffer::AddCamFacePlayer(int16_t player, const char* fileName) {
    const int slot = CamFaceSlotOf(-1);
    if (slot < 0 || player < 0) return false;
    uint8_t* at = m_bytes + kTeamFlagsSize + slot * kCamFaceSlotSize;
    platform::WriteS16LE(at, player);
    std::memset(at + 2, 0, kCamFaceNameSize);
    // Copies at most 9 characters over the zeroed field, so a longer name is cut and the last byte
    // stays the terminator.
    std::strncpy(reinterpret_cast<char*>(at + 2), fileName, kCamFaceNameSize - 1);
    return true;
}

void CustomisationBuffer::ClearCamFaces() {
    for (uint32_t i = 0; i < kNumCamFaceSlots; ++i) {
        uint8_t* slot = m_bytes + kTeamFlagsSize + i * kCamFaceSlotSize;
        platform::WriteS16LE(slot, -1);
        std::memset(slot + 2, 0, kCamFaceNameSize);
    }
}

void CustomisationBuffer::RemoveCamFacePlayer(int16_t player) {
    const int slot = CamFaceSlotOf(player);
    if (slot < 0 || player < 0) return;
    uint8_t* at = m_bytes + kTeamFlagsSize + slot * kCamFaceSlotSize;
    platform::WriteS16LE(at, -1);
    std::memset(at + 2, 0, kCamFaceNameSize);
}

// The pointer leads into the buffer itself: the text changes when the slot is cleared or reused,
// and it ends with the buffer.
const char* CustomisationBuffer::GetCamFaceFilename(int16_t player) const {
    const int slot = player < 0 ? -1 : CamFaceSlotOf(player);
    if (slot < 0) return nullptr;
    return reinterpret_cast<const char*>(m_bytes + kTeamFlagsSize + slot * kCamFaceSlotSize + 2);
}
