/*
 * Checks the tuning file list, the table of section readers, the lookup of a section across
 * documents and the complete load from the sample disc. The reader table is shared by the whole
 * process and the tests never take entries out, so they count from the size they find instead of
 * assuming one. Recording readers add to gCalls, which a test clears just before the read it
 * examines.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/framework/Assessment.h"
#include "ai/framework/TuningFiles.h"
#include "tests/ai/framework/AiHeapFixture.h"
#include "TuningDocs.h"

namespace {

void IgnoreSection(XmlNode*, const char*) {}

// Registered before main, as the AI classes register theirs.
struct EarlyRegistration {
    // A global object's constructor runs during static initialisation, which puts this entry in
    // the table ahead of any test's.
    EarlyRegistration() { Ai::RegisterTuningReader("EarlySection", IgnoreSection); }
} gEarlyRegistration;

TEST(AiTuningFilesTest, FifteenDocumentsThenNull) {
    int32_t count = 0;
    while (Ai::kTuningFiles[count]) ++count;
    // The count leaves out the closing null, so with 15 documents the last index is 14.
    EXPECT_EQ(count, Ai::kTuningFileCount);
    EXPECT_STREQ(Ai::kTuningFiles[0], "Ai/AiAbilityStats.xml");
    EXPECT_STREQ(Ai::kTuningFiles[14], "Ai/RefAssessment.xml");
}

TEST(AiTuningFilesTest, SectionsKeepTheirRegistrationOrder) {
    const int32_t before = Ai::GetTuningSectionCount();
    ASSERT_GE(before, 1);
    // Holds only while no other registration runs ahead of this file's global.
    EXPECT_STREQ(Ai::GetTuningSectionName(0), "EarlySection");
    Ai::RegisterTuningReader("LateSection", IgnoreSection);
    // Fatal, because the next line reads index before, which exists only if the table grew by one.
    ASSERT_EQ(Ai::GetTuningSectionCount(), before + 1);
    EXPECT_STREQ(Ai::GetTuningSectionName(before), "LateSection");
}

TEST(AiTuningFilesDeathTest, TableOverflowIsFatal) {
    // The statement runs in a child process, so the filler entries never reach the table the other
    // tests use. With 3 sections present, 61 fillers bring it to 64 and the next one is refused as
    // number 65.
    EXPECT_EXIT(
        {
            while (Ai::GetTuningSectionCount() < Ai::kMaxTuningSections)
                Ai::RegisterTuningReader("Filler", IgnoreSection);
            Ai::RegisterTuningReader("OneTooMany", IgnoreSection);
        },
        testing::ExitedWithCode(1), "^Too many AI tuning sections: \"OneTooMany\" would be number 65 of 64\n$");
}

}  // namespace

namespace {

struct ReaderCall {
    std::string name;
    // Points into the document being read, so it may be followed only while that document lives;
    // null when no document had the section.
    XmlNode* section;
};
std::vector<ReaderCall> gCalls;

void RecordSection(XmlNode* section, const char* name) { gCalls.push_back({name, section}); }

// The "from" attribute marks which document a section was written in, so a lookup's result can be
// traced to its source.
XmlWriterNode Section(const char* name, const char* from) {
    return XmlWriterNode::Element(name).Attr(XmlWriterNode::Text("from", from));
}

// A null section and a missing attribute both give "(none)", so the checks can compare strings
// without testing for null first.
const char* From(XmlNode* section) {
    XmlNode* from = section ? section->GetAttribute("from") : nullptr;
    return from ? from->AttributeValue() : "(none)";
}

TEST(AiTuningFilesTest, EachSectionComesFromTheFirstDocumentThatHasIt) {
    XmlWriterNode first = XmlWriterNode::Element("AiTuning");
    first.Child(Section("Shared", "first"));
    first.Child(XmlWriterNode::Element("Outer").Child(Section("Nested", "first")));
    XmlWriterNode second = XmlWriterNode::Element("AiTuning");
    second.Child(Section("Shared", "second"));
    second.Child(Section("OnlySecond", "second"));
    second.Child(Section("shared", "second, other case"));
    auto a = Compile(first, "first.cml");
    auto b = Compile(second, "second.cml");
    // The order here sets the priority: "Shared" is in both documents and must come from index 0.
    // "shared" matches only the second document's differently cased entry, as names are compared
    // by case.
    XmlNode* roots[] = {a->file.RootNode(), b->file.RootNode()};

    struct Case {
        const char* name;
        const char* from;
    };
    const Case cases[] = {
        {"Shared", "first"},
        {"OnlySecond", "second"},
        {"shared", "second, other case"},
        {"Nested", "(none)"},  // only children of a root count
        {"Missing", "(none)"},
    };
    for (const Case& c : cases) EXPECT_STREQ(From(Ai::FindTuningSection(roots, 2, c.name)), c.from) << c.name;
}

TEST(AiTuningFilesTest, ReadersRunInRegistrationOrderWithTheirSections) {
    XmlWriterNode root = XmlWriterNode::Element("AiTuning");
    // Beta is written before Alpha but registered after it, so calls made in document order would
    // fail the checks below. Gone is in no document, and its reader must still be called, with
    // null.
    root.Child(Section("Beta", "doc"));
    root.Child(Section("Alpha", "doc"));
    auto doc = Compile(root);
    XmlNode* roots[] = {doc->file.RootNode()};

    const int32_t before = Ai::GetTuningSectionCount();
    Ai::RegisterTuningReader("Alpha", RecordSection);
    Ai::RegisterTuningReader("Gone", RecordSection);
    Ai::RegisterTuningReader("Beta", RecordSection);
    gCalls.clear();
    Ai::ReadTuningSections(roots, 1);

    // Readers registered before this test run too; another test may have
    // registered a recording reader of its own.
    std::erase_if(gCalls, [](const ReaderCall& call) { return call.name == "TackleGen"; });
    // Fatal, since the checks below index the first three calls.
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(Ai::GetTuningSectionCount(), before + 3);
    EXPECT_EQ(gCalls[0].name, "Alpha");
    EXPECT_STREQ(From(gCalls[0].section), "doc");
    EXPECT_EQ(gCalls[1].name, "Gone");
    EXPECT_EQ(gCalls[1].section, nullptr);
    EXPECT_EQ(gCalls[2].name, "Beta");
    EXPECT_NE(gCalls[2].section, nullptr);
}

// Every section the game reads is somewhere in the sample disc's documents.
TEST(AiTuningFilesTest, SampleDiscHasEverySection) {
    // Owns the documents that roots points into. Holding them by pointer keeps each one in place
    // when the vector grows.
    std::vector<std::unique_ptr<AttachedDocument>> documents;
    std::vector<XmlNode*> roots;
    for (int32_t i = 0; i < Ai::kTuningFileCount; ++i) {
        documents.push_back(ReadFromDisc(Ai::kTuningFiles[i]));
        ASSERT_NE(documents.back(), nullptr);
        roots.push_back(documents.back()->file.RootNode());
    }
    for (const char* name :
         {"AiAbilityStats", "DiveSuccessAssessment", "TackleFoulAssessment", "BallUserTactics", "CpuShotReaction",
          "CoverAssessment", "ShowASide", "DefensiveLineUtil", "FormationThird", "AttackingAttackingnessAssessment",
          "DefensiveAttackingnessAssessment", "PaDeliberateFoul", "PaBlockTackle", "PaHookTackle", "PaSlideTackle",
          "PaKeeperGrab", "PaKeeperKnockAway", "TackleScore", "TackleGen", "TacklingAngerAssessment", "TeamMateAvoid",
          "ThrowInPassAssessment", "ThruThrowInPassAssessment", "ThrowIntoSpace"})
        EXPECT_NE(Ai::FindTuningSection(roots.data(), int32_t(roots.size()), name), nullptr) << name;
}

// The readers fill their classes' curves on the AI heap, as at a match start.
TEST_F(AiHeapTest, TuningLoaderReadsTheSampleDisc) {
    test::SampleDisc::Mount();
    Ai::RegisterTuningReader("TackleGen", RecordSection);
    gCalls.clear();
    Ai::LoadTuningFiles();
    bool found = false;
    // Searched by name, as recording readers left by other tests may add calls too. The null check
    // matters because a reader is also called when its section is absent; the pointer itself is
    // never followed after the load.
    for (const ReaderCall& call : gCalls) found |= call.name == "TackleGen" && call.section != nullptr;
    EXPECT_TRUE(found);
    // The referee's two assessments are read too.
    EXPECT_GE(Ai::Assessment::GetRatingRangeCount(), 2);
    // Done in the test's body, so the ranges are gone before the fixture is torn down.
    Ai::Assessment::ReleaseAllRatingRanges();
}

}  // namespace
