/*
 * Checks that flares burn only at locators inside excited crowd sections, and that a set lights
 * them gradually and reuses them. The fixture registers two static crowd sections, then turns
 * points into locator text, the text into a Locator and the Locator into a FlareSet. Emit takes
 * the share of flares wanted and a burn time, while Update on an entity ages its flare. A locator
 * stays taken until its flare has died out completely, not just until it stops emitting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "render/Locator.h"
#include "render/ParticleSystem.h"
#include "scene/CrowdFlares.h"
#include "scene/ParticleEntity.h"
#include "tests/common/CompiledDocument.h"

namespace crowd_flares_test {

// A locator of records at the points, each burning up.
std::string Records(const std::vector<Vector3>& points) {
    // Gives a float's bits as eight hex digits, the form the record's words take: 1.0f becomes
    // 3F800000 and -60.0f becomes C2700000.
    auto hex = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        char b[16];
        std::snprintf(b, sizeof b, "%08X", w);
        return std::string(b);
    };
    std::string s = "<LOCATOR><LABEL>FLARE_TEST</LABEL><NUM>" + std::to_string(points.size()) + "</NUM>";
    for (const Vector3& p : points)
        s += "<PTVH>" + hex(p.x) + "," + hex(p.y) + "," + hex(p.z) + ",3F800000,00000000,3F800000,00000000,00000000</PTVH>";
    return s + "</LOCATOR>";
}

const char kTemplate[] =
    "<R><TEMPLATE><LABEL>T</LABEL><PARTICLE_SYSTEM><PLABEL>SPARK</PLABEL><START_COL>255,0,0</START_COL>"
    "<END_COL>0,0,0</END_COL><RADIUS>1,0</RADIUS><NUMBER>16</NUMBER><LIFE_RANGE>1,0</LIFE_RANGE>"
    "<EMITTER><TYPE>Point</TYPE><RATE>5</RATE></EMITTER></PARTICLE_SYSTEM></TEMPLATE></R>";

class CrowdFlaresTest : public testing::Test {
protected:
    void SetUp() override {
        CrowdSectionEntity::ClearSections();
        CrowdSectionEntity::SetFills(75, 75);
        // An excited end (x < 0) and a quiet one.
        CrowdSectionEntity::AddSection({Vector3(-80, 0, -40), Vector3(-55, 30, 40), 50, 0});
        // Half the popularity plus half the fill must reach 60. This end gets 20 + 37.5 = 57.5 and
        // stays quiet; the one above gets 25 + 37.5 = 62.5.
        CrowdSectionEntity::AddSection({Vector3(55, 0, -40), Vector3(80, 30, 40), 40, 1});
        recipe.folder = "";
        recipe.label = "T";
        recipe.element = templates.Root()->FirstChild();
    }
    void TearDown() override {
        // The sections are static, so they would otherwise carry over into the next test.
        CrowdSectionEntity::ClearSections();
        UnloadParticleResources();
    }
    std::unique_ptr<FlareSet> Set(const std::vector<Vector3>& points, int maximum) {
        // The fixture holds the document and the locator so that both outlive this call; the next
        // call replaces them.
        locatorDoc = std::make_unique<test::Document>(Records(points));
        locator = std::make_unique<Locator>(locatorDoc->Root(), "test.xml");
        return std::make_unique<FlareSet>(*locator, recipe, maximum);
    }
    test::Document templates{kTemplate};
    ParticleSysTemplate recipe;
    std::unique_ptr<test::Document> locatorDoc;
    std::unique_ptr<Locator> locator;
};

TEST_F(CrowdFlaresTest, ExcitedSectionsByPopularityAndFill) {
    struct Case {
        Vector3 point;
        int32_t homeFill;
        bool excited;
    };
    for (const Case& c : {Case{Vector3(-60, 5, 0), 75, true},    // 25 + 37.5
                          Case{Vector3(-60, 5, 0), 70, true},    // 25 + 35 = 60
                          Case{Vector3(-60, 5, 0), 69, false},
                          Case{Vector3(60, 5, 0), 100, false},   // the away end's fill counts there
                          Case{Vector3(-55, 5, 0), 100, false},  // on a face: not strictly inside
                          Case{Vector3(0, 5, 0), 100, false}}) {
        // Only the home fill varies, so the point at x = 60 stays at 57.5 even when the home fill
        // is 100.
        CrowdSectionEntity::SetFills(c.homeFill, 75);
        EXPECT_EQ(CrowdSectionEntity::IsExcitedSectionAt(c.point), c.excited) << c.point.x << " " << c.homeFill;
    }
}

TEST_F(CrowdFlaresTest, SetsKeepExcitedLocatorsAndLightATenthAtATime) {
    // One point lies in the quiet end and the other in no section, so the set has no flares and
    // Emit lights nothing.
    auto quiet = Set({Vector3(60, 5, 0), Vector3(0, 5, 0)}, 10);
    EXPECT_EQ(quiet->EntityCount(), 0);
    quiet->Emit(0.1f, 15.0f);
    EXPECT_EQ(quiet->LitCount(), 0);

    // The second point is in the quiet end and is dropped, which leaves three locators; the
    // maximum of 2 then caps the flares.
    auto set = Set({Vector3(-60, 5, -10), Vector3(60, 5, 0), Vector3(-60, 5, 0), Vector3(-60, 5, 10)}, 2);
    EXPECT_EQ(set->LocatorCount(), 3);
    ASSERT_EQ(set->EntityCount(), 2);
    EXPECT_EQ(set->Entities()[0]->SystemCount(), 1u);
    set->Emit(0.1f, 15.0f);  // ceil(0.2) = 1 wanted
    // One flare is still wanted and one already burns, so this call adds none.
    set->Emit(0.1f, 15.0f);
    EXPECT_EQ(set->BurningCount(), 1);
    // The full share wants ceil(1.0 x 2) = 2, so one more is lit, at a locator of its own.
    set->Emit(1.0f, 15.0f);
    EXPECT_EQ(set->BurningCount(), 2);
    int used = 0;
    for (int i = 0; i < set->LocatorCount(); ++i) used += set->InUse()[i];
    EXPECT_EQ(used, 2);
    // The flare stands at its locator with the locator's plane.
    const ParticleSystem* s = set->Entities()[0]->GetParticleSystem(0);
    // The kept locators all have x = -60, so this holds whichever one the flare drew.
    EXPECT_EQ(s->emitters[0].position.x, -60.0f);
    EXPECT_TRUE(s->hasPlane);
    EXPECT_EQ(set->Entities()[0]->GetParticleSystem(1), nullptr);
}

TEST_F(CrowdFlaresTest, AnIdleFlareWaitsWhileEveryLocatorIsTaken) {
    auto set = Set({Vector3(-60, 5, 0)}, 1);
    ASSERT_EQ(set->EntityCount(), 1);
    set->Emit(1.0f, 0.05f);  // burns for about two frames
    ParticleEntity& flare = *set->Entities()[0];
    // Five updates outlast the burn time: emission stops, but the particles already out keep the
    // flare alive.
    for (int i = 0; i < 5; ++i) flare.Update();
    EXPECT_EQ(flare.GetEmission(), 0);
    EXPECT_TRUE(flare.IsAlive());
    // Idle, but its smoke still holds the only locator: nothing is lit and
    // the draw of a free locator does not spin.
    set->Emit(1.0f, 15.0f);
    // LitCount adds up lightings rather than flares now burning, which is how a single entity
    // reaches 2 below.
    EXPECT_EQ(set->LitCount(), 1);
    // The limit of 100 makes a flare that never dies fail the next check instead of hanging the
    // test.
    for (int i = 0; i < 100 && flare.IsAlive(); ++i) flare.Update();
    EXPECT_FALSE(flare.IsAlive());
    // The locator is free as soon as the flare has died, without another Emit.
    EXPECT_EQ(set->InUse()[0], 0);
    set->Emit(1.0f, 15.0f);
    EXPECT_EQ(set->LitCount(), 2);
}

}  // namespace crowd_flares_test
