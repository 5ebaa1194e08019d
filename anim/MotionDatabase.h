#pragma once
// The match's animations: the animation pack and the player skeleton that
// every player's and official's skeleton is bound to. Stand-in until the
// motion database lands: it loads "animation/anim-pack.taf" and
// "animation/PLAYER01_SKEL.hir" for the match and keeps them until it is
// released; the group pack, the database's arena and its tables come with it.
class AnimPack;
struct SkeletonHierarchy;

// Loads the pack and the player skeleton; a missing or bad file stops the
// program naming it. A second call without a release keeps what is loaded.
void LoadMotionDatabase();
// Frees the pack (the hierarchy stays in the hierarchy cache, which the front
// end empties).
void ReleaseMotionDatabase();
// Null outside LoadMotionDatabase .. ReleaseMotionDatabase.
const AnimPack* GetMotionDatabasePack();
SkeletonHierarchy* GetPlayerSkeletonHierarchy();

inline constexpr const char* kMotionDatabasePackFile = "animation/anim-pack.taf";
inline constexpr const char* kPlayerSkeletonFile = "animation/PLAYER01_SKEL.hir";
