/*
 * Wraps the two buffers of the screen in texture environments by turning frame-buffer pages into
 * byte addresses. The constructor does all the work and publishes the object through ms_instance,
 * which later code can read until the destructor runs.
 */
#include "gfx/ScreenBufferTextures.h"

#include <initializer_list>

#include "gfx/TexEnv.h"
#include "render/DisplaySettings.h"
#include "render/FrameBuffer.h"
#include "render/View.h"
#include "render/ViewPort.h"

ScreenBufferTextures* ScreenBufferTextures::ms_instance = nullptr;

ScreenBufferTextures::ScreenBufferTextures(FrameBuffer* screen, uint32_t width, uint32_t height) : m_screen(screen) {
    ms_instance = this;
    if (screen != nullptr) m_viewport = new ViewPort(screen);
    const uint8_t psm = screen != nullptr ? screen->m_pixelFormat : 0;
    const uint32_t at[4] = {Buffer0Address(), Buffer0Address(), Buffer1Address(), Buffer1Address()};
    TexEnv* made[4];
    for (int i = 0; i < 4; ++i) made[i] = new TexEnv(width, height, at[i], psm, kNotResident, 0xFF, 0);
    // Stored as buffer 0, buffer 1 (the alpha-ignoring pair), buffer 0, buffer 1.
    m_env[0] = made[0];
    m_env[1] = made[2];
    m_env[2] = made[1];
    m_env[3] = made[3];
    // Runs after the reordering above, so it reaches one environment of each buffer and leaves the
    // other pair unchanged.
    for (int i : {0, 1}) m_env[i]->SetTex0(texreg::Put(m_env[i]->Tex0(), 0, texreg::kTcc, 1));
}

ScreenBufferTextures::ScreenBufferTextures()
    : ScreenBufferTextures(&View::m_instance, GetDisplaySettings().displayWidth, GetDisplaySettings().displayHeight) {}

ScreenBufferTextures::~ScreenBufferTextures() {
    for (TexEnv* e : m_env) delete e;
    delete m_viewport;
    // If a newer object has replaced this one, its pointer is kept.
    if (ms_instance == this) ms_instance = nullptr;
}

uint32_t ScreenBufferTextures::Buffer0Address(const FrameBuffer* screen) {
    return screen != nullptr ? screen->m_page * 8192 : 0;
}

uint32_t ScreenBufferTextures::Buffer1Address(const FrameBuffer* screen) {
    // Buffer 1 follows buffer 0 directly: from page 0 with 70 pages a buffer, it starts at byte
    // 573440.
    return screen != nullptr ? Buffer0Address(screen) + screen->GetSizeInPages() * 8192 : 0;
}

uint32_t ScreenBufferTextures::Buffer0Address() const { return Buffer0Address(m_screen); }
uint32_t ScreenBufferTextures::Buffer1Address() const { return Buffer1Address(m_screen); }
