/*
 * Defines the two global registry pointers, null until assigned elsewhere.
 */
#include "gfx/PictureLists.h"

PictureList* gPictureList = nullptr;
AnimationList* gAnimationList = nullptr;
