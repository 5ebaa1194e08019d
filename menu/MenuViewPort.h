#pragma once
// The viewport a menu without parent draws into: its graphics are gathered
// in one list during the menus' display and drawn, then forgotten, when the
// view draws the viewport.
#include <cstdint>

#include "menu/graphics/MenuGraphicList.h"
#include "render/ViewPort.h"

class MenuViewPort : public ViewPort {
public:
    MenuViewPort(FrameBuffer* target, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    ~MenuViewPort() override = default;

    void Idle() override;
    void Draw(DmaList* frameOut, DmaList* secondOut, uint8_t bufferIndex, int32_t interlaceField) override;

    MenuGraphicList& List() { return m_list; }

private:
    void DrawList();
    MenuGraphicList m_list;
};
