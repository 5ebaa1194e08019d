#pragma once
// The vector units as the host sees them. We never run the units' instruction
// sets: a micro program is a host routine registered under its code image and
// the instruction where the routine starts. What the units keep is real:
// micro memory receives the uploaded code (MPG), data memory receives the
// unpacked data (UNPACK), so a program is resident exactly when its code was
// uploaded and not overwritten since.
//
// Host code images. A program's image is a block of 8-byte instructions whose
// words name the image and the instruction's index in it:
//   word 0: kVuHostImageMagic
//   word 1: image id << 16 | instruction index
// MSCAL reads the instruction at the called address in micro memory and runs
// the routine registered for that (image, index); an address holding anything
// else was never uploaded, which stops the program.
#include <cstddef>
#include <cstdint>

namespace platform {

constexpr uint32_t kVuInstructionBytes = 8;
constexpr uint32_t kVuHostImageMagic = 0x56484F53u;  // "SOHV" in memory
constexpr uint32_t kVuMaxImageInstructions = 0x10000;

class DmaSink;

struct VuUnit {
    int index = 1;                 // 0 or 1
    uint32_t microInstructions = 0;  // 512 on unit 0, 2048 on unit 1
    uint32_t dataBytes = 0;          // 4 KiB on unit 0, 16 KiB on unit 1
    uint8_t* micro = nullptr;
    uint8_t* data = nullptr;
    // Registers the VIF hands over when it starts a program.
    uint32_t itop = 0;
    uint32_t top = 0;
    // Address of the last program started (instructions). A routine that ends
    // so that MSCNT continues it sets this to the continuation's address.
    uint32_t tpc = 0;
    bool running = false;
    // Macro-mode registers through which the processor hands values to a
    // routine and reads its results: 32 float quadwords and 16 integers
    // (unit 0's skeleton routines keep their quaternion stack pointer, in
    // quadwords, in vi[14]).
    float vf[32][4] = {};
    uint32_t vi[16] = {};

    // Both units' data memories are a power of two in size, so the address
    // wraps with a mask.
    uint8_t* DataQuad(uint32_t qwAddress) const { return data + ((qwAddress * 16u) & (dataBytes - 1u)); }
};

// What a routine sees while it runs.
struct VuContext {
    VuUnit& unit;
    uint32_t entry;  // micro address the program was called at (instructions)
    // Sends a GIF packet from data memory (quadword address) down path 1.
    void Kick(uint32_t qwAddress);
};

using VuRoutine = void (*)(VuContext& ctx);

VuUnit& Vu0();
VuUnit& Vu1();
// A unit's reset: its registers, not its memories (the hardware keeps those).
void ResetVuUnit(int index);
// Clears both units' memories and registers (tests).
void ClearVuUnits();

// Writes a host image of the given number of instructions.
void WriteVuHostImage(uint8_t* dst, uint16_t imageId, uint32_t instructions);
// A fresh image id (1 … 65535) for every call; 0 is never given.
uint16_t NewVuImageId();
// Reads an instruction of a host image: true with its image and index.
bool ReadVuHostInstruction(const uint8_t* instruction, uint16_t* imageId, uint32_t* index);

// Host routines by (image, instruction index). Registering again replaces.
void RegisterVuRoutine(uint16_t imageId, uint32_t index, VuRoutine routine);
VuRoutine FindVuRoutine(uint16_t imageId, uint32_t index);
void ClearVuRoutines();
// Counts the changes to the routine table, so a caller that looked routines
// up once can tell when it must look again.
uint32_t VuRoutineTableGeneration();

// Starts the program at the micro address (MSCAL and friends): finds the host
// image instruction there and runs its routine, telling the sink. Stops the
// program when no uploaded code lies there.
void VuCall(VuUnit& unit, uint32_t microAddress, DmaSink& sink);

}  // namespace platform
