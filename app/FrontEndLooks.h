#pragma once
// The stand-in front end's own looks until the front-end screens land: the
// shapes of "menus/frontend/FrontEnd.xml" drawn over the background movie
// into the main viewport, once a front-end frame, with a few of the menu
// symbols placed by the document.
inline constexpr const char* kFrontEndLooksDocument = "menus/frontend/FrontEnd.xml";
// The symbols its instances show ("menus/symbols/NAME.swf"), loaded first.
inline constexpr const char* kFrontEndSymbols[] = {"title_square", "cross", "triangle"};

// Reads the document on the first call, then draws its shapes.
void FrontEndLooksFrame();
// Lets the shapes go (nothing when none were read).
void FrontEndLooksRelease();
// Graphics of the looks read (tests and the log).
int FrontEndLooksCount();
