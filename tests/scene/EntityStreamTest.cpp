/*
 * Compiles small XML entity lists, runs them through an EntityStream and checks which elements
 * become entities, which type ids are reported and which labels resolve afterwards. The fixture
 * first sets up the view and a render graph with one leaf, whose label is the node that the test
 * entities name. A recording subclass of the stream collects what is made and owns it. Labels live
 * in a table shared by the whole process, so they have to be cleared between tests.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Xml.h"
#include "render/References.h"
#include "render/RenderGraph.h"
#include "scene/StaticBoxEntity.h"
#include "scene/entity/EntityStream.h"
#include "scene/entity/ZelEntity.h"
#include "tests/common/CompiledDocument.h"
#include "tests/common/ViewSetUp.h"

namespace entity_stream_test {

// Keeps what the stream made, with the type ids it reported.
class Recorder : public EntityStream {
public:
    using EntityStream::EntityStream;
    // The recorder owns the entities it was told about, so pointers taken from `made` are valid
    // only as long as the recorder is.
    ~Recorder() override {
        for (auto& [entity, type] : made) delete entity;
    }
    void OnEntityCreated(ZelEntity* entity, int typeId) override { made.push_back({entity, typeId}); }
    std::vector<std::pair<ZelEntity*, int>> made;
};

// The type is used as the element's tag. The label is always written, so a test that needs an
// unlabelled entity spells out its XML by hand.
std::string Scenery(const char* type, const char* label) {
    return std::string("<") + type + "><LABEL>" + label +
           "</LABEL><NODE>Scenery</NODE><MIN>0,0,0</MIN><MAX>1,1,1</MAX></" + type + ">";
}

class EntityStreamTest : public testing::Test {
protected:
    void SetUp() override {
        test::InitView();
        graphDoc = std::make_unique<test::Document>("<G><LEAF><PLABEL>Scenery</PLABEL><SORT>Instance</SORT></LEAF></G>",
                                                    "graph.xml");
        graph = std::make_unique<RenderGraph>(graphDoc->Root(), "graph.xml");
    }
    // The entities go first, while the graph whose node they name still exists. Labels left behind
    // would upset the next test's lookups and its exact reference count.
    void TearDown() override {
        recorder.reset();
        graph.reset();
        References::ClearLabels();
    }
    // Entities are made during ProcessStream, not on construction. The returned reference lasts
    // until the next call or TearDown, since either one replaces or frees the recorder.
    Recorder& Process(const std::string& children) {
        doc = std::make_unique<test::Document>("<ENTITY_LIST>" + children + "</ENTITY_LIST>", "Entity.xml");
        recorder = std::make_unique<Recorder>(XmlStream(doc->Root(), "Entity.xml"));
        recorder->ProcessStream();
        return *recorder;
    }
    static void* Labelled(const char* label) { return References::ResolveReference(label, References::REF_ENTITY); }

    std::unique_ptr<test::Document> graphDoc, doc;
    std::unique_ptr<RenderGraph> graph;
    std::unique_ptr<Recorder> recorder;
};

// The type-name table: every name's id, and which types make something
// today (the stadium's scenery); a name is matched exactly.
TEST_F(EntityStreamTest, TypeNamesGiveTheirIdsAndFactoryRows) {
    // An unknown name gives id 0, as the lower-case "goal" shows. A type can have a row but no
    // create function, as BALL_SHADOW does; where hasRow is false, hasCreate is not checked.
    struct Row {
        const char* name;
        int id;
        bool hasRow, hasCreate;
    } rows[] = {
        {"STADIUM_SECTION", 11, true, true}, {"PITCH", 4, true, true},           {"MARKINGS", 5, true, true},
        {"PITCH_WEAR", 6, true, true},       {"CROWD_SECTION", 17, true, true},  {"GOAL_NET", 18, true, true},
        {"GOAL", 11, true, true},            {"FLASH", 15, true, true},          {"BALL", 20, true, true},
        {"BALL_SHADOW", 21, true, false},    {"HELD_MODEL", 22, true, true},     {"BREATH", 24, true, true},
        {"ANIM_TEST", 19, false, false},     {"TOILET_ROLL", 28, true, false},   {"THROWN_OBJECT", 29, true, false},
        {"PARTICLE_SYSTEM", 26, true, true}, {"VERT_ANIM", 27, true, true},      {"STADIUM_GROUND", 10, true, true},
        {"STADIUM_SHADOW", 12, true, true},  {"ENTITY_RESOURCE", 32, true, true}, {"ADVERTS", 33, true, true},
        {"FOG", 34, true, true},             {"STADIUM_SCREEN", 35, true, true}, {"CLOUD_SHADOW", 36, true, true},
        {"GFXTEST", 3, true, false},         {"LIGHT_SET", 25, false, false},    {"goal", 0, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(EntityStream::TypeIdOf(r.name), r.id) << r.name;
        const EntityStream::FactoryRow* row = EntityStream::FindFactoryRow(r.id);
        EXPECT_EQ(row != nullptr, r.hasRow) << r.name;
        if (row == nullptr) continue;
        EXPECT_EQ(row->referenceType, References::REF_ENTITY) << r.name;
        EXPECT_EQ(row->create != nullptr, r.hasCreate) << r.name;
    }
}

// Children that make nothing register no label and reach no callback; the
// stadium's scenery is made by type, in document order, and labelled; a
// "GOAL" is the same kind of entity as a "STADIUM_SECTION".
TEST_F(EntityStreamTest, MakesTheSceneryByTypeAndSkipsTheRest) {
    // Ten children go in and four entities come out. LIGHT_SET and ANIM_TEST have no factory row,
    // and BALL_SHADOW has a row without a create function. ENTITY_RESOURCE and MARKINGS do have
    // one, yet make nothing from this input. The last GOAL has no LABEL.
    Recorder& r = Process(Scenery("LIGHT_SET", "Lights") + Scenery("ENTITY_RESOURCE", "Res") + Scenery("MARKINGS", "P") +
                          Scenery("BALL_SHADOW", "Shadow") + Scenery("ANIM_TEST", "Anim") + Scenery("TREE", "T") +
                          Scenery("STADIUM_SECTION", "Stand") + Scenery("GOAL", "Goal") +
                          Scenery("STADIUM_GROUND", "Ground") + "<GOAL><NODE>Scenery</NODE><MIN>0,0,0</MIN>"
                                                                "<MAX>1,1,1</MAX></GOAL>");
    for (const char* label : {"Lights", "Res", "P", "Shadow", "Anim", "T"}) EXPECT_EQ(Labelled(label), nullptr) << label;
    // Stops the test on a wrong count, because the loop below indexes arrays of four.
    ASSERT_EQ(r.made.size(), 4u);
    const int types[] = {11, 11, 10, 11};
    const char* labels[] = {"Stand", "Goal", "Ground", nullptr};
    for (size_t i = 0; i < r.made.size(); ++i) {
        EXPECT_EQ(r.made[i].second, types[i]) << i;
        EXPECT_NE(dynamic_cast<StaticBoxEntity*>(r.made[i].first), nullptr) << i;
        if (labels[i] != nullptr) {
            EXPECT_EQ(Labelled(labels[i]), r.made[i].first) << labels[i];
        }
    }
    // Four entities were made but only three carry labels; the unlabelled GOAL adds no reference.
    EXPECT_EQ(References::Count(), 3 + 1);  // and the render graph's node
}

// Two entities under one label: the first answers until its label is
// deleted, then the second.
TEST_F(EntityStreamTest, DuplicateLabelsAnswerTheFirstUntilItGoes) {
    Recorder& r = Process(Scenery("STADIUM_SECTION", "Roof") + Scenery("STADIUM_SECTION", "Roof"));
    ASSERT_EQ(r.made.size(), 2u);
    EXPECT_EQ(Labelled("Roof"), r.made[0].first);
    // Removes one entry per call, not every entry with that name, and leaves the entity itself for
    // the recorder to delete.
    References::DeleteLabel("Roof", References::REF_ENTITY);
    EXPECT_EQ(Labelled("Roof"), r.made[1].first);
}

}  // namespace entity_stream_test
