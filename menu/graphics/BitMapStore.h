#pragma once
// The holder of one named menu picture's texture, registered by label among
// the menu references; its group id lets a chunk set's pictures be released
// together.
#include <cstdint>

#include "menu/graphics/MenuGraphicInfo.h"

class DrawList;
class Texture;
struct TextureUploadStream;

class BitMapStore : public MenuGraphicBase {
public:
    BitMapStore();

    // Makes the texture resident for the sprites that follow; nothing
    // without one.
    void Draw(DrawList& list, TextureUploadStream* textures);
    void Reset() {}

    Texture* m_texture = nullptr;
    int32_t m_groupId;

    // The group pictures made from now on join; -1 outside any.
    static int32_t m_CurrentGroupId;
};
