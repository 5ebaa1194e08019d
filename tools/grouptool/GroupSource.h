#pragma once
// The group tool's description of the motion groups (format in README.md):
// parsed, checked against the catalogue, the parameter table and the
// animation pack, measured on the clips, and written as a group pack.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class AnimPack;

namespace grouptool {

struct Definition {
    int16_t key = 0;
    uint32_t kind = 0;
    std::string name;
    int line = 0;
};

struct Chunk {
    uint32_t id = 0;
    std::string text;  // as written; converted by the definition's kind
    int line = 0;
};

// An entry's contact measured between the hands (a two-handed hold).
constexpr int kContactBetweenHands = 64;

struct Entry {
    std::string name;
    std::string clip;                  // clip groups
    std::vector<std::string> sources;  // dynamic and blend groups
    std::vector<Chunk> params;
    std::vector<Chunk> values;
    std::vector<std::string> followOns;
    // Measure the contact on this joint at the clip's first contact event
    // (0: the striking foot by parameter chunk 701, 1 the left;
    // kContactBetweenHands: the point between the two hands); -1 not.
    int contactJoint = -1;
    int line = 0;
};

struct Group {
    std::string name;
    int32_t id = -1;
    std::vector<Entry> entries;
    int line = 0;
};

struct Description {
    std::string path;
    std::vector<Definition> definitions;
    std::vector<Group> groups;
};

// Reads a description; false with the reason in `error` ("FILE:LINE: ...").
bool ParseDescription(const std::string& text, const std::string& path, Description* out, std::string* error);
// Checks every rule the database relies on; false with the first broken one,
// naming group, entry and rule.
bool CheckDescription(const Description& d, const AnimPack& animations, std::string* error);
// Adds what the clips decide, unless written: an element move's speed (618)
// and phase (621), a clip's exit speed and heading (633, 622), and for
// entries that ask, the contact (625, 627-630, 636) of the striking joint at
// the contact event, evaluated on the player skeleton `hir`.
bool MeasureDescription(Description* d, const AnimPack& animations, const std::vector<uint8_t>* hir,
                        std::string* error);
// The group pack's bytes (groups in id order).
std::vector<uint8_t> WriteGroupPack(const Description& d);
// The database built from the two packs, a line per group slot.
std::string DumpGroupPack(const uint8_t* groupPack, uint32_t groupBytes, const uint8_t* animPack, uint32_t animBytes);

}  // namespace grouptool
