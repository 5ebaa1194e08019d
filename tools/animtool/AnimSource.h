#pragma once
// The readable sources of skeletons and animation packs (format in
// tools/animtool/README.md), compiled into the writers' contents.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/animtool/AnimWriter.h"

namespace animtool {

// A skeleton source: its joints by name with parent and offset.
struct SkeletonSource {
    std::string name;
    HirFile file;
    bool mirrored = false;  // mirror pairs checked
    // Joint index in the hierarchy (the reader's root is 0, file joint i is i + 1).
    int JointIndex(const std::string& joint) const;
};

bool ReadSkeletonSource(const std::string& path, SkeletonSource* out, std::string* error);

// The largest error a key may have after packing, in degrees; a clip with a
// key further off is refused.
constexpr double kMaxKeyErrorDegrees = 0.5;

// A clip as keys before packing: rotations per joint (unit quaternions
// x, y, z, w), a root path (metres, heading in degrees) and the translations
// of other joints (metres, added before the joint's bind offset).
struct SourceQuat {
    double x = 0, y = 0, z = 0, w = 1;
};
struct RotationKey {
    uint32_t frame;
    SourceQuat q;
};
struct RootKey {
    uint32_t frame;
    double x, y, z, yaw;
};
struct TranslationKey {
    uint32_t frame;
    double x, y, z;
};
struct ClipSource {
    PackAnimation anim;
    std::string skeleton;
    std::map<int, std::vector<RotationKey>> rotations;  // by joint
    std::vector<RootKey> root;
    std::map<int, std::vector<TranslationKey>> translations;  // by joint, not the root
    std::set<uint32_t> keyed;  // frames named by a key or root line
    int line = 0;
};
// Turns the keys into the animation's packed keys; false with a message.
bool CompileClip(ClipSource& clip, std::string* error);
// The quaternion of rotation rows (row-vector convention).
SourceQuat QuatFromRows(const float rows[3][3]);

// A pack source: the skeletons it names (read from their sources, relative
// to the pack source's folder) and their clips, compiled into keys; a
// "generate" statement adds the clips of a clip list (ClipGen.h), checked.
bool ReadPackSource(const std::string& path, std::vector<PackSkeleton>* out, std::string* error);

// Packs a unit quaternion (x, y, z, w) into the nearest rotation word, by
// the root decode for joint 0 and the pose program's otherwise. The angle
// between the decoded key and q (degrees) goes to `errorDegrees`.
uint32_t EncodeRotation(const float q[4], bool root, double* errorDegrees);

// A source document's lines as words, with their numbers; '#' starts a
// comment and empty lines are left out.
struct Line {
    int number;
    std::vector<std::string> words;
};
bool ReadLines(const std::string& path, std::vector<Line>* out, std::string* error);

}  // namespace animtool
