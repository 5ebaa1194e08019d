/*
 * Follows texts from their source to the loaded table. ParseSource reads lines of id, tab and
 * UTF-8 text into code page 1252, or stops with an error naming file and line. Merge fills the
 * gaps of a language from English and reports where each text came from; the result goes through
 * WriteFile and LoadBytes and is read back with GetText. The loaded table is shared state, so the
 * test clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "menu/text/TextTable.h"
#include "tools/mktext/MkText.h"

namespace {

TEST(TextCompiler, SourcesParseToCodePage1252OrAreRefusedWithFileAndLine) {
    struct Case {
        const char* source;
        const char* error;  // "" when it parses
    } cases[] = {
        {"// note\n\n1\tMain Menu\n2\tLine\\none \\\\ \xe2\x82\xac \xc3\xa9\n", ""},
        {"1\tA\n3\tscore #1\n", "src.txt:2: \"#\" ends a text file and cannot stand in a text"},
        {"1\t\xe3\x82\xa2\n", "src.txt:1: character U+30A2 is not in code page 1252"},
        {"1 no tab\n", "src.txt:1: no tab between the id and the text"},
        {"3000\tpast\n", "src.txt:1: id 3000 is past 2999"},
        {"5\ta\n5\tb\n", "src.txt:2: id 5 given twice"},
        {"1\t\xc3\n", "src.txt:1: broken UTF-8"},
    };
    for (const Case& c : cases) {
        mktext::Texts texts;
        std::string error;
        // The highest id allowed is 2999, so 3000 is the first refused.
        EXPECT_EQ(mktext::ParseSource(c.source, "src.txt", kTextCount - 1, texts, error), c.error[0] == 0)
            << c.source;
        EXPECT_EQ(error, c.error);
    }
    mktext::Texts texts;
    std::string error;
    ASSERT_TRUE(mktext::ParseSource(cases[0].source, "src.txt", kTextCount - 1, texts, error));
    EXPECT_EQ(texts[2], std::u16string(u"Line\none \\ \u0080 \u00e9"));  // the euro sign is code 0x80
}

TEST(TextCompiler, LanguagesTakeTheTextsTheyLackFromEnglishAndLoad) {
    mktext::Texts own = {{1, u"Menu principal"}}, english = {{1, u"Main Menu"}, {2, u"Friendly"}};
    mktext::Coverage coverage;
    const std::vector<std::u16string> texts = mktext::Merge(own, english, kTextCount, coverage);
    EXPECT_EQ(coverage.own, std::vector<int>{1});
    EXPECT_EQ(coverage.fromEnglish, std::vector<int>{2});
    // Ids 1 and 2 have texts, so 2998 of the 3000 stay empty; Ranges joins neighbours into
    // "3-2999".
    EXPECT_EQ(coverage.empty.size(), size_t(kTextCount - 2));
    EXPECT_EQ(mktext::Ranges(coverage.empty), "0, 3-2999");
    const std::vector<uint8_t> bytes = TextTable::WriteFile(texts);
    TextTable::LoadBytes(bytes.data(), bytes.size(), "french.dat");
    EXPECT_EQ(GetText(1).ToAscii(), "Menu principal");
    EXPECT_EQ(GetText(2).ToAscii(), "Friendly");
    TextTable::Clear();

    std::vector<std::u16string> comp;
    std::string error;
    EXPECT_FALSE(mktext::Contiguous({{0, u"a"}, {2, u"c"}}, "comp.txt", comp, error));
    EXPECT_EQ(error, "comp.txt: competition text 1 is missing");
}

}  // namespace
