#pragma once
// Distance fog: one global record of where fog starts and ends, how much of
// it there is at each end and the chip's fog colour. The vector-unit mesh
// programs compute each vertex's fog from the fog vector this file appends to
// a frame's draw list; the crowd switches fog off around its own drawing by
// clearing `enabled` and setting it back.
#include <cstdint>

class DmaStream;

struct FogState {
    uint32_t enabled = 1;
    float start = 1.0f;
    float end = 65535.0f;
    float nearAmount = 0.0f;  // fog at the start distance, 0 none to 1 full
    float farAmount = 1.0f;   // fog at the end distance
    uint8_t colour[4] = {};   // r, g, b and 0x80 once set
};

FogState& GetFogState();
// Back to the start-up values (tests, and a new run).
void ResetFogState();

// A range whose ends are equal would divide by zero in the fog vector: the
// previous range is kept and the refusal logged.
void SetFogRange(float start, float end);
void SetFogAmounts(float nearAmount, float farAmount);
void SetFogColour(uint8_t r, uint8_t g, uint8_t b);

struct FogVector {
    float x, y, z, w;
};
// x = (1 - near) * 255 / (end - start), y = (1 - far) * 255,
// z = (1 - near) * 255, w = end; near and far read 0 while fog is off, so the
// programs' fog value stays 255 (none).
FogVector ComputeFogVector();

// The fog vector to VU1 address 13 and the chip's FOGCOL (4 quadwords).
void AddFogParams(DmaStream& list);
// The fog vector to VU1 address 145 and (255, 255, 255, 255) to 146 for the
// vertex-animated meshes (3 quadwords); with fog off the vector is
// (255, 255, 255, 2^24).
void AddFogVectors(DmaStream& list);

// Register and code words shared with the shader state.
constexpr uint64_t kGsRegFogcol = 0x3D;
constexpr uint32_t kVifUnpackV4_32 = 0x6C000000u;  // + count << 16 + VU address
