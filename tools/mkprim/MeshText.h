#pragma once
// The readable mesh description mkprim compiles into a PRIM file
// (render/MeshData.h). One statement a line, '#' to the end of a line a
// comment; lengths in metres, stored in file units (`scale`, 100 a metre
// unless given).
//
//   scale UNITS                 file units per metre
//   submesh NAME TEXTURE [lit]  starts a "tic" block; TEXTURE "-" for none;
//                               lit: normals (V3-8) instead of colours
//   colour R G B A              the colour of the vertices that follow
//   plane X Y Z  UX UY UZ  VX VY VZ  NU NV  [S0 T0 S1 T1]
//                               a parallelogram from the corner along U and
//                               V cut into NU x NV quads, its front towards
//                               U x V; texture coordinates from (S0, T0) at
//                               the corner to (S1, T1) (0 0 1 1)
//   box X0 Y0 Z0 X1 Y1 Z1       an axis-aligned box's six faces, fronts out
//   extrude DX DY DZ N  X Y Z  X Y Z ...
//                               a profile swept along D in N pieces: a plane
//                               from each point to the next, its front
//                               towards D x (next - point), a texture repeat
//                               a piece
//   ring X Y Z RADIUS WIDTH SEGMENTS [FROM TO]
//                               a flat ring (or its arc, degrees) facing up
//   rgb SCALE                   an "rgb" block after the sub-mesh: its
//                               colours times SCALE, the second colour set
//
// Each strip of quads is one batch, split where it would not fit a vector
// unit double buffer (kMaxBatchVertices): streams positions, colours or
// normals, and texture coordinates for a textured sub-mesh.
#include <cstdint>
#include <string>
#include <vector>

namespace mkprim {

// 2 + 3 x 62 quadwords fit the two-pass renderers' buffers; even, so that
// a strip split in two keeps its triangles' turn.
constexpr uint32_t kMaxBatchVertices = 62;

struct Vertex {
    float p[3];
    uint8_t colour[4];
    float normal[3];
    float st[2];
};

struct SubMesh {
    std::string name;
    std::string texture;  // empty: untextured
    bool lit = false;
    std::vector<std::vector<Vertex>> strips;
    float rgbScale = 0.0f;  // > 0: an "rgb" block follows
};

struct MeshDesc {
    float scale = 100.0f;
    std::vector<SubMesh> subMeshes;
};

// Parses the text; false with "FILE:LINE: reason" in *error.
bool ParseMeshText(const std::string& text, const std::string& fileName, MeshDesc* out, std::string* error);
// The PRIM file; false with a reason (a coordinate out of the 16-bit range).
bool WritePrim(const MeshDesc& desc, std::vector<uint8_t>* out, std::string* error);

// What a PRIM file holds, read back through the engine's walk: per "tic"
// block its texture, batches, vertices and stream commands; per "rgb" block
// its bytes.
struct PrimSummary {
    struct Tic {
        std::string texture;
        uint32_t batches = 0, vertices = 0;
        std::vector<uint8_t> streams;
    };
    std::vector<Tic> tics;
    std::vector<uint32_t> rgbBytes;
};
bool ReadPrim(const std::vector<uint8_t>& file, PrimSummary* out, std::string* error);

}  // namespace mkprim
