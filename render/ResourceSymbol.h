#pragma once
// Symbols of a resource document ("SYMBOL"): short flat animations over the
// whole screen, made of panels that move, grow and fade between two keys.
// A symbol keeps no clock: whoever plays it holds a player state (the time
// in symbol frames, its scales, a texture put in place of the symbol's own)
// and advances the time by the symbol's frame step each display frame.
//
//   <SYMBOL>
//     <LABEL>BOTTOM_SCREEN</LABEL>
//     <FRAMES>20</FRAMES>          frames the symbol lasts (at least 1)
//     <STEP>1.0</STEP>             symbol frames a display frame (> 0)
//     <TEXTURE>WIPE_SIDE.pim</TEXTURE>   the own art of textured panels
//     <PANEL>
//       <SOURCE>screen</SOURCE>    screen: the player's override texture;
//                                  texture: the symbol's own; else flat
//       <FROM>0,0,1,1,128</FROM>   x, y, width, height (screen units 0..1)
//       <TO>0,1,1,1,128</TO>       and alpha (0..128) at the panel's ends
//       <FRAME_RANGE>0,19</FRAME_RANGE>  first and last frame (default all)
//       <UV>0,0,1,1</UV>           part of the texture shown (default: the
//                                  screen texture where the panel starts,
//                                  the own texture whole)
//       <COLOUR>255,255,255</COLOUR>
//       <TURN>1</TURN>             the texture turned a quarter clockwise
//                                  (its rows run down the panel)
//     </PANEL>
//   </SYMBOL>
//
// Between its keys a panel eases in and out; before its first frame it
// stands at FROM, after its last at TO.
#include <cstdint>
#include <string>
#include <vector>

class DrawList;
class Texture;
class XmlNode;

struct SymbolPlayerState {
    float time = 0.0f;  // symbol frames since the start
    float xScale = 1.0f, yScale = 1.0f;
    Texture* textureOverride = nullptr;  // what "screen" panels show
    int32_t exactEnd = 0;                // the last frame is the frame count itself
};

struct SymbolPanel {
    enum Source : uint8_t { kFlat = 0, kScreen = 1, kOwnTexture = 2 };
    Source source = kFlat;
    float from[5] = {0, 0, 1, 1, 128};
    float to[5] = {0, 0, 1, 1, 128};
    float uv[4] = {0, 0, 1, 1};
    bool uvGiven = false;
    bool turned = false;
    int32_t first = 0, last = -1;
    uint8_t colour[3] = {128, 128, 128};
};

// Where a panel stands at a time: x, y, width, height and alpha.
struct SymbolPanelPose {
    float rect[4];
    float alpha;
};

class ResourceSymbol {
public:
    // A document's element; a FRAMES below 1 counts as 1 and a STEP that is
    // not above 0 as 1, so that a player always reaches the end.
    ResourceSymbol(const XmlNode* element, const char* document);
    ResourceSymbol(int32_t frames, float step, std::vector<SymbolPanel> panels, const char* texture = nullptr);

    int32_t FrameCount() const { return m_frames; }
    float FrameStep() const { return m_step; }
    const std::vector<SymbolPanel>& Panels() const { return m_panels; }
    const std::string& TextureName() const { return m_texture; }

    SymbolPanelPose PoseAt(const SymbolPanel& panel, float time) const;
    // The corners of a panel at (x, y) of w x h pixels, as x, y pairs in
    // the texture's strip order (its top left, top right, bottom left,
    // bottom right): turned, the texture's top left lies at the panel's top
    // right and its rows run down.
    static void TextureCorners(bool turned, float x, float y, float w, float h, float out[8]);

    // The panels at the state's time over a target of width x height pixels,
    // as blended sprites at depth z, in a DIRECT transfer of their own per
    // texture change. The panels are flat and in screen units, so a wide
    // screen stretches them as it stretches the picture they cover. Panels
    // whose texture is missing are skipped.
    void Draw(DrawList& list, const SymbolPlayerState& state, uint32_t width, uint32_t height, int z) const;

    static void Destroy(void* symbol) { delete static_cast<ResourceSymbol*>(symbol); }

private:
    int32_t m_frames = 1;
    float m_step = 1.0f;
    std::string m_texture;
    std::vector<SymbolPanel> m_panels;
};
