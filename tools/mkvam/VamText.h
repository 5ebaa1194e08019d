#pragma once
// Vertex-animated meshes from readable text: grids (banners, flags) whose
// key frames carry a travelling wave, laid out as packed-mesh strips
// (render/PackedMesh.h) in "tic" records of a ".VAM" file
// (render/VamFile.h), and read back through the engine's walk.
//
// The text, one setting a line ("#" starts a comment):
//   frames F                 key frames (at least 1)
//   duration D               seconds the frames take (at least 1)
//   scale S                  file units per metre (positions are stored x S)
//   submesh TEXTURE          a sub-mesh drawn with that texture, then its lines:
//   grid W H COLUMNS ROWS    W x H metres in the x-y plane from the origin (the
//                            pole at x = 0, the top edge at y = H); COLUMNS 12
//                            or 25 (a row of quads is one strip of 26 or 52
//                            vertices), ROWS 1 to 64
//   colour R G B A           its vertex colour (128 is 1.0)
//   wave A N                 a wave of amplitude A metres (along z), N crests
//                            across the width, travelling once over the
//                            frames; it grows from nothing at the pole
// Frame f of a grid point at column c and row r (u = c / COLUMNS):
//   (W u, H (1 - r / ROWS), A u sin(2 pi (N u - f / F))).
// Texture coordinates run from 0 to 1 across the grid.
#include <cstdint>
#include <string>
#include <vector>

namespace mkvam {

struct SubMeshDesc {
    std::string texture;
    float width = 1.0f, height = 1.0f;
    int columns = 12, rows = 1;
    uint8_t colour[4] = {128, 128, 128, 128};
    float amplitude = 0.0f, waves = 1.0f;
};

struct VamDesc {
    uint32_t frames = 1;
    uint32_t duration = 1;
    float scale = 100.0f;
    std::vector<SubMeshDesc> subMeshes;
};

// False with "FILE:LINE: reason".
bool ParseVamText(const std::string& text, const std::string& fileName, VamDesc* out, std::string* error);
// A grid point of frame f, metres.
void GridPoint(const VamDesc& desc, const SubMeshDesc& sub, uint32_t frame, int column, int row, float out[3]);
// The file; false with a reason (a coordinate out of the 16-bit range).
bool BuildVam(const VamDesc& desc, std::vector<uint8_t>* out, std::string* error);

// A file read back: per frame, per sub-mesh, its texture and every vertex's
// position (file units) strip after strip.
struct VamSummary {
    uint32_t frames = 0, duration = 0;
    float scale = 0.0f;
    std::vector<std::vector<std::string>> textures;
    std::vector<std::vector<std::vector<int16_t>>> positions;  // x, y, z per vertex
    uint32_t strips = 0;
};
bool ReadVam(const std::vector<uint8_t>& file, VamSummary* out, std::string* error);

}  // namespace mkvam
