#pragma once
// Traces: a subsystem's detailed lines, too many for the log levels (the
// action chooser's asks and the receptions come every frame), printed when
// the host option "--trace TOPIC[,TOPIC...]" names their topic, whatever the
// log level, "--log quiet" included.
//
// A subsystem joins by adding its topic to TraceTopic (before kTraceTopicCount) and a
// row to the table in Trace.cpp; the option, its error and --help then know
// it, and its lines go through Tracef.
#include <cstdint>
#include <string>

namespace platform {

enum TraceTopic : uint32_t {
    kTraceChooser,     // the action chooser's per-frame asks and answers ("ac: side N ...")
    kTraceReceptions,  // the reception planning: entries, winners, releases ("AI: reception ...")
    kTraceSound,       // the sound driver: its bind, every send and what the host driver did ("sound: ...")
    kTraceCrowd,       // the crowd's mood once a second and the walla rows' streams ("crowd: ...")
    kTraceCommentary,  // each commentary phrase started, with its list and frame ("commentary: ...")
    kTraceMenus,       // each menu opened and closed, with its stream, document and title ("menus: ...")
    kTraceLod,         // the levels of detail given per type, once a second ("lod: ...")
    kTraceScene,       // each drawn match frame: where the ball and the characters fall on screen ("scene: ...")
    kTraceCamera,      // the current game camera once a second: position, rotation, focal length ("camera: ...")
    kTraceCues,        // what a match should sound like and what the driver started, by sound frame ("cues: ...")
    kTraceShape,       // each team's shape across the pitch once a second of open play ("AI shape: ...")
    kTraceTopicCount
};

// The topics' names in table order, joined by ", " ("chooser, receptions").
std::string TraceTopicNames();

// The --help lines: `indent` spaces, the name, its lines' description.
std::string TraceTopicHelp(int indent);

// "TOPIC[,TOPIC...]": known names, no empty item; a name given twice counts
// once. Adds to `mask` (bit N for topic N). False, with the message for the
// option's error naming the known topics, for anything else.
bool ParseTraceTopics(const char* text, uint32_t* mask, std::string* error);

// The topics printed from now on (bit N for topic N).
void SetTraceTopics(uint32_t mask);
bool IsTracing(TraceTopic topic);

// One trace line, printed to standard output when its topic is traced.
void Tracef(TraceTopic topic, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace platform
