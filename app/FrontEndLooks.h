#pragma once
// The stand-in front end's own looks until the front-end screens land: the
// shapes of "menus/frontend/FrontEnd.xml" drawn over the background movie
// into the main viewport, once a front-end frame.
inline constexpr const char* kFrontEndLooksDocument = "menus/frontend/FrontEnd.xml";

// Reads the document on the first call, then draws its shapes.
void FrontEndLooksFrame();
// Lets the shapes go (nothing when none were read).
void FrontEndLooksRelease();
// Graphics of the looks read (tests and the log).
int FrontEndLooksCount();
