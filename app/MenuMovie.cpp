/*
 * Keeps one front-end movie in a single static state that start, frame and stop share. Start opens
 * the file and builds each strip's transfer chain for a centred position; each frame then counts a
 * finished picture, asks for playback and uploads the strips to the current frame buffer. Without
 * an open movie, frame and stop do nothing harmful.
 */
#include "app/MenuMovie.h"

#include "app/ApplicationSettings.h"
#include "app/CommandLine.h"
#include "app/Log.h"
#include "core/DmaStream.h"
#include "core/FileSystem.h"
#include "gfx/IPUHugeMovie.h"
#include "platform/GsMemory.h"
#include "render/View.h"

namespace {

struct MenuMovie {
    IPUHugeMovie* movie = nullptr;
    int pictures = 0;
};

MenuMovie& State() {
    static MenuMovie state;
    return state;
}

}  // namespace

void MenuMovieStart() {
    MenuMovie& s = State();
    if (s.movie || !FileSystem::FileExists(kMenuMovieFile)) return;
    s.movie = IPUHugeMovie::CreateFromFile(kMenuMovieFile, platform::kPsmCt32, 0);
    s.pictures = 0;
    // With a view 640 wide and a movie 512 wide, x0 is 64. A movie larger than the view gives a
    // negative offset, which becomes 0 below.
    const int x0 = (int(View::m_instance.m_width) - s.movie->m_width) / 2;
    const int y0 = (int(View::m_instance.m_height) - s.movie->m_height) / 2;
    for (IPUHugeMovie::Strip& strip : s.movie->m_strips)
        strip.image->BuildBlockChain(x0 > 0 ? x0 : 0, (y0 > 0 ? y0 : 0) + 16 * strip.firstBlockRow);
    LogPrintf(kLogInfo, "menus: movie %s, %d x %d, %u pictures\n", kMenuMovieFile, s.movie->m_width,
              s.movie->m_height, unsigned(s.movie->m_frameCount));
}

void MenuMovieFrame() {
    MenuMovie& s = State();
    if (s.movie == nullptr) return;
    // The decode runs when asked; the frame loop's synchronise sets the
    // image's ready flag, which this counts a frame later.
    if (s.movie->m_image->m_ready) {
        // Cleared so that one picture is not counted again next frame.
        s.movie->m_image->m_ready = 0;
        ++s.pictures;
    }
    s.movie->Play(ApplicationSettings::ms_framesPerSecond);
    const View& view = View::m_instance;
    // The low nine bits are the buffer's page number, so page 70 gives byte address 573440.
    const uint32_t framePage = uint32_t(view.Frame(view.CurrentBuffer()) & 0x1FF);
    for (IPUHugeMovie::Strip& strip : s.movie->m_strips) {
        SynchroniseGsPaths();
        SendGifChain(strip.image->BuildUpload(false, framePage * 8192, view.m_width));
    }
}

void MenuMovieStop() {
    MenuMovie& s = State();
    delete s.movie;
    s.movie = nullptr;
}

int MenuMoviePictures() { return State().pictures; }
