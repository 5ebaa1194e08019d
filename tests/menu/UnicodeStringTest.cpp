/*
 * Checks the string class and the free comparison and case functions on 16-bit characters. Most
 * tests build a string from ASCII or from raw codes, change it, and read it back with ToAscii. Two
 * rules run through them: capacity counts characters without the closing 0 and grows only as far
 * as needed, and a string that borrows its text gets its own buffer before it changes anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/text/UnicodeString.h"

namespace {

UnicodeString Make(const char* text) {
    UnicodeString s;
    s.BuildFromAsciiString(text);
    return s;
}

// For characters a plain literal can't give. BuildFromZelString gets no length, so the closing 0
// is added here.
UnicodeString Codes(std::initializer_list<uint16_t> codes) {
    std::vector<uint16_t> chars(codes);
    chars.push_back(0);
    UnicodeString s;
    s.BuildFromZelString(chars.data());
    return s;
}

TEST(UnicodeString, CutsSearchesAndReplaces) {
    const UnicodeString abc = Make("abc");
    EXPECT_EQ(abc.Right(3).ToAscii(), "abc");
    // A count beyond the length gives the whole string.
    EXPECT_EQ(abc.Right(9).ToAscii(), "abc");
    EXPECT_EQ(abc.Left(0).ToAscii(), "");
    EXPECT_EQ(abc.Left(2).ToAscii(), "ab");

    struct Case {
        const char* text;
        const char* token;
        const char* with;
        bool all;
        bool found;
        const char* result;
    } cases[] = {
        {"score 3", "%d", "x", false, false, "score 3"},  // absent: unchanged
        {"abc", "", "X", false, true, "Xabc"},            // an empty token is found at the front
        {"%s-%s", "%s", "ab", true, true, "ab-ab"},
        {"%p1 and %p1", "%p1", "Jo", false, true, "Jo and %p1"},
        {"%%ss", "%s", "%", true, true, "%%"},  // a token across the seam of an insertion is replaced too
    };
    for (const Case& c : cases) {
        UnicodeString s = Make(c.text);
        if (c.all) {
            // In "%%ss" the "%s" at index 1 becomes "%", giving "%%s"; that makes a new "%s" at
            // index 1, which is replaced in turn and leaves "%%".
            s.ReplaceAllInstances(c.token, Make(c.with));
        } else {
            EXPECT_EQ(s.Replace(c.token, Make(c.with)), c.found) << c.text;
        }
        EXPECT_EQ(s.ToAscii(), c.result) << c.text;
        EXPECT_EQ(s.At(s.GetLength()), 0);
        EXPECT_LE(s.GetLength(), s.GetCapacity());
    }
    uint16_t at = 2;
    // The position is both start and result: searching from 2 passes over the "bc" at 1 and finds
    // the one at 4.
    EXPECT_TRUE(Make("abcabc").Find(Make("bc"), at));
    EXPECT_EQ(at, 4);
    // Here the position is only a result: it still holds 4 on entry, yet the line break at 2 is
    // found.
    EXPECT_TRUE(Make("ab\nc").FindNewLineOrCarriageReturn(at));
    EXPECT_EQ(at, 2);
}

TEST(UnicodeString, GrowsToExactlyTheNeededSize) {
    UnicodeString s(2);
    EXPECT_EQ(s.GetCapacity(), 2);
    s.Append("ab");
    EXPECT_EQ(s.GetCapacity(), 2);  // in place
    // Two characters plus three need five, and the capacity becomes exactly that, with no spare
    // room.
    s.Append("cde");
    EXPECT_EQ(s.GetCapacity(), 5);
    EXPECT_EQ(s.ToAscii(), "abcde");
    // False empties the text but keeps the buffer for reuse; true gives the buffer up as well.
    s.Erase(false);
    EXPECT_EQ(s.GetCapacity(), 5);
    s.Erase(true);
    EXPECT_EQ(s.GetBuffer(), nullptr);
}

TEST(UnicodeStringDeathTest, PastTheFifteenBitCapacityStops) {
    UnicodeString s;
    s.BuildFromAsciiString(std::string(32767, 'a').c_str());
    EXPECT_EQ(s.GetCapacity(), 32767);
    EXPECT_DEATH(s.Append("b"), "UnicodeString: 32768 characters, more than 32767");
}

TEST(UnicodeString, StripsTrailingSpacesButNeverTheFirstCharacter) {
    struct Case {
        const char* text;
        const char* result;
        // What StripSpaces returns: false when it had to stop at a first character that is itself
        // a space, as in "   ". An empty text counts as complete.
        bool complete;
    } cases[] = {{"   ", " ", false}, {"ab  ", "ab", true}, {"", "", true}, {"a b", "a b", true}};
    for (const Case& c : cases) {
        UnicodeString s = Make(c.text);
        EXPECT_EQ(s.StripSpaces(), c.complete) << '"' << c.text << '"';
        EXPECT_EQ(s.ToAscii(), c.result);
    }
}

TEST(UnicodeString, CaseMappingsOfTheFontCodePage) {
    // The distance between the cases varies: 0xE9 to 0xC9 is 0x20, but 0x9A to 0x8A is 0x10. 0xFF
    // and the wide 0x30A2 stay as they are.
    UnicodeString s = Codes({0xE9, 0x74, 0xE9, 0xFF, 0x9A, 0x30A2});
    s.UpperCase();
    EXPECT_EQ(s, Codes({0xC9, 0x54, 0xC9, 0xFF, 0x8A, 0x30A2}));
    UnicodeString t = Codes({0xC9, 0xD8, 0x8A, 0x41});
    t.LowerCase();
    EXPECT_EQ(t, Codes({0xE9, 0xD8, 0x8A, 0x61}));  // no lower case for 0xD8 and 0x8A
    // These codes have no upper case here, so taking 0x20 off the whole range would be wrong: 0xF7
    // would become 0xD7.
    for (uint16_t c : {0xF0, 0xF7, 0xFE, 0xFF, 0xDF, 0x9C}) EXPECT_EQ(UniToUpper(c), c) << c;
}

TEST(UnicodeString, ComparisonsIgnoreAccentsOnlyWhenAsked) {
    const uint16_t e1[] = {0xE9, 0}, e2[] = {0xC9, 0}, plainLower[] = {'e', 0}, plainUpper[] = {'E', 0};
    // With the flag set, 0xE9 and 0xC9 match although their case differs too, while plain 'e' and
    // 'E' still differ.
    EXPECT_EQ(unicmp(e1, e2, 1, true), 0);
    EXPECT_NE(unicmp(e1, e2, 1, false), 0);
    EXPECT_NE(unicmp(plainLower, plainUpper, 1, true), 0);
    EXPECT_EQ(UniCompareAlphabetical(plainLower, e2, 1, true), 0);
    EXPECT_LT(UniCompareAlphabetical(plainUpper, plainLower, 1, false), 0);
    // Exactly n characters: past the terminators too.
    const uint16_t a[] = {'a', 0, 'x'}, b[] = {'a', 0, 'y'};
    // The arrays differ only at index 2, behind the 0, so callers must pass a count that both
    // arrays can fill.
    EXPECT_NE(unicmp(a, b, 3, false), 0);
    const uint16_t wide[] = {'a', 0x3042, 0};
    EXPECT_FALSE(UniIsSingleByte(wide));
    EXPECT_TRUE(UniIsSingleByte(a));
}

TEST(UnicodeString, BorrowedTextIsNeverWritten) {
    uint16_t stored[] = {'W', 'i', 'n', 0};
    UnicodeString borrowed;
    // Keeps pointing at stored, which must outlive it; copying such a string makes an owned one.
    borrowed.CreateFromCharPtr(stored);
    EXPECT_FALSE(borrowed.IsOwner());
    UnicodeString copy(borrowed);
    EXPECT_TRUE(copy.IsOwner());
    copy.Append("!");
    // Both calls change only the borrowing string's own text, "Win" to "WIN" to "W".
    borrowed.UpperCase();
    borrowed.Truncate(1);
    EXPECT_EQ(copy.ToAscii(), "Win!");
    EXPECT_EQ(borrowed.ToAscii(), "W");
    EXPECT_EQ(stored[1], 'i');  // the stored text stays as it was
    char ascii[8];
    // Only the low byte of each character is kept, so 0x30A2 gives 0xA2. The caller provides the
    // buffer.
    Codes({0x30A2}).GetAsciiString(ascii);
    EXPECT_EQ(static_cast<unsigned char>(ascii[0]), 0xA2);
}

}  // namespace
