/*
 * Checks the text-file format and the static lookups that read it. WriteFile turns strings into
 * bytes, LoadBytes puts those bytes behind the shared table, and GetText hands out entries that
 * point into them, so the bytes have to stay alive until Clear. Competition texts go through a
 * separate store of 16-bit units with gentler rules: a bad number gives an empty text there, while
 * GetText stops the program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/text/TextTable.h"
#include "tests/common/TextFixture.h"

namespace {

// Every string carries its own index, so a lookup that is off by one shows up in the text.
std::vector<std::u16string> Numbered(int count) {
    std::vector<std::u16string> texts;
    for (int i = 0; i < count; ++i) {
        const std::string s = "t" + std::to_string(i);
        texts.emplace_back(s.begin(), s.end());
    }
    return texts;
}

// Bytes of a text file by hand: "A", "", "BC", then the marker.
TEST(TextFile, HandMadeBytesAndTheWriterAgree) {
    std::vector<std::u16string> texts = {u"A", u"", u"BC"};
    // Units are stored low byte first and each string ends in a 16-bit 0, so "" is just two zero
    // bytes. The closing # has no 0 after it.
    const std::vector<uint8_t> expected = {'A', 0, 0, 0, 0, 0, 'B', 0, 'C', 0, 0, 0, '#', 0};
    EXPECT_EQ(TextTable::WriteFile(texts), expected);
}

TEST(TextTable, AFileOf3000StringsLoadsAndEveryEntryBorrowsFromIt) {
    std::vector<std::u16string> texts = Numbered(kTextCount);
    texts[7] = u"";
    texts[1] = u"Menu \u00e9";
    const std::vector<uint8_t> bytes = TextTable::WriteFile(texts);
    TextTable::LoadBytes(bytes.data(), bytes.size(), "good.dat");
    EXPECT_TRUE(TextTable::IsLoaded());
    EXPECT_EQ(GetText(0).ToAscii(), "t0");
    EXPECT_EQ(GetText(kTextCount - 1).ToAscii(), "t2999");
    EXPECT_FALSE(GetText(1).IsOwner());
    // An empty text still borrows: its buffer is the 0 in the file.
    EXPECT_EQ(GetText(7).GetLength(), 0);
    ASSERT_NE(GetText(7).GetBuffer(), nullptr);
    EXPECT_EQ(GetText(7).GetBuffer()[0], 0);
    // Text 6 is "t6": its 0 lies two units in and text 7 starts right behind it, which shows both
    // lie in one buffer.
    EXPECT_EQ(GetText(7).GetBuffer() - 1, GetText(6).GetBuffer() + GetText(6).GetLength());
    // A copy is owned; changing it leaves the table alone.
    UnicodeString copy = GetText(1);
    copy.Replace("Menu", UnicodeString());
    EXPECT_EQ(GetText(1).At(5), 0xE9);
    EXPECT_EQ(GetText(1).GetLength(), 6);
    // Clearing comes before the bytes go out of scope; a lookup afterwards is allowed and gives an
    // empty text.
    TextTable::Clear();
    EXPECT_EQ(GetText(1).GetLength(), 0);
}

TEST(TextTableDeathTest, BadFilesStopNamingTheFile) {
    auto load = [](std::vector<uint8_t> bytes) { TextTable::LoadBytes(bytes.data(), bytes.size(), "bad.dat"); };
    EXPECT_DEATH(load(TextTable::WriteFile(Numbered(kTextCount - 1))), "bad.dat: 2999 strings, not 3000");
    EXPECT_DEATH(load(TextTable::WriteFile(Numbered(kTextCount + 1))),
                 "Too many strings in text file or missing # file terminator\n\nbad.dat");
    std::vector<std::u16string> stray = Numbered(kTextCount);
    // A # counts as the marker even inside a string, so the walk ends in "a#b" with only strings 0
    // to 4 complete.
    stray[5] = u"a#b";
    EXPECT_DEATH(load(TextTable::WriteFile(stray)), "bad.dat: 5 strings, not 3000");
    // Without any marker the walk stops at the end of the loaded bytes.
    std::vector<uint8_t> unended = TextTable::WriteFile(Numbered(3));
    // The last two bytes are the marker, which leaves three whole strings. The next cut takes the
    // 0 of "t2", so string 2 is left open.
    unended.resize(unended.size() - 2);
    EXPECT_DEATH(load(unended), "bad.dat: 3 strings without the # end marker");
    unended.resize(unended.size() - 2);
    EXPECT_DEATH(load(unended), "bad.dat: the text file ends inside string 2, without the # end marker");
    EXPECT_DEATH(GetText(kTextCount), "GetText: text id 3000 is not 0 to 2999");
    EXPECT_DEATH(GetText(-1), "GetText: text id -1 is not 0 to 2999");
}

TEST(TextTable, CompetitionTextsByNumber) {
    const std::vector<uint8_t> bytes = TextTable::WriteFile({u"First", u"", u"Third"});
    std::vector<uint16_t> chars(bytes.size() / 2);
    // Joins each byte pair low byte first: 0x46, 0x00 becomes 0x0046, 'F'.
    for (size_t i = 0; i < chars.size(); ++i) chars[i] = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
    SetCompTextStore(chars.data(), chars.size());
    EXPECT_EQ(FindCompTextString(0).ToAscii(), "First");
    EXPECT_EQ(FindCompTextString(1).ToAscii(), "");
    EXPECT_EQ(FindCompTextString(2).ToAscii(), "Third");
    // Number 3 is where the marker stands, so there is no text to find.
    EXPECT_TRUE(FindCompTextString(3).IsEmpty());
    // A store cut short of its marker is read only to its end.
    SetCompTextStore(chars.data(), 3);
    EXPECT_EQ(FindCompTextString(0).ToAscii(), "Fir");
    EXPECT_TRUE(FindCompTextString(1).IsEmpty());
    // The store is static and chars is local, so it is detached before the test ends.
    SetCompTextStore(nullptr, 0);
    EXPECT_TRUE(FindCompTextString(0).IsEmpty());
}

}  // namespace
