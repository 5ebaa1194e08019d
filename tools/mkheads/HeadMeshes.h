#pragma once
// The generic heads' head-shape and hair meshes as readable descriptions
// (tools/mkhsm/SkinMeshText.h) over the head part's skeletons: the soft
// ("HIGH4n") forms over HIGH_HEAD_SKEL, the hard ("MID") forms over
// MID_HEAD_SKEL. Boxes, invented and low: a head is its face plate, skull,
// crown, nose, eyes and teeth, sized by its shape group and number; a hair
// style is a cap over the crown with what the style adds (a back, sides, a
// tail, a knot, a crest, a band). Both skeletons hang the head joint 10 cm
// over the neck, so one box list serves both forms.
#include <string>

namespace heads {

// The head's proportions, centimetres about the neck joint.
struct HeadShape {
    float halfWidth;
    float halfDepth;
    float top;  // the crown's height over the neck
};

// A shape group's ("G1" to "G4") shape number's proportions; the numbers
// vary width, height and depth in turn, the groups their build.
HeadShape ShapeOf(const std::string& group, int shape);

// The head's description (`soft`: weighted boxes, else hard boxes on the
// head and jaw joints).
std::string HeadMeshText(const HeadShape& shape, bool soft);
// A hair style's description on a head; `alpha` styles draw their long
// parts in the alpha-hair material ("HAIR"), the rest in the face texture's
// crown, where the hair layer is composed. An unknown style name is a short
// cap.
std::string HairMeshText(const HeadShape& shape, const std::string& style, bool alpha, bool soft);

}  // namespace heads
