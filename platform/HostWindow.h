#pragma once
// The window (--window): a person watches and plays. Each vertical blank the
// displayed frame (the picture the frame shots are read from) is copied out
// of the graphics chip; the window's own thread shows the newest copy, scaled
// to the display's aspect (4:3, or 16:9 with the widescreen setting), and
// reads the window's events, which the main thread turns into pad presses
// (platform/HostKeyMap.h) after each wait for the blank. The window's title
// names the blank shown. F12 writes the shown frame as a PNG into the shot
// directory; closing the window holds START and SELECT on pad 0, the game's
// own way out (a second close stops the program as an interrupt does). A key
// held when the window loses the focus is let go.
//
// Nothing outside this file's source knows the window library.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/HostKeyMap.h"

namespace platform {

struct HostWindowOptions {
    int scale = 1;            // 1: 640 x 480 (4:3) or 854 x 480 (16:9)
    bool widescreen = false;
    std::string shotDir = "shots";  // where F12 writes
    std::vector<KeyBinding> keys;   // empty: DefaultKeyMap()
};

// Game controllers: each one plugged in plays the lowest pad that no other
// controller plays (a multi-tap comes in when its slot needs one); pulling it
// out unplugs that pad; a ninth is ignored with a message. Buttons by their
// places (the bottom face button CROSS, right CIRCLE, left SQUARE, top
// TRIANGLE), sticks as the analogue sticks, triggers as L2 and R2 with their
// pressure, the game's motors as rumble.
// A stick axis (-32768..32767) as its byte, 128 centred.
uint8_t ControllerStickByte(int16_t value);
// A trigger (0..32767) as a pressure byte; held from kTriggerHeldPressure.
uint8_t ControllerTriggerPressure(int16_t value);
constexpr uint8_t kTriggerHeldPressure = 32;

// "--window" takes an optional scale of 1 to 4.
bool ParseWindowScale(const char* text, int* scale);

// Opens the window and installs the blank presenter and the main-thread hook.
// False with a message when the window cannot be made (no display).
bool OpenHostWindow(const HostWindowOptions& options, std::string* error);
void CloseHostWindow();
bool HostWindowIsOpen();

// Frames shown and the blank of the last one shown.
uint64_t HostWindowFramesShown();
uint64_t HostWindowLastBlankShown();

// What presenting costs against the game's own frame loop, measured since
// the window opened: the copy of the displayed frame (on the window's thread
// as the game starts to wait for a blank, else at a blank where the picture
// changed), the upload and show of each frame shown (on the window's thread,
// beside the frame loop), and the time between two waits for the blank or
// late frames (the frame loop's pass, its wait included); the blanks' real
// rate.
struct HostWindowPresentTimes {
    uint64_t copies = 0, copiesAtWait = 0, shows = 0, passes = 0, blanks = 0;
    double copySeconds = 0, showSeconds = 0, passSeconds = 0, elapsedSeconds = 0;
};
HostWindowPresentTimes GetHostWindowPresentTimes();
// One line of them: each in milliseconds, presenting's share of a pass and
// the blank rate. The game prints it beside its own frame rate.
std::string DescribePresentTimes(const HostWindowPresentTimes& t);

// Tests: waits until the window's thread has read the events made so far
// and shown the newest copy (the game's thread takes those events at its
// next blank).
void HostWindowSettle();

// Whether the window library knows a key name (for map files).
bool HostWindowKnowsKey(const std::string& name);

// The keyboard as the window reads it, for tests: a key by name goes down or
// up exactly as a key event would.
void HostWindowKey(const std::string& name, bool down);

}  // namespace platform
