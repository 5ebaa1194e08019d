#pragma once
// The motion sandbox's scripts: one statement a line, '#' starts a comment.
//   fps N                        frame rate (default 50)
//   print frames | seconds       how often the characters are printed
//   character NAME X Z HEADING   a character at (x, z) metres facing HEADING
//                                degrees (0 along +z, 90 along +x)
//   play NAME clip ANIMATION [for SECONDS] [mirror] [step MODE] [facing DEG]
//                                queues a root-motion state playing the
//                                pack's animation: until its blend-out
//                                point, or for SECONDS (-1: until another
//                                follows); cross-faded in from what plays,
//                                starting as the character faces, or
//                                turned to face DEG degrees at once
//   play NAME group GROUP INDEX [for SECONDS] [mirror] [step MODE] [facing DEG]
//                                the same with the entry INDEX (from 0) of
//                                the motion database's group GROUP
//   contact NAME OTHER           NAME keeps away from OTHER
//   steer NAME X Z [cruise S]    queues a step-sequence state that runs
//                                NAME over the sample's forward running
//                                speed set to (x, z) and stops there
//                                (cruise S m/s, default 6)
//   strike NAME X Z at SECONDS   NAME strikes a ground pass from his feet
//                                to (x, z), its contact planned SECONDS
//                                ahead: the strike request chooses from the
//                                disc's groups, NAME stands until the
//                                chosen motion's contact time before then
//                                and plays it; its strike event must come
//                                within one frame of the planned contact
//   catch NAME X Y Z at SECONDS  NAME, a keeper, catches a ball arriving at
//                                (x, y, z) SECONDS ahead: the keeper save
//                                request chooses from the disc's keeper
//                                groups, NAME steps to where the chosen
//                                catch's measured contact meets the ball,
//                                stands until its contact time before then
//                                and plays it; at its contact frame the
//                                ball must lie between his hands (their
//                                place evaluated on the clip's own pose)
//   throw NAME X Z at SECONDS    NAME, a keeper, throws the ball to (x, z),
//                                its release planned SECONDS ahead: the
//                                keeper handling request (a throw) chooses
//                                from the disc's groups, NAME turns to the
//                                target, stands until the release time
//                                before then and plays it; the release
//                                must come within one frame of the plan
//                                and the hands must move towards the target
//   run SECONDS                  plays the queued motions
//   groups FILE                  builds a group description (grouptool's
//                                form) on the disc's animations: the
//                                plans below choose from it instead of the
//                                disc's motion database
//   plan NAME TYPE [WORD ...]    builds the request of a plan of TYPE for
//                                NAME, as it stands now, with its type's
//                                builder, selects from its group and prints
//                                builder, group and entry. Words: pID=N an
//                                integer parameter, fID=X a float one,
//                                vID=X,Y,Z a vector one, other=NAME the
//                                character of parameter 34, kind=outfield|
//                                keeper|referee|linesman, variation=N,
//                                form=N (movement form), group=NAME (the
//                                caller's group of a strike)
// A bad statement stops the run naming the line.
#include <cstdint>
#include <string>
#include <vector>

namespace sandbox {

struct Statement {
    enum Kind { kFps, kPrint, kCharacter, kPlay, kContact, kRun, kSteer, kGroups, kPlan, kStrike, kCatch, kThrow } kind = kRun;
    int32_t line = 0;
    std::string name, other;  // character names; for play: the animation or group
    int32_t entry = -1;       // play: the group's entry, -1 for a clip
    float x = 0.0f, y = 0.0f, z = 0.0f, heading = 0.0f;  // catch: the ball at (x, y, z)
    bool faced = false;  // play: turned to face `heading` degrees
    float seconds = 0.0f;  // play: its duration (0 timed by the clip); run: how long
    int32_t value = 0;     // fps; print: 1 every frame, 0 every second
    bool mirror = false;
    int32_t stepMode = 0;
    float cruise = 6.0f;  // steer: the cruise speed
    std::vector<std::string> words;  // plan: the words after the type
};

// Parses the script's text; false with the message naming the line on a bad
// statement.
bool ParseScript(const std::string& text, std::vector<Statement>& out, std::string& error);

}  // namespace sandbox
