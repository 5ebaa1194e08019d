#pragma once
// Key frames of a graphic's vector animation: one frame per movie frame,
// each with an optional matrix, position and colour transform.
#include <cstdint>
#include <vector>

#include "menu/graphics/MenuGraphicTypes.h"

struct MenuAnimFrame {
    static constexpr uint16_t kHasMatrix = 0x1, kHasPosition = 0x2, kHasColourCXF = 0x4;

    Matrix22 matrix;
    float x = 0.0f, y = 0.0f;
    CXFORM cxform;
    uint16_t present = 0;

    void SetSR(float m00, float m01, float m10, float m11) {
        matrix = {m00, m01, m10, m11};
        present |= kHasMatrix;
    }
    void SetPosition(float px, float py) {
        x = px;
        y = py;
        present |= kHasPosition;
    }
    void SetColourCXF(const CXFORM& c) {
        cxform = c;
        present |= kHasColourCXF;
    }
};

class MenuAnimStream {
public:
    explicit MenuAnimStream(unsigned reserve = 0) { m_frames.reserve(reserve); }
    ~MenuAnimStream();
    MenuAnimStream(const MenuAnimStream&) = delete;
    MenuAnimStream& operator=(const MenuAnimStream&) = delete;

    // A frame for AddFrame from the shared pool, and giving one back. The
    // pool holds 3830 frames in the front end and 2800 in a match; asking
    // for more stops the game with a message.
    static MenuAnimFrame* NewFrame();
    static void ReleaseFrame(MenuAnimFrame* frame);
    static constexpr unsigned kFrontEndPoolFrames = 3830;
    static constexpr unsigned kMatchPoolFrames = 2800;
    static unsigned PoolSize();
    static unsigned FramesInUse();

    unsigned Size() const { return static_cast<unsigned>(m_frames.size()); }
    // Frame n, the last frame when n is past the end; null when empty.
    MenuAnimFrame* GetFrame(unsigned n) const;
    // The stream owns the frame from now on.
    void AddFrame(MenuAnimFrame* frame) { m_frames.push_back(frame); }
    // When the first frame has a position, it is taken from every frame's
    // (the first's included).
    void Localise();

    uint16_t m_placementDepth = 0;
    uint16_t m_clipDepth = 0;  // non-zero for a mask layer

private:
    std::vector<MenuAnimFrame*> m_frames;
};
