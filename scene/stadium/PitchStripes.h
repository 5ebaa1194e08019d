#pragma once
// The mowing stripes of a match's pattern (PitchManager), drawn over the
// grass as lighter cells: until the stadiums carry the stripe meshes
// ("PITCH_STRIPES_*"), each of the pattern's meshes is a band function over
// a grid of cells (bands across the length, across the width, the two
// diagonals, rings round the centre spot), drawn as blended runs of cells,
// so a cell is lightened once for every band it lies in.
#include <cstdint>

class CameraGraphics;
class DrawList;

class PitchStripes {
public:
    static constexpr int kColumns = 20, kRows = 16;
    // Alpha of one band's lightening (128 is opaque).
    static constexpr uint32_t kAlphaPerBand = 14;

    // The pattern (-1 or out of range: nothing) over a pitch of the half
    // length and half width (metres, the length along x).
    PitchStripes(int32_t pattern, float halfLength, float halfWidth)
        : m_pattern(pattern), m_halfLength(halfLength), m_halfWidth(halfWidth) {}

    // How many of the pattern's bands the cell lies in.
    int32_t BandsAt(int32_t column, int32_t row) const;
    // Appends every run of lightened cells wholly in front of the camera;
    // returns how many runs.
    int32_t Draw(const CameraGraphics& camera, DrawList& list) const;

private:
    int32_t m_pattern;
    float m_halfLength, m_halfWidth;
};
