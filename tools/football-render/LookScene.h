#pragma once
// The "look:NAME" and "symbol:NAME" scenes of football-render: a menu look
// or a menu symbol of the sample disc by name, for content work. A look of
// the front end's menu chunk set ("DefaultMenu", "MainMenu", "ConfirmPopup"
// …) is drawn as a front-end screen would show it: the section's background,
// the top bar, a title, five items with the first selected and the legend.
// A symbol (of the chunk set, else "menus/symbols/NAME.swf") is drawn at the
// middle of the screen.
#include <string>

#include "render/DmaList.h"

namespace render_tool {

bool IsLookScene(const std::string& scene);
// The frame's chain; an unknown look or symbol stops naming it.
DmaList BuildLookScene(const std::string& scene);
// What was drawn: "look NAME, N items" or "symbol NAME".
std::string DescribeLookScene();
void ReleaseLookScene();

}  // namespace render_tool
