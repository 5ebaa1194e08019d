#pragma once
// The two buffers of the double-buffered screen described as textures, so
// that what is on screen can be drawn from: made once when a match is built,
// over the view's screen frame buffer, with a viewport over the whole of it.
// Each buffer has two environments: the first ignores the screen's alpha
// (TCC clear), the second keeps the texture subsystem's TCC.
#include <cstdint>

class FrameBuffer;
class TexEnv;
class ViewPort;

class ScreenBufferTextures {
public:
    // Over the view's screen, at the display settings' size: the in-game
    // program makes one when it builds a match.
    ScreenBufferTextures();
    // The screen is the view's frame buffer (its first page and its size).
    ScreenBufferTextures(FrameBuffer* screen, uint32_t width, uint32_t height);
    ~ScreenBufferTextures();
    ScreenBufferTextures(const ScreenBufferTextures&) = delete;
    ScreenBufferTextures& operator=(const ScreenBufferTextures&) = delete;

    static ScreenBufferTextures* ms_instance;

    // GS byte addresses of the two buffers; 0 without a screen.
    uint32_t Buffer0Address() const;
    uint32_t Buffer1Address() const;
    static uint32_t Buffer0Address(const FrameBuffer* screen);
    static uint32_t Buffer1Address(const FrameBuffer* screen);

    // Buffer 0 ignoring alpha, buffer 1 ignoring alpha, buffer 0, buffer 1.
    const TexEnv* Env(int which) const { return m_env[which & 3]; }
    ViewPort* View() const { return m_viewport; }

    uint32_t m_words[12] = {};
    uint32_t m_word = 0;
    uint32_t m_colours[2] = {128, 128};

private:
    FrameBuffer* m_screen = nullptr;
    ViewPort* m_viewport = nullptr;
    TexEnv* m_env[4] = {};
};
