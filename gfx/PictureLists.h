#pragma once
// The picture code's two long-lived registries, made at start-up: the
// picture list (BMP pictures: the ".bmp", "hbmp" and "xbmp" chunks and the
// resource files' "RLE_BITMAPS") and the animation list (palettes: the
// ".act" and "hact" chunks and "ACT_PALETTES").
#include "gfx/RleBitmap.h"

using PictureList = BitMapCollection;
using AnimationList = ActPaletteCollection;

extern PictureList* gPictureList;
extern AnimationList* gAnimationList;
