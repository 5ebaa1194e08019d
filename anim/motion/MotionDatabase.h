#pragma once
// What the motion unit keeps beside its database: the copies of the
// application's frame rate that every timing rule of the unit reads, the
// speed range the dynamic moves cover, and the player skeleton the clips are
// sampled on. The database itself (groups, entries, the build from the
// animation packs) comes later.
#include <cstdint>

struct SkeletonHierarchy;

// -1 until SetMotionFrameRate runs at start-up.
extern int32_t gMotionFramesPerSecond;
extern float gMotionSecondsPerFrame;
// The smallest and largest speed of any dynamic move (1e8 and -1 until the
// dynamic entries are read).
extern float gMotionDynSpeedMin;
extern float gMotionDynSpeedMax;
// "animation/PLAYER01_SKEL.hir" once the database is built; null before.
extern SkeletonHierarchy* gMotionSkeleton;

// Copies the application's frames per second and seconds per frame (the unit
// sits below the application settings, which hand them over).
void SetMotionFrameRate(int32_t framesPerSecond, float secondsPerFrame);

namespace MotionUnit {

// The scale clip cards are made with: the player skeleton's (100 for the
// sample disc's hierarchies, in centimetres) until the database holds one.
float MotionSkeletonScale();

// A time in seconds as whole frames: floor((t + 0.001) x frames per second).
int32_t MotionFrames(float seconds);

}  // namespace MotionUnit

// Interim: the groups' entries as the selection code reads them, until the
// database's build lands.
namespace MotionUnit {
class CSelectTemplate;
}
class MotionDatabase {
public:
    static constexpr int32_t kGroupCount = 163;
    int32_t GetEntryCount(int32_t group) const {
        return group >= 0 && group < kGroupCount ? entryCounts[group] : 0;
    }
    MotionUnit::CSelectTemplate* GetEntry(int32_t group, int32_t index) const { return entries[group][index]; }

    MotionUnit::CSelectTemplate** entries[kGroupCount] = {};
    int32_t entryCounts[kGroupCount] = {};
};
