#pragma once
// The timed events of a cut-scene part: a frame and what happens at it, for
// the whole part (the master locator), one actor or one prop.
#include <cstdint>
#include <vector>

class XmlNode;

struct CutsceneTimedEvent {
    enum Code : int32_t {
        kNothing = 0,
        kShow = 1,
        kHide = 2,
        kToUnitScale = 3,
        kToStatsScale = 4,
        kCrowdCheer = 5,
        kCameraFlash = 6,
        kCommentaryRedCard = 7,
        kCommentaryYellowCard = 8,
        kForceMaxLod = 9,
        kUseNormalLod = 10,
        kForceMidLod = 11,
        kFlashLighting = 12,
    };
    int32_t frame = 0;
    int32_t code = kNothing;

    // The code of an event's "NAME" (without regard to case); 0 for any
    // other text.
    static int32_t CodeOf(const char* name);
    // The events of a "SCRIPT" element's children, in order.
    static void Read(const XmlNode* script, std::vector<CutsceneTimedEvent>& out);
    // Codes 5 to 8 reach the match the same way wherever they appear: the
    // crowd cheers, the cameras flash, the commentary speaks.
    static bool IsMatchEvent(int32_t code) { return code >= kCrowdCheer && code <= kCommentaryYellowCard; }
};
