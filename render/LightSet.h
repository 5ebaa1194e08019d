#pragma once
// Lights and light sets. Lit meshes and skinned characters are shaded on
// VU1 from a nine-quadword lighting block: up to four lights as a matrix of
// scaled directions and a matrix of colours, then an ambient colour. Sets
// come from light-set documents; the match loads the stadium's from
// "defaultlightsets.xml", choosing by time of day, weather and the stadium's
// sun and flood-lighting layouts, and labels them (reference type 3) for the
// entities; the front end makes its own with the same constructor.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Matrix44.h"
#include "core/Vector3.h"

class DmaStream;
class DrawList;
class XmlNode;

class LightAttenuation {
public:
    enum Mode : int32_t { kNone = 0, kLinear = 1, kQuadratic = 2 };
    LightAttenuation() = default;
    LightAttenuation(Mode mode, float range) : m_mode(mode), m_rangeSquared(mode == kNone ? 0.0f : range * range) {}
    // In [0, 1]: 1 for kNone; else with r = d^2 / R^2, 1 - r for kLinear and
    // 1 - sqrt(r) for kQuadratic (the names are the other way round from
    // what one would guess, and documents are tuned to them).
    float Evaluate(const Vector3& point, const Vector3& lightPosition) const;
    // The mode of an "ATTEN_FACTOR_FUNC" text; an unknown text is kNone.
    static Mode ParseMode(const char* text);

    Mode GetMode() const { return m_mode; }

private:
    Mode m_mode = kNone;
    float m_rangeSquared = 0.0f;
};

class Light {
public:
    virtual ~Light() = default;
    // Unit vector from the point towards the light, times the intensity.
    virtual Vector3 GetScaledDirection(const Vector3& point) const = 0;
    virtual Vector3 GetDirection(const Vector3& point) const = 0;
    virtual Vector3 GetColour(const Vector3& point) const = 0;
    // Four bytes r, g, b, a in a word (r lowest).
    virtual uint32_t GetShadowColour(const Vector3& point) const = 0;
    virtual uint32_t CastsShadow() const = 0;
};

class DirectionalLight : public Light {
public:
    // towards: unit vector towards the light (the document's direction
    // negated).
    DirectionalLight(const Vector3& towards, const Vector3& colour, uint32_t shadowColour, float intensity,
                     uint32_t castsShadow);
    Vector3 GetScaledDirection(const Vector3&) const override;
    Vector3 GetDirection(const Vector3&) const override { return m_direction; }
    Vector3 GetColour(const Vector3&) const override { return m_colour; }
    uint32_t GetShadowColour(const Vector3&) const override { return m_shadowColour; }
    uint32_t CastsShadow() const override { return m_castsShadow; }

private:
    Vector3 m_direction;
    Vector3 m_colour;
    uint32_t m_shadowColour;
    float m_intensity;
    uint32_t m_castsShadow;
};

class PseudoPointLight : public Light {
public:
    PseudoPointLight(const Vector3& position, const Vector3& colour, uint32_t shadowColour,
                     const LightAttenuation& attenuation, float intensity, uint32_t castsShadow);
    Vector3 GetScaledDirection(const Vector3& point) const override;
    Vector3 GetDirection(const Vector3& point) const override;
    Vector3 GetColour(const Vector3& point) const override;
    uint32_t GetShadowColour(const Vector3& point) const override;
    uint32_t CastsShadow() const override { return m_castsShadow; }

private:
    Vector3 m_position;
    Vector3 m_colour;
    uint32_t m_shadowColour;
    LightAttenuation m_attenuation;
    float m_intensity;
    uint32_t m_castsShadow;
};

class LightSet {
public:
    static constexpr int kMaxLights = 4;
    // A light-set element; document names the file in messages. Lights past
    // the fourth are ignored; a "LIGHT" of unknown "TYPE" is skipped with a
    // message; a pseudo-point light without "ATTEN_FACTOR_FUNC", or with a
    // mode other than "None" and no "ATTEN_MAX_DIST", and a malformed value
    // stop the program naming the document.
    explicit LightSet(const XmlNode* element, const char* document = "light set");
    ~LightSet();
    LightSet(const LightSet&) = delete;
    LightSet& operator=(const LightSet&) = delete;

    // The "PLABEL" child's text (or attribute), "" without one.
    const std::string& Label() const { return m_label; }
    const std::vector<Light*>& Lights() const { return m_lights; }
    // Already times 128.
    const Vector3& AmbientColour() const { return m_ambient; }
    float AmbientIntensity() const { return m_ambientIntensity; }

private:
    std::string m_label;
    std::vector<Light*> m_lights;
    Vector3 m_ambient;
    float m_ambientIntensity = 1.0f;
};

// Row i: light i's scaled direction, then transposed (column i).
void BuildScaledDirectionMatrix(const LightSet& set, const Vector3& point, Matrix44* out);
// Row i: light i's direction; not transposed.
void BuildDirectionMatrix(const LightSet& set, const Vector3& point, Matrix44* out);
// Row i: light i's colour, times scale x 0.7 when |scale - 1| >= 1/128.
void BuildColourMatrix(const LightSet& set, const Vector3& point, Matrix44* out, float scale);
Vector3 GetAmbientColour(const LightSet& set, float scale);
void GetLightingMatrices(const LightSet& set, const Vector3& point, Matrix44* directions, Matrix44* colours,
                         float scale);
// One cnt packet of 10 quadwords: NOP, UNPACK V4-32 of 9 to VU1 address 27,
// the direction matrix, the colour matrix and the ambient colour.
void AddLightingBlock(const LightSet& set, DmaStream& list, const Matrix44& directions, const Matrix44& colours,
                      float scale);

// What picks the match's sets.
struct LightingConditions {
    int32_t night = 0;              // the resolved time of day: 0 day, 1 night
    int32_t weather = 0;            // 0 clear, 1 overcast, 2 rain, 3 snow
    int32_t sunDirectionType = 0;   // the stadium's, 0 or 1
    int32_t floodLightingType = 0;  // the stadium's, 0 surround, 1 corners, 2 side, 3 end
};

// The fourteen names and the match's sets.
class LightSets {
public:
    static constexpr int kNames = 14;
    enum Entry {
        kDayClearNxnz = 0, kDayClearPxnz = 1, kDayOvercast = 2, kDaySnow = 3, kNightSurround = 4, kNightCorners = 5,
        kNightSide = 6, kNightEnd = 7, kTunnel = 8, kCrowdNight = 9, kFlash0 = 10, kCamFace = 13,
    };
    static const char* Name(int entry);
    // The main entry the conditions choose.
    static int MainEntry(const LightingConditions& conditions);
    // Where the entry's next main set comes from (only the main entry moves).
    static int RotationIndex(int entry);
    // Every rotation back to 0 (a new run; tests).
    static void ResetRotation();

    static LightSet* Main() { return ms_main; }
    static LightSet* Crowd() { return ms_crowd; }
    static LightSet* Tunnel() { return ms_tunnel; }
    static LightSet* Face() { return ms_face; }
    static LightSet* Flash(int i) { return ms_flash[i]; }
    static bool Loaded() { return ms_loaded; }
    // The label of the candidate the main set was built from.
    static const std::string& MainCandidate() { return ms_mainCandidate; }

private:
    friend void LoadLightSets(const char*, const char*, const LightingConditions&);
    friend void LoadLightSets(const XmlNode*, const char*, const LightingConditions&);
    friend void ReleaseLightSets();
    static inline int ms_rotation[kNames] = {};
    static inline LightSet* ms_main = nullptr;
    static inline LightSet* ms_crowd = nullptr;  // by night only; by day the main set is labelled for the crowd
    static inline LightSet* ms_tunnel = nullptr;
    static inline LightSet* ms_face = nullptr;
    static inline LightSet* ms_flash[3] = {};
    static inline bool ms_loaded = false;
    static inline std::string ms_mainCandidate;
};

// Loads directory + fileName and labels "DefaultLightSet", "CrowdLightSet",
// "TunnelLightSet", the three flash sets and "CamFaceLightSet". An entry
// without candidates builds nothing; the main one then takes the
// document's first set and says so. A document without any set, or with a
// set without "PLABEL", stops the program naming it. The sets loaded before
// are released first.
void LoadLightSets(const char* fileName, const char* directory, const LightingConditions& conditions);
// The same over a parsed document's root; name for messages.
void LoadLightSets(const XmlNode* root, const char* name, const LightingConditions& conditions);
// Destroys the loaded sets and takes their labels out.
void ReleaseLightSets();
