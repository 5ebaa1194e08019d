#pragma once
// The stadium's static collision set ("<stadium folder>collisions.bin"): the
// volumes the ball bounces off that are neither pitch, goal frame nor net.
//
// Layout (little-endian; integers 32-bit; coordinates signed 16-bit
// centimetres; every offset counts from the start of the file):
//   set:       region count, then one offset per region
//   region:    face-list count, one offset per face list, footprint vertex
//              count, then footprint vertices of 8 bytes {x at 0, z at 4}
//   face list: face count, then one offset per face
//   face:      8 bytes the ball does not read, vertex count, then vertices
//              of 8 bytes {x, y, z, 16 bits unused}
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ball/BallCollision.h"

struct CollisionVertexCm {
    int16_t x = 0, y = 0, z = 0;
};

// The set as written: whole centimetres, the file's own nesting.
struct CollisionSetDesc {
    struct Region {
        std::vector<int16_t> footprint;  // x, z pairs
        std::vector<std::vector<std::vector<CollisionVertexCm>>> faceLists;
    };
    std::vector<Region> regions;
};

std::vector<uint8_t> WriteCollisionSet(const CollisionSetDesc& desc);

// Stops through FatalErrorf naming the file when the bytes are truncated or
// corrupt.
CollisionSetDesc ReadCollisionSet(const uint8_t* data, size_t size, const char* fileName);

// Readable description of a stadium's volumes, one statement a line, metres:
//   region [name]
//   footprint x z x z x z ...       (the region's outline in the ground plane)
//   facelist
//   face x y z x y z x y z ...      (a flat convex face, at least 3 points)
// '#' starts a comment. Stops through FatalErrorf naming the file and line.
CollisionSetDesc ParseCollisionText(const std::string& text, const char* fileName);

// The set as the ball searches it: faces in metres with their normals.
class CollisionSet {
public:
    struct Region {
        std::vector<int16_t> footprint;
        std::vector<CollisionFace> faces;  // all face lists, in order
    };

    CollisionSet() = default;
    explicit CollisionSet(const CollisionSetDesc& desc);
    static CollisionSet FromBytes(const uint8_t* data, size_t size, const char* fileName) {
        return CollisionSet(ReadCollisionSet(data, size, fileName));
    }
    // Reads the file from the disc through the file layer. A missing file,
    // or a truncated or corrupt one, stops naming it.
    static CollisionSet Load(const char* path);

    const std::vector<Region>& Regions() const { return m_regions; }
    size_t FaceCount() const;

private:
    std::vector<Region> m_regions;
};
