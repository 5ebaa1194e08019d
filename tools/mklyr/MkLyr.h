#pragma once
// mklyr's reader: a layer template (".lyr2") from a text description.
//
//   size W H
//   shading cloth | shading grey V | shading png FILE
//   transposed                    (masks stored by columns; square only)
//   design                        (starts the next design)
//   layer SHAPE [+ SHAPE ...]     (the next layer id of the design)
// Shapes, each at full cover (255) unless it ends with "value V":
//   rect X Y W H
//   stripes X Y W H PERIOD WIDTH  (vertical bands)
//   hoops X Y W H PERIOD WIDTH    (horizontal bands)
//   sash X Y W H WIDTH            (a diagonal band from the top left)
//   png FILE                      (the red channel, W x H)
//   empty
// Lines starting with "#" and blank lines are skipped; PNG paths are read
// beside the description.
#include <string>

#include "gfx/LayerTemplate.h"

// False with the reason (naming the file and line) in `error`.
bool ParseLayerDescription(const std::string& text, const std::string& directory, const char* name,
                           LayerTemplateSource* out, std::string* error);

// A kit part composed on a template in plain colours, as an 8-bit ".pim"
// of side x side texels (point samples of the composed part, whose colour
// network gives the 256-colour CLUT): the officials' kit pictures of the
// disc. `groups` holds the colours of the shirt, shorts, collar and trim,
// sleeves and socks; part 0 lays the first three, part 1 the last two.
struct PimImage;
PimImage ComposeKitPicture(const LayerTemplate& templ, int part, const uint8_t groups[5][3], int side);
