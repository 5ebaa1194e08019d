#pragma once
// The kit sheet: every team of the sample disc's stats database in its
// outfield home kit, composed on the disc's kit templates as a match
// composes it (before its reduction to 256 colours); one cell a team, its shirt-and-shorts
// part on the left and its sleeve-and-socks part on the right, eight teams
// a row. Written as a PNG without the graphics chip.
#include <string>

namespace render_tool {

// After the devices and heaps are up. False with the reason in `error`.
bool WriteKitSheet(const char* out, std::string* error);

}  // namespace render_tool
