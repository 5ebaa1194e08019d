#include "anim/MotionDatabase.h"

#include "anim/layer/AnimPack.h"
#include "anim/layer/SkeletonHierarchy.h"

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
}

void ReleaseMotionDatabase() {
    delete gPack;
    gPack = nullptr;
    gPlayerHierarchy = nullptr;
}

const AnimPack* GetMotionDatabasePack() { return gPack; }
SkeletonHierarchy* GetPlayerSkeletonHierarchy() { return gPlayerHierarchy; }
