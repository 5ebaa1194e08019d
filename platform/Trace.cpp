/*
 * Filters and prints diagnostic lines by topic. ParseTraceTopics turns names into a bit mask by
 * way of the kTopics table, SetTraceTopics publishes the mask, and Tracef prints when its topic's
 * bit is set. Until a mask is stored it is zero, so nothing prints. The error text and the help
 * are built from the same table.
 */
#include "platform/Trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

struct TopicRow {
    TraceTopic topic;
    const char* name;
    const char* lines;
};

const TopicRow kTopics[] = {
    {kTraceChooser, "chooser", "the action chooser's asks, every frame (\"ac: side N ...\")"},
    {kTraceReceptions, "receptions", "the reception planning (\"AI: reception ...\")"},
    {kTraceSound, "sound", "the sound driver: the bind and every send, a line a frame (\"sound: ...\")"},
    {kTraceCrowd, "crowd", "the crowd's mood once a second and each walla stream started (\"crowd: ...\")"},
    {kTraceCommentary, "commentary", "each commentary phrase started, with its list and frame (\"commentary: ...\")"},
    {kTraceMenus, "menus", "each menu opened and closed: stream, document and title; each match display panel that comes on screen (\"menus: ...\")"},
    {kTraceLod, "lod", "the levels of detail given to the characters per type, once a second (\"lod: ...\")"},
    {kTraceScene, "scene", "each drawn match frame: the ball's and the characters' places on screen (\"scene: ...\")"},
    {kTraceCamera, "camera", "the current game camera once a second (position, rotation, focal length) and each camera state change with its frame and camera (\"camera: ...\")"},
    {kTraceCues, "cues", "the match's sound cues (whistles, kicks, goals, crowd reactions, phrases, modes, replays) and every voice the sound driver starts, by sound frame (\"cues: ...\")"},
    {kTraceShape, "shape", "each team's shape across the pitch once a second of open play: its men's and formation targets' spread and widest (\"AI shape: ...\")"},
};
// This checks the number of rows, not their order or that their topics differ; each row carries
// its own topic, so lookups do not depend on position.
static_assert(sizeof kTopics / sizeof kTopics[0] == size_t(kTraceTopicCount), "a row for every topic");

std::atomic<uint32_t> gTraced{0};

uint32_t Bit(TraceTopic topic) { return 1u << uint32_t(topic); }

}  // namespace

std::string TraceTopicNames() {
    std::string names;
    for (const TopicRow& row : kTopics) names += (names.empty() ? "" : ", ") + std::string(row.name);
    return names;
}

std::string TraceTopicHelp(int indent) {
    std::string help;
    for (const TopicRow& row : kTopics) {
        char line[400];
        // The empty string with a width of indent yields the leading spaces. A line over 399
        // characters would be cut, its newline included.
        std::snprintf(line, sizeof line, "%*s%-11s %s\n", indent, "", row.name, row.lines);
        help += line;
    }
    return help;
}

bool ParseTraceTopics(const char* text, uint32_t* mask, std::string* error) {
    const std::string list = text != nullptr ? text : "";
    // Bits gather here first, so a bad name later in the list leaves the caller's mask as it was.
    // "sound,menus" sets bits 2 and 5, giving 36.
    uint32_t chosen = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const TopicRow* found = nullptr;
        for (const TopicRow& row : kTopics)
            if (name == row.name) found = &row;
        // An empty item, as in "sound,,menus" or a null text, lands here too; the message then
        // quotes the whole list, since an empty name would show nothing.
        if (found == nullptr) {
            *error = "--trace wants topics separated by commas (" + TraceTopicNames() + "), not \"" +
                     (name.empty() ? list : name) + "\"";
            return false;
        }
        chosen |= Bit(found->topic);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *mask |= chosen;
    return true;
}

void SetTraceTopics(uint32_t mask) { gTraced.store(mask); }

bool IsTracing(TraceTopic topic) { return (gTraced.load() & Bit(topic)) != 0; }

void Tracef(TraceTopic topic, const char* format, ...) {
    if (!IsTracing(topic)) return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Flushed at once so the line is out even if the process then ends abruptly.
    std::fflush(stdout);
}

}  // namespace platform
