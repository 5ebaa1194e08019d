#pragma once
// The crowd's flares: groups of particle entities (scene/ParticleEntity.h)
// placed at the stadium's flare locators ("FLARE_HOME", "FLARE_AWAY",
// "FLARE_NEUTRAL": records of a position and a direction, or plain points,
// which burn straight up) that lie in an excited crowd section. Each frame
// a set lights a flare at a free locator while fewer than a tenth of its
// entities burn; a flare burns for 15 seconds and frees its locator once
// its last particle has died.
//
// Also the excited-section test, a stand-in for the crowd sections until
// they are scene entities: the sections are boxes read from the stadium
// folder's "CrowdSections.xml" ("SECTION" elements with "MIN" and "MAX"
// corners in metres, "POPULARITY" 0 to 100 and "END" 0 home or 1 away),
// and the fill of each end is the crowd manager's figure.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector3.h"

class Locator;
class ParticleEntity;
struct ParticleSysTemplate;

class CrowdSectionEntity {
public:
    struct Section {
        Vector3 min, max;
        int32_t popularity = 0;
        int32_t end = 0;
    };
    // Reads the document when it exists (none: no sections); malformed
    // corners stop the program naming it.
    static void LoadSections(const char* path);
    static void AddSection(const Section& section) { Sections().push_back(section); }
    static void ClearSections() { Sections().clear(); }
    static size_t SectionCount() { return Sections().size(); }
    static const Section& GetSection(size_t i) { return Sections()[i]; }
    // How full each end is, 0 to 100.
    static void SetFills(int32_t home, int32_t away);
    // The first section (in the order read) whose box strictly contains the
    // point: whether half its popularity plus half its end's fill is at
    // least 60. False when no box holds the point.
    static bool IsExcitedSectionAt(const Vector3& point);

private:
    static std::vector<Section>& Sections();
    static int32_t* Fills();
};

class FlareSet {
public:
    // Keeps the locators in excited sections; one entity per kept locator
    // up to `maximum`, each added to the scene graph (when there is one)
    // with priority 26.
    FlareSet(const Locator& locators, const ParticleSysTemplate& recipe, int32_t maximum);
    // Takes its entities back from the scene graph and deletes them.
    ~FlareSet();
    FlareSet(const FlareSet&) = delete;
    FlareSet& operator=(const FlareSet&) = delete;

    // Lights one flare when fewer than ceil(fraction x entities) burn, an
    // entity is idle and a locator is free; `seconds` is how long it burns.
    void Emit(float fraction, float seconds);
    // Every burning entity's update, count times.
    void Update(int32_t count);

    int32_t EntityCount() const { return int32_t(m_entities.size()); }
    int32_t LocatorCount() const { return int32_t(m_positions.size()); }
    int32_t BurningCount() const;
    const std::vector<ParticleEntity*>& Entities() const { return m_entities; }
    const uint8_t* InUse() const { return m_inUse.data(); }
    // Flares lit since the set was made.
    int32_t LitCount() const { return m_lit; }

private:
    std::vector<ParticleEntity*> m_entities;
    std::vector<uint8_t> m_inUse;
    std::vector<Vector3> m_positions;
    std::vector<Vector3> m_planes;
    bool m_inGraph = false;
    int32_t m_lit = 0;
};

// The three sets from the templates "HOMEFLARE_TEMPLATE",
// "AWAYFLARE_TEMPLATE" and "NEUTRALFLARE_TEMPLATE" at most 10, 5 and 10
// entities; a set whose locator or template is missing is not made.
void InitCrowdFlares();
// While `allowed` (dry weather and the competition's flares on): each set
// lights flares for a tenth of its entities, 15 seconds each.
void UpdateCrowdFlares(bool allowed);
// Before the scene graph goes.
void DestroyCrowdFlares();
// 0 home, 1 away, 2 neutral; null when not made.
FlareSet* GetFlareSet(int which);
