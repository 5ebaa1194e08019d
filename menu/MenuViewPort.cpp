/*
 * Draws the graphics gathered in the viewport's list and then empties it, on idle frames as well
 * as drawn ones, so a graphic shows again only once it is added again.
 */
#include "menu/MenuViewPort.h"

MenuViewPort::MenuViewPort(FrameBuffer* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
    : ViewPort(target, x, y, width, height) {
    // The menus' graphics belong to their menus.
    m_list.RemoveFlag(MenuGraphic::kOwnsMembers);
}

void MenuViewPort::DrawList() {
    m_list.DrawGraphics(this);
    m_list.Reset();
}

void MenuViewPort::Idle() { DrawList(); }

void MenuViewPort::Draw(DmaList* frameOut, DmaList* secondOut, uint8_t bufferIndex, int32_t interlaceField) {
    DrawList();
    ViewPort::Draw(frameOut, secondOut, bufferIndex, interlaceField);
}
