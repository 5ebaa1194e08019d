#pragma once
// The vector shape reader: menu symbols are movies in the uncompressed
// vector-movie form (signature F, W, S). Shapes become shape nodes (fills,
// outlines, bitmap boxes) and, where placed, graphic lists of them; sprites
// become graphic lists placed as instances; each placement gets a key-frame
// stream with its transform and colour transform per frame; frame actions
// inside sprites and frame labels are kept for the anims. Coordinates are
// movie units divided by the stage size: fractions of the stage, y down.
//
// Every read is checked against the movie's length: a count or bit field
// that would pass it stops the program naming the movie, as do sprites
// nested deeper than kMaxSpriteNesting.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "menu/graphics/MenuGraphicInstance.h"
#include "menu/graphics/MenuGraphicTypes.h"
#include "menu/graphics/ShapeNodes.h"

class MenuGraphicList;

class CInputScript {
public:
    static constexpr int kMaxSpriteNesting = 8;

    CInputScript() = default;
    ~CInputScript();
    CInputScript(const CInputScript&) = delete;
    CInputScript& operator=(const CInputScript&) = delete;

    // Reads the movie into the list. False, reading nothing, when the
    // header is refused (no signature, or a length of 20 or less). `source`
    // names the movie in messages and `symbol` names its bitmaps.
    bool ParseBuffer(const uint8_t* data, uint32_t size, MenuGraphicList& list, const char* source,
                     const char* symbol);

    // The node tree of the shapes read (tests).
    const XML_BORDERS& Tree() const { return m_root; }
    float StageWidth() const { return m_stageWidth; }
    float StageHeight() const { return m_stageHeight; }

private:
    struct Style {
        RGBA32 colour, colour2;
        int kind = 0;  // 0 solid, 1 bitmap, 2 gradient
        uint16_t bitmapId = 0;
        uint16_t width = 0;  // line styles
    };

    [[noreturn]] void Refuse(const char* what) const;
    void Need(uint32_t bytes) const;
    uint8_t GetByte();
    uint16_t GetWord();
    uint32_t GetBits(int n);
    int32_t GetSBits(int n);
    void Align() { m_bitCount = 0; }
    RGBA32 GetColour(bool alpha);
    void GetRect(int32_t r[4]);
    struct Matrix {
        int32_t sx = 0x10000, sy = 0x10000, r0 = 0, r1 = 0, tx = 0, ty = 0;
    };
    Matrix GetMatrix();
    CXFORM GetCxform(bool alpha);

    void ParseTags(bool inSprite, int depth, MenuGraphicList& list);
    void ParseDefineShape(bool alpha);
    void ReadStyles(bool alpha);
    bool ParseShapeRecord(int32_t& penX, int32_t& penY, bool alpha);
    void CloseFill();
    void CloseOutline();
    void DeriveOutlines(const XML_EDGE_LIST& fill);
    XML_EDGE_LIST_LINE* NewOutline(int32_t lineStyle);
    void ParsePlaceObject2(bool inSprite, unsigned frame, MenuGraphicList& list);
    void ParseDoAction(bool inSprite, unsigned frame);
    void NameBitmap();

    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_pos = 0;
    uint32_t m_bitBuffer = 0;
    int m_bitCount = 0;
    std::string m_source;
    std::string m_symbol;
    float m_stageWidth = 1.0f, m_stageHeight = 1.0f;
    uint16_t m_frameCount = 0;

    XML_BORDERS m_root;
    std::vector<Style> m_fills;
    std::vector<Style> m_lines;
    int m_fillBits = 0, m_lineBits = 0;
    int32_t m_fillStyle = 0, m_lineStyle = 0, m_moveFill = 0;
    int32_t m_sumX = 0, m_sumY = 0;
    uint16_t m_shapeId = 0;
    std::unique_ptr<XML_EDGE_LIST> m_fill;
    std::unique_ptr<XML_EDGE_LIST_LINE> m_outline;
    XML_EDGE_LIST* m_receiver = nullptr;
    int m_openFillKind = 0;

    std::string m_bitmapName;
    int m_bitmapCount = 0;
    uint16_t m_characterId = 0;
    uint16_t m_currentSprite = 0;
    std::map<uint16_t, MenuGraphicList*> m_sprites;
    std::map<uint16_t, unsigned> m_spriteFrames;
    std::multimap<uint16_t, MenuFrameAction*> m_actions;
    std::set<uint16_t> m_placedSprites;
};

// A movie lying in a chunk's bytes (size bytes at data), read into the list.
void ParseSwfFromChunk(MenuGraphicList& list, const void* data, uint32_t size, const char* symbolName);
// The same for a movie file of the disc, loaded whole and let go after.
void ParseSwfFromFile(MenuGraphicList& list, const char* fileName, const char* symbolName);
