#pragma once
// The cut-scene crowd people's pictures as mkprim texture descriptions
// (tools/mkprim/TextureText.h), invented: their headwear in every crowd
// colour ("HAT_%2.2d.pim", "BEANIE_%2.2d.pim", "CAP_%2.2d.pim" numbered by
// scene/character/CrowdColours.h), their tops' variants (tracksuit tops,
// jackets, fleeces and puffers 00-05, T-shirts 00-14, logos 00-13) and their
// bottoms (the jeans, dark and light, and two pairs of shorts), all read from
// "resources/entity/cutscene/".
#include <string>
#include <vector>

namespace heads {

struct ClothesPicture {
    std::string file;  // the file name in "resources/entity/cutscene/"
    std::string text;  // its description
};

std::vector<ClothesPicture> CutsceneCrowdPictures();

}  // namespace heads
