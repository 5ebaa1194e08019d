// The languages document: any bytes parsed as a compiled document and read
// as the list of languages, then every language looked up with its text
// file's path. A document that does not hold together is refused naming it;
// a sanitizer report, a hang or running out of memory is a fault.
#include <cstring>

#include "app/Languages.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    const char* sample = "config/languageconfig_demodisk.cml";
    seeds.push_back({sample, fuzz::ReadDiscFile(sample)});
    // Numbers where text belongs.
    XmlWriterNode root = XmlWriterNode::Element("LANGUAGECONFIG");
    root.Child(XmlWriterNode::Float("TEXTPATH", 2.5f)).Child(XmlWriterNode::Text("TEXTEXT", "dat"));
    XmlWriterNode language = XmlWriterNode::Element("LANGUAGE");
    language.Child(XmlWriterNode::Int("ID", 8)).Child(XmlWriterNode::Text("NAME", "English"));
    language.Child(XmlWriterNode::Int("LABEL", 7));
    root.Child(std::move(language));
    std::vector<uint8_t> bytes;
    std::string error;
    XmlWriteDocument(root, bytes, error);
    seeds.push_back({"handmade-numbers", bytes});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::HeapCopy copy(data, size);
    XmlFile file;
    fuzz::Run([&] {
        file.Attach(copy.data(), copy.size(), "config/languageconfig_demodisk.cml");
        Languages languages;
        languages.LoadFromDocument(file.RootNode(), "config/languageconfig_demodisk.cml");
        volatile size_t sink = std::strlen(languages.TextPath());
        for (int i = 0; i < languages.Count(); ++i) {
            const Language* l = languages.GetLanguage(languages.At(i).id);
            sink = sink + std::strlen(languages.TextFilePath(*l)) + std::strlen(l->TextLabel());
        }
        (void)sink;
    });
    return 0;
}
