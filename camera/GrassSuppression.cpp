/*
 * Defines the one shared flag, clear at start so that grass is drawn.
 */
#include "camera/GrassSuppression.h"

bool g_bSuppressLayeredGrass = false;
