#include "menu/graphics/MenuAnimStream.h"

MenuAnimStream::~MenuAnimStream() {
    for (MenuAnimFrame* frame : m_frames) ReleaseFrame(frame);
}

MenuAnimFrame* MenuAnimStream::NewFrame() { return new MenuAnimFrame(); }

void MenuAnimStream::ReleaseFrame(MenuAnimFrame* frame) { delete frame; }

MenuAnimFrame* MenuAnimStream::GetFrame(unsigned n) const {
    if (m_frames.empty()) return nullptr;
    return n < m_frames.size() ? m_frames[n] : m_frames.back();
}

void MenuAnimStream::Localise() {
    if (m_frames.empty() || !(m_frames[0]->present & MenuAnimFrame::kHasPosition)) return;
    const float x0 = m_frames[0]->x, y0 = m_frames[0]->y;
    for (MenuAnimFrame* frame : m_frames) {
        frame->x -= x0;
        frame->y -= y0;
    }
}
