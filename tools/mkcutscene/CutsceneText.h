#pragma once
// Cut-scene part files from a short readable description of a clip: the
// camera's path and aim, the actors with their roles, animations and
// events, the master locator's events and the props' paths, keyed in
// seconds so that one description makes the parts of both video modes
// (50 and 60 frames a second). Statements in tools/mkcutscene/README.md.
#include <string>
#include <vector>

namespace mkcutscene {

struct Key {
    float seconds = 0.0f;
    float v[6] = {};
};

struct Event {
    float seconds = 0.0f;
    std::string name;
};

struct ActorText {
    std::string role;
    std::string animation;
    std::vector<Event> events;
};

struct PropText {
    std::string type;
    std::vector<Key> keys;  // x y z, rx ry rz
    std::vector<Event> events;
};

struct PartText {
    std::string type = "Normal";
    float seconds = 1.0f;
    std::vector<Key> camera;  // x y z
    std::vector<Key> look;    // x y z
    std::vector<Key> focal;   // f
    std::vector<ActorText> actors;
    std::vector<Event> master;
    std::vector<PropText> props;
};

struct ClipText {
    std::string name;
    int set = 1;
    std::string pack;  // the animation pack's file name, embedded whole
    std::vector<PartText> parts;
};

// Reads a description; false with "line N: why" in error.
bool Parse(const std::string& text, ClipText& clip, std::string& error);
// The XML source of part `index` (0 first) at the frame rate.
std::string PartXml(const ClipText& clip, size_t index, int framesPerSecond);
// "NAME_SET_PART" (the part from 1).
std::string PartName(const ClipText& clip, size_t index);

// A key track sampled at a time: linear between keys, held outside.
void Sample(const std::vector<Key>& keys, float seconds, int components, float* out);

}  // namespace mkcutscene
