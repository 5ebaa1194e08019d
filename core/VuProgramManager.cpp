/*
 * Loads microprograms into the two vector units and tracks which are resident. Each program
 * prebuilds a DMA chain whose load addresses are filled in just before an upload. A library maps
 * entries to programs; its first program loads at micro address 0, and the rest share the memory
 * behind it through a ring of slots. Libraries must be made before InitVuMicroCode sizes their
 * caches, and an entry's address holds only while its program is resident. The last functions
 * prepare vector unit 0's data memory for skeletons.
 */
#include "core/VuProgramManager.h"

#include <cstring>
#include <new>

#include "core/CrashScreen.h"
#include "core/DmaStream.h"
#include "core/Matrix44.h"
#include "core/MemPool.h"
#include "platform/ByteOrder.h"
#include "platform/ChainWalker.h"
#include "platform/Dma.h"

VuMicroCode* gVu1MicroCode = nullptr;
VuMicroCode* gVu0MicroCode = nullptr;
VuMicroProgram* gVu0SinglePrograms[3] = {};
// Stays -1 until SelectVuMicroProgram has loaded something.
int gVu0ProgramChoice = -1;

namespace {

using platform::kVuInstructionBytes;

constexpr uint32_t kMpgCode = uint32_t(platform::kVifMpg) << 24;

// The count field has 8 bits, so 256 instructions are written as 0.
uint32_t Mpg(uint32_t instructions) { return kMpgCode | ((instructions & 0xFF) << 16); }

// One 16-byte tag: DMA tag word, address word, then a VIF no-operation and
// the MPG code in the upper half.
void PutTag(std::vector<uint8_t>& chain, uint32_t tag, uint32_t addr, uint32_t mpg) {
    size_t at = chain.size();
    // Growing may move the bytes, so the position is held as an index and pointers are taken
    // afterwards.
    chain.resize(at + 16);
    platform::WriteU32LE(&chain[at], tag);
    platform::WriteU32LE(&chain[at + 4], addr);
    platform::WriteU32LE(&chain[at + 8], 0);
    platform::WriteU32LE(&chain[at + 12], mpg);
}

// A tag that carries one instruction, padded with two no-operations.
void PutSingle(std::vector<uint8_t>& chain, const uint8_t* instruction) {
    // The MPG code sits in the tag's last word, so the instruction must follow directly; the zero
    // bytes after it are the two no-operations that fill the quadword.
    PutTag(chain, kDmaTagCnt | 1, 0, Mpg(1));
    size_t at = chain.size();
    chain.resize(at + 16, 0);
    std::memcpy(&chain[at], instruction, kVuInstructionBytes);
}

}  // namespace

// Builds the upload chain once. Reference tags point into the code itself, which must stay in
// place as long as the program lives. 260 instructions starting in mid-quadword give a single, a
// block of 256, a block of 2, a single and the end tag: 5 tags and 32+16+16+32+16 = 112 bytes.
VuMicroProgram::VuMicroProgram(const uint8_t* first, const uint8_t* end, int kind)
    : m_kind(kind), m_first(first), m_end(end), m_tagCount(0), m_chainBytes(0), m_chain(nullptr) {
    uint32_t n = Instructions();
    // Rounded up, since a partly filled slot is still taken whole.
    m_blocks = (n + kVuSlotInstructions - 1) / kVuSlotInstructions;
    std::vector<uint8_t> chain;
    const uint8_t* p = first;
    if (n > 0 && (reinterpret_cast<uintptr_t>(p) & 15) != 0) {
        // The code starts in the second half of a quadword: its first
        // instruction travels inside the chain.
        PutSingle(chain, p);
        ++m_tagCount;
        p += kVuInstructionBytes;
        --n;
    }
    // 256 instructions of 8 bytes are 0x80 quadwords, the most one MPG can load.
    for (; n >= 256; n -= 256, p += 256 * kVuInstructionBytes, ++m_tagCount)
        PutTag(chain, kDmaTagRef | 0x80, DmaAddress(p), Mpg(0));
    // A reference transfers whole quadwords of two instructions, so an odd last instruction has to
    // go inside the chain.
    if (uint32_t even = n & ~1u; even > 0) {
        PutTag(chain, kDmaTagRef | (even / 2), DmaAddress(p), Mpg(even));
        ++m_tagCount;
        p += even * kVuInstructionBytes;
        n -= even;
    }
    if (n == 1) {
        PutSingle(chain, p);
        ++m_tagCount;
    }
    // Carries no MPG code, so FillLoadAddresses passes over it, and AppendUpload can cut it off.
    PutTag(chain, kDmaTagEnd, 0, 0);
    ++m_tagCount;
    m_chainBytes = static_cast<uint32_t>(chain.size());
    // The DMA controller reads the chain in place, so it lies in the arena.
    m_chain = static_cast<uint8_t*>(MallocAligned(64, m_chainBytes));
    std::memcpy(m_chain, chain.data(), m_chainBytes);
}

VuMicroProgram::~VuMicroProgram() { Free(m_chain); }

// Each MPG loads where the previous one ended, the first at the address.
void VuMicroProgram::FillLoadAddresses(uint32_t address) {
    // The cache may place a program elsewhere each time, so the addresses are rewritten for every
    // upload. Loading the 260-instruction example at 100 gives 100, 101, 357 and 359.
    for (uint32_t at = 0; at + 16 <= m_chainBytes;) {
        uint8_t* tag = m_chain + at;
        const uint32_t w0 = platform::ReadU32LE(tag);
        const uint32_t mpg = platform::ReadU32LE(tag + 12);
        if ((mpg & 0x7F000000u) == kMpgCode) {
            platform::WriteU32LE(tag + 12, (mpg & 0xFFFF0000u) | (address & 0xFFFF));
            const uint32_t num = (mpg >> 16) & 0xFF;
            // A count of 0 stands for 256, the reverse of what Mpg does.
            address += num == 0 ? 256 : num;
        }
        at += 16;
        // A cnt tag has its data behind it in the chain, which must be skipped; a ref tag's data
        // lies elsewhere and the next tag follows at once.
        if ((w0 & 0x70000000u) == kDmaTagCnt) at += (w0 & 0xFFFF) * 16;
    }
}

void VuMicroProgram::Upload(uint32_t address, platform::DmaChannel channel) {
    FillLoadAddresses(address);
    if (channel == platform::DmaChannel::Vif1) {
        SendDmaChain(DmaAddress(m_chain));
        SynchroniseGsPaths();
    } else {
        platform::DmaSendChain(channel, DmaAddress(m_chain));
        // Waits for the channel to finish, so the chain can then be refilled for another address.
        while (platform::DmaChannelBusy(channel)) {
        }
    }
}

void VuMicroProgram::AppendUpload(DmaStream& packet, uint32_t address) {
    FillLoadAddresses(address);
    // The 16-byte end tag is left off, so the packet can continue after the upload.
    packet.Write(m_chain, m_chainBytes - 16);
}

void VuProgramCache::Invalidate() {
    // Always-resident programs keep their state because they lie outside the slots. Old addresses
    // remain in the table but mean nothing once the state is not resident.
    for (Slot& s : m_slots) s.program = -1;
    for (Program& p : m_programs)
        if (p.state == kResident) p.state = kNotResident;
    m_nextSlot = 0;
}

// Reserves consecutive slots at the ring's position and returns their micro address; the caller
// must still upload the code. A program that loses even one slot counts as not resident. It does
// not look for an existing copy and takes new slots on every call.
uint32_t VuProgramCache::MakeResident(int32_t program, uint32_t blocks) {
    if (blocks > m_slotCount)
        FatalErrorf("VuMicroCode: a program of %u blocks does not fit a cache of %u slots", blocks, m_slotCount);
    // A program must lie in one piece, so it is not split across the end. With 10 slots, position
    // 8 and 3 blocks it takes slots 0 to 2, slots 8 and 9 keep their programs, and the next
    // position is 3.
    if (m_nextSlot + blocks > m_slotCount) m_nextSlot = 0;
    for (uint32_t s = m_nextSlot; s < m_nextSlot + blocks; ++s) {
        Slot& slot = m_slots[s];
        if (slot.program >= 0 && static_cast<size_t>(slot.program) < m_programs.size())
            m_programs[slot.program].state = kNotResident;
        slot.program = program;
    }
    const uint32_t address = m_slots[m_nextSlot].address;
    // Set after the loop, because the loop may have marked this same program not resident while
    // taking over its old slots.
    if (static_cast<size_t>(program) < m_programs.size()) m_programs[program] = {kResident, address};
    m_nextSlot = m_slotCount ? (m_nextSlot + blocks) % m_slotCount : 0;
    return address;
}

uint8_t VuProgramCache::StateOf(int32_t program) const {
    return program >= 0 && static_cast<size_t>(program) < m_programs.size() ? m_programs[program].state : uint8_t{kNotResident};
}

uint32_t VuProgramCache::AddressOf(int32_t program) const {
    // Gives the last address even after eviction, so StateOf has to be asked as well.
    return program >= 0 && static_cast<size_t>(program) < m_programs.size() ? m_programs[program].address : 0;
}

VuMicroCode::VuMicroCode(uint32_t microInstructions, platform::DmaChannel channel, const uint8_t* residentFirst,
                         const uint8_t* residentEnd, const uint8_t* demandFirst, const uint8_t* demandEnd)
    : m_microInstructions(microInstructions),
      m_channel(channel),
      m_residentFirst(residentFirst),
      m_residentEnd(residentEnd),
      m_demandFirst(demandFirst),
      m_demandEnd(demandEnd) {}

VuMicroCode::~VuMicroCode() {
    // The library owns its programs but not the code ranges they point into, which are not freed
    // here.
    for (VuMicroProgram* p : m_programs) delete p;
}

// The returned index also numbers the program in the cache, whose table is sized by ResetCache;
// programs added later are not tracked until the next reset.
int VuMicroCode::AddProgram(const uint8_t* first, const uint8_t* end) {
    int kind;
    if (first >= m_residentFirst && end <= m_residentEnd) kind = VuMicroProgram::kAlwaysResident;
    else if (first >= m_demandFirst && end <= m_demandEnd) kind = VuMicroProgram::kOnDemand;
    else FatalErrorScreen("VuMicroCode: a program's code lies in neither of the library's code ranges");
    m_programs.push_back(new VuMicroProgram(first, end, kind));
    return static_cast<int>(m_programs.size() - 1);
}

void VuMicroCode::SetEntry(uint32_t entry, const uint8_t* code, bool wholeProgram) {
    if (entry >= m_entries.size()) m_entries.resize(entry + 1);
    if (m_programs.empty()) FatalErrorf("VuMicroCode: entry %u set before any program", entry);
    if (wholeProgram) {
        // Counts the offset from program 0 without a range check. Program 0 loads at micro address
        // 0, so code 5 instructions into it gives offset 5, which is its micro address too.
        m_entries[entry] = {0, static_cast<uint32_t>((code - m_programs[0]->m_first) / kVuInstructionBytes)};
        return;
    }
    // The code may point anywhere inside a program, not just at its start.
    for (size_t i = 0; i < m_programs.size(); ++i) {
        const VuMicroProgram& p = *m_programs[i];
        if (code >= p.m_first && code < p.m_end) {
            m_entries[entry] = {static_cast<int32_t>(i), static_cast<uint32_t>((code - p.m_first) / kVuInstructionBytes)};
            return;
        }
    }
    FatalErrorf("VuMicroCode: entry %u's code lies in none of the library's programs", entry);
}

const VuMicroCode::Entry& VuMicroCode::EntryAt(uint32_t entry) const {
    if (entry >= m_entries.size() || m_entries[entry].program < 0)
        FatalErrorf("VuMicroCode: entry %u is not set", entry);
    return m_entries[entry];
}

void VuMicroCode::LoadFirstProgram() {
    if (m_programs.empty()) FatalErrorScreen("VuMicroCode: the library has no programs");
    // Bypasses the cache, which is possible because ResetCache starts the slots behind this
    // program.
    m_programs[0]->Upload(0, m_channel);
}

void VuMicroCode::ResetCache() {
    const uint32_t start = m_programs.empty() ? 0 : m_programs[0]->Instructions();
    // A remainder too short for a full slot stays unused, and a first program that fills the
    // memory leaves no slots.
    const uint32_t count = start < m_microInstructions ? (m_microInstructions - start) / kVuSlotInstructions : 0;
    m_cache.m_slots.assign(count, {});
    for (uint32_t i = 0; i < count; ++i) m_cache.m_slots[i].address = start + i * kVuSlotInstructions;
    m_cache.m_slotCount = count;
    m_cache.m_nextSlot = 0;
    m_cache.m_programs.assign(m_programs.size(), {});
    // Their addresses are distances from the start of the resident range, which holds if that
    // range was loaded at micro address 0. Nothing is uploaded here, so LoadFirstProgram must do
    // that.
    for (size_t i = 0; i < m_programs.size(); ++i) {
        const VuMicroProgram& p = *m_programs[i];
        if (p.m_kind == VuMicroProgram::kAlwaysResident)
            m_cache.m_programs[i] = {VuProgramCache::kAlwaysResident,
                                     static_cast<uint32_t>((p.m_first - m_residentFirst) / kVuInstructionBytes)};
    }
}

void VuMicroCode::ClearCache() {
    // Without slots a program of one block or more cannot be loaded until ResetCache has run.
    m_cache.m_slots.clear();
    m_cache.m_programs.clear();
    m_cache.m_slotCount = 0;
    m_cache.m_nextSlot = 0;
}

// Ask IsEntryResident first: an always-resident program passed here would be given slots and
// recorded as an ordinary cached one.
uint32_t VuMicroCode::MakeResident(uint32_t entry) {
    const int32_t program = EntryAt(entry).program;
    return m_cache.MakeResident(program, m_programs[program]->m_blocks);
}

void VuMicroCode::QueueEntry(uint32_t entry, DmaStream& packet) {
    // The cache counts the program as resident from here on, before the packet has been sent, so
    // the upload must reach the unit ahead of any call to the entry.
    const uint32_t address = MakeResident(entry);
    m_programs[EntryAt(entry).program]->AppendUpload(packet, address);
}

void VuMicroCode::LoadEntry(uint32_t entry) {
    const uint32_t address = MakeResident(entry);
    m_programs[EntryAt(entry).program]->Upload(address, m_channel);
}

bool VuMicroCode::IsEntryResident(uint32_t entry) const {
    return m_cache.StateOf(EntryAt(entry).program) != VuProgramCache::kNotResident;
}

uint32_t VuMicroCode::EntryAddress(uint32_t entry) const {
    const Entry& e = EntryAt(entry);
    // A program at 600 with an entry offset of 5 gives 605.
    return m_cache.AddressOf(e.program) + e.offset;
}

void VuMicroCode::RegisterRoutine(uint32_t entry, platform::VuRoutine routine) const {
    const Entry& e = EntryAt(entry);
    // The routine is bound to the image and index stored in the code bytes, not to a micro
    // address, so it does not depend on where the cache places the program.
    const uint8_t* code = m_programs[e.program]->m_first + e.offset * kVuInstructionBytes;
    uint16_t image = 0;
    uint32_t index = 0;
    if (!platform::ReadVuHostInstruction(code, &image, &index))
        FatalErrorf("VuMicroCode: entry %u's code is not a host image", entry);
    platform::RegisterVuRoutine(image, index, routine);
}

namespace {

// Program 0 is the whole resident range, and entry e's own on-demand program is number e + 1.
// Entries below residentEntries also get such a program but resolve to program 0 at offset e.
VuMicroCode* MakeLibrary(uint32_t microInstructions, platform::DmaChannel channel, uint32_t entries,
                         uint32_t residentEntries) {
    const uint32_t residentBytes = kVuResidentInstructions * platform::kVuInstructionBytes;
    const uint32_t demandBytes = entries * kVuEntryInstructions * platform::kVuInstructionBytes;
    auto* resident = static_cast<uint8_t*>(MallocAligned(16, residentBytes));
    auto* demand = static_cast<uint8_t*>(MallocAligned(16, demandBytes));
    platform::WriteVuHostImage(resident, platform::NewVuImageId(), kVuResidentInstructions);
    platform::WriteVuHostImage(demand, platform::NewVuImageId(), entries * kVuEntryInstructions);
    auto* library = new VuMicroCode(microInstructions, channel, resident, resident + residentBytes, demand,
                                    demand + demandBytes);
    library->AddProgram(resident, resident + residentBytes);
    for (uint32_t e = 0; e < entries; ++e) {
        const uint8_t* first = demand + e * kVuEntryInstructions * platform::kVuInstructionBytes;
        library->AddProgram(first, first + kVuEntryInstructions * platform::kVuInstructionBytes);
        // The mesh programs' chains call their entries at the offset alone:
        // those lie in the resident program, from micro address 0.
        if (e < residentEntries) library->SetEntry(e, resident + e * platform::kVuInstructionBytes, true);
        else library->SetEntry(e, first, false);
    }
    return library;
}

}  // namespace

void MakeVuMicroCodeLibraries() {
    // 2048 and 512 instructions are the full micro memories of units 1 and 0. A library that
    // already exists is kept, so calling again is harmless.
    if (gVu1MicroCode == nullptr) gVu1MicroCode = MakeLibrary(2048, platform::DmaChannel::Vif1, kVu1LibraryEntries, kVu1ResidentEntries);
    if (gVu0MicroCode == nullptr) gVu0MicroCode = MakeLibrary(512, platform::DmaChannel::Vif0, kVu0LibraryEntries, 0);
}

void InitVuMicroCode() {
    if (gVu1MicroCode) gVu1MicroCode->ResetCache();
    if (gVu0MicroCode) gVu0MicroCode->ResetCache();
}

void ReleaseVuMicroCode() {
    for (VuMicroCode* code : {gVu1MicroCode, gVu0MicroCode}) {
        if (!code) continue;
        // Programs and entries survive; InitVuMicroCode makes the cache usable again. Clearing
        // keeps the vectors' capacity, hence the shrink requests that follow.
        code->ClearCache();
        code->m_cache.m_slots.shrink_to_fit();
        code->m_cache.m_programs.shrink_to_fit();
    }
}

// Choice 0 is the library's first program, 1 to 3 are the single ones at index choice - 1. All
// load at micro address 0, so each replaces the one before.
void SelectVuMicroProgram(int choice) {
    if (choice == 0) {
        if (!gVu0MicroCode) FatalErrorScreen("SelectVuMicroProgram: no vector-unit-0 library");
        gVu0MicroCode->LoadFirstProgram();
    } else if (choice >= 1 && choice <= 3 && gVu0SinglePrograms[choice - 1]) {
        gVu0SinglePrograms[choice - 1]->Upload(0, platform::DmaChannel::Vif0);
    } else {
        FatalErrorf("SelectVuMicroProgram: choice %d has no program", choice);
    }
    gVu0ProgramChoice = choice;
}

const void* g_pVu0BindHierarchy = nullptr;

void SetupVu0ForSkeletons() {
    platform::VuUnit& vu0 = platform::Vu0();
    vu0.vi[14] = kVu0SkeletonStackTop;
    static const float kConstants[2][4] = {{0.0030694604f, -0.0015347302f, 0.0030709607f, 1.0f},
                                           {-9.5875e-05f, -2.3969e-05f, -4.7938e-05f, 1.0f}};
    for (int i = 0; i < 2; ++i)
        for (int c = 0; c < 4; ++c)
            platform::WriteF32LE(vu0.DataQuad(kVu0SkeletonConstants + i) + 4 * c, kConstants[i][c]);
    // Forgets the last bind pose, so UploadBindPose has to run before a hierarchy is on record
    // again.
    g_pVu0BindHierarchy = nullptr;
}

// Matrix j fills the four quadwords from 4j, one per row: joint 5 lies in 20 to 23. A count of 0
// writes nothing but still records the hierarchy.
void UploadBindPose(const Matrix44* matrices, int count, const void* hierarchy) {
    if (count < 0 || count > static_cast<int>(kVu0MaxBindJoints))
        FatalErrorf("UploadBindPose: %d joints; vector unit 0 holds at most %u bind matrices", count,
                    kVu0MaxBindJoints);
    platform::VuUnit& vu0 = platform::Vu0();
    for (int j = 0; j < count; ++j)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                platform::WriteF32LE(vu0.DataQuad(4u * j + r) + 4 * c, matrices[j].m[r][c]);
    g_pVu0BindHierarchy = hierarchy;
}
