/*
 * Holds one director, built on the first call and shared by its callers.
 */
#include "camera/ReplayDirector.h"

ReplayDirector& ReplayDirector::Instance() {
    static ReplayDirector director;
    return director;
}
