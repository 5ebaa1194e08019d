// The next-match document the host's --match names: the demo on the sample disc,
// and a clear stop naming the element for a missing or bad value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/NextMatch.h"
#include "ai/framework/GameServices.h"
#include "manage/match/MatchServices.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "data/MatchData.h"
#include "tests/common/SampleDisc.h"
#include "tests/core/ArenaScratch.h"

namespace {

struct AttachedDocument {
    explicit AttachedDocument(const std::vector<uint8_t>& bytes) : buffer(bytes) {
        file.Attach(buffer.data(), buffer.size(), "next.cml");
    }
    ArenaScratch buffer;
    XmlFile file;
};

std::unique_ptr<AttachedDocument> Compile(const XmlWriterNode& root) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(XmlWriteDocument(root, bytes, error)) << error;
    return std::make_unique<AttachedDocument>(bytes);
}

XmlWriterNode Document(const char* without = "", const char* badName = "", int32_t badValue = 0, int pads = 2) {
    XmlWriterNode root = XmlWriterNode::Element("NextMatch");
    const struct {
        const char* name;
        int32_t value;
    } values[] = {{"homeTeam", -1},   {"awayTeam", 12},   {"halfMinutes", 2}, {"matchType", 1},
                  {"matchOption", 3}, {"officials", 1},   {"autoReplays", 0}};
    for (const auto& v : values)
        if (std::string(without) != v.name)
            root.Child(XmlWriterNode::Int(v.name, std::string(badName) == v.name ? badValue : v.value));
    XmlWriterNode sides = XmlWriterNode::Element("padSides");
    for (int pad = 0; pad < pads; ++pad) sides.Child(XmlWriterNode::Int("PAD", pad == 1 ? 2 : 1));
    root.Child(sides);
    return root;
}

TEST(NextMatch, TheSampleDocumentIsTheDemo) {
    test::SampleDisc::Mount();
    XmlFile document(kNextMatchDocument);
    const NextMatchSettings s = ReadNextMatchSettings(document.RootNode(), kNextMatchDocument);
    EXPECT_EQ(s.homeTeam, -1);
    EXPECT_EQ(s.awayTeam, -1);
    EXPECT_EQ(s.halfMinutes, 1);
    EXPECT_EQ(s.matchType, 1);
    EXPECT_EQ(s.matchOption, 1);
    EXPECT_EQ(s.officials, 1);  // the demo has its referee and linesmen
    EXPECT_EQ(s.autoReplays, 1);
    for (int32_t side : s.padSides) EXPECT_EQ(side, MatchData::kSideNotPlaying);
    // The rules' optional elements are absent: the match data keeps its own.
    EXPECT_EQ(s.difficulty, -1);
    EXPECT_EQ(s.bookings, -1);
}

// "--match full" and "--match short" name documents beside the demo's; the
// demo's name (or none) is the demo.
TEST(NextMatch, NamedDocumentsAreTheFullAndShortMatches) {
    test::SampleDisc::Mount();
    SetNextMatchName("");
    EXPECT_EQ(NextMatchDocumentPath(), kNextMatchDocument);
    SetNextMatchName("demo");
    EXPECT_EQ(NextMatchDocumentPath(), kNextMatchDocument);
    const struct {
        const char* name;
        int32_t halfMinutes;
    } cases[] = {{"full", 45}, {"short", 6}};
    for (const auto& c : cases) {
        SetNextMatchName(c.name);
        const std::string path = NextMatchDocumentPath();
        EXPECT_EQ(path, std::string("menus/matches/") + c.name + ".xml");
        XmlFile document(path.c_str());
        const NextMatchSettings s = ReadNextMatchSettings(document.RootNode(), path.c_str());
        EXPECT_EQ(s.halfMinutes, c.halfMinutes) << c.name;
        EXPECT_EQ(s.difficulty, 1) << c.name;
        EXPECT_EQ(s.fouls, 1) << c.name;
        EXPECT_EQ(s.offside, 1) << c.name;
        EXPECT_EQ(s.bookings, 1) << c.name;
        for (int32_t side : s.padSides) EXPECT_EQ(side, MatchData::kSideNotPlaying) << c.name;
    }
    SetNextMatchName("");
}

// "--match snow" is the demo in the snow; the demo's weather is the match
// data's own.
TEST(NextMatch, TheSnowMatchSetsTheWeather) {
    test::SampleDisc::Mount();
    SetNextMatchName("snow");
    const std::string path = NextMatchDocumentPath();
    XmlFile document(path.c_str());
    EXPECT_EQ(ReadNextMatchSettings(document.RootNode(), path.c_str()).weather, 3);
    SetNextMatchName("");
    XmlFile demo(kNextMatchDocument);
    EXPECT_EQ(ReadNextMatchSettings(demo.RootNode(), kNextMatchDocument).weather, -1);
}

// "--match final" is played as the final of the sample's cup: its result
// decides that cup for whichever side wins (so the winners lift its
// trophy); any other match, the demo's among them, is no final.
TEST(NextMatch, TheFinalIsPlayedAsItsCompetitionsFinal) {
    test::SampleDisc::Mount();
    SetNextMatchName("final");
    const std::string path = NextMatchDocumentPath();
    XmlFile document(path.c_str());
    const NextMatchSettings s = ReadNextMatchSettings(document.RootNode(), path.c_str());
    EXPECT_EQ(s.final, 2);
    EXPECT_EQ(s.matchType, 2) << "a friendly (match type 1) is never a trophy's match";
    SetNextMatchName("");
    XmlFile demo(kNextMatchDocument);
    EXPECT_EQ(ReadNextMatchSettings(demo.RootNode(), kNextMatchDocument).final, -1);

    Ai::ManagementServices& management = Ai::GameServices::Management();
    PlayMatchAsFinal(s.final);
    EXPECT_EQ(MatchFinalCompetition(), 2);
    EXPECT_EQ(management.GetCompetitionKind(), 2);
    EXPECT_TRUE(management.DoesResultDecideCompetition());
    EXPECT_TRUE(management.IsHumanTeam(12345));
    PlayMatchAsFinal(-1);
    EXPECT_EQ(MatchFinalCompetition(), -1);
    EXPECT_EQ(management.GetCompetitionKind(), 0);
    EXPECT_FALSE(management.DoesResultDecideCompetition());
}

TEST(NextMatch, ValuesAndPadsAreRead) {
    auto document = Compile(Document());
    const NextMatchSettings s = ReadNextMatchSettings(document->file.RootNode(), "next.xml");
    EXPECT_EQ(s.awayTeam, 12);
    EXPECT_EQ(s.halfMinutes, 2);
    EXPECT_EQ(s.matchOption, 3);
    EXPECT_EQ(s.officials, 1);
    EXPECT_EQ(s.autoReplays, 0);
    EXPECT_EQ(s.padSides[0], MatchData::kSideNotPlaying);
    EXPECT_EQ(s.padSides[1], MatchData::kSideAway);
    // Pads not listed play for nobody.
    EXPECT_EQ(s.padSides[7], MatchData::kSideNotPlaying);
}

TEST(NextMatchDeathTest, AMissingOrBadValueStopsNamingIt) {
    const struct {
        XmlWriterNode root;
        const char* message;
    } cases[] = {
        {Document("halfMinutes"), "next.xml: no halfMinutes element"},
        {Document("", "halfMinutes", 0), "next.xml: halfMinutes 0 is not one of 1 to 45"},
        {Document("", "matchOption", 12), "next.xml: matchOption 12 is not one of 1 to 11"},
        {Document("", "officials", 2), "next.xml: officials 2 is not one of 0 to 1"},
        {Document("", "", 0, 9), "next.xml: more than 8 PAD elements"},
    };
    for (const auto& c : cases) {
        auto document = Compile(c.root);
        EXPECT_EXIT(ReadNextMatchSettings(document->file.RootNode(), "next.xml"), testing::ExitedWithCode(1),
                    c.message);
    }
}

}  // namespace
