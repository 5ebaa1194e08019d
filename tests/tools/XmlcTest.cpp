/*
 * Compiles XML text into its binary form and reads the result back through the game's own XmlFile,
 * so that writer and reader are held to one layout. Two tests call the compiler directly, one for
 * the values it stores and one for the exact words of its refusals. Another runs the xmlc
 * executable to check its files, status and standard error. The last test does the same round trip
 * for the rsc tool, whose compressed stream must decode to the bytes it was made from.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "core/RunStream.h"
#include "core/Xml.h"
#include "platform/ByteOrder.h"
#include "tests/core/ArenaScratch.h"
#include "tests/tools/ToolRun.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

TEST(Xmlc, CompilesTextByDefaultAndTypesOnRequest) {
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    WriteFile(TempPath("pack.bin"), std::string("\x01\x02\x00\x03", 4));
    // The file element reads its name beside the document: the pack written
    // under this process's own name.
    const std::string pack = TempPath("pack.bin").substr(::testing::TempDir().size());
    const std::string source = R"(<?xml version="1.0"?>
<!-- a comment is dropped -->
<SETTINGS>
  <FRAME_RATE>2</FRAME_RATE>
  <SPEED xmlc:type="float">2.5</SPEED>
  <COUNT xmlc:type="int"> -7 </COUNT>
  <BALL weight="0.43" size="5" xmlc:int="size" xmlc:float="weight"/>
  <LIST xmlc:type="ints">1, 2 0x10</LIST>
  <CURVE xmlc:type="floats">0.5 1</CURVE>
  <BLOB xmlc:type="bytes">0aff 10</BLOB>
  <PACK xmlc:file=")" + pack + R"("/>
  <NAME><![CDATA[A & B]]></NAME>
  <EMPTY/>
</SETTINGS>
)";
    std::vector<uint8_t> out;
    std::string error;
    // The directory passed here is where the name in xmlc:file is looked up, so it must be the one
    // the pack was written to.
    ASSERT_TRUE(xmlc::CompileText(source, "settings.xml", ::testing::TempDir(), out, error)) << error;
    // Declared before the XmlFile that is attached to it, so the bytes outlive their reader.
    ArenaScratch buffer(out);
    XmlFile file;
    file.Attach(buffer.data(), buffer.size(), "settings.cml");
    XmlNode* root = file.RootNode();
    ASSERT_STREQ(root->NodeName(), "SETTINGS");
    EXPECT_FALSE(root->GetAttribute("xmlc:type"));

    XmlNode* rate = root->SelectSingleNode("FRAME_RATE");
    EXPECT_STREQ(rate->NodeValue(), "2");  // text: both numeric readers read it right
    EXPECT_EQ(rate->NodeIntValue(), 2);
    EXPECT_EQ(rate->NodeFloatValue(), 2.0f);
    EXPECT_EQ(root->SelectSingleNode("SPEED")->NodeFloatValue(), 2.5f);
    // The blanks around -7 in the source do not count as part of the number.
    EXPECT_EQ(root->SelectSingleNode("COUNT")->NodeIntValue(), -7);
    XmlNode* ball = root->SelectSingleNode("BALL");
    EXPECT_EQ(ball->GetAttribute("size")->AttributeIntValue(), 5);
    EXPECT_EQ(ball->GetAttribute("weight")->AttributeFloatValue(), 0.43f);
    // An instruction to the compiler is used up by it and does not reach the compiled document.
    EXPECT_EQ(ball->GetAttribute("xmlc:int"), nullptr);

    // A list is a 32-bit little-endian count followed by its values, four bytes each: 3 at offset
    // 0, then 1, 2 and 16 at offsets 4, 8 and 12. The source mixes a comma, a blank and a
    // hexadecimal number, and all three are read.
    const uint8_t* list = static_cast<const uint8_t*>(root->SelectSingleNode("LIST")->NodeListValue());
    EXPECT_EQ(platform::ReadU32LE(list), 3u);
    EXPECT_EQ(platform::ReadU32LE(list + 12), 16u);
    // The first value, 0.5, lies at offset 4, behind a leading word as in the list.
    const uint8_t* curve = static_cast<const uint8_t*>(root->SelectSingleNode("CURVE")->NodeArrayValue());
    EXPECT_EQ(platform::ReadF32LE(curve + 4), 0.5f);
    // "0aff 10" is three bytes, the blank between pairs being skipped. They follow the four bytes
    // of the length, so 0xFF, the second of them, is at index 5.
    const uint8_t* blob = static_cast<const uint8_t*>(root->SelectSingleNode("BLOB")->NodeBlobValue());
    EXPECT_EQ(platform::ReadU32LE(blob), 3u);
    EXPECT_EQ(blob[5], 0xFF);
    const uint8_t* packed = static_cast<const uint8_t*>(root->SelectSingleNode("PACK")->NodeBlobValue());
    // The file's four bytes are kept whole, past the zero in the middle: the last one, 3, is at 4
    // + 3 = 7.
    EXPECT_EQ(platform::ReadU32LE(packed), 4u);
    EXPECT_EQ(packed[7], 3);
    EXPECT_STREQ(root->SelectSingleNode("NAME")->NodeValue(), "A & B");
    // An element without content reads as an empty string and not as null.
    EXPECT_STREQ(root->SelectSingleNode("EMPTY")->NodeValue(), "");
}

TEST(Xmlc, RefusalsNameTheFileAndLine) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"<A>\n<B>text<C/></B></A>", "doc.xml:2: element <B> has text together with attributes or children"},
        {"<A>\n\n<B id=\"1\">text</B></A>", "doc.xml:3: element <B> has text together with attributes or children"},
        {"<A>\n<B xmlc:type=\"int\">1.5</B></A>", "doc.xml:2: element <B> is not an integer"},
        {"<A>\n<B xmlc:type=\"int\"><C/></B></A>",
         "doc.xml:2: element <B> has a typed value together with attributes or children"},
        {"<A x=\"y\" xmlc:float=\"z\"/>", "doc.xml:1: element <A> has no attribute z"},
        {"<A xmlc:colour=\"red\"/>", "doc.xml:1: element <A> has an unknown attribute xmlc:colour"},
        {"<A xmlc:type=\"bytes\">abc</A>", "doc.xml:1: element <A> is not a run of hexadecimal byte pairs"},
        {"<A xmlc:file=\"../secret\"/>", "doc.xml:1: element <A> names a file outside the source's folder: ../secret"},
        {"<A>\n<B></A>", "doc.xml:2: Start-end tags mismatch"},
        // What the tree reader lets pass and a conforming parser refuses.
        {"<A>\n<!-- the --match option -->\n</A>", "doc.xml:2: not well-formed XML: not well-formed (invalid token)"},
        {"<A>\n<B x=\"1\" x=\"2\"/></A>", "doc.xml:2: not well-formed XML: duplicate attribute"},
        {"<A>\n\n<B>&nbsp;</B></A>", "doc.xml:3: not well-formed XML: undefined entity"},
        {"<A/>\n<B/>", "doc.xml:2: not well-formed XML: junk after document element"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(xmlc::CompileText(c.source, "doc.xml", ".", out, error)) << c.source;
        EXPECT_EQ(error, c.message);
        // A refusal leaves no partly built document for a caller to write out.
        EXPECT_TRUE(out.empty());
    }

    // A document whose sibling offsets would need 2^23 bytes.
    std::string huge = "<A><B>" + std::string((1u << 23), 'x') + "</B><C/></A>";
    std::vector<uint8_t> out;
    std::string error;
    // The text of <B> alone takes 2^23 bytes, so <C/> starts further from <B> than an offset may
    // reach. The second child is what makes the offset necessary, and the message names the parent
    // with its line.
    EXPECT_FALSE(xmlc::CompileText(huge, "huge.xml", ".", out, error));
    EXPECT_EQ(error, "huge.xml: a child of element <A> at line 1 needs a sibling offset of 2^23 bytes or more");
}

TEST(Xmlc, ToolWritesOrRefuses) {
    const std::string good = TempPath("good.xml"), bad = TempPath("bad.xml");
    // The test does not create the "out" directory, so the tool has to make it before it can
    // write.
    const std::string goodOut = TempPath("out/good.cml"), badOut = TempPath("out/bad.cml");
    WriteFile(good, "<ApplicationSettings>\n  <FRAME_RATE>2</FRAME_RATE>\n</ApplicationSettings>\n");
    WriteFile(bad, "<ROOT>\n  <TEAM>\n    Rovers\n    <PLAYER/>\n  </TEAM>\n</ROOT>\n");
    // A file left by an earlier run would make the last check fail even though the tool wrote
    // nothing.
    std::remove(badOut.c_str());
    std::string err;
    ASSERT_EQ(RunTool(std::string(XMLC_PATH) + " " + good + " " + goodOut, err), 0) << err;
    std::string bytes = ReadFile(goodOut);
    ArenaScratch buffer(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    XmlFile file;
    file.Attach(buffer.data(), buffer.size(), "good.cml");
    EXPECT_EQ(file.RootNode()->SelectSingleNode("FRAME_RATE")->NodeIntValue(), 2);

    EXPECT_EQ(RunTool(std::string(XMLC_PATH) + " " + bad + " " + badOut, err), 1);
    // The whole of standard error must be this one line, with the path as it was given on the
    // command line.
    EXPECT_EQ(err, bad + ":2: element <TEAM> has text together with attributes or children\n");
    EXPECT_FALSE(std::ifstream(badOut).good());
}

TEST(Rsc, ToolCompressesIntoARunStream) {
    std::string data;
    // The ids repeat after 50 elements, which gives 100 equal blocks of 840 bytes, 84000 in all.
    // Such input has to shrink below a quarter, 21000 bytes.
    for (int i = 0; i < 5000; ++i) data += "<PLAYER id=\"" + std::to_string(i % 50) + "\"/>";
    const std::string in = TempPath("plain.bin"), out = TempPath("plain.rs");
    WriteFile(in, data);
    std::string err;
    ASSERT_EQ(RunTool(std::string(RSC_PATH) + " " + in + " " + out, err), 0) << err;
    std::string stream = ReadFile(out);
    // RunStreamSize gets a pointer without a length, so the stream must be known to hold its first
    // four bytes before the call.
    ASSERT_GE(stream.size(), 4u);
    EXPECT_LT(stream.size(), data.size() / 4);
    ASSERT_EQ(RunStreamSize(stream.data()), data.size());
    // The buffer has room for exactly the size the stream declares, which the check above has just
    // matched to the input. Decoding before that check could write past its end.
    std::string decoded(data.size(), '\0');
    ASSERT_TRUE(RunStreamDecode(stream.data(), stream.size(), decoded.data()));
    EXPECT_EQ(decoded, data);
}

}  // namespace
