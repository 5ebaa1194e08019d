/*
 * Holds the one settings record, created with its defaults on first use.
 */
#include "render/DisplaySettings.h"

namespace {

DisplaySettings& Settings() {
    static DisplaySettings s;
    return s;
}

}  // namespace

const DisplaySettings& GetDisplaySettings() { return Settings(); }
void SetDisplaySettings(const DisplaySettings& settings) { Settings() = settings; }
