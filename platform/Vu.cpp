/*
 * Holds the memories of the two vector units and the table of host routines that stand in for
 * their micro programs. WriteVuHostImage stamps each instruction of a code block with its image id
 * and index; VuCall reads that stamp back at the called address in micro memory and looks the
 * routine up by the pair. The routine table has a lock of its own, which VuCall no longer holds
 * while a routine runs.
 */
#include "platform/Vu.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/ByteOrder.h"
#include "platform/ChainWalker.h"
#include "platform/Dma.h"
#include "platform/DmaSink.h"
#include "platform/Fatal.h"

namespace platform {
namespace {

alignas(16) uint8_t gMicro0[512 * kVuInstructionBytes];
alignas(16) uint8_t gData0[4 * 1024];
alignas(16) uint8_t gMicro1[2048 * kVuInstructionBytes];
alignas(16) uint8_t gData1[16 * 1024];

VuUnit MakeUnit(int index) {
    VuUnit u;
    u.index = index;
    u.microInstructions = index == 0 ? 512 : 2048;
    u.dataBytes = index == 0 ? sizeof gData0 : sizeof gData1;
    u.micro = index == 0 ? gMicro0 : gMicro1;
    u.data = index == 0 ? gData0 : gData1;
    return u;
}

struct Routines {
    std::mutex lock;
    std::map<uint32_t, VuRoutine> byKey;
    uint16_t nextImage = 1;
    // Changed under the lock, but atomic so that VuRoutineTableGeneration can read it without
    // taking the lock.
    std::atomic<uint32_t> generation{0};
};

Routines& Table() {
    static Routines r;
    return r;
}

// Image 3 with index 0x20 gives 0x00030020; an index above 0xFFFF wraps into the image's first
// 65,536.
uint32_t Key(uint16_t image, uint32_t index) { return (static_cast<uint32_t>(image) << 16) | (index & 0xFFFF); }

}  // namespace

void VuContext::Kick(uint32_t qwAddress) { DmaWalker().Kick(unit, qwAddress); }

VuUnit& Vu0() {
    static VuUnit u = MakeUnit(0);
    return u;
}

VuUnit& Vu1() {
    static VuUnit u = MakeUnit(1);
    return u;
}

void ResetVuUnit(int index) {
    VuUnit& u = index == 0 ? Vu0() : Vu1();
    u.itop = u.top = u.tpc = 0;
    u.running = false;
    for (auto& r : u.vf) r[0] = r[1] = r[2] = r[3] = 0.0f;
    for (uint32_t& r : u.vi) r = 0;
}

void ClearVuUnits() {
    for (int i = 0; i < 2; ++i) {
        VuUnit& u = i == 0 ? Vu0() : Vu1();
        // Zeroed micro memory carries no magic word, so a program must be uploaded again before
        // VuCall can start it.
        std::memset(u.micro, 0, u.microInstructions * kVuInstructionBytes);
        std::memset(u.data, 0, u.dataBytes);
        ResetVuUnit(i);
    }
}

void WriteVuHostImage(uint8_t* dst, uint16_t imageId, uint32_t instructions) {
    for (uint32_t i = 0; i < instructions; ++i) {
        WriteU32LE(dst + i * kVuInstructionBytes, kVuHostImageMagic);
        WriteU32LE(dst + i * kVuInstructionBytes + 4, (static_cast<uint32_t>(imageId) << 16) | (i & 0xFFFF));
    }
}

uint16_t NewVuImageId() {
    Routines& r = Table();
    std::lock_guard<std::mutex> g(r.lock);
    // After 65535 the 16-bit counter wraps to 0, which then marks the ids as used up instead of
    // handing old ones out again.
    if (r.nextImage == 0) FatalStop("VU host images: every image id is taken");
    return r.nextImage++;
}

bool ReadVuHostInstruction(const uint8_t* instruction, uint16_t* imageId, uint32_t* index) {
    if (ReadU32LE(instruction) != kVuHostImageMagic) return false;
    uint32_t w = ReadU32LE(instruction + 4);
    // Image id 0 is never given, so it is refused; on false the outputs stay untouched.
    if ((w >> 16) == 0) return false;
    *imageId = static_cast<uint16_t>(w >> 16);
    *index = w & 0xFFFF;
    return true;
}

void RegisterVuRoutine(uint16_t imageId, uint32_t index, VuRoutine routine) {
    Routines& r = Table();
    std::lock_guard<std::mutex> g(r.lock);
    r.byKey[Key(imageId, index)] = routine;
    ++r.generation;
}

VuRoutine FindVuRoutine(uint16_t imageId, uint32_t index) {
    Routines& r = Table();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byKey.find(Key(imageId, index));
    return it == r.byKey.end() ? nullptr : it->second;
}

void ClearVuRoutines() {
    Routines& r = Table();
    std::lock_guard<std::mutex> g(r.lock);
    r.byKey.clear();
    ++r.generation;
}

uint32_t VuRoutineTableGeneration() { return Table().generation.load(std::memory_order_acquire); }

void VuCall(VuUnit& unit, uint32_t microAddress, DmaSink& sink) {
    // The address wraps at the end of micro memory: on unit 1, 2050 becomes 2.
    const uint32_t at = microAddress % unit.microInstructions;
    uint16_t image = 0;
    uint32_t index = 0;
    if (!ReadVuHostInstruction(unit.micro + at * kVuInstructionBytes, &image, &index))
        FatalStopf("VU%d: micro program started at 0x%03X, where no program was uploaded", unit.index, at);
    // Unit 0's programs compute what the processor reads back, so they always
    // run; unit 1's only draw, and for a sink that draws nothing their
    // routine is not even looked up.
    const VuRoutine routine = unit.index == 0 || sink.RunsMicroPrograms() ? FindVuRoutine(image, index) : nullptr;
    const bool runs = routine != nullptr;
    // The sink hears of the call even when no routine runs for it.
    sink.MicroCall(unit.index, at, image, index, runs);
    // Set before the routine runs, since the routine may overwrite it with the address where it is
    // to be continued.
    unit.tpc = at;
    if (!runs) return;
    unit.running = true;
    VuContext ctx{unit, at};
    routine(ctx);
    unit.running = false;
}

}  // namespace platform
