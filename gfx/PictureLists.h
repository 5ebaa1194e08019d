#pragma once
// The picture code's two long-lived registries, made at start-up: the
// picture list and the animation list (which the palette loaders fill).
// Nothing registers in them until those loaders land, so destroying an entry
// only forgets its ownership flag.
#include "core/ResourceManager.h"

class PictureList : public ResourceManager {
public:
    void DestroyResource(void* handle) override { m_owned.erase(handle); }
};

class AnimationList : public ResourceManager {
public:
    void DestroyResource(void* handle) override { m_owned.erase(handle); }
};

extern PictureList* gPictureList;
extern AnimationList* gAnimationList;
