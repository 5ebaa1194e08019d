#pragma once
// The motion sandbox's scripts: one statement a line, '#' starts a comment.
//   fps N                        frame rate (default 50)
//   print frames | seconds       how often the characters are printed
//   character NAME X Z HEADING   a character at (x, z) metres facing HEADING
//                                degrees (0 along +z, 90 along +x)
//   play NAME clip ANIMATION [for SECONDS] [mirror] [step MODE]
//                                queues a root-motion state playing the
//                                pack's animation: until its blend-out
//                                point, or for SECONDS (-1: until another
//                                follows); cross-faded in from what plays
//   play NAME group GROUP INDEX [for SECONDS] [mirror] [step MODE]
//                                the same with the entry INDEX (from 0) of
//                                the motion database's group GROUP
//   contact NAME OTHER           NAME keeps away from OTHER
//   steer NAME X Z [cruise S]    queues a step-sequence state that runs
//                                NAME over the sample's forward running
//                                speed set to (x, z) and stops there
//                                (cruise S m/s, default 6)
//   run SECONDS                  plays the queued motions
// A bad statement stops the run naming the line.
#include <cstdint>
#include <string>
#include <vector>

namespace sandbox {

struct Statement {
    enum Kind { kFps, kPrint, kCharacter, kPlay, kContact, kRun, kSteer } kind = kRun;
    int32_t line = 0;
    std::string name, other;  // character names; for play: the animation or group
    int32_t entry = -1;       // play: the group's entry, -1 for a clip
    float x = 0.0f, z = 0.0f, heading = 0.0f;
    float seconds = 0.0f;  // play: its duration (0 timed by the clip); run: how long
    int32_t value = 0;     // fps; print: 1 every frame, 0 every second
    bool mirror = false;
    int32_t stepMode = 0;
    float cruise = 6.0f;  // steer: the cruise speed
};

// Parses the script's text; false with the message naming the line on a bad
// statement.
bool ParseScript(const std::string& text, std::vector<Statement>& out, std::string& error);

}  // namespace sandbox
