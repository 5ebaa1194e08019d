#pragma once
// The clash of two kits as the match set-up's kit choice reads it: both
// parts of each kit composed (colours kept) on the kit templates and
// measured with Kit::KitsDistance's shirt test at full size. Without
// templates the kits are composed on a plain one (shirt over the top rows,
// shorts below; sleeves left of the split column, socks right of it).
#include "gfx/LayerTemplate.h"

struct SingleKitData;

namespace Kit {

// The templates the measure composes with until they are set back to null
// (their data must outlive that).
void SetClashTemplates(const LayerTemplate* shirtShorts, const LayerTemplate* sleeveSocks);

// Declared with the match data, whose kit choice takes it by default.
int KitsDistance(const SingleKitData& a, const SingleKitData& b);

// The plain template of a part (0 shirt and shorts, 1 sleeves and socks).
const LayerTemplate& PlainKitTemplate(int part);

}  // namespace Kit
