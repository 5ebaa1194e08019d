#include "screens/ScreenWipe.h"

ScreenWipe& ScreenWipe::Instance() {
    static ScreenWipe wipe;
    return wipe;
}
