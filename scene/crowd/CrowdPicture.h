#pragma once
// What a crowd picture shows: a side's supporters standing side by side,
// each in the eighth of the picture of its row slot. Filmed in their
// meshes by the crowd camera (CrowdManager::DrawModels); where the disc has
// no crowd meshes or camera, seen flat from the front as figures of their
// crowd skeleton's joints (legs, body, arms and head) in their shirt, skin
// and trouser colours. The background stays clear
// (alpha 0), so a stand's seats show wherever nobody stands. The pictures
// of a side are cumulative: picture s of n shows the first people of the
// side up to its count, the higher pictures (nearer rows) more of them.
#include <cstdint>

#include "core/Vector3.h"

class DrawList;

namespace crowd_picture {

constexpr int kColumns = 8;
// A row slot's width and the height the picture shows above the floor, cm.
constexpr float kColumnCm = 80.0f;
constexpr float kHeightCm = 200.0f;
// The crowd skeleton's joints the figure is drawn from.
constexpr int kJoints = 15;

struct Pixel {
    float x, y;
};
// Where a point of a supporter's own frame (cm: x his left, y up from the
// floor) standing in row slot `column` falls in a picture of width x height
// pixels (y down). He faces the viewer, so his left is the picture's right.
Pixel ToPixel(float xCm, float yCm, int column, int width, int height);

// How many of a side's eight picture `index` (from 0) of `pictures` shows
// at a fill of 0-100: int(8f + (8 - 8f) / (n - 1) x index + 0.1), a single
// picture int(8f + 0.1), never more than eight.
int PeopleInPicture(int fill, int pictures, int index);

struct Colours {
    uint8_t shirt[3];
    uint8_t skin[3];
    uint8_t legs[3];
};
// The skin tone of an ethnic group (0-8; anything else group 0's).
void SkinTone(int group, uint8_t out[3]);

// Appends one figure from its joints (cm, the supporter's own frame) as
// small rectangles inside an open direct transfer; returns the rectangles
// drawn. Joints at the origin (a skeleton never posed) draw nothing.
int DrawFigure(DrawList& list, const Vector3* jointsCm, int column, int width, int height, const Colours& colours);

}  // namespace crowd_picture
