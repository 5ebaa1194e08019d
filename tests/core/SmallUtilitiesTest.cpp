/*
 * Checks three small helpers through their visible results: an intrusive singly linked list, path
 * normalisation, and conversion between numbers and text. The list tests build nodes on the stack
 * and follow the links after each removal, then confirm that a wrong predecessor ends the process.
 * The path and number tests are mostly tables of input and expected result, run in one loop each.
 * Refused input matters as much as accepted input: a bad path leaves an empty string, a failed
 * parse leaves the output variable alone, and a number that does not fit leaves empty text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

#include "core/IntrusiveList.h"
#include "core/PathString.h"
#include "core/Utils.h"

namespace {

// The link sits after other data, so the list has to reach it through the byte offset given to its
// constructor and cannot assume it is at the start of the element.
struct Node {
    int value;
    Node* next;
};

TEST(IntrusiveListTest, RemoveUnlinksAndReturnsTheSuccessor) {
    Node n[4] = {{0, nullptr}, {1, nullptr}, {2, nullptr}, {3, nullptr}};
    IntrusiveList list(offsetof(Node, next));
    // Pushing from the last node to the first leaves n[0] at the head, so the list order matches
    // the array: 0, 1, 2, 3.
    for (int i = 3; i >= 0; --i) list.PushFront(&n[i]);
    ASSERT_EQ(list.Count(), 4);

    EXPECT_EQ(list.Remove(&n[2], &n[1]), &n[3]);  // middle
    EXPECT_EQ(list.Remove(&n[0], nullptr), &n[1]);  // first: the head moves on
    // With 2 and 0 already gone the list is 1, 3, so the predecessor of n[3] is now n[1], not its
    // array neighbour n[2].
    EXPECT_EQ(list.Remove(&n[3], &n[1]), nullptr);  // last
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.First(), &n[1]);
    EXPECT_EQ(list.Next(&n[1]), nullptr);

    list.InsertAfter(&n[1], &n[3]);
    EXPECT_EQ(list.Next(&n[1]), &n[3]);
    EXPECT_EQ(list.Count(), 2);
}

TEST(IntrusiveListDeathTest, WrongPredecessorStops) {
    Node n[3] = {{0, nullptr}, {1, nullptr}, {2, nullptr}};
    IntrusiveList list(offsetof(Node, next));
    for (Node& each : n) list.PushFront(&each);  // 2, 1, 0
    // n[2] is in the list, but its successor is n[1], so naming it as the predecessor of n[0] must
    // stop. The death test runs the call in a child process, which leaves this list intact for the
    // next check.
    EXPECT_EXIT(list.Remove(&n[0], &n[2]), testing::ExitedWithCode(1),
                "IntrusiveList::Remove: element is not linked after the given predecessor");
    // A null predecessor claims that the element is the head, but the head is n[2].
    EXPECT_EXIT(list.Remove(&n[1], nullptr), testing::ExitedWithCode(1), "not linked after the given predecessor");
}

TEST(PathStringTest, NormalForm) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"data\\Sub//./x/../file.xml/", "DATA/SUB/FILE.XML"},
        {"/a/b/", "A/B"},
        {".\\a\\.\\b", "A/B"},
        {"a/b/../../c", "C"},
        {"a/..", ""},
        {"", ""},
        {"cdrom0:\\Data\\Pack_EE.pak;1", "CDROM0:/DATA/PACK_EE.PAK;1"},
        {"*.xml", "*.XML"},
        {"..x/y..", "..X/Y.."},
    };
    for (const Case& c : cases) {
        PathString<0> p(c.in);
        EXPECT_TRUE(p.IsValid()) << c.in;
        EXPECT_STREQ(p.c_str(), c.out) << c.in;
        EXPECT_EQ(p.Length(), std::string(c.out).size());
    }
    EXPECT_EQ(PathString<0>("Data/X.xml"), PathString<0>("data\\x.XML"));
}

TEST(PathStringTest, InvalidPathsAreRefusedWhole) {
    const std::string longest(PathStringBase::kMaxLength, 'a');
    const std::string tooLong = longest + "b";
    // Position decides some of these: a leading "*.xml" and the colon of a leading "cdrom0:" pass
    // in the test above, while the same characters after a separator are refused. A ".." that
    // would climb above the start is refused too, whereas "a/.." merely gives an empty path.
    const char* invalid[] = {"a/*.xml", "a?b", "a\"b", "a<b", "a>b", "a|b", "data/x:y", "data\\x:y",
                             "../x", "a/../../b", "..", tooLong.c_str(), nullptr};
    for (const char* in : invalid) {
        PathString<0> p(in);
        // Null has to be tested first because a std::string cannot be built from it, and the cut
        // to 40 characters keeps the overlong path from flooding the message.
        EXPECT_FALSE(p.IsValid()) << (in ? std::string(in).substr(0, 40) : "null");
        EXPECT_STREQ(p.c_str(), "");
    }
    PathString<0> p(longest.c_str());
    EXPECT_TRUE(p.IsValid());
    EXPECT_EQ(p.Length(), PathStringBase::kMaxLength);
}

TEST(NumberTextTest, Itoa) {
    struct Case {
        int value;
        const char* text;
    };
    for (const Case& c : {Case{-305, "-305"}, Case{0, "0"}, Case{7, "7"}, Case{INT_MAX, "2147483647"},
                          Case{INT_MIN, "-2147483648"}})
        EXPECT_STREQ(Utils::itoa(c.value), c.text);
}

TEST(NumberTextTest, FloatToString) {
    struct Case {
        float value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {3.14159f, 2, "3.14"}, {2.675f, 2, "2.67"},  // 2.675f is 2.67499995...
        {-1.26f, 1, "-1.3"},   {0.996f, 2, "1.00"}, {1234.5678f, 0, "1235"},
        {0.5f, 19, "0.5000000000000000000"},       {1.0f, 20, ""}, {1.0f, -1, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(FloatToString(c.value, c.decimals), c.text) << c.value;
    // The longest text expected here: a sign, the 39 integer digits of 3.4e38, the point and 19
    // decimals, 60 characters in all.
    EXPECT_EQ(std::string(FloatToString(-3.4e38f, 19)).size(), 1u + 39u + 1u + 19u);
}

char Base62Digit(int d) {
    // Upper case comes before lower case: 10 gives 'A', 35 gives 'Z', 36 gives 'a' and 61 gives
    // 'z'.
    return static_cast<char>(d < 10 ? '0' + d : d < 36 ? 'A' + d - 10 : 'a' + d - 36);
}

TEST(NumberTextTest, ParseWholeNumberTakesDigitsWithinTheRangeOnly) {
    const struct {
        const char* text;
        long long low, high;
        bool ok;
        long long value;
    } cases[] = {
        {"0", 0, 10, true, 0},
        {"10", 0, 10, true, 10},
        {"-3", -5, 5, true, -3},
        {"+7", 0, 10, true, 7},
        {"11", 0, 10, false, 0},
        {"-1", 0, 10, false, 0},
        {"99999999999999999999999", 0, 9223372036854775807LL, false, 0},  // past what any integer holds
        {"-99999999999999999999999", -9223372036854775807LL - 1, 0, false, 0},
        {"9223372036854775807", 0, 9223372036854775807LL, true, 9223372036854775807LL},
        {"", 0, 10, false, 0},
        {"-", 0, 10, false, 0},
        {" 5", 0, 10, false, 0},
        {"5 ", 0, 10, false, 0},
        {"5x", 0, 10, false, 0},
        {"0x5", 0, 10, false, 0},
        {"1e3", 0, 10000, false, 0},
    };
    for (const auto& c : cases) {
        // A value no successful case yields, so a write made by a failing parse shows up.
        long long value = -42;
        EXPECT_EQ(Utils::ParseWholeNumber(c.text, c.low, c.high, &value), c.ok) << "\"" << c.text << "\"";
        EXPECT_EQ(value, c.ok ? c.value : -42) << "\"" << c.text << "\"";
    }
}

TEST(NumberTextTest, FormatNumber) {
    struct Case {
        uint32_t value;
        int base;
        int minimumLength;
        size_t size;
        int length;
        const char* text;
    };
    // The third row is 3783, whose base 62 digits are 61 and 1, so "z1" is padded with zeros to
    // six characters. The 32 binary digits of the next row need a size of 33, because the
    // terminator counts.
    const Case cases[] = {
        {255, 16, 4, 8, 4, "00FF"},
        {0, 10, 0, 8, 1, "0"},
        {61 * 62 + 1, 62, 6, 8, 6, "0000z1"},
        {0xFFFFFFFFu, 2, 0, 33, 32, "11111111111111111111111111111111"},
        {0xFFFFFFFFu, 2, 0, 32, -1, ""},  // no room for the terminator
        {5, 10, 8, 8, -1, ""},            // padding does not fit either
        {5, 1, 0, 8, -1, ""},
    };
    for (const Case& c : cases) {
        // Larger than the biggest size in the table, 33, so that text[c.size] below is still
        // inside the array.
        char text[40];
        std::fill(text, text + sizeof text, 'x');
        EXPECT_EQ(Utils::FormatNumber(text, c.size, c.value, c.base, c.minimumLength, Base62Digit), c.length)
            << c.value << " base " << c.base;
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(text[c.size], 'x');  // nothing beyond the given size
    }
}

}  // namespace
