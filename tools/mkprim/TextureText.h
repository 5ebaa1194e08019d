#pragma once
// The readable texture description mkprim paints into a 32-bit ".pim"
// image, or an 8-bit one with a 32-bit colour table. One statement a line,
// '#' comments; colours R G B A from 0 to 255.
//
//   size W H                    a power of two from 8 to 256 each
//   indexed                     8-bit texels: the painted colours (at most
//                               256) in the order first met
//   fill R G B A
//   stripes DIR WIDTH R G B A   every other band of WIDTH texels (DIR
//                               "across" bands along x, "down" along y)
//   checks SIZE R G B A         every other square
//   rect X Y W H R G B A
//   noise AMOUNT SEED           every channel moved by up to +-AMOUNT, the
//                               same on every host
#include <cstdint>
#include <string>
#include <vector>

namespace mkprim {

bool PaintTexture(const std::string& text, const std::string& fileName, std::vector<uint8_t>* pim, std::string* error);

}  // namespace mkprim
