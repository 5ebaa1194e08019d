/*
 * Builds lights from parsed XML, turns them into the numbers the vector unit shades with, and
 * keeps the match's sets in static slots. LoadLightSets releases what was loaded, picks elements
 * by label prefix, and constructs LightSet objects that own their Light objects and are published
 * through reference labels. For drawing, GetLightingMatrices evaluates a set's lights at one
 * point, and AddLightingBlock then packs the two matrices with the ambient colour into a DMA
 * stream. The slots and the rotation indices are the shared state: releasing clears the slots but
 * leaves the rotation, so successive loads can walk through alternative main sets.
 */
#include "render/LightSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/CrashScreen.h"
#include "core/Xml.h"
#include "platform/Print.h"
#include "render/DrawList.h"
#include "render/References.h"
#include "render/XmlValues.h"

namespace {

const XmlNode* Child(const XmlNode* element, const char* name) { return element->SelectSingleNode(name); }

// Null when the element has no such child, which is how callers tell a missing setting from a
// present one.
const char* ChildText(const XmlNode* element, const char* name) {
    const XmlNode* child = Child(element, name);
    return child != nullptr ? child->NodeValue() : nullptr;
}

// The "PLABEL" child's text, or the attribute's; null without either.
const char* LabelOf(const XmlNode* element) {
    if (const char* text = ChildText(element, "PLABEL")) return text;
    const XmlNode* attribute = element->GetAttribute("PLABEL");
    return attribute != nullptr ? attribute->AttributeValue() : nullptr;
}

// The fallback covers only a missing child; a child that is present supplies its own number.
float FloatOr(const XmlNode* element, const char* name, float fallback) {
    const XmlNode* child = Child(element, name);
    return child != nullptr ? child->NodeFloatValue() : fallback;
}

// The first byte ends up lowest, so {16, 0, 0, 0} becomes 0x00000010. The last byte is widened to
// unsigned before its shift, because shifting a promoted int by 24 could reach the sign bit.
uint32_t Word(const uint8_t b[4]) { return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24; }

// Writes the float's bits lowest byte first whatever the host's byte order, and through single
// bytes, so `at` needs no alignment.
void PutFloat(uint8_t* at, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    at[0] = uint8_t(bits);
    at[1] = uint8_t(bits >> 8);
    at[2] = uint8_t(bits >> 16);
    at[3] = uint8_t(bits >> 24);
}

// Reads the settings both light types share from one LIGHT element. It only borrows its three
// pointers, so it must not outlive the document or the set's label text.
struct LightReader {
    const XmlNode* element;
    const char* document;
    const char* set;

    [[noreturn]] void Malformed(const char* name) const {
        FatalErrorf("%s: light set %s: LIGHT %s: \"%s\" is not a valid value", document, set, name,
                    ChildText(element, name));
    }
    // A missing child keeps the fallback, while one that is present but unreadable ends in
    // Malformed. The fourth component is forced to 1 in either case, so a document cannot change
    // it.
    Vector3 Colour(const char* name, const Vector3& fallback) const {
        Vector3 c = fallback;
        if (Child(element, name) != nullptr && !ReadXmlColour(Child(element, name), &c)) Malformed(name);
        c.w = 1.0f;
        return c;
    }
    // Without the element the shadow is r 16, g 0, b 0 with alpha 0.
    uint32_t ShadowColour() const {
        uint8_t b[4] = {16, 0, 0, 0};
        if (Child(element, "SHADOW_COLOUR") != nullptr && !ReadXmlColourBytes(Child(element, "SHADOW_COLOUR"), b))
            Malformed("SHADOW_COLOUR");
        return Word(b);
    }
    // Only the exact text "On" casts; a missing element casts.
    uint32_t CastsShadow() const {
        const char* text = ChildText(element, "CAST_SHADOW");
        return text == nullptr || std::strcmp(text, "On") == 0 ? 1u : 0u;
    }
};

}  // namespace

// ---- LightAttenuation ----

LightAttenuation::Mode LightAttenuation::ParseMode(const char* text) {
    // The comparison is exact and case-sensitive: "linear" gives kNone, so such a light does not
    // fade with distance.
    if (text != nullptr && std::strcmp(text, "Linear") == 0) return kLinear;
    if (text != nullptr && std::strcmp(text, "Quadratic") == 0) return kQuadratic;
    return kNone;
}

float LightAttenuation::Evaluate(const Vector3& point, const Vector3& lightPosition) const {
    if (m_mode == kNone) return 1.0f;
    const Vector3 d = point - lightPosition;
    // Working from the squared distance spares a square root in the kLinear case. A range of 0
    // takes the infinite ratio, which clamps to 0 below; dividing would give NaN at the light's
    // own position, and clamp would let that through.
    const float ratio = m_rangeSquared > 0.0f ? d.Dot(d) / m_rangeSquared : INFINITY;
    float a = 0.0f;
    if (m_mode == kLinear)
        a = 1.0f - ratio;
    else if (m_mode == kQuadratic)
        a = 1.0f - std::sqrt(ratio);
    // Both curves reach 0 at the range, and beyond it the clamp stops negative light. With range
    // 100 and distance 50 the ratio is 0.25, so kLinear gives 0.75 and kQuadratic 0.5.
    return std::clamp(a, 0.0f, 1.0f);
}

// ---- Lights ----

DirectionalLight::DirectionalLight(const Vector3& towards, const Vector3& colour, uint32_t shadowColour,
                                   float intensity, uint32_t castsShadow)
    : m_direction(towards), m_colour(colour), m_shadowColour(shadowColour), m_intensity(intensity),
      m_castsShadow(castsShadow) {}

// The intensity travels in the length of the direction, while GetColour returns the colour without
// it. Multiplying it into the colour as well would count it twice.
Vector3 DirectionalLight::GetScaledDirection(const Vector3&) const {
    return {m_direction.x * m_intensity, m_direction.y * m_intensity, m_direction.z * m_intensity,
            m_direction.w * m_intensity};
}

PseudoPointLight::PseudoPointLight(const Vector3& position, const Vector3& colour, uint32_t shadowColour,
                                   const LightAttenuation& attenuation, float intensity, uint32_t castsShadow)
    : m_position(position), m_colour(colour), m_shadowColour(shadowColour), m_attenuation(attenuation),
      m_intensity(intensity), m_castsShadow(castsShadow) {}

// Points from the lit point to the light, the same sense as a directional light's stored vector.
// The fourth component is cleared because this is a direction, not a position.
Vector3 PseudoPointLight::GetDirection(const Vector3& point) const {
    Vector3 d = (m_position - point).Normalised();
    d.w = 0.0f;
    return d;
}

Vector3 PseudoPointLight::GetScaledDirection(const Vector3& point) const { return GetDirection(point) * m_intensity; }

// Distance fades the colour and intensity scales the direction, so the two factors stay in
// separate matrices.
Vector3 PseudoPointLight::GetColour(const Vector3& point) const {
    const float a = m_attenuation.Evaluate(point, m_position);
    return {m_colour.x * a, m_colour.y * a, m_colour.z * a, m_colour.w * a};
}

uint32_t PseudoPointLight::GetShadowColour(const Vector3& point) const {
    // Only the alpha fades with distance; r, g and b are kept. The product is truncated:
    // 0x80000010 at attenuation 0.5 has alpha 128 x 0.5 = 64 and gives 0x40000010. As the
    // attenuation is at most 1, the result fits the byte.
    const uint32_t alpha = uint32_t(int(float(m_shadowColour >> 24) * m_attenuation.Evaluate(point, m_position))) & 0xFF;
    return (m_shadowColour & 0x00FFFFFFu) | alpha << 24;
}

// ---- LightSet ----

LightSet::LightSet(const XmlNode* element, const char* document) {
    if (const char* label = LabelOf(element)) m_label = label;
    // Points into m_label's own buffer, so the label must not be changed while the constructor
    // still uses this name in messages.
    const char* set = m_label.empty() ? "(no PLABEL)" : m_label.c_str();
    m_ambient = Vector3(0.25f, 0.25f, 0.35f, 1.0f);
    if (const XmlNode* ambient = Child(element, "GLOBAL_AMBIENT_LIGHT"))
        if (!ReadXmlColour(ambient, &m_ambient))
            FatalErrorf("%s: light set %s: GLOBAL_AMBIENT_LIGHT \"%s\" is not a colour", document, set,
                        ambient->NodeValue());
    m_ambient.w = 1.0f;
    // The default ambient of 0.25, 0.25, 0.35 is stored as 32, 32, 44.8. The light colours are not
    // multiplied like this, so the two must not be compared directly.
    m_ambient = Vector3(m_ambient.x * 128.0f, m_ambient.y * 128.0f, m_ambient.z * 128.0f, 128.0f);
    m_ambientIntensity = FloatOr(element, "GLOBAL_AMBIENT_INTENSITY", 1.0f);

    for (const XmlNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
        // Counts lights built, not elements seen, so a LIGHT skipped for its TYPE does not use up
        // one of the four places. Document order decides each light's row in the matrices.
        if (m_lights.size() == kMaxLights) break;
        if (std::strcmp(child->NodeName(), "LIGHT") != 0) continue;
        const LightReader r{child, document, set};
        const char* type = ChildText(child, "TYPE");
        // Read before the TYPE is examined, so a malformed colour stops the program even in a
        // light that would have been skipped.
        const Vector3 colour = r.Colour("DIFFUSE_COLOUR", Vector3(0.25f, 0.25f, 0.25f, 1.0f));
        const float intensity = FloatOr(child, "INTENSITY", 1.0f);
        if (type != nullptr && std::strcmp(type, "Directional") == 0) {
            Vector3 direction(0.0f, 0.0f, -1.0f, 0.0f);
            if (Child(child, "DIRECTION") != nullptr && !ReadXmlDirection(Child(child, "DIRECTION"), &direction))
                r.Malformed("DIRECTION");
            // Documents give the way the light travels, whereas the shading vectors point towards
            // the light. The default (0, 0, -1) therefore becomes (0, 0, 1).
            const Vector3 towards(-direction.x, -direction.y, -direction.z, 0.0f);
            m_lights.push_back(new DirectionalLight(towards, colour, r.ShadowColour(), intensity, r.CastsShadow()));
        } else if (type != nullptr && std::strcmp(type, "PseudoPoint") == 0) {
            Vector3 position(0.0f, 4000.0f, 0.0f, 1.0f);
            if (Child(child, "POSITION") != nullptr && !ReadXmlVector3(Child(child, "POSITION"), &position))
                r.Malformed("POSITION");
            const char* mode = ChildText(child, "ATTEN_FACTOR_FUNC");
            if (mode == nullptr)
                FatalErrorf("%s: light set %s: a PseudoPoint LIGHT has no ATTEN_FACTOR_FUNC", document, set);
            const LightAttenuation::Mode m = LightAttenuation::ParseMode(mode);
            const XmlNode* range = Child(child, "ATTEN_MAX_DIST");
            // The range is required only by the fading modes. For kNone, which includes
            // unrecognised texts, the attenuation discards any range given.
            if (m != LightAttenuation::kNone && range == nullptr)
                FatalErrorf("%s: light set %s: a PseudoPoint LIGHT with attenuation %s has no ATTEN_MAX_DIST", document,
                            set, mode);
            const LightAttenuation attenuation(m, range != nullptr ? range->NodeFloatValue() : 0.0f);
            m_lights.push_back(
                new PseudoPointLight(position, colour, r.ShadowColour(), attenuation, intensity, r.CastsShadow()));
        } else {
            platform::Printf("%s: light set %s: LIGHT of TYPE \"%s\" skipped (Directional or PseudoPoint)\n", document,
                             set, type != nullptr ? type : "");
        }
    }
}

// The set owns its lights, which is why copying is deleted: two copies would delete the same
// objects.
LightSet::~LightSet() {
    for (Light* light : m_lights) delete light;
}

// ---- Lighting matrices ----

namespace {

// Rows that receive no light stay 0, so a set with fewer than four lights still fills a whole
// matrix with defined values.
Matrix44 Zero() {
    Matrix44 m;
    for (auto& row : m.m)
        for (float& v : row) v = 0.0f;
    return m;
}

void SetRow(Matrix44& m, size_t i, const Vector3& v) {
    // A fifth light would land on the fourth row.
    const size_t r = std::min<size_t>(i, 3);
    m.m[r][0] = v.x;
    m.m[r][1] = v.y;
    m.m[r][2] = v.z;
    m.m[r][3] = v.w;
}

// 1/128 is 0.0078125, so 1.005 counts as 1 while 1.01 does not and brings in the callers' extra
// factors.
bool IsUnitScale(float scale) { return std::fabs(scale - 1.0f) < 1.0f / 128.0f; }

}  // namespace

// The rows are gathered in a local matrix first because the result is written transposed: light
// 2's y goes from m[2][1] to out[1][2]. Each output row thus holds one component of all four
// lights.
void BuildScaledDirectionMatrix(const LightSet& set, const Vector3& point, Matrix44* out) {
    Matrix44 m = Zero();
    for (size_t i = 0; i < set.Lights().size(); ++i) SetRow(m, i, set.Lights()[i]->GetScaledDirection(point));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out->m[r][c] = m.m[c][r];
}

void BuildDirectionMatrix(const LightSet& set, const Vector3& point, Matrix44* out) {
    *out = Zero();
    for (size_t i = 0; i < set.Lights().size(); ++i) SetRow(*out, i, set.Lights()[i]->GetDirection(point));
}

void BuildColourMatrix(const LightSet& set, const Vector3& point, Matrix44* out, float scale) {
    *out = Zero();
    // A scale of 2 multiplies the colours by 1.4, whereas a scale within the tolerance leaves them
    // exactly as they are.
    const float k = IsUnitScale(scale) ? 1.0f : scale * 0.7f;
    for (size_t i = 0; i < set.Lights().size(); ++i) {
        const Vector3 c = set.Lights()[i]->GetColour(point);
        SetRow(*out, i, Vector3(c.x * k, c.y * k, c.z * k, c.w * k));
    }
}

Vector3 GetAmbientColour(const LightSet& set, float scale) {
    // The ambient keeps more of the scale than the lights do: with intensity 1, a scale of 2 gives
    // 1.9 here against 1.4 in the colour matrix.
    const float k = IsUnitScale(scale) ? set.AmbientIntensity() : set.AmbientIntensity() * scale * 0.95f;
    const Vector3& a = set.AmbientColour();
    return {a.x * k, a.y * k, a.z * k, a.w * k};
}

// The ambient colour is not part of this result. AddLightingBlock works it out from its own scale
// argument, so pass the same value to both.
void GetLightingMatrices(const LightSet& set, const Vector3& point, Matrix44* directions, Matrix44* colours,
                         float scale) {
    BuildScaledDirectionMatrix(set, point, directions);
    BuildColourMatrix(set, point, colours, scale);
}

void AddLightingBlock(const LightSet& set, DmaStream& list, const Matrix44& directions, const Matrix44& colours,
                      float scale) {
    // The nine appears as the DMA tag's length, as the unpack count and in the reservation below;
    // all three must change together, and the reserved data must follow this quadword directly.
    list.AppendQuad(0x10000000u | 9, 0, 0, 0x6C000000u | 9u << 16 | 27u);
    uint8_t* p = list.Reserve(9 * 16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            PutFloat(p + 16 * r + 4 * c, directions.m[r][c]);
            // Colours start 64 bytes in, after the four direction rows: colours.m[2][1] lands at
            // 16 x 6 + 4 = 100. The ambient colour takes the last 16 bytes, from 128.
            PutFloat(p + 16 * (4 + r) + 4 * c, colours.m[r][c]);
        }
    const Vector3 ambient = GetAmbientColour(set, scale);
    PutFloat(p + 128, ambient.x);
    PutFloat(p + 132, ambient.y);
    PutFloat(p + 136, ambient.z);
    PutFloat(p + 140, ambient.w);
}

// ---- The match's sets ----

namespace {

// Indexed by LightSets::Entry, so the order must match the enum, and the three flash names must
// stay consecutive because they are reached as kFlash0 + i.
const char* const kNameTable[LightSets::kNames] = {
    "LIGHT_SET_DAY_CLEAR_NXNZ", "LIGHT_SET_DAY_CLEAR_PXNZ", "LIGHT_SET_DAY_OVERCAST",   "LIGHT_SET_DAY_SNOW",
    "LIGHT_SET_NIGHT_SURROUND", "LIGHT_SET_NIGHT_CORNERS",  "LIGHT_SET_NIGHT_SIDE",     "LIGHT_SET_NIGHT_END",
    "LIGHT_SET_TUNNEL",         "LIGHT_SET_CROWD_NIGHT",    "LIGHT_SET_PLAYER_FLASH_0", "LIGHT_SET_PLAYER_FLASH_1",
    "LIGHT_SET_PLAYER_FLASH_2", "LIGHT_SET_CAMFACE",
};

// The root children whose label begins with the entry's name, in order.
std::vector<const XmlNode*> Candidates(const std::vector<const XmlNode*>& sets, int entry) {
    std::vector<const XmlNode*> out;
    // Comparing only the name's length lets a document offer variants, such as a suffix after
    // LIGHT_SET_DAY_SNOW. The labels must not be null here, which LoadLightSets checks before it
    // collects the elements.
    const size_t n = std::strlen(kNameTable[entry]);
    for (const XmlNode* set : sets)
        if (std::strncmp(LabelOf(set), kNameTable[entry], n) == 0) out.push_back(set);
    return out;
}

// A null set gets no label, so callers can pass the result of a build that found no candidate.
void Label(const char* label, LightSet* set) {
    if (set != nullptr) References::AddLabel(label, References::REF_LIGHT_SET, set);
}

void Unlabel(const char* label, const LightSet* set) {
    if (set != nullptr) References::DeleteLabelToAddress(label, References::REF_LIGHT_SET, set);
}

}  // namespace

const char* LightSets::Name(int entry) { return entry >= 0 && entry < kNames ? kNameTable[entry] : nullptr; }

int LightSets::MainEntry(const LightingConditions& c) {
    // Weather counts only by day and the sun's layout only in clear weather; at night the flood
    // lighting alone decides. Values outside the known ranges fall to kDayClearNxnz by day and
    // kNightEnd by night.
    if (c.night == 0) {
        switch (c.weather) {
            case 0: return c.sunDirectionType != 0 ? kDayClearPxnz : kDayClearNxnz;
            case 1:
            case 2: return kDayOvercast;
            case 3: return kDaySnow;
            default: return kDayClearNxnz;
        }
    }
    switch (c.floodLightingType) {
        case 0: return kNightSurround;
        case 1: return kNightCorners;
        case 2: return kNightSide;
        default: return kNightEnd;
    }
}

int LightSets::RotationIndex(int entry) { return entry >= 0 && entry < kNames ? ms_rotation[entry] : 0; }

void LightSets::ResetRotation() {
    for (int& r : ms_rotation) r = 0;
}

void LoadLightSets(const char* fileName, const char* directory, const LightingConditions& conditions) {
    char path[256];
    // No separator is inserted, so the directory must end with its own.
    std::snprintf(path, sizeof path, "%s%s", directory, fileName);
    XmlFile document(path);
    // The parsed document lives only for this call. That suffices because the labels are copied
    // into strings and the lights keep values, not XML nodes.
    LoadLightSets(document.RootNode(), path, conditions);
}

void LoadLightSets(const XmlNode* root, const char* name, const LightingConditions& conditions) {
    // Must come before the slots are refilled: overwriting them would leak the old sets and leave
    // their labels pointing at them.
    ReleaseLightSets();
    std::vector<const XmlNode*> sets;
    for (const XmlNode* child = root != nullptr ? root->FirstChild() : nullptr; child != nullptr;
         child = child->NextSibling()) {
        // Applies to every child of the root, whatever its element name, since each one is treated
        // as a light set.
        if (LabelOf(child) == nullptr) FatalErrorf("%s: a %s has no PLABEL", name, child->NodeName());
        sets.push_back(child);
    }
    if (sets.empty()) FatalErrorf("%s: the document holds no light set", name);

    const int main = LightSets::MainEntry(conditions);
    const std::vector<const XmlNode*> mainCandidates = Candidates(sets, main);
    const XmlNode* mainElement = sets.front();
    if (mainCandidates.empty()) {
        platform::Printf("%s: no %s set; the main light set is the document's first, %s\n", name,
                         kNameTable[main], LabelOf(mainElement));
    } else {
        int& index = LightSets::ms_rotation[main];
        // The index survives from earlier loads, and this document may hold fewer candidates than
        // the last one did.
        if (index >= int(mainCandidates.size())) index = 0;
        mainElement = mainCandidates[size_t(index)];
        // Moves on for the next load: three candidates are used in the order 0, 1, 2, 0, and a
        // single one is used every time.
        index = (index + 1) % int(mainCandidates.size());
    }
    LightSets::ms_mainCandidate = LabelOf(mainElement);
    LightSets::ms_main = new LightSet(mainElement, name);
    Label("DefaultLightSet", LightSets::ms_main);

    // The other entries take their candidate at the entry's index, which
    // does not move; an entry without one builds nothing.
    auto build = [&](int entry) -> LightSet* {
        const std::vector<const XmlNode*> c = Candidates(sets, entry);
        if (c.empty()) return nullptr;
        // MainEntry returns only entries 0 to 7 and only the main entry's index advances, so the
        // entries built here keep index 0 and take their first candidate.
        return new LightSet(c[size_t(LightSets::ms_rotation[entry]) % c.size()], name);
    };
    if (conditions.night == 0) {
        // By day the crowd shares the main set. ms_crowd stays null, so that the set is not
        // deleted twice on release.
        Label("CrowdLightSet", LightSets::ms_main);
    } else {
        LightSets::ms_crowd = build(LightSets::kCrowdNight);
        Label("CrowdLightSet", LightSets::ms_crowd);
    }
    LightSets::ms_tunnel = build(LightSets::kTunnel);
    Label("TunnelLightSet", LightSets::ms_tunnel);
    for (int i = 0; i < 3; ++i) {
        LightSets::ms_flash[i] = build(LightSets::kFlash0 + i);
        Label(kNameTable[LightSets::kFlash0 + i], LightSets::ms_flash[i]);
    }
    LightSets::ms_face = build(LightSets::kCamFace);
    Label("CamFaceLightSet", LightSets::ms_face);
    LightSets::ms_loaded = true;
}

void ReleaseLightSets() {
    // The label must be removed from the address it was given, which by day is the main set's. All
    // labels go before the deletes, so that none is left naming a destroyed set.
    Unlabel("CrowdLightSet", LightSets::ms_crowd != nullptr ? LightSets::ms_crowd : LightSets::ms_main);
    Unlabel("DefaultLightSet", LightSets::ms_main);
    Unlabel("TunnelLightSet", LightSets::ms_tunnel);
    Unlabel("CamFaceLightSet", LightSets::ms_face);
    for (int i = 0; i < 3; ++i) Unlabel(kNameTable[LightSets::kFlash0 + i], LightSets::ms_flash[i]);
    delete LightSets::ms_crowd;
    delete LightSets::ms_main;
    delete LightSets::ms_face;
    delete LightSets::ms_tunnel;
    for (LightSet*& flash : LightSets::ms_flash) {
        delete flash;
        flash = nullptr;
    }
    // Clearing the slots makes a second release harmless, and LoadLightSets relies on that when
    // nothing has been loaded yet. The rotation is deliberately untouched; ResetRotation clears
    // it.
    LightSets::ms_crowd = LightSets::ms_main = LightSets::ms_face = LightSets::ms_tunnel = nullptr;
    LightSets::ms_loaded = false;
    LightSets::ms_mainCandidate.clear();
}
