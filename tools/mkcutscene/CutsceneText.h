#pragma once
// Cut-scene part files from a short readable description of a clip: the
// camera's path and aim, the actors with their roles, animations and
// events, the master locator's events and the props' paths, keyed in
// seconds so that one description makes the parts of both video modes
// (50 and 60 frames a second). Statements in tools/mkcutscene/README.md.
#include <cstdint>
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

// A point of a curve script: an expression's track, when (seconds into the
// part) and the expression's curve time then.
struct CurvePoint {
    int32_t track = 0;
    float seconds = 0.0f;
    float curveTime = 0.0f;
};

// The curve-script elements an actor may carry, with the tracks each
// drives: the face's 17 expressions, the mid hands' 4, the high hands' 12.
struct CurveElementText {
    const char* word;     // as the description names it
    const char* element;  // as the part file names it
    int32_t tracks;
};
extern const CurveElementText kCurveElements[5];

struct ActorText {
    std::string role;
    std::string animation;
    std::vector<Event> events;
    std::string lookAt;  // the look-at animation; empty: none
    // Points by curve element (kCurveElements' order).
    std::vector<CurvePoint> curves[5];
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

// A curve script's words: four header words (0, no extra words, the point
// count, 0), then each point's track, seconds and curve time (float bits),
// ordered by track and, within a track, by time.
std::vector<uint32_t> CurveScriptWords(std::vector<CurvePoint> points);
// The points back from words; false for words too short for their count.
bool ReadCurveScript(const std::vector<uint32_t>& words, std::vector<CurvePoint>& points);
// The words as the value block "xmlc:type=bytes" writes: the little-endian
// bytes in hex pairs.
std::string HexBytes(const std::vector<uint32_t>& words);

// A key track sampled at a time: linear between keys, held outside.
void Sample(const std::vector<Key>& keys, float seconds, int components, float* out);

}  // namespace mkcutscene
