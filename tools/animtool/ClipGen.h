#pragma once
// The procedural clip library: a readable clip list names each clip, its
// generator and its values; the generators pose the player skeleton frame by
// frame (feet planted in the world while they bear weight, two-bone leg and
// arm solutions, pelvis and spine motion) and the clips are then evaluated
// with the engine's own skeleton code and checked. The clips that hold the
// ball get a ball clip on the ball skeleton that follows the hands. Format of
// the list and the generators' values: tools/animtool/README.md.
#include <string>
#include <vector>

#include "core/Matrix44.h"
#include "core/Vector3.h"
#include "tools/animtool/AnimSource.h"

class AnimPack;
struct SkeletonHierarchy;

namespace animtool {

struct ClipSpec {
    std::string name;
    std::string generator;
    std::vector<std::pair<std::string, std::string>> values;  // key=value, in order
    int line = 0;
};

bool ReadClipList(const std::string& path, std::vector<ClipSpec>* out, std::string* error);

// What the checks need to know of a generated clip.
struct ClipFacts {
    std::string name;
    bool cycle = false;        // loops: first and last poses agree, root speed = stride / cycle time
    bool groundExempt = false; // tackles, dives and falls may go below the ground
    float stride = 0.0f;       // metres per cycle (cycles)
    int contactFrame = -1;     // strikes: the frame the striking joint meets the ball
    int strikeJoint = -1;
    float contact[3] = {0, 0, 0};  // the contact point in the clip's first root frame (metres)
    // Frames at which each foot (0 left, 1 right) is planted (weight bearing).
    std::vector<bool> planted[2];
    bool holdsBall = false;    // has a type-0 event: a ball clip follows the hands
};

// Generates the list's clips on the player skeleton (and the ball clips on
// the ball skeleton). False with a message naming the clip.
bool GenerateClips(const std::vector<ClipSpec>& entries, const SkeletonSource& player, std::vector<ClipSource>* playerClips, std::vector<ClipFacts>* facts, std::string* error);

// Evaluates every generated clip with the engine on the player skeleton and
// checks it (planted feet, the ground, loop seams and speeds, strike
// contacts, the bend of knees and elbows, event lists); then makes each
// holding clip's ball clip. False with a message naming clip and frame.
bool CheckClipsAndMakeBallClips(const SkeletonSource& player, const SkeletonSource& ball,
                                std::vector<ClipSource>& playerClips, const std::vector<ClipFacts>& facts,
                                std::vector<ClipSource>* ballClips, std::string* error);

// A clip evaluated frame by frame with the engine (absolute root placed):
// every joint's world matrix with its translation in metres, and its
// position relative to the root.
struct ClipFrames {
    int joints = 0;
    std::vector<Matrix44> world;  // frame x joints
    std::vector<Vector3> local;   // frame x joints
    Vector3 Pos(int f, int j) const {
        const Matrix44& m = world[size_t(f * joints + j)];
        return Vector3(m.m[3][0], m.m[3][1], m.m[3][2]);
    }
    Vector3 Axis(int f, int j, int axis) const {
        const Matrix44& m = world[size_t(f * joints + j)];
        return Vector3(m.m[axis][0], m.m[axis][1], m.m[axis][2]);
    }
};

// Sets the animation layer up (pools, the skeleton program, the scratchpad)
// for one hierarchy; tears it down when it goes.
class ClipEvaluator {
public:
    ClipEvaluator(const std::vector<uint8_t>& hir, const std::string& name, std::string* error);
    ~ClipEvaluator();
    ClipEvaluator(const ClipEvaluator&) = delete;
    ClipEvaluator& operator=(const ClipEvaluator&) = delete;
    bool Ok() const { return m_ok; }
    bool Evaluate(const AnimPack& pack, const std::string& clip, ClipFrames* out, std::string* error);
    bool Evaluate(const PackAnimation& anim, const std::string& skeleton, ClipFrames* out, std::string* error);

private:
    bool m_ok = false;
    std::vector<uint8_t> m_hir;
    SkeletonHierarchy* m_hierarchy = nullptr;
};

// The "128" frame-event record's payload: three floats (0 until ball play
// gives them meaning) and the type word at record offset 16.
std::vector<uint8_t> ContactEventPayload(int type);

}  // namespace animtool
