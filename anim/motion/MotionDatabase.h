#pragma once
// The motion database: the read-only catalogue from which the motion unit
// picks what a character plays. It holds every animation of the animation
// pack ("animation/anim-pack.taf") by name and, for every motion group of
// the catalogue (MotionGroups.h), the group's entries: selection templates,
// each with its motion template and parameter list, built from the group pack
// ("animation/group-pack.taf") by the entry readers. Built once when the
// match's live play is created, all of it in one arena block; read-only
// afterwards.
//
// Beside it, the copies of the application's frame rate every timing rule of
// the motion unit reads, the speed range the dynamic moves cover, and the
// player skeleton the clips are sampled on.
#include <cstdint>

#include "anim/motion/MotionArena.h"
#include "anim/motion/MotionGroupSource.h"

class AnimPack;
class IAL0_Animation;
struct SkeletonHierarchy;

namespace MotionUnit {
class CMotionTemplate;
class CClipTemplate;
class CSelectTemplate;
}  // namespace MotionUnit

inline constexpr const char* kMotionDatabasePackFile = "animation/anim-pack.taf";
inline constexpr const char* kMotionGroupPackFile = "animation/group-pack.taf";
inline constexpr const char* kPlayerSkeletonFile = "animation/PLAYER01_SKEL.hir";

// One per entry of an element-move group (ids 2, 3, 4).
struct ElementMoveRecord {
    float speed = 0.0f;
    float stride = 0.0f;  // speed x the template's duration
    MotionUnit::CClipTemplate* clip = nullptr;
    int32_t entryIndex = 0;
};

class MotionDatabase : public MotionUnit::IMotionGroups {
public:
    // Builds the database from the two packs. `arenaBytes` 0 sizes the arena
    // by a counting pass over the packs; a build that outgrows a given size
    // stops the program.
    MotionDatabase(AnimPack* animPack, const AnimPack* groupPack, uint32_t arenaBytes = 0);
    ~MotionDatabase() override;
    MotionDatabase(const MotionDatabase&) = delete;
    MotionDatabase& operator=(const MotionDatabase&) = delete;

    // The index-th entry of the group, stepping by the class of the group's
    // first entry. The caller keeps index below the entry count.
    MotionUnit::CSelectTemplate* GetEntry(int32_t group, int32_t index) const override;
    int32_t GetEntryCount(int32_t group) const override;
    // The entry's motion template as built (the entry itself may have lost
    // it); null outside the group.
    MotionUnit::CMotionTemplate* GetTemplate(int32_t group, int32_t index) const;
    // Linear, case-insensitive, first match in directory order.
    IAL0_Animation* FindAnimation(const char* name) const;
    // The definition of a parameter chunk id: its name and kind.
    const char* FindParamDefinition(int16_t key, uint32_t& kind) const;
    // Element-move table of group 2, 3 or 4; null otherwise.
    const ElementMoveRecord* GetElementMoves(int32_t group) const;
    // -1 while unset (always for clip groups).
    float GetRangeStart(int32_t group) const { return InGroups(group) ? m_rangeStart[group] : -1.0f; }
    float GetRangeEnd(int32_t group) const { return InGroups(group) ? m_rangeEnd[group] : -1.0f; }
    int32_t GetGroupCapacity() const { return m_groupCapacity; }
    int32_t GetAnimationCount() const { return m_animationCount; }
    const char* GetAnimationName(int32_t i) const { return m_animationNames[i]; }
    // Bytes taken from the arena, and its size.
    uint32_t ArenaBytesUsed() const;
    uint32_t ArenaBytes() const { return m_arenaBytes; }
    // Entries whose readers failed (they keep no template), and follow-on
    // names that named no entry.
    int32_t GetFailedEntryCount() const { return m_failedEntries; }
    int32_t GetUnresolvedFollowOnCount() const { return m_unresolvedFollowOns; }

    // The arena a build of these packs needs at most.
    static uint32_t CountArenaBytes(const AnimPack& animPack, const AnimPack& groupPack);

    // The group id being released by the teardown, or the group the last
    // motion-information query summarised.
    int32_t currentGroup = -1;

    // What the entry readers use while the database is built.
    MotionUnit::MotionArena& Arena() { return *m_arena; }
    const uint8_t* Definitions() const { return m_definitions; }
    ElementMoveRecord* ElementMoves(int32_t group);
    MotionUnit::CMotionTemplate*& TemplateSlot(int32_t group, int32_t index) { return m_templates[group][index]; }

private:
    bool InGroups(int32_t group) const { return group >= 0 && group < m_groupCapacity; }
    void BuildGroup(const uint8_t* groupChunk, const char* name);
    void BuildEntries(int32_t group, const uint8_t* list, int32_t count, bool impact);
    void UpdateGroupRange(int32_t group);
    void LinkEntries();

    AnimPack* m_animPack = nullptr;
    const AnimPack* m_groupPack = nullptr;
    IAL0_Animation* m_animations = nullptr;
    const char** m_animationNames = nullptr;
    MotionUnit::CSelectTemplate** m_entries = nullptr;
    MotionUnit::CMotionTemplate*** m_templates = nullptr;
    int32_t* m_entryCounts = nullptr;
    float* m_rangeStart = nullptr;
    float* m_rangeEnd = nullptr;
    int32_t m_groupCapacity = 0;
    int32_t m_animationCount = 0;
    ElementMoveRecord* m_elementMoves[3] = {};
    // The follow-on names as read, per group and entry, until LinkEntries
    // turns them into entries (build time only).
    using NameList = const char**;
    NameList** m_followOnNames = nullptr;
    const uint8_t* m_definitions = nullptr;
    MotionUnit::MotionArena* m_arena = nullptr;
    uint32_t m_arenaBytes = 0;
    int32_t m_failedEntries = 0;
    int32_t m_unresolvedFollowOns = 0;
};

// -1 until SetMotionFrameRate runs at start-up.
extern int32_t gMotionFramesPerSecond;
extern float gMotionSecondsPerFrame;
// The smallest and largest speed of any dynamic move (1e8 and -1 until the
// dynamic entries are read).
extern float gMotionDynSpeedMin;
extern float gMotionDynSpeedMax;
// The match's database, its animation pack and the player skeleton: null
// outside LoadMotionDatabase .. UnloadMotionDatabase.
extern MotionDatabase* gMotionDatabase;
extern AnimPack* gMotionAnimPack;
extern SkeletonHierarchy* gMotionSkeleton;

// Copies the application's frames per second and seconds per frame (the unit
// sits below the application settings, which hand them over).
void SetMotionFrameRate(int32_t framesPerSecond, float secondsPerFrame);

// Loads the two packs and the player skeleton and builds the database; a
// missing or bad file stops the program naming it. A second call without an
// unload keeps what is built.
void LoadMotionDatabase();
// Destroys the database, then the animation pack (the hierarchy stays in the
// hierarchy cache, which the front end empties).
void UnloadMotionDatabase();

namespace MotionUnit {

// The scale clip cards are made with: the player skeleton's (100 for the
// sample disc's hierarchies, in centimetres) until the database holds one.
float MotionSkeletonScale();

// A time in seconds as whole frames: floor((t + 0.001) x frames per second).
int32_t MotionFrames(float seconds);

}  // namespace MotionUnit
