#pragma once
// The front end's background movie while the stand-in menu module runs:
// "movies/menu.ipm" when the disc holds it, played at its own 30 pictures a
// second and drawn centred into the frame being drawn, strip by strip.
inline constexpr const char* kMenuMovieFile = "movies/menu.ipm";

// Opens the movie (nothing when the disc has none).
void MenuMovieStart();
// Once a front-end frame: the next picture when due, then its strips drawn.
void MenuMovieFrame();
void MenuMovieStop();
// Pictures decoded since the start (tests).
int MenuMoviePictures();
