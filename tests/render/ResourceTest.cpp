/*
 * Tests what resource objects read from their XML: vectors and colours, a resource's scale and
 * volumes, the kind and path of meshes, and a locator's words; the last test covers path clean-up
 * alone. The others compile a small document in memory, pass its nodes to a reader or constructor
 * and compare the values that come out, keeping the document alive while its nodes are read.
 * Errors that end the program are checked in a child process by exit code and message.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/PathString.h"
#include "core/Xml.h"
#include "render/Locator.h"
#include "render/References.h"
#include "render/Resource.h"
#include "render/XmlValues.h"
#include "tests/common/CompiledDocument.h"

namespace resource_test {

std::unique_ptr<test::Document> Doc(const std::string& body) {
    return std::make_unique<test::Document>("<R>" + body + "</R>", "res.xml");
}

// Lets the base class be built on its own from a node; the overrides return fixed answers that no
// test here reads.
class BareResource : public Resource {
public:
    using Resource::Resource;
    void Draw(CameraGraphics&, DrawList&, TextureList*, void*) override {}
    int16_t GetShaderId() const override { return 0; }
    uint32_t GetInstanceId() const override { return 0; }
    bool IsFirstPass() const override { return true; }
    bool IsSecondPass() const override { return false; }
};

void ExpectVector(const Vector3& v, float x, float y, float z, float w, const std::string& what) {
    EXPECT_FLOAT_EQ(v.x, x) << what;
    EXPECT_FLOAT_EQ(v.y, y) << what;
    EXPECT_FLOAT_EQ(v.z, z) << what;
    EXPECT_FLOAT_EQ(v.w, w) << what;
}

// Short texts give 0.0 where they stop, and say so unless the rules cover
// them; colour bytes keep their low 8 bits.
TEST(XmlValues, ReadersFillWhatTheTextLeavesOut) {
    // Two numbers are enough for a vector but not for a direction, and a failed read still stores
    // the numbers it found. A direction is scaled to length 1 and gets w 0: 3, 4 has length 5 and
    // gives 0.6 and 0.8. A colour of three numbers gets alpha 1, but the one cut short gets 0.
    const struct {
        const char* text;
        int reader;  // 0 vector3, 1 vector4, 2 direction, 3 colour
        bool ok;
        Vector3 want;
    } cases[] = {
        {"1,2,3", 0, true, {1, 2, 3, 1}},      {"1,2", 0, true, {1, 2, 0, 1}},
        {"5", 0, false, {5, 0, 0, 1}},         {"", 0, false, {0, 0, 0, 1}},
        {"1,2,3,4", 1, true, {1, 2, 3, 4}},    {"1,2,3", 1, true, {1, 2, 3, 1}},
        {"1,2", 1, true, {1, 2, 0, 1}},        {"0, 0, 2", 2, true, {0, 0, 1, 0}},
        {"3, 4", 2, false, {0.6f, 0.8f, 0, 0}}, {"0.5, 0.25, 1", 3, true, {0.5f, 0.25f, 1, 1}},
        {"0.5, 0.25, 1, 0.5", 3, true, {0.5f, 0.25f, 1, 0.5f}}, {"0.5", 3, false, {0.5f, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto doc = Doc(std::string("<V>") + c.text + "</V>");
        const XmlNode* v = doc->Root()->FirstChild();
        // Filled with 9, which no case expects, so a component the reader left untouched shows up.
        Vector3 out(9, 9, 9, 9);
        const bool ok = c.reader == 0   ? ReadXmlVector3(v, &out)
                        : c.reader == 1 ? ReadXmlVector4(v, &out)
                        : c.reader == 2 ? ReadXmlDirection(v, &out)
                                        : ReadXmlColour(v, &out);
        EXPECT_EQ(ok, c.ok) << c.text;
        ExpectVector(out, c.want.x, c.want.y, c.want.z, c.want.w, c.text);
    }
    // 300 is 256 + 44, so its low byte is 44. Three numbers give the fourth byte 0x80, while a
    // text that stops after two fails and leaves it 0.
    const struct {
        const char* text;
        bool ok;
        uint8_t want[4];
    } bytes[] = {{"255, 128, 0", true, {255, 128, 0, 0x80}}, {"300, 0, 0, 0", true, {44, 0, 0, 0}},
                 {"7, 8", false, {7, 8, 0, 0}}};
    for (const auto& c : bytes) {
        auto doc = Doc(std::string("<V>") + c.text + "</V>");
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(ReadXmlColourBytes(doc->Root()->FirstChild(), out), c.ok) << c.text;
        EXPECT_EQ(std::memcmp(out, c.want, 4), 0) << c.text;
    }
}

// Only the exact word "false" turns rescaling off; volumes come with the
// resource.
TEST(ResourceBase, RescaleAndVolumes) {
    // Rescale holds the reciprocals of SCALE: 2,4,0.5 gives 1/2, 1/4 and 1/0.5 = 2, with w 1. It
    // is 1 throughout when SCALE is absent or rescaling is off.
    const struct {
        const char* body;
        Vector3 want;
    } cases[] = {
        {"<SCALE>2,4,0.5</SCALE>", {0.5f, 0.25f, 2, 1}},
        {"<RESCALED>false</RESCALED><SCALE>2,4,0.5</SCALE>", {1, 1, 1, 1}},
        {"<RESCALED>FALSE</RESCALED><SCALE>2,4,0.5</SCALE>", {0.5f, 0.25f, 2, 1}},
        {"<RESCALED>true</RESCALED>", {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        auto doc = Doc(std::string("<M>") + c.body + "</M>");
        BareResource r(doc->Root()->FirstChild(), "res.xml");
        ExpectVector(r.Rescale(), c.want.x, c.want.y, c.want.z, c.want.w, c.body);
    }
    auto doc = Doc("<M><VOLUME><BOX><PT>1,2,3,1</PT><PT>1,2,0,1</PT><PT>0,2,0,1</PT><PT>0,2,3,1</PT><PT>1,0,3,1</PT><PT>1,0,0,1</PT><PT>0,0,0,1</PT><PT>0,0,3,1</PT></BOX></VOLUME><VOLUME><BOX><PT>0,0,0,1</PT><PT>0,0,-1,1</PT><PT>-1,0,-1,1</PT><PT>-1,0,0,1</PT><PT>0,-1,0,1</PT><PT>0,-1,-1,1</PT><PT>-1,-1,-1,1</PT><PT>-1,-1,0,1</PT></BOX></VOLUME></M>");
    BareResource r(doc->Root()->FirstChild(), "res.xml");
    ASSERT_EQ(r.VolumeCount(), 2);
    // The cast holds because the first VOLUME was written as a BOX. Corner 0 is its first PT,
    // 1,2,3, so z is 3.
    EXPECT_FLOAT_EQ(static_cast<const Box*>(r.GetVolume(0))->Corner(0).z, 3.0f);
    // A zero has no reciprocal, so the constructor ends the program.
    auto zero = Doc("<M><SCALE>2,0,1</SCALE></M>");
    EXPECT_EXIT(BareResource(zero->Root()->FirstChild(), "res.xml"), testing::ExitedWithCode(1),
                "res.xml: SCALE \"2,0,1\" is not three non-zero numbers");
}

TEST(MeshGroups, KindsByTypeOrExtensionAndPathsBySetDirectory) {
    // A type, when given, decides alone and its case matters: rigidmesh is kOther in spite of the
    // .prim ending. Without a type the ending decides, whatever its case, and a dot in a directory
    // name, as in d.x/a, starts no ending.
    const struct {
        const char* type;
        const char* path;
        MeshKind kind;
    } kinds[] = {{nullptr, "d/pitch.prim", MeshKind::kRigid},      {nullptr, "d/PITCH.Prim", MeshKind::kRigid},
                 {"VertAnimMesh", "d/pitch.prim", MeshKind::kVertAnim}, {"rigidmesh", "d/a.prim", MeshKind::kOther},
                 {nullptr, "d/a.hsm", MeshKind::kHardAnimSkinned},  {nullptr, "d/a.shad", MeshKind::kShadAnimSkinned},
                 {nullptr, "d/a.mt0", MeshKind::kMt0AnimSkinned},   {nullptr, "d.x/a", MeshKind::kOther}};
    for (const auto& k : kinds) EXPECT_EQ(MeshKindOf(k.type, k.path), k.kind) << k.path;

    // The base directory comes without a slash here and gets one. A SET_DIR of "." adds nothing to
    // the path.
    const struct {
        const char* setDir;
        const char* path;
    } dirs[] = {{"", "stad/a.hsm"}, {"<SET_DIR>.</SET_DIR>", "stad/a.hsm"},
                {"<SET_DIR>meshes</SET_DIR>", "stad/meshes/a.hsm"}};
    for (const auto& d : dirs) {
        auto doc = Doc(std::string("<PRIM_MESH>") + d.setDir +
                       "<LOAD_FILE>a.hsm</LOAD_FILE><LOAD_FILE>b.xyz</LOAD_FILE></PRIM_MESH>");
        MeshGroup group(doc->Root()->FirstChild(), "stad", "res.xml");
        ASSERT_EQ(group.Count(), 2) << d.setDir;
        EXPECT_EQ(group.Paths()[0], d.path);
        // No class for either kind: the entries hold their places.
        EXPECT_EQ(group.Mesh(0), nullptr);
        EXPECT_EQ(group.Mesh(1), nullptr);
    }
    References::ClearLabels();
    EXPECT_EQ(GetRigidMesh("NoSuchGroup"), nullptr);
}

// Words are bit patterns, kept as written; words a text leaves out hold the
// unset pattern.
TEST(Locators, PointsFramesAndRecordsByTheirCounts) {
    // Three words out of four, so the last is left unset. 7FC00001 is a NaN as a float, and a NaN
    // equals nothing, itself included, so the checks compare the words as integers.
    const std::string w = "<PTH> 3F800000 , 7FC00001 , C0000000 </PTH>";
    // What the PTH lines become follows from their number against NUM: 2 lines for NUM 2 are
    // points, 8 = 4 * 2 are frames of 16 words, and 3 fit neither, so that locator holds nothing.
    auto doc = Doc("<LOCATOR><LABEL>Points</LABEL><NUM>2</NUM>" + w + w + "</LOCATOR>"
                   "<LOCATOR><LABEL>Frames</LABEL><NUM>2</NUM>" + w + w + w + w + w + w + w +
                   "<PTH> 1 , 2 , 3 </PTH></LOCATOR>"
                   "<LOCATOR><LABEL>Odd</LABEL><NUM>2</NUM>" + w + w + w + "</LOCATOR>"
                   "<LOCATOR><LABEL>ALabelOfMoreThanThirtyTwoCharacters</LABEL><NUM>1</NUM>"
                   "<PTVH> 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 </PTVH><PTVH>9,9,9,9,9,9,9,9</PTVH></LOCATOR>"
                   "<LOCATOR><LABEL>Short</LABEL><NUM>2</NUM><PTVH>A,B,C</PTVH></LOCATOR>");
    const XmlNode* e = doc->Root()->FirstChild();
    Locator points(e, "res.xml");
    ASSERT_EQ(points.PointCount(), 2u);
    EXPECT_EQ(points.FrameCount(), 0u);
    EXPECT_EQ(points.Point(1)[0], 0x3F800000u);
    EXPECT_EQ(points.Point(1)[1], 0x7FC00001u);
    EXPECT_EQ(points.Point(1)[2], 0xC0000000u);
    EXPECT_EQ(points.Point(1)[3], Locator::kUnset);
    EXPECT_FLOAT_EQ(Locator::AsFloat(points.Point(0)[2]), -2.0f);

    Locator frames(e = e->NextSibling(), "res.xml");
    ASSERT_EQ(frames.FrameCount(), 2u);
    EXPECT_EQ(frames.PointCount(), 0u);
    // Frame 1 starts at the fifth PTH, so its words 12 to 15 are the eighth line: 1, 2, 3 and the
    // one left out.
    EXPECT_EQ(frames.Frame(1)[12], 1u);
    EXPECT_EQ(frames.Frame(1)[14], 3u);
    EXPECT_EQ(frames.Frame(1)[15], Locator::kUnset);

    Locator odd(e = e->NextSibling(), "res.xml");
    EXPECT_EQ(odd.PointCount() + odd.FrameCount() + odd.RecordCount(), 0u);

    Locator records(e = e->NextSibling(), "res.xml");
    EXPECT_STREQ(records.Label(), "ALabelOfMoreThanThirtyTwoCharact");
    ASSERT_EQ(records.RecordCount(), 1u);  // the second record is beyond NUM
    // Spaced as the stadiums' documents write them: all eight words read.
    EXPECT_EQ(records.Record(0)[6], 7u);
    EXPECT_EQ(records.Record(0)[7], 8u);

    Locator shortRecords(e = e->NextSibling(), "res.xml");
    // The count is NUM, not the number of PTVH lines: the second record has no line, so its words
    // are unset.
    ASSERT_EQ(shortRecords.RecordCount(), 2u);
    EXPECT_EQ(shortRecords.Record(0)[2], 0xCu);
    EXPECT_EQ(shortRecords.Record(0)[3], Locator::kUnset);
    EXPECT_EQ(shortRecords.Record(1)[0], Locator::kUnset);

    auto bad = Doc("<LOCATOR><NUM>1</NUM></LOCATOR><LOCATOR><LABEL>L</LABEL>" + w + "</LOCATOR>");
    EXPECT_EXIT(Locator(bad->Root()->FirstChild(), "res.xml"), testing::ExitedWithCode(1), "res.xml: a LOCATOR has no LABEL");
    EXPECT_EXIT(Locator(bad->Root()->FirstChild()->NextSibling(), "res.xml"), testing::ExitedWithCode(1),
                "res.xml: LOCATOR L has PTH but no NUM");
}

TEST(Paths, NormalisePathKeepsLettersAndStaysInsideItsRoot) {
    // Backslashes become slashes, empty and "." parts are dropped, and ".." takes away the part
    // before it: a/x/../b loses x. In ../a there is nothing to take away and the path would leave
    // its root, so it is refused, as is a name with a question mark.
    const struct {
        const char* path;
        const char* want;  // null: refused
    } cases[] = {{"resources\\meshes/./a.hsm2", "resources/meshes/a.hsm2"},
                 {"/Ab//C/", "Ab/C"},
                 {"a/x/../b", "a/b"},
                 {"../a", nullptr},
                 {"a?b", nullptr}};
    for (const auto& c : cases) {
        char out[64];
        EXPECT_EQ(NormalisePath(c.path, out, sizeof out), c.want != nullptr) << c.path;
        // A refusal leaves an empty string, not half a path.
        EXPECT_STREQ(out, c.want != nullptr ? c.want : "") << c.path;
    }
    // abcd needs 5 bytes with its terminator and 4 are there; the call fails rather than cut the
    // path short.
    char tiny[4];
    EXPECT_FALSE(NormalisePath("abcd", tiny, sizeof tiny));
}

}  // namespace resource_test
