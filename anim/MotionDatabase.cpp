/*
 * Keeps one pack and one player skeleton between load and release, mirroring the skeleton into
 * gMotionSkeleton; gPack doubles as the loaded flag.
 */
#include "anim/MotionDatabase.h"

#include "anim/layer/AnimPack.h"
#include "anim/layer/SkeletonHierarchy.h"
#include "anim/motion/MotionDatabase.h"

namespace {
// The match's one database.
AnimPack* gPack = nullptr;
SkeletonHierarchy* gPlayerHierarchy = nullptr;
}  // namespace

void LoadMotionDatabase() {
    if (gPack != nullptr) return;
    gPack = new AnimPack;
    gPack->Load(kMotionDatabasePackFile);
    gPlayerHierarchy = GetSkeletonHierarchy(kPlayerSkeletonFile);
    gMotionSkeleton = gPlayerHierarchy;
}

void ReleaseMotionDatabase() {
    delete gPack;
    // Without this reset the next LoadMotionDatabase would return early and leave gPack dangling.
    gPack = nullptr;
    gPlayerHierarchy = nullptr;
    gMotionSkeleton = nullptr;
}

const AnimPack* GetMotionDatabasePack() { return gPack; }
SkeletonHierarchy* GetPlayerSkeletonHierarchy() { return gPlayerHierarchy; }
