#pragma once
// The readable sources of skeletons and animation packs (format in
// tools/animtool/README.md), compiled into the writers' contents.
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

// A pack source: the skeletons it names (read from their sources, relative
// to the pack source's folder) and their clips, compiled into keys.
bool ReadPackSource(const std::string& path, std::vector<PackSkeleton>* out, std::string* error);

// Packs a unit quaternion (x, y, z, w) into the nearest rotation word, by
// the root decode for joint 0 and the pose program's otherwise. The angle
// between the decoded key and q (degrees) goes to `errorDegrees`.
uint32_t EncodeRotation(const float q[4], bool root, double* errorDegrees);

}  // namespace animtool
