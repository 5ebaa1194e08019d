#pragma once
// The picture of the replay's pad controls along the foot of the screen
// while the user steers a replay: two strips of "replay_pad.pim", the pad's
// left side at the left and its face buttons at the right, drawn with the
// replay's legend. Made by the in-match overlay; one at a time.
#include <cstdint>

class DrawList;

struct ReplayPadSprite {
    int32_t top, rows;                        // texture rows shown
    int32_t left, y, width, height;           // screen pixels, top left of the screen (0, 0)
};

class ReplayPadLegend {
public:
    static constexpr const char* kTextureFile = "/Resources/General_Textures/replay_pad.pim";
    // The strips' heights on a 640-wide display: 76 and 51 texture rows
    // stretched by 1.117 to whole pixels.
    static constexpr int32_t kLeftHeight = 84, kRightHeight = 56;

    // Loads the texture (streamed) unless it is already known.
    ReplayPadLegend();
    ~ReplayPadLegend();
    ReplayPadLegend(const ReplayPadLegend&) = delete;
    ReplayPadLegend& operator=(const ReplayPadLegend&) = delete;

    static ReplayPadLegend* ms_instance;

    // The two strips on a display of that size: W = width / 640, V = height
    // / 512, pixel values truncated.
    static void Layout(uint32_t width, uint32_t height, ReplayPadSprite out[2]);
    // The texture, then both strips alpha-blended, into the list.
    void Draw(DrawList& list);
    int32_t TextureId() const { return m_texture; }
    // The draws that queued both strips (the texture was there).
    int32_t GetDraws() const { return m_draws; }

private:
    int32_t m_texture = -1;
    bool m_ownsTexture = false;
    int32_t m_draws = 0;
};
