#pragma once
// Vector-unit micro programs: their upload chains, the libraries that keep a
// unit's programs with an entry table and a cache of micro memory in slots of
// 32 instructions (more programs than fit are loaded round-robin on demand),
// and the choice of the program that occupies vector unit 0.
//
// On the host a program's code is a host image (platform/Vu.h): the upload
// really moves it into the unit's micro memory, so what is resident is what
// was uploaded, and a call finds the host routine registered for the image
// instruction it lands on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/DmaSink.h"
#include "platform/Vu.h"

class DmaStream;

constexpr uint32_t kVuSlotInstructions = 32;

class VuMicroProgram {
public:
    enum Kind { kAlwaysResident = 0, kOnDemand = 1 };

    // Sizes the program (code from first to end, 8-byte instructions) and
    // builds its upload chain.
    VuMicroProgram(const uint8_t* first, const uint8_t* end, int kind);
    ~VuMicroProgram();
    VuMicroProgram(const VuMicroProgram&) = delete;
    VuMicroProgram& operator=(const VuMicroProgram&) = delete;

    // Fills in the load addresses (micro address in instructions) and sends
    // the chain: on VIF1 through SendDmaChain and a wait for the paths, on
    // another channel directly and a wait for it.
    void Upload(uint32_t address, platform::DmaChannel channel);
    // Fills in the load addresses and copies the chain, without its end tag,
    // into a packet.
    void AppendUpload(DmaStream& packet, uint32_t address);

    uint32_t Instructions() const { return static_cast<uint32_t>((m_end - m_first) / platform::kVuInstructionBytes); }

    int m_kind;
    uint32_t m_blocks;  // (instructions + 31) / 32
    const uint8_t* m_first;
    const uint8_t* m_end;
    uint32_t m_tagCount;
    uint32_t m_chainBytes;
    uint8_t* m_chain;

private:
    void FillLoadAddresses(uint32_t address);
};

class VuProgramCache {
public:
    enum State : uint8_t { kNotResident = 0, kResident = 1, kAlwaysResident = 2 };
    struct Slot {
        int32_t program = -1;
        uint32_t address = 0;  // micro address (instructions)
    };
    struct Program {
        uint8_t state = kNotResident;
        uint32_t address = 0;
    };

    // Every slot empty, every program resident in the cache not resident,
    // next slot 0.
    void Invalidate();
    // Makes a program of the given blocks resident, evicting the occupants of
    // the slots it takes; returns its micro address.
    uint32_t MakeResident(int32_t program, uint32_t blocks);

    uint8_t StateOf(int32_t program) const;
    uint32_t AddressOf(int32_t program) const;

    std::vector<Slot> m_slots;
    std::vector<Program> m_programs;
    uint32_t m_slotCount = 0;
    uint32_t m_nextSlot = 0;
};

class VuMicroCode {
public:
    struct Entry {
        int32_t program = -1;
        uint32_t offset = 0;  // instructions into the program
    };

    // A library over a unit's micro memory (instructions), sent through the
    // unit's channel, with its code in two ranges: programs in the first are
    // always resident (the library's first program is that range), those in
    // the second are loaded on demand.
    VuMicroCode(uint32_t microInstructions, platform::DmaChannel channel, const uint8_t* residentFirst,
                const uint8_t* residentEnd, const uint8_t* demandFirst, const uint8_t* demandEnd);
    ~VuMicroCode();
    VuMicroCode(const VuMicroCode&) = delete;
    VuMicroCode& operator=(const VuMicroCode&) = delete;

    // Appends a program; returns its index.
    int AddProgram(const uint8_t* first, const uint8_t* end);
    // The program holding the code address and the offset into it; with the
    // whole-program flag, program 0 and the address's offset into it.
    void SetEntry(uint32_t entry, const uint8_t* code, bool wholeProgram);

    void LoadFirstProgram();
    void ResetCache();
    void ClearCache();
    // Makes the entry's program resident and appends its upload to a packet,
    // or uploads it now.
    void QueueEntry(uint32_t entry, DmaStream& packet);
    void LoadEntry(uint32_t entry);

    bool IsEntryResident(uint32_t entry) const;
    // The entry's micro address: its program's address plus its offset.
    uint32_t EntryAddress(uint32_t entry) const;
    // Registers the host routine that runs when the entry is called.
    void RegisterRoutine(uint32_t entry, platform::VuRoutine routine) const;

    const Entry& EntryAt(uint32_t entry) const;

    std::vector<VuMicroProgram*> m_programs;
    std::vector<Entry> m_entries;
    VuProgramCache m_cache;
    uint32_t m_microInstructions;
    platform::DmaChannel m_channel;
    const uint8_t* m_residentFirst;
    const uint8_t* m_residentEnd;
    const uint8_t* m_demandFirst;
    const uint8_t* m_demandEnd;

private:
    uint32_t MakeResident(uint32_t entry);
};

// The two libraries (vector unit 1: the renderers; vector unit 0: skinning
// and maths) and vector unit 0's three single programs, made at start-up.
extern VuMicroCode* gVu1MicroCode;
extern VuMicroCode* gVu0MicroCode;
extern VuMicroProgram* gVu0SinglePrograms[3];
// The current vector-unit-0 choice; -1 until the first selection.
extern int gVu0ProgramChoice;

// Start-up: the two libraries over host code images (platform/Vu.h). Each
// has a resident first program and one on-demand program per entry (vector
// unit 1's first kVu1ResidentEntries entries, the mesh programs, lie in the
// resident program instead, entry e at its instruction e):
// vector unit 1 the drawing programs (entries 0 to 50; 50 is the loading
// bar's fill), vector unit 0 the
// skinning programs (entries 0 to 16). The code images carry no routines;
// the drawing and skinning code registers its own with
// VuMicroCode::RegisterRoutine. Making them again does nothing.
constexpr uint32_t kVu1LibraryEntries = 51;
constexpr uint32_t kVu0LibraryEntries = 17;
constexpr uint32_t kVu1ResidentEntries = 26;
// Three slots: the skinned draws' common dispatch lies at micro address 73.
constexpr uint32_t kVuResidentInstructions = 96;
constexpr uint32_t kVuEntryInstructions = 64;     // two slots per program
void MakeVuMicroCodeLibraries();

void InitVuMicroCode();
void ReleaseVuMicroCode();
// 0: the vector-unit-0 library's first program; 1 to 3: a single program,
// uploaded at micro address 0.
void SelectVuMicroProgram(int choice);

// Vector unit 0 for skeleton evaluation (choice 1 is the skeleton program).
struct Matrix44;
// Which hierarchy's bind matrices vector unit 0 holds (null: none).
extern const void* g_pVu0BindHierarchy;
constexpr uint32_t kVu0SkeletonStackTop = 256;  // quadwords; the stack grows down
constexpr uint32_t kVu0SkeletonConstants = 200;  // quadwords 200 and 201
constexpr uint32_t kVu0MaxBindJoints = 50;       // joint 50 would reach quadword 200
// Waits for unit 0, sets its stack pointer (vi[14]) to 256, writes the
// dequantisation constants into quadwords 200 and 201 and forgets the bind
// hierarchy.
void SetupVu0ForSkeletons();
// Copies the matrices into unit 0's data memory, joint j at quadwords 4j to
// 4j + 3, and remembers the hierarchy. More than 50 joints would overwrite
// the constants, which stops the program.
void UploadBindPose(const Matrix44* matrices, int count, const void* hierarchy);
