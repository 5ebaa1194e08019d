#pragma once
// The cameras' layered-grass suppression flag: the cut-scenes set it while
// their scenes need the pitch's grass layers hidden, and the grass draw
// (render/LayeredGrass.h) draws nothing while it is set.
extern bool g_bSuppressLayeredGrass;
