/*
 * Checks the reader and the writer of compiled XML documents against each other and against bytes
 * laid out by hand. Bytes come from TeamFixture, from Put and PutText, or from Compile, which runs
 * a tree of XmlWriterNode through the writer; Loaded then puts them in an arena buffer and
 * attaches an XmlFile to it. Attaching checks the document and rewrites its name words in place,
 * so the buffer differs from the input afterwards, and nodes point into it. Corrupt input ends the
 * process with exit code 1, so those cases are death tests that match the message. The last test
 * loads through a mounted pack instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "platform/Arena.h"
#include "platform/ByteOrder.h"
#include "tests/core/ArenaScratch.h"
#include "tests/core/DiscFixture.h"

namespace {

// Appends at the end, so the order of the calls is the order of the bytes. Numbers wider than a
// byte are spelled out by the caller, low byte first.
void Put(std::vector<uint8_t>& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
// The + 1 copies the terminating NUL as well, since names and texts are stored without a length.
// Padding to a multiple of 4 is left to the caller.
void PutText(std::vector<uint8_t>& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s) + 1); }

// Written byte by byte from the format's tables, not with the writer:
//
//   <Team Name="Rovers">
//     <Player>Ann</Player>            text
//     <PlayerOne>12</PlayerOne>       stored integer
//     <Pos><x>1.5</x><z>-2</z></Pos>  stored float, text
//     <Game/>                         no value
//   </Team>
std::vector<uint8_t> TeamFixture() {
    std::vector<uint8_t> b(16, 0xEE);  // header: not read
    Put(b, {8, 0, 0, 0});              // 16: eight strings
    // The table starts at 20 and takes 8 x 4 bytes, so the names begin at 52. Its words can stay
    // zero because loading fills them in.
    b.resize(52, 0);                   // 20: eight words for the string table
    // The order fixes the index that the records use: Team is 0 and Game is 7. With their NULs the
    // names take 40 bytes, 52 to 92, and Game starts at 87.
    for (const char* s : {"Team", "Name", "Player", "PlayerOne", "Pos", "x", "z", "Game"}) PutText(b, s);
    // Each record below starts with its name index, then a 23-bit offset to the next sibling,
    // counted from the record's own start. Bit 0x80 of byte 6 marks the last sibling. Byte 7 has
    // the kind of value in its low bits and flags above them: 0x80 for an attribute, 0x40 for
    // children, 0x20 for attributes. A value follows at byte 8. Team's 0x61 is therefore
    // attributes, children and kind 1, no value.
    EXPECT_EQ(b.size(), 92u);  // already a multiple of 4: no padding
    // 92 Team: has attributes and children, no value; the last (only) sibling.
    Put(b, {0, 0, 0, 0, 0, 0, 0x80, 0x61, 0, 0, 0, 0});
    // 104 attribute Name="Rovers" (text); next at 120.
    Put(b, {1, 0, 0, 0, 16, 0, 0x00, 0x82});
    // Seven bytes with the NUL and one zero of padding make 8, which with the 8 bytes before them
    // gives the offset 16: 104 + 16 = 120. The attribute is not marked as last, although Team has
    // no other, because the child elements follow it in the same chain.
    PutText(b, "Rovers");
    Put(b, {0});
    // 120 Player "Ann"; next at 132.
    Put(b, {2, 0, 0, 0, 12, 0, 0x00, 0x02});
    // Three letters and the NUL fill one word, so no padding is needed: 120 + 8 + 4 = 132.
    PutText(b, "Ann");
    // 132 PlayerOne, integer 12; next at 144.
    Put(b, {3, 0, 0, 0, 12, 0, 0x00, 0x05, 12, 0, 0, 0});
    // 144 Pos: children only; next at 180.
    Put(b, {4, 0, 0, 0, 36, 0, 0x00, 0x41, 0, 0, 0, 0});
    // 156 x, float 1.5 (0x3FC00000); next at 168.
    Put(b, {5, 0, 0, 0, 12, 0, 0x00, 0x03, 0x00, 0x00, 0xC0, 0x3F});
    // 168 z "-2", last child of Pos.
    Put(b, {6, 0, 0, 0, 0, 0, 0x80, 0x02});
    // Three bytes with the NUL and one of padding bring Game to 180. Pos has the offset 36 so that
    // it jumps over both its children: 144 + 36 = 180.
    PutText(b, "-2");
    Put(b, {0});
    // 180 Game: no value, last child of Team.
    Put(b, {7, 0, 0, 0, 0, 0, 0x80, 0x01});
    // Game is only 8 bytes long, as it has neither a value nor anything below it.
    EXPECT_EQ(b.size(), 188u);
    return b;
}

// Keeps the bytes and the file that reads them together, since an attached file does not own its
// buffer. The buffer is declared first, so it is built before the file and destroyed after it;
// nodes must not be used once this object is gone.
struct Loaded {
    // The name appears in the messages about corrupt documents, so the death tests pass their own.
    explicit Loaded(const std::vector<uint8_t>& bytes, const char* name = "fixture.cml") : buffer(bytes) {
        file.Attach(buffer.data(), buffer.size(), name);
    }
    XmlNode* Root() const { return file.RootNode(); }
    ArenaScratch buffer;
    XmlFile file;
};

std::vector<uint8_t> Compile(const XmlWriterNode& root) {
    std::vector<uint8_t> out;
    std::string error;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and do not
    // compile in a function that returns one. After a failure the caller goes on with whatever is
    // in the vector.
    EXPECT_TRUE(XmlWriteDocument(root, out, error)) << error;
    return out;
}

TEST(Xml, ReadsAHandMadeDocument) {
    Loaded doc(TeamFixture());
    XmlNode* team = doc.Root();
    ASSERT_NE(team, nullptr);
    EXPECT_STREQ(team->NodeName(), "Team");
    EXPECT_FALSE(doc.file.OwnsBuffer());

    // The string table words and names now hold arena offsets of the names.
    const uint8_t* b = doc.buffer.data();
    // 20 is the first table word, 92 the name word of Team and 180 that of Game. The indices 0 and
    // 7 are gone after loading, replaced by the places of the names at 52 and 87.
    EXPECT_EQ(platform::ReadU32LE(b + 20), platform::ArenaOffset(b + 52));
    EXPECT_EQ(platform::ReadU32LE(b + 92), platform::ArenaOffset(b + 52));
    EXPECT_EQ(platform::ReadU32LE(b + 180), platform::ArenaOffset(b + 87));

    // Element walks skip the attribute that heads the chain.
    XmlNode* player = team->FirstChild();
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->NodeName(), "Player");
    EXPECT_STREQ(player->NodeValue(), "Ann");
    std::vector<std::string> names;
    // The walk goes from 120 to 132, 144 and 180. x and z do not turn up, since the offset of Pos
    // passes over its subtree.
    for (XmlNode* n = player; n != nullptr; n = n->NextSibling()) names.push_back(n->NodeName());
    EXPECT_EQ(names, (std::vector<std::string>{"Player", "PlayerOne", "Pos", "Game"}));
    EXPECT_TRUE(team->HasChildNodes());
    EXPECT_FALSE(player->HasChildNodes());

    XmlNode* name = team->GetAttribute("Name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->AttributeValue(), "Rovers");
    // The lookup ignores the case of the name and gives the very same node, not an equal one.
    EXPECT_EQ(team->FindAttribute("name"), name);
    EXPECT_EQ(player->GetAttribute("Name"), nullptr);  // no attributes at all
    EXPECT_EQ(team->SelectSingleNode("Name"), nullptr);  // attributes are not elements

    // Typed values: stored numbers read without conversion, text parsed, none.
    EXPECT_EQ(team->SelectSingleNode("PlayerOne")->NodeIntValue(), 12);
    EXPECT_FLOAT_EQ(team->SelectSingleNode("PlayerOne")->NodeFloatValue(), 12.0f);
    XmlNode* pos = team->SelectSingleNode("Pos");
    EXPECT_EQ(pos->SelectSingleNode("x")->NodeFloatValue(), 1.5f);
    // The fraction is dropped, not rounded: 1.5 gives 1.
    EXPECT_EQ(pos->SelectSingleNode("x")->NodeIntValue(), 1);
    EXPECT_EQ(pos->SelectSingleNode("z")->NodeIntValue(), -2);
    XmlNode* game = team->SelectSingleNode("Game");
    // An element without a value reads as an empty string. An attribute without one gives null
    // instead, as the round trip below checks.
    EXPECT_STREQ(game->NodeValue(), "");
    EXPECT_EQ(game->NodeIntValue(), 0);
    EXPECT_EQ(game->SelectSingleNode("*"), nullptr);  // neither attributes nor children

    // A vector from children x and z only.
    Vector3 v = pos->NodeVector3Value();
    // These numbers are exact in binary, so plain equality is enough. x comes from a stored float
    // and z from text; y has no child and stays 0, and w is 1 although nothing in the document
    // sets it.
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, -2.0f);
    EXPECT_EQ(v.w, 1.0f);
}

// With only 16 bits the offset 0x1117C would shrink to 0x117C, or 4476. From A at 52 that leads to
// 4528, in the middle of A's text.
TEST(Xml, SiblingOffsetsUseAll23Bits) {
    // <R><A>(70003 characters)</A><B>7</B></R>: A's next-sibling offset is
    // 8 + 70004 = 0x1117C, so byte 6 carries bit 16.
    std::vector<uint8_t> b(16, 0);
    Put(b, {3, 0, 0, 0});
    b.resize(32, 0);
    for (const char* s : {"R", "A", "B"}) PutText(b, s);  // ends at 38
    // Two zeros bring the first record to a multiple of 4. R takes 40 to 52, so A begins at 52.
    b.resize(40, 0);
    Put(b, {0, 0, 0, 0, 0, 0, 0x80, 0x41, 0, 0, 0, 0});
    Put(b, {1, 0, 0, 0, 0x7C, 0x11, 0x01, 0x02});
    // The letters and the NUL below make 70004 bytes, a multiple of 4, so B follows without
    // padding.
    b.insert(b.end(), 70003, 'a');
    Put(b, {0});
    Put(b, {2, 0, 0, 0, 0, 0, 0x80, 0x02, '7', 0, 0, 0});
    Loaded doc(b);
    XmlNode* second = doc.Root()->FirstChild()->NextSibling();
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->NodeName(), "B");
    EXPECT_EQ(second->NodeIntValue(), 7);
    EXPECT_EQ(std::strlen(doc.Root()->FirstChild()->NodeValue()), 70003u);
}

// A pattern has to cover the whole name, so Name does not match Names. A ? stands for exactly one
// character and [0-9] for one in that range, while * may stand for none, as the empty name and
// EDGE show.
TEST(Xml, NamePatterns) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // In CURVEDEDGE the look-ahead has to compare more than one letter: stopping at the first E,
    // index 4, would fail on the letters after it, while all of EDGE is found at index 6. In
    // xAB2ab2 the place kept is AB2 at index 1, so the match fails although ab2 stands at index 4.
    // A bracket that is not closed makes even Team4 fail.
    const Case cases[] = {
        {"Player", "Player*", true},       {"PlayerOne", "Player*", true},  {"Playe", "Player*", false},
        {"Game", "?ame", true},            {"ame", "?ame", false},          {"Gam", "Gam?", false},
        {"Team4", "Team[0-9]", true},      {"TeamA", "Team[0-9]", false},   {"Team4", "Team[0-9", false},
        {"Team", "Team[0-9]", false},      {"PlayerOne", "*One", true},     {"PlayerONE", "*One", false},
        {"CURVEDEDGE", "*EDGE", true},     {"EDGE", "*EDGE", true},         {"name", "Name", false},
        {"Name", "Name", true},            {"Names", "Name", false},        {"", "*", true},
        {"THROWINZONE12", "THROWINZONE*", true},
        // '*' looks ahead without regard to case, then matching goes on with
        // case; the first place found is kept.
        {"xxABcd", "*ab*", false},         {"xxabcd", "*ab*", true},        {"xAB2ab2", "*ab2", false},
        {"Team7x", "*[0-9]x", true},       {"TeamX", "*[0-9]", false},
    };
    // Name and pattern go into the message because a failure in the loop reports the same line for
    // each case.
    for (const Case& c : cases)
        EXPECT_EQ(XmlMatchName(c.name, c.pattern), c.match) << c.name << " against " << c.pattern;
}

// Only what follows the last dot is replaced, so a.b.xml keeps its a.b. A path with no dot, or
// with nothing after it, passes through unchanged and still counts as success.
TEST(Xml, CompiledNames) {
    struct Case {
        const char* path;
        const char* compiled;
    };
    const Case cases[] = {{"settings.xml", "settings.cml"},
                          {"a.b.xml", "a.b.cml"},
                          {"config\\stadiums.xml", "config\\stadiums.cml"},
                          {"noextension", "noextension"},
                          {"trailing.", "trailing."}};
    for (const Case& c : cases) {
        char out[256];
        ASSERT_TRUE(XmlCompiledName(c.path, out, sizeof out));
        EXPECT_STREQ(out, c.compiled);
    }
    // abcdefgh.cml takes 12 characters and a NUL, 13 bytes for a buffer of 8, and the call reports
    // the failure through its result.
    char small[8];
    EXPECT_FALSE(XmlCompiledName("abcdefgh.xml", small, sizeof small));
}

TEST(Xml, SelectionsAndLists) {
    XmlWriterNode root = XmlWriterNode::Element("Squad");
    root.Attr(XmlWriterNode::Text("id", "9"));
    for (const char* n : {"Player1", "Keeper", "Player2", "player3", "Player4"}) {
        XmlWriterNode p = XmlWriterNode::Element(n);
        p.Attr(XmlWriterNode::Text("Role", n[0] == 'K' ? "GK" : "DEF"));
        root.Child(std::move(p));
    }
    // The children were moved into the tree, so later changes go through root.children. Index 2 is
    // Player2 and index 4 is Player4; the attribute id is kept in a list of its own and does not
    // shift them.
    root.children[2].attributes[0] = XmlWriterNode::Text("Role", "MID");
    root.children[4].attributes[0] = XmlWriterNode::Int("Role", 7);  // a number has no text
    Loaded doc(Compile(root));
    XmlNode* squad = doc.Root();

    XmlNodeList list;
    // player3 is left out because element names are compared with case. The result is the number
    // of nodes found.
    EXPECT_EQ(squad->SelectNodes("Player*", list), 3);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_STREQ(list.Item(0)->NodeName(), "Player1");
    EXPECT_STREQ(list.Item(2)->NodeName(), "Player4");
    EXPECT_EQ(list.Item(3), nullptr);  // the count itself
    EXPECT_EQ(list.Item(-1), nullptr);
    // The list keeps a read position that Item does not move, so NextNode still starts at the
    // first node after the calls above.
    std::vector<std::string> read;
    while (XmlNode* n = list.NextNode()) read.push_back(n->NodeName());
    EXPECT_EQ(read, (std::vector<std::string>{"Player1", "Player2", "Player4"}));
    EXPECT_EQ(list.NextNode(), nullptr);
    list.Add(squad);  // appended after the cursor ran out: read next
    EXPECT_EQ(list.NextNode(), squad);
    // Reset moves only the read position back; the nodes stay in the list.
    list.Reset();
    EXPECT_STREQ(list.NextNode()->NodeName(), "Player1");

    XmlNodeList all;
    EXPECT_EQ(squad->ChildNodes(all), 5);  // the attribute "id" is not a child
    XmlNodeList none;
    // Player1 has an attribute but no children, so even * finds nothing, and the empty list can
    // still be asked for a next node.
    EXPECT_EQ(squad->FirstChild()->SelectNodes("*", none), 0);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.NextNode(), nullptr);

    // The attribute's name is matched without regard to case and its value as a pattern. A node
    // has to pass both tests: GK belongs to Keeper, so together with Player* it gives null.
    EXPECT_STREQ(squad->SelectNodeByAttribute("Player*", "role", "M?D")->NodeName(), "Player2");
    EXPECT_STREQ(squad->SelectNodeByAttribute("*", "Role", "GK")->NodeName(), "Keeper");
    EXPECT_EQ(squad->SelectNodeByAttribute("Player*", "Role", "GK"), nullptr);
    // The Role of Player4 is a stored number and does not match even *, although AttributeValue
    // can give such a number as text.
    EXPECT_EQ(squad->SelectNodeByAttribute("Player4", "Role", "*"), nullptr);
    EXPECT_EQ(squad->SelectNodeByAttribute("*", "Missing", "*"), nullptr);
}

TEST(Xml, WriterRoundTripOfEveryValueType) {
    XmlWriterNode root = XmlWriterNode::Element("Doc");
    root.Attr(XmlWriterNode::Int("count", -3)).Attr(XmlWriterNode::Float("scale", 0.25f));
    // label is text that looks like a number, and it is parsed only when a number is asked for.
    // flag is built with Element, which makes an attribute without a value.
    root.Attr(XmlWriterNode::Text("label", "12.5")).Attr(XmlWriterNode::Element("flag"));
    root.Child(XmlWriterNode::Text("Name", "Harbour Town"));
    root.Child(XmlWriterNode::Bytes("Blob", {1, 2, 3, 0, 5}));
    root.Child(XmlWriterNode::Words("List", {10, 20, 0xFFFFFFFF}));
    // The children come as Z, y, X, in mixed case and with text beside a stored float: the vector
    // has to find them by name, whatever their order, case or kind of value.
    XmlWriterNode vec = XmlWriterNode::Element("Where");
    vec.Child(XmlWriterNode::Text("Z", "3")).Child(XmlWriterNode::Float("y", 2.0f)).Child(XmlWriterNode::Text("X", "1"));
    root.Child(std::move(vec));
    std::vector<uint8_t> bytes = Compile(root);
    Loaded doc(bytes);
    XmlNode* d = doc.Root();

    EXPECT_EQ(d->GetAttribute("COUNT")->AttributeIntValue(), -3);
    EXPECT_FLOAT_EQ(d->GetAttribute("count")->AttributeFloatValue(), -3.0f);
    EXPECT_EQ(d->GetAttribute("scale")->AttributeFloatValue(), 0.25f);
    // 0.25 is cut to 0, just as the text 12.5 below gives 12.
    EXPECT_EQ(d->GetAttribute("scale")->AttributeIntValue(), 0);
    EXPECT_EQ(d->GetAttribute("label")->AttributeIntValue(), 12);
    EXPECT_EQ(d->GetAttribute("label")->AttributeFloatValue(), 12.5f);
    // Null and not an empty string, so a caller has to check before using the text. Asked for as a
    // number, the same attribute gives 0.
    EXPECT_EQ(d->GetAttribute("flag")->AttributeValue(), nullptr);
    EXPECT_EQ(d->GetAttribute("flag")->AttributeIntValue(), 0);
    EXPECT_STREQ(d->SelectSingleNode("Name")->NodeStringValue(), "Harbour Town");
    EXPECT_EQ(d->SelectSingleNode("Name")->NodeIntValue(), 0);  // not a number

    // A block starts with its length in a 4-byte word and the bytes follow, so blob[4 + 4] is the
    // fifth byte. The zero in fourth place would cut the data short if it were handled as text.
    const uint8_t* blob = static_cast<const uint8_t*>(d->SelectSingleNode("Blob")->NodeBlobValue());
    EXPECT_EQ(platform::ReadU32LE(blob), 5u);
    EXPECT_EQ(blob[4 + 4], 5);
    // Here the first word counts words, not bytes: the three entries stand at 4, 8 and 12.
    const uint8_t* list = static_cast<const uint8_t*>(d->SelectSingleNode("List")->NodeListValue());
    EXPECT_EQ(platform::ReadU32LE(list), 3u);
    EXPECT_EQ(platform::ReadU32LE(list + 12), 0xFFFFFFFFu);
    EXPECT_EQ(d->SelectSingleNode("List")->NodeArrayValue(), list);

    Vector3 v = d->SelectSingleNode("Where")->NodeVector3Value();
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(v.w, 1.0f);

    // Records stay 4-byte aligned, so every name word is aligned.
    EXPECT_EQ((reinterpret_cast<uintptr_t>(d->SelectSingleNode("List")) - reinterpret_cast<uintptr_t>(doc.buffer.data())) % 4, 0u);
}

// A stored number has no NUL after its four bytes: asked for as text it
// gives its decimal form, never its bytes. The float is the document's last
// record, so reading its bytes as text would run off the end.
TEST(Xml, StoredNumbersReadAsTextGiveTheirDecimalForm) {
    XmlWriterNode root = XmlWriterNode::Element("Doc");
    root.Attr(XmlWriterNode::Int("count", -3)).Attr(XmlWriterNode::Float("scale", 0.25f));
    root.Child(XmlWriterNode::Int("Id", 16777164)).Child(XmlWriterNode::Float("TEXTPATH", 2.5f));
    std::vector<uint8_t> bytes = Compile(root);
    Loaded doc(bytes);
    XmlNode* d = doc.Root();
    EXPECT_STREQ(d->GetAttribute("count")->AttributeValue(), "-3");
    EXPECT_STREQ(d->GetAttribute("scale")->AttributeValue(), "0.25");
    EXPECT_STREQ(d->SelectSingleNode("Id")->NodeValue(), "16777164");
    EXPECT_STREQ(d->SelectSingleNode("TEXTPATH")->NodeStringValue(), "2.5");
    // Several at once stay apart.
    const char* a = d->SelectSingleNode("Id")->NodeValue();
    // Both pointers are fetched before either is compared. If the conversions shared one buffer, a
    // would read 2.5 by now.
    const char* b = d->SelectSingleNode("TEXTPATH")->NodeValue();
    EXPECT_STREQ(a, "16777164");
    EXPECT_STREQ(b, "2.5");
}

// Ties the writer to the bytes laid out by hand. A mistake shared by reader and writer would pass
// the round trips but not this comparison.
TEST(Xml, WriterMatchesTheHandMadeLayout) {
    XmlWriterNode team = XmlWriterNode::Element("Team");
    team.Attr(XmlWriterNode::Text("Name", "Rovers"));
    team.Child(XmlWriterNode::Text("Player", "Ann")).Child(XmlWriterNode::Int("PlayerOne", 12));
    XmlWriterNode pos = XmlWriterNode::Element("Pos");
    pos.Child(XmlWriterNode::Float("x", 1.5f)).Child(XmlWriterNode::Text("z", "-2"));
    team.Child(std::move(pos)).Child(XmlWriterNode::Element("Game"));
    std::vector<uint8_t> written = Compile(team);
    std::vector<uint8_t> fixture = TeamFixture();
    // std::equal reads as many fixture bytes as the written range has, so the sizes must agree
    // first. The comparison also fixes the order of the name table: first use, with an element's
    // attributes ahead of its children.
    ASSERT_EQ(written.size(), fixture.size());
    // Everything but the header, which is the writer's own.
    EXPECT_TRUE(std::equal(written.begin() + 16, written.end(), fixture.begin() + 16));
}

TEST(Xml, WriterRefusals) {
    std::vector<uint8_t> out;
    std::string error;
    XmlWriterNode mixed = XmlWriterNode::Text("Root", "12");
    // This number comes back in the message as the line of the element.
    mixed.line = 4;
    mixed.Child(XmlWriterNode::Element("Child"));
    EXPECT_FALSE(XmlWriteDocument(mixed, out, error));
    EXPECT_EQ(error, "element <Root> at line 4 has a value together with attributes or children");

    XmlWriterNode big = XmlWriterNode::Element("Root");
    // 8 bytes before the text, 2^23 - 9 letters and the NUL add up to 2^23, one more than 23 bits
    // can hold.
    big.Child(XmlWriterNode::Text("Huge", std::string((1u << 23) - 9, 'x')));  // record of exactly 2^23 bytes
    // Huge needs a sibling after it for the limit to count, since a last record stores 0 as its
    // offset.
    big.Child(XmlWriterNode::Element("After"));
    EXPECT_FALSE(XmlWriteDocument(big, out, error));
    EXPECT_EQ(error, "a child of element <Root> needs a sibling offset of 2^23 bytes or more");
    // A refused document leaves no partial bytes behind.
    EXPECT_TRUE(out.empty());

    // 8 + (2^23 - 13) + 1 = 2^23 - 4, the largest multiple of 4 that 23 bits can hold.
    big.children[0] = XmlWriterNode::Text("Huge", std::string((1u << 23) - 13, 'x'));  // one word less: fits
    ASSERT_TRUE(XmlWriteDocument(big, out, error)) << error;
    ArenaScratch buffer(out);
    XmlFile file;
    file.Attach(buffer.data(), buffer.size(), "big.cml");
    EXPECT_STREQ(file.RootNode()->FirstChild()->NextSibling()->NodeName(), "After");
}

TEST(Xml, EmptyNodeAndEmptyDocument) {
    // This node has no name and no links, but its value reads as empty text or 0, so those can be
    // asked for without a special case.
    XmlNode* e = XmlNode::Empty();
    EXPECT_EQ(e->NodeName(), nullptr);
    EXPECT_EQ(e->NextSibling(), nullptr);
    EXPECT_EQ(e->FirstChild(), nullptr);
    EXPECT_STREQ(e->NodeValue(), "");
    EXPECT_EQ(e->NodeIntValue(), 0);
    EXPECT_EQ(e->GetAttribute("x"), nullptr);
    // A file that was never attached has a null root, which callers have to test for.
    XmlFile none;
    EXPECT_EQ(none.RootNode(), nullptr);
    EXPECT_FALSE(none.OwnsBuffer());
}

TEST(XmlDeathTest, CorruptDocumentsStopNamingTheFile) {
    struct Case {
        const char* what;
        size_t at;                 // byte to change
        std::vector<uint8_t> to;   // new bytes there
        size_t keep;               // bytes kept (0: all)
        const char* message;
    };
    // The byte in a message is where reading fails, which may differ from the byte changed. The
    // record at 120 with the offset 0x7FFFFF leads to 120 + 8388607 = 8388727. Pos at 144 with
    // 0x18 leads to 168, which is z, its own child. A zero offset leads Player back to itself.
    // Index 8 is one too many for eight strings. The float at 156 needs bytes 164 to 167, but only
    // 166 bytes are kept.
    const Case cases[] = {
        {"string count", 16, {0xFF, 0xFF, 0xFF, 0x0F}, 0, "string table past the end at byte 16"},
        {"unterminated names", 0, {}, 90, "unterminated string at byte 87"},
        {"no room for the root", 0, {}, 96, "record past the end at byte 92"},
        {"name index", 120, {8}, 0, "name index out of range at byte 120"},
        {"sibling past the end", 124, {0xFF, 0xFF, 0x7F}, 0, "record past the end at byte 8388727"},
        {"sibling back into a subtree", 148, {0x18, 0x00}, 0, "record out of order at byte 168"},
        {"zero sibling offset", 124, {0, 0}, 0, "record out of order at byte 120"},
        {"last record cut short", 0, {}, 186, "record past the end at byte 180"},
        {"unterminated last text", 176, {'-', '2', '2', '2'}, 180, "unterminated value at byte 168"},
        {"float past the end", 0, {}, 166, "number past the end at byte 156"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = TeamFixture();
        for (size_t i = 0; i < c.to.size(); ++i) b[c.at + i] = c.to[i];
        // The cut comes after the change. For the last text, four characters fill 176 to 179, and
        // keeping 180 bytes leaves no NUL after them.
        if (c.keep != 0) b.resize(c.keep);
        // The statement runs in a child process, so its exit does not end the test run. The
        // expression is anchored at both ends, so extra output on stderr fails the case too.
        EXPECT_EXIT(Loaded(b, "stats/teams.cml"), testing::ExitedWithCode(1),
                    std::string("^XmlFile: \"stats/teams.cml\" is corrupt: ") + c.message + "\n$")
            << c.what;
    }
    // The buffer is refused for where it lies: names are kept as arena offsets, which cannot
    // describe an address on the stack.
    uint8_t onStack[64] = {};
    XmlFile file;
    EXPECT_EXIT(file.Attach(onStack, sizeof onStack, "stack.cml"), testing::ExitedWithCode(1),
                "^XmlFile: the buffer of \"stack.cml\" lies outside the arena\n$");
}

// Found by fuzzing: an inner record's value is its first child, whose name
// word is rewritten after the value was checked. A block's count read 0 when
// checked and an arena offset once loaded.
TEST(XmlDeathTest, ValuesAreCheckedAfterTheNamesAreRewritten) {
    // Header up to 16, a count of one, one table word at 20, then the name A at 24, padded to 28
    // where the records start.
    std::vector<uint8_t> b(16, 0);
    Put(b, {1, 0, 0, 0, 0, 0, 0, 0});
    PutText(b, "A");
    b.resize(28, 0);
    Put(b, {0, 0, 0, 0, 0, 0, 0x80, 0x46, 0, 0, 0, 0});  // 28: a block of words with children
    // Zero is a valid index for the single name, and read as a count it means an empty block. Once
    // the word holds an arena offset, the count no longer fits the data.
    Put(b, {0, 0, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0});  // 40: the child, its name word the count
    EXPECT_EXIT(Loaded(b, "fuzz.cml"), testing::ExitedWithCode(1),
                "^XmlFile: \"fuzz.cml\" is corrupt: value block past the end at byte 28\n$");
}

TEST(XmlDeathTest, LoadReadsTheCompiledTwinFromThePack) {
    DiscFixture disc;
    disc.WritePack({{"config/teams.cml", TeamFixture()}});
    disc.Mount();
    // The message shows .cml, so the path is converted before the search. Four backslashes in the
    // source are two in the regular expression and one in the message.
    EXPECT_EXIT(XmlFile("config\\missing.xml"), testing::ExitedWithCode(1),
                "^LoadFile_func: file not found: config\\\\missing.cml\n$");
    // The leading .. is not resolved, so this path does not reach config/teams.cml in the pack.
    EXPECT_EXIT(XmlFile("..\\config\\teams.xml"), testing::ExitedWithCode(1), "file not found");
    // a+ accepts the path in the message whatever its printed length.
    EXPECT_EXIT(XmlFile(std::string(300, 'a').c_str()), testing::ExitedWithCode(1), "^XmlFile: path too long: \"a+\"\n$");

    XmlFile file("config\\teams.xml");
    // The file loaded these bytes itself and so owns them, unlike after Attach. Unload leaves no
    // root, and nodes taken earlier must not be used after it.
    EXPECT_TRUE(file.OwnsBuffer());
    EXPECT_STREQ(file.RootNode()->FirstChild()->NodeValue(), "Ann");
    file.Unload();
    EXPECT_EQ(file.RootNode(), nullptr);
}

}  // namespace
