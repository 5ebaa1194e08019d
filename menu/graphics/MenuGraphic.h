#pragma once
// The base of everything the menus and the match's panels draw: position and
// depth in display fractions, a 2x2 scale/rotation matrix, a colour and its
// transform, a uniform scale, a measured size, flags, a label, the group that
// holds it and its key-frame stream. Groups and anims drive graphics through
// the virtual operations below without knowing the concrete class.
#include <cstddef>
#include <cstdint>
#include <string>

#include "menu/graphics/MenuAnimStream.h"
#include "menu/graphics/MenuGraphicInfo.h"
#include "menu/graphics/MenuGraphicTypes.h"

class DmaStream;
class DrawList;
class FontManager;
class Menu;
class MenuGraphicInstance;
class MenuTriggerAnim;
// The texture list every Draw passes on is the renderers' upload stream.
struct TextureUploadStream;
using TextureList = TextureUploadStream;
class ViewPort;
class XmlNode;
class XML_DRAW_SHAPE;

class MenuGraphic : public virtual MenuGraphicBase {
public:
    enum GraphicFlags : uint32_t {
        kOwnsMembers = 0x4,
        kClipToBand = 0x80,
        kHidden = 0x400,
        kPruned = 0x800,
        kEdgeList = 0x1000,
        kAlphaOnlyFrames = 0x2000,
        kBorrowedStream = 0x4000,
        kFramesToMembers = 0x8000,
        kPlacementChanged = 0x10000,
        kOwnSprite = 0x20000,
        kOverrideAlpha = 0x40000,
    };

    MenuGraphic();
    ~MenuGraphic() override;

    virtual void SetFlag(uint32_t mask) { m_flags |= mask; }
    virtual void RemoveFlag(uint32_t mask) { m_flags &= ~mask; }
    virtual void Update() {}
    virtual void Draw(ViewPort* viewPort, DrawList& list, TextureList* textures) = 0;
    virtual void SetFromFrame(unsigned n);
    virtual void SetupFrame(unsigned n) { SetFromFrame(n); }
    virtual void Reset();
    virtual void ResetAttributes();
    virtual void Setup() {}
    virtual void Localise();
    virtual unsigned AnimLen();
    virtual void CalcWH() { m_width = m_height = 0.0f; }
    virtual void SetXY(float x, float y) { SetPosition(x, y); }
    virtual void SetXYZ(float x, float y, float z) { m_position = {x, y, z, 1.0f}; }
    virtual void SetDepth(float) {}
    virtual bool HoldsSprite() { return false; }
    virtual void MoveTo(NDCPoint& point, unsigned) {
        m_position.x = point.x;
        m_position.y = point.y;
    }
    virtual float Width() const { return m_width; }
    virtual float Height() const { return m_height; }
    virtual void SetScale(float s);
    virtual void SetSR(Matrix22& m);
    virtual void SetPosition(float x, float y);
    virtual void SetPosition(NDCPoint p);
    virtual void ConcatSR(Matrix22& m) { m_matrix = m_matrix * m; }
    virtual void SetRotation(float radians);
    virtual void Read(XmlNode* node);
    virtual void SetColourCXF(CXFORM* c);
    virtual void CombineCXF(CXFORM* c);
    virtual void SetLabel(const char* label);
    virtual void SetParent(MenuGraphic* parent) { m_parent = parent; }
    virtual void SetAlpha(unsigned char a) { m_colour.a = a; }
    virtual void SetSimpleInGameMenu(bool simple) { m_simpleInGameMenu = simple; }
    virtual void Prune() {}
    // Plays the graphic's key frames as an anim of the menu's manager, the
    // anim flags or-ed in; null without frames or without a menu.
    virtual MenuTriggerAnim* Trigger(Menu* menu, uint16_t animFlags);
    virtual void TriggerSprites(Menu*, uint16_t) {}
    // Reads the graphic from a shape node of a vector symbol.
    virtual void ReadSwf(XML_DRAW_SHAPE*) {}

    // The colour after the transform, in the graphics chip's form.
    RGBA32 GetDrawColour() const { return TransformColour(m_colour); }
    RGBA32 TransformColour(RGBA32 colour) const;
    CXFORM GetColourCXF() const { return m_cxform; }
    // The child COLOUR: "r,g,b[,a]", each kept to its low byte; three
    // numbers give alpha 255. Without the child the colour stays.
    void ReadColour(XmlNode* node);
    // The named child's text read as a float, an integer or a word (at most
    // size - 1 characters); 1 when the child exists, else 0 with the output
    // untouched.
    static int ReadValue(XmlNode* node, const char* name, float& out);
    static int ReadValue(XmlNode* node, const char* name, int& out);
    static int ReadValue(XmlNode* node, const char* name, char* out, size_t size);
    // The POSITION of the named child into the graphic's x and y.
    void ReadPosition(XmlNode* node, const char* child);
    bool HasLabel(const char* text) const { return text != nullptr && m_hasLabel && m_label == text; }
    const char* GetLabel() const { return m_hasLabel ? m_label.c_str() : nullptr; }

    // Writes the register packet every menu graphic uses for a register
    // write: a cnt tag, a VIF NOP and DIRECT, a GIF tag of one A+D register,
    // and the value with its register address.
    static void AddRegisterPacket(DmaStream& stream, uint64_t value, uint32_t reg);
    static void AddTest1Packet(DmaStream& stream, uint64_t value);

    // The graphics chip's fixed-point coordinate of an x or y (12.4 around
    // the drawing offset of 2048) and the depth buffer's value of a depth.
    static uint32_t ScreenX(float x, int viewPortX);
    static uint32_t ScreenY(float y, int viewPortY);
    static uint32_t ScreenZ(float z) { return static_cast<uint32_t>(z * 16777215.0f); }

    uint32_t Flags() const { return m_flags; }
    bool HasFlag(uint32_t mask) const { return (m_flags & mask) != 0; }
    MenuGraphic* GetParent() const { return m_parent; }
    MenuAnimStream* GetAnimStream() const { return m_stream; }
    // Takes the stream; the graphic deletes it unless flag 0x4000 is set.
    void SetAnimStream(MenuAnimStream* stream) { m_stream = stream; }
    bool IsSimpleInGameMenu() const { return m_simpleInGameMenu; }
    bool Is(MenuGraphicInfo::Id id) const { return GetGraphicInfo()->Is(id) || GetGraphicInfo()->IsDerivedFrom(id); }

    static void SetFontManager(FontManager* fm) { ms_fontManager = fm; }
    static FontManager* GetFontManager() { return ms_fontManager; }

    // Display size in pixels, set once at start-up.
    static int ms_displayWidth;
    static int ms_displayHeight;
    // The running game version, set once at start-up: it picks the
    // edition's variants of some symbols.
    static int ms_gameVersion;
    static float pixelY;
    // Set by a 3D object's render, cleared when the menus' video memory is
    // given back: the models' textures went in with it.
    static bool mModelTexturesLoaded;
    static RGBA32 m_StandardColours[32];

    NDCPoint m_position{0.0f, 0.0f, 0.5f, 1.0f};
    Matrix22 m_matrix;
    CXFORM m_cxform;
    RGBA32 m_colour{230, 230, 230, 128};
    RGBA32 m_colour2{230, 230, 230, 128};
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_scale = 1.0f;
    uint32_t m_simpleInGameMenu = 0;
    uint32_t m_flags = 0;
    MenuGraphic* m_parent = nullptr;
    MenuAnimStream* m_stream = nullptr;
    MenuGraphicInstance* m_currentInstance = nullptr;

private:
    std::string m_label;
    bool m_hasLabel = false;
    static FontManager* ms_fontManager;
};
