/*
 * Turns the option texts of a match start into ids and flags, reads the zones for free kicks and
 * throw-ins, and picks the play file of a restart. Zones are scaled to the pitch when read and
 * later searched in the taking team's mirrored view; the number found names a list in the
 * play-file document. That document loads asynchronously, so ChoosePlayFile must be called again
 * until it returns 1, after which it has dropped the document. Missing files, nodes or zones lead
 * to defaults, while an absurd zone count is fatal.
 */
#include "ai/setpieces/MatchStartOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/framework/AiMaths.h"
#include "ai/framework/Pitch.h"
#include "ai/framework/Team.h"
#include "core/CrashScreen.h"
#include "core/FileSystem.h"
#include "core/MemPool.h"
#include "core/Xml.h"
#include "platform/Print.h"

namespace Ai {

// ---- One asynchronous document ----

void AsyncDocument::Start(const char* path) {
    // Ends an earlier load first, waiting for its read if need be, so that a second Start doesn't
    // lose the old buffer.
    Reset();
    std::snprintf(m_name, sizeof(m_name), "%s", path ? path : "");
    if (!path || !FileSystem::FileExists(path)) {
        platform::Printf("AI: set pieces: \"%s\" is not on the disc\n", m_name);
        // A missing file counts as done without a document, so a caller that polls goes on and
        // finds a null Root.
        m_state = kDone;
        return;
    }
    m_request = LoadFileAligned(path, &m_size, &m_pBuffer, true);
    m_state = kLoading;
}

bool AsyncDocument::Poll() {
    if (m_state != kLoading) return m_state == kDone;
    uint32_t bytes = 0;
    if (!IsAsyncReadDone(m_request, &bytes)) return false;
    m_request = -1;
    // A read shorter than the size given at load leaves no document, yet the state still becomes
    // done. Success shows in Root, not in the return value.
    if (bytes == 0 || int32_t(bytes) < m_size) {
        platform::Printf("AI: set pieces: reading \"%s\" failed\n", m_name);
    } else {
        m_pDocument = new XmlFile;
        m_pDocument->Attach(m_pBuffer, uint32_t(m_size), m_name);
    }
    m_state = kDone;
    return true;
}

void AsyncDocument::Reset() {
    // A read still running finishes into the buffer: wait for it before the
    // buffer goes.
    while (m_request >= 0 && !IsAsyncReadDone(m_request, nullptr)) {
    }
    m_request = -1;
    // The document goes before the buffer it was attached to.
    delete m_pDocument;
    m_pDocument = nullptr;
    if (m_pBuffer) Free(m_pBuffer);
    m_pBuffer = nullptr;
    m_size = 0;
    m_state = kIdle;
}

XmlNode* AsyncDocument::Root() const { return m_pDocument ? m_pDocument->RootNode() : nullptr; }

// ---- Options ----

namespace {

bool Is(const char* text, const char* value) { return text && std::strcmp(text, value) == 0; }

int32_t ParseStartState(const char* text) {
    static const struct {
        const char* text;
        int32_t id;
    } kStates[] = {
        {"StartOfMatch", CLASS_GSSTARTOFMATCH}, {"KickOff", CLASS_GSKICKOFF},
        {"ThrowIn", CLASS_GSTHROWIN},           {"FreeKick", CLASS_GSFREEKICK},
        {"Corner", CLASS_GSCORNER},             {"GoalKick", CLASS_GSGOALKICK},
        {"Penalty", CLASS_GSPENALTY},           {"PenaltyShootout", CLASS_GSPENALTYSHOOTOUT},
        {"NormalPlay", CLASS_GSNORMALPLAY},
    };
    for (const auto& state : kStates)
        if (Is(text, state.text)) return state.id;
    return CLASS_GSSTARTOFMATCH;
}

// Exactly "False" gives 0; null, an empty text or "false" gives 1.
int32_t ParseFlag(const char* text) { return Is(text, "False") ? 0 : 1; }

// A coin toss from the AI's seeded float generator (its low bits alternate
// too regularly for a toss), or the first of two words.
int32_t ParseChoice(const char* text, const char* zero, const char* one) {
    // Text that is neither this word nor "Random" gives 0, like the first word. A number is drawn
    // for "Random" alone, so other texts leave the generator's sequence as it was.
    if (Is(text, one)) return 1;
    if (Is(text, "Random")) return Random::FloatGenerator().GetFloat01() < 0.5f ? 0 : 1;
    (void)zero;
    return 0;
}

int32_t ParseBallMode(const char* text) {
    if (Is(text, "Specified")) return 2;
    if (Is(text, "User")) return 1;
    return 0;
}

float PitchLength() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetLength() : 105.0f; }
float PitchWidth() { return Pitch::m_pInstance ? Pitch::m_pInstance->GetWidth() : 68.0f; }

bool SideFlag(const Team* team) { return team && team->GetPitchEnd() == 1; }

float Attribute(const XmlNode* node, const char* name) {
    const XmlNode* attribute = node ? node->GetAttribute(name) : nullptr;
    return attribute ? attribute->AttributeFloatValue() : 0.0f;
}

// Whether the disc holds the document (its compiled twin).
bool DocumentExists(const char* path) {
    char compiled[128];
    return XmlCompiledName(path, compiled, sizeof(compiled)) && FileSystem::FileExists(compiled);
}

XmlNode* ZoneNode(const XmlNode* root, int32_t n) {
    char name[16];
    std::snprintf(name, sizeof(name), "ZONE%d", int(n));
    return root ? root->SelectSingleNode(name) : nullptr;
}

// The list of play files for a restart, null when the kind has none.
XmlNode* ListNode(const XmlNode* root, int32_t stateClassId, int32_t zone) {
    if (!root) return nullptr;
    char name[24];
    switch (stateClassId) {
        // The zone number, counted from 1, is part of the name: zone 3 of a free kick looks up
        // FREEKICKZONE3. Kinds other than free kick and throw-in have one list and ignore the
        // zone.
        case CLASS_GSFREEKICK: std::snprintf(name, sizeof(name), "FREEKICKZONE%d", int(zone)); break;
        case CLASS_GSTHROWIN: std::snprintf(name, sizeof(name), "THROWINZONE%d", int(zone)); break;
        case CLASS_GSKICKOFF: std::snprintf(name, sizeof(name), "KICKOFFS"); break;
        case CLASS_GSCORNER: std::snprintf(name, sizeof(name), "CORNERS"); break;
        case CLASS_GSGOALKICK: std::snprintf(name, sizeof(name), "GOALKICKS"); break;
        case CLASS_GSPENALTY: std::snprintf(name, sizeof(name), "PENALTIES"); break;
        default: return nullptr;
    }
    return root->SelectSingleNode(name);
}

}  // namespace

int32_t ReadZoneCount(const XmlNode* root, int32_t room, const char* file) {
    const XmlNode* node = root ? root->SelectSingleNode("NUM_ZONES") : nullptr;
    // No node gives 0 zones. The range test below is written as a negation so that NaN, which
    // fails both comparisons, is caught as well.
    const float value = Attribute(node, "value");
    // Checked as a float: a count past an int's range has no int to be.
    if (!(value > -1e6f && value < 1e6f))
        FatalErrorf("AI: set pieces: \"%s\": NUM_ZONES %g is not a number of zones", file, double(value));
    int32_t count = int32_t(value);
    if (count < 0) count = 0;
    // The callers pass the number of zones they can store, and without this bound their loops
    // would write past it. With room for 4, a count of 6 becomes 4.
    if (count > room) {
        platform::Printf("AI: set pieces: \"%s\" lists %d zones; the first %d are kept\n", file, int(count),
                         int(room));
        count = room;
    }
    return count;
}

void MatchStartOptions::ReadZonesAndOptions() {
    ReadZones();
    ParseOptions();
}

void MatchStartOptions::ParseOptions() {
    // A field whose bit stands in m_fixed keeps its present value; its text isn't looked at.
    if (!(m_fixed & kFixedState)) m_stateId = ParseStartState(m_stateText);
    for (int32_t side = 0; side < 2; ++side)
        if (!(m_fixed & (side ? kFixedCount1 : kFixedCount0))) {
            const int32_t count = std::atoi(m_playerCountText[side]);
            m_playerCount[side] = count;
        }
    for (int32_t i = 0; i < 2; ++i) m_flags[i] = ParseFlag(m_flagText[i]);
    if (!(m_fixed & kFixedBall)) m_ballPositionMode = ParseBallMode(m_ballModeText);
    m_side = Is(m_sideText, "Left") ? 0 : 1;
    // Two "Random" texts draw in this order and a fixed field draws nothing, so swapping the lines
    // or fixing this field changes what the seeded generator hands to the direction.
    if (!(m_fixed & kFixedSide)) m_homeOrAway = ParseChoice(m_homeOrAwayText, "Home", "Away");
    if (!(m_fixed & kFixedEnd)) m_direction = ParseChoice(m_directionText, "LeftToRight", "RightToLeft");
    m_lastFlag = ParseFlag(m_lastFlagText);
    for (int32_t& field : m_unsetFields) field = kUnsetField;
    m_constantOne = 1;
}

void MatchStartOptions::ReadZones() {
    const float length = PitchLength(), width = PitchWidth();
    // Zeroed first, so a missing file leaves no zones of an earlier read in force.
    m_freeKickZoneCount = 0.0f;
    if (DocumentExists(kFreeKickZoneFile)) {
        XmlFile document(kFreeKickZoneFile);
        const XmlNode* root = document.RootNode();
        const int32_t count = ReadZoneCount(root, kMaxFreeKickZones, kFreeKickZoneFile);
        for (int32_t n = 1; n <= count; ++n) {
            const XmlNode* zone = ZoneNode(root, n);
            // The file counts zones from 1, the array from 0. Values are fractions of the pitch: a
            // TopX of 0.25 on 105 m becomes 26.25.
            m_freeKickZones[n - 1] = {Attribute(zone, "TopX") * length, Attribute(zone, "TopZ") * width,
                                      Attribute(zone, "BottomX") * length, Attribute(zone, "BottomZ") * width};
        }
        m_freeKickZoneCount = float(count);
    } else {
        platform::Printf("AI: set pieces: \"%s\" is not on the disc; no free-kick zones\n", kFreeKickZoneFile);
    }
    m_throwInZoneCount = 0.0f;
    if (DocumentExists(kThrowInZoneFile)) {
        XmlFile document(kThrowInZoneFile);
        const XmlNode* root = document.RootNode();
        const int32_t count = ReadZoneCount(root, kMaxThrowInZones, kThrowInZoneFile);
        for (int32_t n = 1; n <= count; ++n) {
            const XmlNode* zone = ZoneNode(root, n);
            m_throwInZones[n - 1] = {Attribute(zone, "TopX") * length, Attribute(zone, "BottomX") * length};
        }
        m_throwInZoneCount = float(count);
    } else {
        platform::Printf("AI: set pieces: \"%s\" is not on the disc; no throw-in zones\n", kThrowInZoneFile);
    }
}

Vector3 MatchStartOptions::GetBallPosition(const Vector3& fallback) const {
    // For these three restarts the result holds signs, not metres: m_direction 1 and m_side 1 give
    // x -1 and z 1.
    if (m_stateId == CLASS_GSCORNER || m_stateId == CLASS_GSGOALKICK || m_stateId == CLASS_GSPENALTY)
        return Vector3(m_direction == 1 ? -1.0f : 1.0f, 0.0f, m_side == 1 ? 1.0f : -1.0f, 1.0f);
    switch (m_ballPositionMode) {
        case 0: {
            Random& random = Random::FloatGenerator();
            // Taking off 0.5 centres the draw on the middle of the pitch: x runs from -52.5 to
            // 52.5 on a length of 105 m.
            const float x = (random.GetFloat01() - 0.5f) * PitchLength();
            const float z = (random.GetFloat01() - 0.5f) * PitchWidth();
            return Vector3(x, 0.0f, z, 1.0f);
        }
        case 2: {
            // A copy is mirrored, so m_specified stays as set and repeated calls agree. With side
            // and direction both 1, x 20, z 10 becomes x -20, z -10. Mode 1 returns the position
            // unmirrored.
            Vector3 p = m_specified;
            if (m_side == 1) p.z = -p.z;
            if (m_direction == 1) p.x = -p.x;
            return p;
        }
        case 1: return m_specified;
        default: return fallback;
    }
}

int32_t MatchStartOptions::GetFreeKickZone(const Vector3& position, const Team* team) const {
    // Folds both wings into one and turns x for a team at end 1, so one set of zones serves both
    // teams. For such a team a ball at x -30, z -12 is looked up as x 30, z 12.
    const float z = position.z < 0.0f ? -position.z : position.z;
    const float x = SideFlag(team) ? -position.x : position.x;
    const int32_t count = GetFreeKickZoneCount();
    for (int32_t i = 0; i < count; ++i) {
        const FreeKickZone& zone = m_freeKickZones[i];
        // The bounds are inclusive, so on a shared edge the lower-numbered zone wins. The answer
        // counts from 1, and a ball in no zone gets 1 as well.
        if (zone.topX <= x && x <= zone.bottomX && zone.topZ <= z && z <= zone.bottomZ) return i + 1;
    }
    return 1;
}

int32_t MatchStartOptions::GetThrowInZone(const Vector3& position, const Team* team) const {
    const float x = SideFlag(team) ? -position.x : position.x;
    const int32_t count = GetThrowInZoneCount();
    for (int32_t i = 0; i < count; ++i)
        if (m_throwInZones[i].topX <= x && x <= m_throwInZones[i].bottomX) return i + 1;
    return 1;
}

int32_t MatchStartOptions::ChoosePlayFile(int32_t stateClassId, const Vector3& ballSpot, const Team* takingTeam,
                                          int16_t& index, char* name, int32_t nameSize) {
    if (name && nameSize > 0) name[0] = '\0';
    if (m_list.GetState() == AsyncDocument::kIdle) m_list.Start(kListFile);
    // A 0 means ask again: the read is still running and index is untouched. A 1 means the choice
    // is over, even if it found no file and name stays empty.
    if (!m_list.Poll()) return 0;
    int32_t zone = 1;
    if (stateClassId == CLASS_GSFREEKICK) zone = GetFreeKickZone(ballSpot, takingTeam);
    if (stateClassId == CLASS_GSTHROWIN) zone = GetThrowInZone(ballSpot, takingTeam);
    ChooseListedPlayFile(m_list.Root(), kListFile, stateClassId, zone, index, name, nameSize);
    // Must follow the choice, which walks the document's nodes; the name has been copied out by
    // now. The state is idle again, so the next call loads the list anew.
    m_list.Reset();
    return 1;
}

void ChooseListedPlayFile(const XmlNode* root, const char* fileName, int32_t stateClassId, int32_t zone,
                          int16_t& index, char* name, int32_t nameSize) {
    if (name && nameSize > 0) name[0] = '\0';
    // A list without its count or files, an empty one, or an index past its
    // files answers no file: the set piece goes on with its fall-back lines.
    const XmlNode* list = ListNode(root, stateClassId, zone);
    const XmlNode* countNode = list ? list->SelectSingleNode("NUMBERAVAILABLE") : nullptr;
    const XmlNode* files = list ? list->SelectSingleNode("FILES") : nullptr;
    // The index is kept in 16 bits: a list claiming more files draws among
    // the first 32767.
    const int32_t count = std::min(countNode ? countNode->NodeIntValue() : 0, 32767);
    if (files && count > 0) {
        // A negative index asks for a draw, and the result is written back, so a caller who passes
        // it again gets the same entry. An index of 0 or more is taken as given.
        if (index < 0) index = int16_t(Random::IntGenerator().GetInt(count));
        const XmlNode* file = index < count ? files->FirstChild() : nullptr;
        // Index 2 starts at the first child and steps twice, reaching the third file. If the list
        // holds fewer children than it claims, file ends as null and no name is written.
        for (int32_t i = 0; file && i < index; ++i) file = file->NextSibling();
        // snprintf returns the length it needed, so a value of nameSize or more means the name was
        // cut. A cut name could match a different file, so it is emptied.
        if (file && name && std::snprintf(name, size_t(nameSize), "%s", file->NodeValue()) >= nameSize) {
            platform::Printf("AI: set pieces: a play-file name in \"%s\" is too long; none is read\n", fileName);
            name[0] = '\0';
        }
    }
}

}  // namespace Ai
