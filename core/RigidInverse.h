#pragma once
// The inverse of a rigid transform, which cameras and skeletons take of
// their world matrices.
#include "core/Matrix44.h"

namespace MathUtil {

// The inverse of a rotation (a mirror allowed) followed by a translation:
// the rotation transposed, the translation -t x the transposed rotation,
// column 3 (0, 0, 0, 1). Any scale or shear in the rotation is not undone.
Matrix44 RigidInverse(const Matrix44& m);

}  // namespace MathUtil
