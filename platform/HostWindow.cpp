#include "platform/HostWindow.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/Gs.h"
#include "platform/Interrupts.h"
#include "platform/Pad.h"
#include "platform/Png.h"
#include "platform/Print.h"
#include "platform/UsbKeyboard.h"
#include "platform/VBlank.h"

namespace platform {
namespace {

struct Binding {
    SDL_Keycode key;
    uint8_t pad;
    uint16_t button;
};

// A game controller and the pad it plays as.
struct ControllerPad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    uint8_t pad = 0;
    uint8_t sticks[4] = {128, 128, 128, 128};  // wire order: right X, right Y, left X, left Y
    uint16_t triggersHeld = 0;
    uint8_t rumble[2] = {};      // motor values last sent
    uint64_t rumbleBlank = 0;    // the blank they were last sent at
};

struct WindowState {
    // Made, used and destroyed on the window's own thread only.
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t textureWidth = 0, textureHeight = 0;
    RgbaImage showing;
    uint64_t showingBlank = 0;
    std::string shotDir;

    // The main thread's.
    std::vector<Binding> bindings;
    // Buttons each pad holds from the keyboard, so that losing the focus lets
    // go of exactly those.
    uint16_t keyHeld[kPadPorts * kPadSlotsPerPort] = {};
    // Buttons pressed since the game last read the pad, and those of them
    // already let go: a tap is released only once the game has read it down
    // (a quick tap would otherwise fall between two reads of a slow frame,
    // and a frame may wait for several blanks).
    uint16_t unread[kPadPorts * kPadSlotsPerPort] = {};
    uint16_t releaseAfterRead[kPadPorts * kPadSlotsPerPort] = {};
    uint32_t readsSeen[kPadPorts * kPadSlotsPerPort] = {};
    std::vector<ControllerPad> controllers;
    int closes = 0;
    std::vector<SDL_Event> taken;  // the events being handled
    std::chrono::steady_clock::time_point lastPass;

    // The blank's: the picture being copied (three pictures go round, the
    // blank's, the newest and the one shown, so none is made afresh), and
    // what the last copy was made of: the blank of the game's count it
    // showed and the display registers.
    RgbaImage copying;
    bool copied = false;
    uint64_t copiedBlank = 0;
    uint64_t copiedRegisters[6] = {};

    // Shared, under lock.
    std::mutex lock;
    std::condition_variable wake;     // the window's thread: work to do
    std::condition_variable settled;  // a test: the window's thread went round
    bool stop = false;
    bool copyAsked = false;  // the game started to wait: its picture to copy
    RgbaImage frame;  // the newest copy, not yet taken by the window's thread
    uint64_t frameBlank = 0;
    bool fresh = false;
    std::vector<SDL_Event> events;  // read by the window's thread for the game
    uint64_t settleAsked = 0, settleDone = 0;
    uint64_t shown = 0;
    uint64_t lastBlankShown = 0;
    // Presenting's figures: the copy's and the show's under lock; the pass's
    // the main thread's own.
    HostWindowPresentTimes times;
    std::chrono::steady_clock::time_point opened;
    uint64_t blankAtOpen = 0;

    std::thread thread;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

WindowState* gWindow = nullptr;

// The registers the displayed picture is read through.
void ReadDisplayRegisters(uint64_t out[6]) {
    static constexpr GsPriv kRegisters[6] = {GsPriv::Pmode,   GsPriv::Dispfb1,  GsPriv::Display1,
                                             GsPriv::Dispfb2, GsPriv::Display2, GsPriv::Bgcolor};
    for (int i = 0; i < 6; ++i) out[i] = Gs().ReadPrivileged(kRegisters[i]);
}

// The displayed frame copied for the window's thread to show, named by the
// blank of the game's count it is; under the hardware lock, no window calls.
// Off the game's thread the read-out takes the chip's memory as it stands
// (the game draws into the buffer it does not show).
void CopyDisplayedFrame(WindowState* w, bool atWait) {
    // While the window's thread has not taken the last copy, a new copy
    // would only replace it unseen.
    {
        std::lock_guard<std::mutex> g(w->lock);
        if (w->fresh) return;
    }
    // The game draws into the buffer it does not show and changes the
    // registers to show it: with the registers as they were, the picture is
    // the last copy's, both at that blank and after the game's wait for it
    // until the game sets its next picture (the blank of the display is
    // already the next then).
    uint64_t registers[6];
    ReadDisplayRegisters(registers);
    const uint64_t blank = GameBlankOfDisplay();
    if (w->copied && std::equal(registers, registers + 6, w->copiedRegisters) &&
        (blank == w->copiedBlank || (blank == w->copiedBlank + 1 && !GameWaitsForBlank())))
        return;
    w->copied = true;
    w->copiedBlank = blank;
    std::copy(registers, registers + 6, w->copiedRegisters);
    const auto start = std::chrono::steady_clock::now();
    Gs().ReadDisplay(w->copying);
    {
        std::lock_guard<std::mutex> g(w->lock);
        ++w->times.copies;
        if (atWait) ++w->times.copiesAtWait;
        w->times.copySeconds += SecondsSince(start);
        std::swap(w->frame, w->copying);
        w->frameBlank = blank;
        w->fresh = true;
    }
    w->wake.notify_one();
}

// Runs at each blank, where the blank runs, after the blank's own work: the
// picture copied when it changed. A game that keeps up has had it copied
// already, as it started to wait (MainThreadHook); then only a change the
// blank's work made (a fade stepped at the blank) is copied here, and the
// game, woken after the blank's work, is not held up by a copy.
void CopyAtBlank() {
    if (WindowState* w = gWindow) CopyDisplayedFrame(w, false);
}

// A pad the keyboard drives comes in when its first key goes down, through a
// multi-tap when its slot needs one, as a person plugs a second pad.
void EnsurePlugged(uint8_t pad) {
    PadHost& host = GetPadHost();
    const int port = pad / kPadSlotsPerPort, slot = pad % kPadSlotsPerPort;
    if (slot != 0 && !host.HasMultitap(port)) {
        PadScriptEvent tap;
        tap.op = PadScriptEvent::Multitap;
        tap.target = static_cast<uint8_t>(port);
        tap.on = true;
        host.ApplyHostEvent(tap);
    }
    if (!host.GetPad(port, slot).plugged) {
        PadScriptEvent plug;
        plug.op = PadScriptEvent::Plug;
        plug.target = pad;
        plug.kind = HostPadKind::Analogue;
        host.ApplyHostEvent(plug);
    }
}

void PressOrRelease(uint8_t pad, uint16_t buttons, bool down) {
    WindowState* w = gWindow;
    if (down) {
        EnsurePlugged(pad);
        w->unread[pad] |= buttons;
        w->releaseAfterRead[pad] &= static_cast<uint16_t>(~buttons);
    } else if (const uint16_t tapped = buttons & w->unread[pad]) {
        w->releaseAfterRead[pad] |= tapped;
        buttons &= static_cast<uint16_t>(~tapped);
        if (buttons == 0) return;
    }
    PadScriptEvent e;
    e.op = down ? PadScriptEvent::Press : PadScriptEvent::Release;
    e.target = pad;
    e.buttons = buttons;
    GetPadHost().ApplyHostEvent(e);
    if (down)
        w->keyHeld[pad] |= buttons;
    else
        w->keyHeld[pad] &= static_cast<uint16_t>(~buttons);
}

void KeyChange(SDL_Keycode key, bool down) {
    for (const Binding& b : gWindow->bindings)
        if (b.key == key) PressOrRelease(b.pad, b.button, down);
}

void ReleaseAllKeys() {
    for (int pad = 0; pad < kPadPorts * kPadSlotsPerPort; ++pad)
        if (gWindow->keyHeld[pad] != 0) PressOrRelease(static_cast<uint8_t>(pad), gWindow->keyHeld[pad], false);
}

void WriteShownFrame(WindowState* w) {
    if (w->showing.width == 0) return;
    std::error_code ec;
    std::filesystem::create_directories(w->shotDir, ec);
    char name[48];
    std::snprintf(name, sizeof name, "/window_%06llu.png", static_cast<unsigned long long>(w->showingBlank));
    const std::string path = w->shotDir + name;
    std::string error;
    if (WritePngRgba(path.c_str(), w->showing.pixels.data(), w->showing.width, w->showing.height, &error))
        Printf("window shot %s\n", path.c_str());
    else
        HostError("window: %s\n", error.c_str());
}

void CloseRequested() {
    WindowState* w = gWindow;
    // The first close asks the game to leave its own way; a second one, when
    // the game is somewhere START and SELECT do not reach, stops it.
    if (++w->closes == 1) {
        PressOrRelease(0, static_cast<uint16_t>(PadButtonBit("START") | PadButtonBit("SELECT")), true);
        Printf("window closed: START and SELECT held on pad 0\n");
    } else {
        std::raise(SIGTERM);
    }
}

uint16_t ControllerButtonBit(int button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return PadButtonBit("CROSS");
    case SDL_CONTROLLER_BUTTON_B: return PadButtonBit("CIRCLE");
    case SDL_CONTROLLER_BUTTON_X: return PadButtonBit("SQUARE");
    case SDL_CONTROLLER_BUTTON_Y: return PadButtonBit("TRIANGLE");
    case SDL_CONTROLLER_BUTTON_BACK: return PadButtonBit("SELECT");
    case SDL_CONTROLLER_BUTTON_START: return PadButtonBit("START");
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadButtonBit("L3");
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadButtonBit("R3");
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadButtonBit("L1");
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadButtonBit("R1");
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadButtonBit("UP");
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadButtonBit("DOWN");
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadButtonBit("LEFT");
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadButtonBit("RIGHT");
    default: return 0;
    }
}

ControllerPad* FindController(SDL_JoystickID id) {
    for (ControllerPad& c : gWindow->controllers)
        if (c.id == id) return &c;
    return nullptr;
}

void ApplyToPad(uint8_t pad, PadScriptEvent::Op op, uint16_t buttons) {
    PadScriptEvent e;
    e.op = op;
    e.target = pad;
    e.buttons = buttons;
    GetPadHost().ApplyHostEvent(e);
}

// A controller plugged in takes the lowest pad no controller plays yet (the
// keyboard's pads are shared), plugging it (and a multi-tap) when it is out.
void ControllerAdded(int deviceIndex) {
    WindowState* w = gWindow;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (FindController(id) != nullptr) return;  // reported twice at start-up
    bool taken[kPadPorts * kPadSlotsPerPort] = {};
    for (const ControllerPad& c : w->controllers) taken[c.pad] = true;
    int pad = 0;
    while (pad < kPadPorts * kPadSlotsPerPort && taken[pad]) ++pad;
    if (pad == kPadPorts * kPadSlotsPerPort) {
        Printf("window: controller %s ignored: every pad has a controller\n", SDL_GameControllerName(controller));
        SDL_GameControllerClose(controller);
        return;
    }
    ControllerPad c;
    c.controller = controller;
    c.id = id;
    c.pad = static_cast<uint8_t>(pad);
    w->controllers.push_back(c);
    EnsurePlugged(c.pad);
    Printf("window: controller %s plays pad %d\n", SDL_GameControllerName(controller), pad);
}

void ControllerRemoved(SDL_JoystickID id) {
    WindowState* w = gWindow;
    for (size_t i = 0; i < w->controllers.size(); ++i) {
        if (w->controllers[i].id != id) continue;
        const uint8_t pad = w->controllers[i].pad;
        SDL_GameControllerClose(w->controllers[i].controller);
        w->controllers.erase(w->controllers.begin() + static_cast<long>(i));
        PadScriptEvent e;
        e.op = PadScriptEvent::Unplug;
        e.target = pad;
        GetPadHost().ApplyHostEvent(e);
        w->keyHeld[pad] = 0;
        Printf("window: pad %d unplugged\n", pad);
        return;
    }
}

void ControllerAxis(ControllerPad& c, int axis, int16_t value) {
    const uint8_t byte = ControllerStickByte(value);
    int index = -1;
    switch (axis) {
    case SDL_CONTROLLER_AXIS_RIGHTX: index = 0; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: index = 1; break;
    case SDL_CONTROLLER_AXIS_LEFTX: index = 2; break;
    case SDL_CONTROLLER_AXIS_LEFTY: index = 3; break;
    default: break;
    }
    if (index >= 0) {
        c.sticks[index] = byte;
        PadScriptEvent e;
        e.op = PadScriptEvent::Stick;
        e.target = c.pad;
        e.stick = static_cast<uint8_t>(index / 2 == 0 ? 0 : 1);
        e.x = c.sticks[index & ~1];
        e.y = c.sticks[index | 1];
        GetPadHost().ApplyHostEvent(e);
        return;
    }
    if (axis != SDL_CONTROLLER_AXIS_TRIGGERLEFT && axis != SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return;
    const uint16_t bit = PadButtonBit(axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? "L2" : "R2");
    const uint8_t pressure = ControllerTriggerPressure(value);
    const bool held = pressure >= kTriggerHeldPressure;
    if (held != ((c.triggersHeld & bit) != 0)) {
        ApplyToPad(c.pad, held ? PadScriptEvent::Press : PadScriptEvent::Release, bit);
        c.triggersHeld = static_cast<uint16_t>(held ? c.triggersHeld | bit : c.triggersHeld & ~bit);
    }
    if (held) {
        PadScriptEvent e;
        e.op = PadScriptEvent::PressureSet;
        e.target = c.pad;
        e.buttons = bit;
        e.value = pressure;
        GetPadHost().ApplyHostEvent(e);
    }
}

// The game's motor values as the controller's rumble: the small motor is on
// or off, the large one has 256 strengths. Sent again while they run, since
// the library's rumble stops by itself.
void UpdateRumble() {
    const uint64_t blank = VBlankCount();
    for (ControllerPad& c : gWindow->controllers) {
        const PadHost::Pad& pad = GetPadHost().GetPad(c.pad / kPadSlotsPerPort, c.pad % kPadSlotsPerPort);
        const bool changed = pad.motors[0] != c.rumble[0] || pad.motors[1] != c.rumble[1];
        const bool running = pad.motors[0] != 0 || pad.motors[1] != 0;
        if (!changed && !(running && blank - c.rumbleBlank >= 25)) continue;
        SDL_GameControllerRumble(c.controller, pad.motors[0] != 0 ? 0xFFFF : 0,
                                 static_cast<uint16_t>(pad.motors[1] * 257), running ? 1000 : 0);
        c.rumble[0] = pad.motors[0];
        c.rumble[1] = pad.motors[1];
        c.rumbleBlank = blank;
    }
}

// The keys a text field reads as keys rather than characters.
uint8_t TextFieldUsage(SDL_Keycode key) {
    switch (key) {
    case SDLK_BACKSPACE: return kKbdUsageBackspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return kKbdUsageEnter;
    case SDLK_ESCAPE: return kKbdUsageEscape;
    case SDLK_LEFT: return kKbdUsageLeft;
    case SDLK_RIGHT: return kKbdUsageRight;
    default: return 0;
    }
}

// While a text field listens, its keys and the keys that type characters go
// to the USB keyboard, not to the pads (typing "x" must not press CROSS);
// the characters themselves arrive as text events. Key releases always reach
// the pads, so that a button held before the field opened is let go.
bool TakenByTextField(const SDL_KeyboardEvent& key) {
    HostKeyboard& keyboard = GetHostKeyboard();
    if (key.type != SDL_KEYDOWN || !keyboard.HasTextTarget()) return false;
    if (const uint8_t usage = TextFieldUsage(key.keysym.sym)) {
        keyboard.PressKey(usage, 0);
        return true;
    }
    const bool typesCharacter = key.keysym.sym >= SDLK_SPACE && key.keysym.sym < SDLK_DELETE &&
                                (key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) == 0;
    return typesCharacter;
}

void ReleaseTaps() {
    WindowState* w = gWindow;
    for (int pad = 0; pad < kPadPorts * kPadSlotsPerPort; ++pad) {
        const uint32_t reads = GetPadHost().GetPad(pad / kPadSlotsPerPort, pad % kPadSlotsPerPort).reads;
        if (reads == w->readsSeen[pad]) continue;
        w->readsSeen[pad] = reads;
        const uint16_t tapped = w->releaseAfterRead[pad];
        w->unread[pad] = 0;
        w->releaseAfterRead[pad] = 0;
        if (tapped != 0) PressOrRelease(static_cast<uint8_t>(pad), tapped, false);
    }
}

// The events the window's thread read since the last blank, handled on the
// game's thread, where the pads and the keyboard are read.
void HandleEvents() {
    WindowState* w = gWindow;
    ReleaseTaps();
    w->taken.clear();
    {
        std::lock_guard<std::mutex> g(w->lock);
        std::swap(w->taken, w->events);
    }
    for (const SDL_Event& event : w->taken) {
        switch (event.type) {
        case SDL_QUIT:
            CloseRequested();
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A held Backspace or arrow repeats in a text field as on a
            // real keyboard; pads never see repeats.
            if (TakenByTextField(event.key)) break;
            if (event.key.repeat) break;
            KeyChange(event.key.keysym.sym, event.type == SDL_KEYDOWN);
            break;
        case SDL_TEXTINPUT:
            if (GetHostKeyboard().HasTextTarget()) GetHostKeyboard().TypeText(event.text.text);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAllKeys();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            ControllerAdded(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            ControllerRemoved(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (ControllerPad* c = FindController(event.cbutton.which)) {
                if (uint16_t bit = ControllerButtonBit(event.cbutton.button))
                    ApplyToPad(c->pad, event.type == SDL_CONTROLLERBUTTONDOWN ? PadScriptEvent::Press
                                                                               : PadScriptEvent::Release,
                               bit);
            }
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (ControllerPad* c = FindController(event.caxis.which)) ControllerAxis(*c, event.caxis.axis, event.caxis.value);
            break;
        default:
            break;
        }
    }
}

// The window's thread: the newest copy uploaded and shown. The title goes
// back to the bare name while the shown picture changes, so that whoever
// reads it beside the picture (a photograph of the window, taken with the
// game held still) never takes an old title for the new picture or a new
// title for the old one.
void ShowNewestFrame(WindowState* w) {
    uint64_t blank = 0;
    {
        std::lock_guard<std::mutex> g(w->lock);
        if (!w->fresh) return;
        std::swap(w->showing, w->frame);
        blank = w->frameBlank;
        w->fresh = false;
    }
    if (w->showing.width == 0 || w->showing.height == 0) return;
    const auto start = std::chrono::steady_clock::now();
    if (w->texture == nullptr || w->textureWidth != w->showing.width || w->textureHeight != w->showing.height) {
        if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
        w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                       static_cast<int>(w->showing.width), static_cast<int>(w->showing.height));
        w->textureWidth = w->showing.width;
        w->textureHeight = w->showing.height;
        if (w->texture == nullptr) {
            HostError("window: cannot make a %ux%u texture: %s\n", w->showing.width, w->showing.height, SDL_GetError());
            return;
        }
    }
    SDL_UpdateTexture(w->texture, nullptr, w->showing.pixels.data(), static_cast<int>(w->showing.width * 4));
    SDL_RenderClear(w->renderer);
    SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
    SDL_SetWindowTitle(w->window, "football");
    SDL_RenderPresent(w->renderer);
    w->showingBlank = blank;
    char title[64];
    std::snprintf(title, sizeof title, "football - blank %llu", static_cast<unsigned long long>(blank));
    SDL_SetWindowTitle(w->window, title);
    std::lock_guard<std::mutex> g(w->lock);
    ++w->times.shows;
    w->times.showSeconds += SecondsSince(start);
    ++w->shown;
    w->lastBlankShown = blank;
}

// The window's thread: its events read for the game (F12 answered here,
// where the shown picture is).
void ReadEvents(WindowState* w) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F12 && event.key.repeat == 0) {
            WriteShownFrame(w);
            continue;
        }
        std::lock_guard<std::mutex> g(w->lock);
        w->events.push_back(event);
    }
}

bool MakeWindow(WindowState* w, const HostWindowOptions& options, std::string* error) {
    const int height = 480 * options.scale;
    const int width = (options.widescreen ? 854 : 640) * options.scale;
    w->window = SDL_CreateWindow("football", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 SDL_WINDOW_RESIZABLE);
    if (w->window != nullptr) {
        w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_ACCELERATED);
        if (w->renderer == nullptr) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (w->window == nullptr || w->renderer == nullptr) {
        *error = std::string("window: cannot open a window: ") + SDL_GetError();
        if (w->window != nullptr) SDL_DestroyWindow(w->window);
        w->window = nullptr;
        return false;
    }
    // The raster is stretched to the aspect of the television, whatever the
    // window's own shape; the rest is black.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_RenderSetLogicalSize(w->renderer, options.widescreen ? 854 : 640, 480);
    SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
    return true;
}

void DestroyWindow(WindowState* w) {
    if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
    SDL_DestroyRenderer(w->renderer);
    SDL_DestroyWindow(w->window);
}

// The window's own thread: it makes the window, reads its events and shows
// each copy of the displayed frame as it comes, so that neither the upload
// nor the show holds up the game's frame loop or the blank.
void WindowThread(WindowState* w, HostWindowOptions options, std::promise<std::string> opened) {
    std::string error;
    if (!MakeWindow(w, options, &error)) {
        opened.set_value(error);
        // The library keeps each thread's own data (its error text) until
        // the thread tells it it is done.
        SDL_TLSCleanup();
        return;
    }
    opened.set_value(std::string());
    for (;;) {
        uint64_t asked = 0;
        bool copy = false;
        {
            std::unique_lock<std::mutex> g(w->lock);
            // Events are read at least every few milliseconds, frames or not.
            w->wake.wait_for(g, std::chrono::milliseconds(4), [&] {
                return w->stop || w->fresh || w->copyAsked || w->settleAsked != w->settleDone;
            });
            if (w->stop) break;
            asked = w->settleAsked;
            copy = w->copyAsked;
            w->copyAsked = false;
        }
        if (copy) {
            std::lock_guard<std::recursive_mutex> g(HardwareLock());
            CopyDisplayedFrame(w, true);
        }
        ReadEvents(w);
        ShowNewestFrame(w);
        {
            std::lock_guard<std::mutex> g(w->lock);
            w->settleDone = asked;
        }
        w->settled.notify_all();
    }
    DestroyWindow(w);
    SDL_TLSCleanup();
}

// The game's moments on its own thread. Starting to wait it shows the
// picture of the blank it waits for: copied then, in the time it has to
// spare until the blank. After a wait or a late
// frame's pacing: the events (the pass is timed from one to the next).
void MainThreadHook(GameMoment moment) {
    WindowState* w = gWindow;
    if (w == nullptr) return;
    if (moment == GameMoment::BeforeWait) {
        // The window's thread copies it: on the game's thread the read-out
        // would first wait for the drawing of the frame just given.
        {
            std::lock_guard<std::mutex> g(w->lock);
            w->copyAsked = true;
        }
        w->wake.notify_one();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (w->times.passes++ != 0) w->times.passSeconds += std::chrono::duration<double>(now - w->lastPass).count();
    w->lastPass = now;
    HandleEvents();
    UpdateRumble();
}

}  // namespace

uint8_t ControllerStickByte(int16_t value) { return static_cast<uint8_t>((int32_t(value) + 32768) >> 8); }

uint8_t ControllerTriggerPressure(int16_t value) { return value <= 0 ? 0 : static_cast<uint8_t>(value >> 7); }

bool ParseWindowScale(const char* text, int* scale) {
    if (text == nullptr || text[0] < '1' || text[0] > '4' || text[1] != '\0') return false;
    *scale = text[0] - '0';
    return true;
}

bool HostWindowKnowsKey(const std::string& name) {
    // Key names resolve without a window or a video driver.
    return SDL_GetKeyFromName(name.c_str()) != SDLK_UNKNOWN;
}

bool OpenHostWindow(const HostWindowOptions& options, std::string* error) {
    if (gWindow != nullptr) return true;
    // The library's subsystems start and stop on the caller's thread, beside
    // the sound's; the window itself is its own thread's.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        *error = std::string("window: cannot start the video: ") + SDL_GetError();
        return false;
    }
    auto* w = new WindowState;
    w->shotDir = options.shotDir;
    for (const KeyBinding& b : options.keys.empty() ? DefaultKeyMap() : options.keys) {
        SDL_Keycode key = SDL_GetKeyFromName(b.key.c_str());
        if (key != SDLK_UNKNOWN) w->bindings.push_back({key, b.pad, b.button});
    }
    std::promise<std::string> opened;
    std::future<std::string> made = opened.get_future();
    w->thread = std::thread(WindowThread, w, options, std::move(opened));
    *error = made.get();
    if (!error->empty()) {
        w->thread.join();
        delete w;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    w->opened = std::chrono::steady_clock::now();
    w->blankAtOpen = VBlankCount();
    gWindow = w;
    // A person at the window has a keyboard: the game may open it for text.
    GetHostKeyboard().SetPlugged(true);
    SetVBlankPresenter(CopyAtBlank);
    SetVBlankMainThreadHook(MainThreadHook);
    return true;
}

void CloseHostWindow() {
    if (gWindow == nullptr) return;
    SetVBlankMainThreadHook(nullptr);
    SetVBlankPresenter(nullptr);
    WindowState* w = gWindow;
    gWindow = nullptr;
    GetHostKeyboard().SetPlugged(false);
    for (ControllerPad& c : w->controllers) SDL_GameControllerClose(c.controller);
    {
        std::lock_guard<std::mutex> g(w->lock);
        w->stop = true;
    }
    w->wake.notify_one();
    w->thread.join();
    delete w;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

void HostWindowSettle() {
    WindowState* w = gWindow;
    if (w == nullptr) return;
    std::unique_lock<std::mutex> g(w->lock);
    const uint64_t ask = ++w->settleAsked;
    w->wake.notify_one();
    w->settled.wait(g, [&] { return w->settleDone >= ask; });
}

bool HostWindowIsOpen() { return gWindow != nullptr; }

HostWindowPresentTimes GetHostWindowPresentTimes() {
    WindowState* w = gWindow;
    if (w == nullptr) return {};
    HostWindowPresentTimes t;
    {
        std::lock_guard<std::mutex> g(w->lock);
        t = w->times;
    }
    // The first pass has no start to be measured from.
    if (t.passes != 0) --t.passes;
    t.blanks = VBlankCount() - w->blankAtOpen;
    t.elapsedSeconds = SecondsSince(w->opened);
    return t;
}

std::string DescribePresentTimes(const HostWindowPresentTimes& t) {
    const auto ms = [](double seconds, uint64_t n) { return n ? 1000.0 * seconds / double(n) : 0.0; };
    const double copy = ms(t.copySeconds, t.copies), show = ms(t.showSeconds, t.shows), pass = ms(t.passSeconds, t.passes);
    char line[360];
    std::snprintf(line, sizeof line,
                  "presenting %.3f ms a frame (copy %.3f ms x %llu, %llu of them as the game started to wait; upload "
                  "and show on the window's thread %.3f ms x %llu) against the frame loop's %.3f ms a pass (x %llu): "
                  "%.3f of it; blanks at %.2f Hz",
                  copy + show, copy, static_cast<unsigned long long>(t.copies),
                  static_cast<unsigned long long>(t.copiesAtWait), show,
                  static_cast<unsigned long long>(t.shows), pass, static_cast<unsigned long long>(t.passes),
                  pass > 0 ? (copy + show) / pass : 0.0, t.elapsedSeconds > 0 ? double(t.blanks) / t.elapsedSeconds : 0.0);
    return line;
}

uint64_t HostWindowFramesShown() {
    WindowState* w = gWindow;
    if (w == nullptr) return 0;
    std::lock_guard<std::mutex> g(w->lock);
    return w->shown;
}

uint64_t HostWindowLastBlankShown() {
    WindowState* w = gWindow;
    if (w == nullptr) return 0;
    std::lock_guard<std::mutex> g(w->lock);
    return w->lastBlankShown;
}

void HostWindowKey(const std::string& name, bool down) {
    if (gWindow == nullptr) return;
    SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    if (key != SDLK_UNKNOWN) KeyChange(key, down);
}

}  // namespace platform
