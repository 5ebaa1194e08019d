/*
 * Builds a fresh default value on each call, so callers share no state.
 */
#include "camera/MatchPresentation.h"

MatchPresentation GetMatchPresentation() { return MatchPresentation{}; }
