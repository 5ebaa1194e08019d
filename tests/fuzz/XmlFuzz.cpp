// Compiled documents: any bytes parsed in place, then every accessor on every
// node the reader hands out. A corrupt document may be refused (naming it);
// reading anything past it, or a hang, is a fault.
#include <cstring>

#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

volatile size_t gSink;

void Touch(const char* text) {
    if (text != nullptr) gSink = gSink + (std::strlen(text));
}

void Visit(const XmlNode* node, int depth, int& budget) {
    if (node == nullptr || --budget < 0 || depth > 64) return;
    Touch(node->NodeName());
    Touch(node->NodeValue());
    Touch(node->NodeStringValue());
    gSink = gSink + (static_cast<size_t>(node->NodeIntValue()) + static_cast<size_t>(node->NodeFloatValue() != 0.0f));
    gSink = gSink + (static_cast<size_t>(node->NodeVector3Value().x != 0.0f));
    gSink = gSink + (reinterpret_cast<uintptr_t>(node->NodeArrayValue()) & 1);
    gSink = gSink + (node->HasChildNodes());
    // Attributes through every form of look-up.
    for (const char* name : {"ID", "name", "Type", "x"}) {
        if (const XmlNode* a = node->GetAttribute(name)) {
            Touch(a->AttributeValue());
            gSink = gSink + (static_cast<size_t>(a->AttributeIntValue()) + static_cast<size_t>(a->AttributeFloatValue() != 0.0f));
        }
    }
    gSink = gSink + (node->SelectNodeByAttribute("*", "ID", "[0-9]*") != nullptr);
    gSink = gSink + (node->SelectSingleNode("?*") != nullptr);
    XmlNodeList list;
    node->SelectNodes("*[A-Z]*", list);
    gSink = gSink + (static_cast<size_t>(list.Count()) + (list.Item(list.Count() - 1) != nullptr));
    list.Clear();
    node->ChildNodes(list);
    while (const XmlNode* child = list.NextNode()) Visit(child, depth + 1, budget);
    // The attributes of the node as records, through the sibling chain.
    for (const XmlNode* c = node->FirstChild(); c != nullptr && budget > 0; c = c->NextSibling()) --budget;
}

std::vector<uint8_t> Written(const XmlWriterNode& root) {
    std::vector<uint8_t> out;
    std::string error;
    XmlWriteDocument(root, out, error);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::DiscFiles(".cml")) seeds.push_back({path, fuzz::ReadDiscFile(path)});
    // Every value type, and numbers where text is read.
    XmlWriterNode root = XmlWriterNode::Element("ROOT");
    root.Attr(XmlWriterNode::Int("ID", 7)).Attr(XmlWriterNode::Float("x", 2.5f)).Attr(XmlWriterNode::Text("name", "a"));
    root.Child(XmlWriterNode::Text("TEXTPATH", "text")).Child(XmlWriterNode::Float("SCALE", 0.5f));
    root.Child(XmlWriterNode::Bytes("BLOB", {1, 2, 3})).Child(XmlWriterNode::Words("LIST", {1, 2}));
    XmlWriterNode vec = XmlWriterNode::Element("POS");
    vec.Child(XmlWriterNode::Float("X", 1)).Child(XmlWriterNode::Int("Y", 2)).Child(XmlWriterNode::Text("Z", "3"));
    root.Child(std::move(vec));
    root.Child(XmlWriterNode::Int("LAST", 16777164));
    seeds.push_back({"handmade-every-type", Written(root)});
    // A block whose count is its first child's name word, rewritten on load.
    std::vector<uint8_t> overlap(16, 0);
    fuzz::PutU32(overlap, 1);
    fuzz::PutU32(overlap, 0);
    overlap.insert(overlap.end(), {'A', 0, 0, 0});
    overlap.insert(overlap.end(), {0, 0, 0, 0, 0, 0, 0x80, 0x46, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x01, 0, 0, 0, 0});
    seeds.push_back({"handmade-overlapping-value", overlap});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::HeapCopy copy(data, size);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), "fuzz.cml");
        int budget = 4096;
        Visit(file.RootNode(), 0, budget);
    });
    return 0;
}
