/*
 * Draws a graphic's texture if present, and records the group id current at construction.
 */
#include "menu/graphics/BitMapStore.h"

#include "gfx/Texture.h"

int32_t BitMapStore::m_CurrentGroupId = -1;

BitMapStore::BitMapStore() : m_groupId(m_CurrentGroupId) { SetGraphicInfo(menu_graphic_id::kBitMapStore); }

void BitMapStore::Draw(DrawList& list, TextureUploadStream*) {
    if (m_texture != nullptr) m_texture->Draw(list, 0);
}
