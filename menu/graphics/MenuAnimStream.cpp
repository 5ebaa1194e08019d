#include "menu/graphics/MenuAnimStream.h"

#include <cstdio>
#include <memory>

#include "core/CrashScreen.h"
#include "menu/Menu.h"

namespace {

// Every key frame comes from one pool, made when the first frame is asked
// for and freed when the last is given back. Frames are handed out in turn
// and never reused one by one.
struct FramePool {
    std::unique_ptr<MenuAnimFrame[]> frames;
    unsigned size = 0;
    unsigned nextFree = 0;
    unsigned inUse = 0;
};

FramePool& Pool() {
    static FramePool pool;
    return pool;
}

}  // namespace

MenuAnimStream::~MenuAnimStream() {
    for (MenuAnimFrame* frame : m_frames) ReleaseFrame(frame);
}

unsigned MenuAnimStream::PoolSize() { return Menu::m_IsOutGame ? kFrontEndPoolFrames : kMatchPoolFrames; }

unsigned MenuAnimStream::FramesInUse() { return Pool().inUse; }

MenuAnimFrame* MenuAnimStream::NewFrame() {
    FramePool& pool = Pool();
    if (pool.inUse == 0) {
        pool.size = PoolSize();
        pool.frames = std::make_unique<MenuAnimFrame[]>(pool.size);
        pool.nextFree = 0;
    }
    if (pool.nextFree >= pool.size) {
        char message[128];
        std::snprintf(message, sizeof message, "MenuAnimFrame pool: all %u key frames are taken", pool.size);
        FatalErrorScreen(message);
    }
    ++pool.inUse;
    return &pool.frames[pool.nextFree++];
}

void MenuAnimStream::ReleaseFrame(MenuAnimFrame* frame) {
    FramePool& pool = Pool();
    if (frame == nullptr || pool.inUse == 0) return;
    if (--pool.inUse == 0) {
        pool.frames.reset();
        pool.size = pool.nextFree = 0;
    }
}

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
