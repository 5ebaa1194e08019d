/*
 * Turns the children of a script element into timed events, matching each one's name against a
 * table of known names.
 */
#include "camera/cutscene/CutsceneEvents.h"

#include <strings.h>

#include "core/Xml.h"

int32_t CutsceneTimedEvent::CodeOf(const char* name) {
    // A name's position here is the code returned, so the order must follow the Code enum: "Camera
    // Flash" sits at index 6, which is kCameraFlash.
    static constexpr const char* kNames[] = {"Nothing",          "Show",           "Hide",
                                             "To Unit Scale",    "To Stats Scale", "Crowd Cheer",
                                             "Camera Flash",     "Commentary Red Card",
                                             "Commentary Yellow Card",
                                             "Force Max LOD",    "Use Normal LOD", "Force Mid LOD",
                                             "Flash Lighting"};
    for (int32_t i = 0; name && i < int32_t(sizeof kNames / sizeof kNames[0]); ++i)
        if (strcasecmp(kNames[i], name) == 0) return i;
    return kNothing;
}

void CutsceneTimedEvent::Read(const XmlNode* script, std::vector<CutsceneTimedEvent>& out) {
    if (script == nullptr) return;
    for (XmlNode* e = script->FirstChild(); e; e = e->NextSibling()) {
        // A child without a TIME or NAME is still added, with frame 0 or kNothing; earlier
        // contents of `out` are kept.
        CutsceneTimedEvent event;
        if (const XmlNode* time = e->SelectSingleNode("TIME")) event.frame = time->NodeIntValue();
        if (const XmlNode* name = e->SelectSingleNode("NAME")) event.code = CodeOf(name->NodeValue());
        out.push_back(event);
    }
}
