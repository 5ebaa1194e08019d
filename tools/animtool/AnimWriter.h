#pragma once
// Writers of the animation layer's two formats: skeleton hierarchies (".hir")
// and animation packs (".taf"), from their contents in memory. The layouts
// are the readers' own (anim/layer/HierarchyFormat.h, AnimPackFormat.h);
// a writer refuses what its reader would refuse or misread.
#include <cstdint>
#include <string>
#include <vector>

namespace animtool {

struct HirJoint {
    std::string name;    // at most 11 characters
    int parent = -1;     // file index of the parent, or -1 (the reader's root)
    float matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

struct HirFile {
    uint16_t scale = 100;
    std::vector<HirJoint> joints;  // parents before their children
};

// The first-child and next-sibling links are made from the parents. False
// with a message for a name too long, empty or repeated, a parent after its
// child, or more joints than the reader takes.
bool WriteHierarchy(const HirFile& file, std::vector<uint8_t>* out, std::string* error);

struct PackEvent {
    uint32_t id = 0;
    uint32_t frame = 0;
    std::vector<uint8_t> payload;
};

// One key: rotation words of the joints in the rotation mask, translations
// (metres) of those in the translation mask, scales of those in the scale
// mask, in joint order.
struct PackKey {
    std::vector<uint32_t> rotations;
    std::vector<float> translations;  // 3 per joint
    std::vector<float> scales;        // 3 per joint
};

struct PackAnimation {
    std::string name;  // at most 31 characters
    uint32_t frames = 1;
    bool loop = false;
    float framesPerSecond = 30.0f;
    uint32_t rotationMask = 0, translationMask = 0, scaleMask = 0;  // joints 0-31
    // keys[f] for every frame that has a key: every even frame, and the odd
    // frames whose flag is set in oddKeys (the last frame must have one).
    std::vector<PackKey> keys;     // by frame; entries without a key are empty
    std::vector<bool> hasKey;      // by frame
    std::vector<PackEvent> events;
    std::string ballAnimation;     // leaf 132 when not empty
};

struct PackSkeleton {
    std::string name;
    std::vector<PackAnimation> animations;
};

// A pack: directory chunk 6 (animation directory 7 sorted by name, skeleton
// directory 11), then one container per skeleton holding chunk 10 with its
// animations. False with a message naming the animation for a key block out
// of the frame table's reach, an event id of a header value, a payload size
// that differs within an id, a name too long, or a key missing.
bool WritePack(const std::vector<PackSkeleton>& skeletons, std::vector<uint8_t>* out, std::string* error);

}  // namespace animtool
