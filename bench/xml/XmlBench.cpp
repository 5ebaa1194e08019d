// Compiled-XML look-ups against a plain tree of the same data, and run-stream
// decoding against zlib's inflate on the same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "core/RunStream.h"
#include "core/Xml.h"
#include "core/XmlWriter.h"
#include "tests/core/ArenaScratch.h"

namespace {

constexpr int kTeams = 1000;
constexpr int kFields = 24;

const char* const kFieldNames[kFields] = {
    "NAME",     "SHORT_NAME", "STADIUM", "CAPACITY", "COUNTRY", "LEAGUE",   "RATING",  "KIT_HOME",
    "KIT_AWAY", "BADGE",      "MANAGER", "BUDGET",   "WAGES",   "FORM",     "MORALE",  "FOUNDED",
    "COLOUR_1", "COLOUR_2",   "RIVAL",   "CHANT",    "WEATHER", "PITCH",    "CROWD",   "SPONSOR"};

std::string TeamName(int i) {
    // Sixteen bytes hold the longest int: four letters, eleven characters and the terminator.
    char s[16];
    std::snprintf(s, sizeof s, "TEAM%04d", i);
    return s;
}

// The plain tree: children in a vector with a name index, attributes in a
// vector searched without regard to case.
struct PlainNode {
    std::string name, value;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<PlainNode> children;
    std::map<std::string, size_t> index;  // first child of each name

    // Compares with regard to case and returns the first match, or null. Looking for TEAM0500
    // among the teams costs 501 comparisons.
    const PlainNode* SelectLinear(const char* n) const {
        for (const PlainNode& c : children)
            if (c.name == n) return &c;
        return nullptr;
    }
    // The index holds positions, not pointers, so it stays right when the vector grows or the node
    // is moved.
    const PlainNode* SelectMapped(const std::string& n) const {
        auto it = index.find(n);
        return it == index.end() ? nullptr : &children[it->second];
    }
    // Ignores case, so "TOWN" finds the stored "town"; null if nothing matches.
    const std::string* Attribute(const char* n) const {
        for (const auto& a : attributes)
            if (strcasecmp(a.first.c_str(), n) == 0) return &a.second;
        return nullptr;
    }
};

// The data shared by the benchmarks. The constructor builds the writer's tree and the plain tree
// side by side from the same names and values, then makes the parsed file, the look-up order and
// both compressed forms from the compiled bytes.
struct Data {
    std::vector<uint8_t> compiled;
    ArenaScratch* buffer = nullptr;
    XmlFile file;
    PlainNode plain;
    std::vector<std::string> names;  // look-up order
    std::vector<uint8_t> stream;     // run stream of the compiled bytes
    std::vector<uint8_t> zlibbed;

    Data() {
        XmlWriterNode root = XmlWriterNode::Element("LEAGUE");
        plain.name = "LEAGUE";
        for (int t = 0; t < kTeams; ++t) {
            XmlWriterNode team = XmlWriterNode::Element(TeamName(t));
            PlainNode pt;
            pt.name = TeamName(t);
            for (const char* a : {"id", "label", "division", "colour", "town"}) {
                std::string v = std::string(a) + "_" + std::to_string(t);
                team.Attr(XmlWriterNode::Text(a, v));
                pt.attributes.emplace_back(a, v);
            }
            for (int f = 0; f < kFields; ++f) {
                // Values are decimal text, so both readers have a number to convert: team 500,
                // field 3 holds "15503".
                std::string v = std::to_string(t * 31 + f);
                team.Child(XmlWriterNode::Text(kFieldNames[f], v));
                PlainNode pf;
                pf.name = kFieldNames[f];
                pf.value = v;
                // Taken before the push, when the size is still the position the child is about to
                // get. emplace leaves an existing entry alone, which is what keeps the first child
                // of a repeated name.
                pt.index.emplace(pf.name, pt.children.size());
                pt.children.push_back(std::move(pf));
            }
            root.Child(std::move(team));
            // The name is read here because the next line moves pt away.
            plain.index.emplace(pt.name, plain.children.size());
            plain.children.push_back(std::move(pt));
        }
        std::string error;
        if (!XmlWriteDocument(root, compiled, error)) std::fprintf(stderr, "%s\n", error.c_str());
        buffer = new ArenaScratch(compiled);
        file.Attach(buffer->data(), buffer->size(), "bench.cml");
        // A fixed seed gives the same look-up order on each run, so timings can be compared. The
        // arithmetic wraps modulo 2^32.
        uint32_t seed = 7;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short cycles, so the bottom eight are
            // dropped. The first step gives 1025555898, which shifts to 4006077 and picks
            // TEAM0077.
            names.push_back(TeamName(static_cast<int>((seed >> 8) % kTeams)));
        }
        RunStreamEncode(compiled.data(), compiled.size(), stream);
        // The buffer starts at zlib's worst-case size; compress2 replaces bound with the length it
        // wrote, and the second resize trims to that.
        uLongf bound = compressBound(compiled.size());
        zlibbed.resize(bound);
        compress2(zlibbed.data(), &bound, compiled.data(), compiled.size(), Z_BEST_COMPRESSION);
        zlibbed.resize(bound);
    }
};

Data& Get() {
    // Built on first use and left allocated until exit. The benchmarks call this before their
    // loops, so the building is not timed.
    static Data* data = new Data;
    return *data;
}

void BM_Xml_SelectSingleNode(benchmark::State& state) {
    Data& d = Get();
    XmlNode* root = d.file.RootNode();
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the counter over the 4096 names, which works because that is a power of
        // two. DoNotOptimize keeps the compiler from dropping a look-up whose result is unused.
        benchmark::DoNotOptimize(root->SelectSingleNode(d.names[i++ & 4095].c_str()));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Plain_SelectLinear(benchmark::State& state) {
    Data& d = Get();
    size_t i = 0;
    // Uses the same names in the same order as the other two look-up benchmarks, so the three
    // times compare directly.
    for (auto _ : state) benchmark::DoNotOptimize(d.plain.SelectLinear(d.names[i++ & 4095].c_str()));
    state.SetItemsProcessed(state.iterations());
}

void BM_Plain_SelectMapped(benchmark::State& state) {
    Data& d = Get();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(d.plain.SelectMapped(d.names[i++ & 4095]));
    state.SetItemsProcessed(state.iterations());
}

// A reader's typical pass over one element: a field by name and an attribute.
void BM_Xml_FieldAndAttribute(benchmark::State& state) {
    Data& d = Get();
    // Found once outside the loop, so the cost of reaching the team is not part of the
    // measurement.
    XmlNode* team = d.file.RootNode()->SelectSingleNode("TEAM0500");
    int f = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(team->SelectSingleNode(kFieldNames[f])->NodeIntValue());
        benchmark::DoNotOptimize(team->GetAttribute("TOWN")->AttributeValue());
        // 7 and 24 share no factor, so the steps 0, 7, 14, 21, 4 and so on visit all 24 fields
        // before repeating, and the linear searches average over near and far children.
        f = (f + 7) % kFields;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Plain_FieldAndAttribute(benchmark::State& state) {
    Data& d = Get();
    const PlainNode* team = d.plain.SelectMapped("TEAM0500");
    int f = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::atoi(team->SelectLinear(kFieldNames[f])->value.c_str()));
        // "town" was added last of the five attributes, so this search compares all five names.
        benchmark::DoNotOptimize(team->Attribute("TOWN")->c_str());
        f = (f + 7) % kFields;
    }
    state.SetItemsProcessed(state.iterations());
}

// Parsing rewrites the buffer, so each pass parses a fresh copy.
void BM_Xml_CopyAndParse(benchmark::State& state) {
    Data& d = Get();
    // Allocated on the first call and reused, so the loop times the copy and the parse without the
    // allocation of the buffer.
    static ArenaScratch* scratch = new ArenaScratch(d.compiled.size());
    for (auto _ : state) {
        std::memcpy(scratch->data(), d.compiled.data(), d.compiled.size());
        XmlFile file;
        file.Attach(scratch->data(), scratch->size(), "bench.cml");
        benchmark::DoNotOptimize(file.RootNode());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.compiled.size()));
}

void BM_RunStreamDecode(benchmark::State& state) {
    Data& d = Get();
    // The decoder is given no output size, so the buffer must already hold the whole decoded
    // length.
    std::vector<uint8_t> out(d.compiled.size());
    for (auto _ : state) {
        bool ok = RunStreamDecode(d.stream.data(), d.stream.size(), out.data());
        benchmark::DoNotOptimize(ok);
    }
    // Counts decoded bytes, as the inflate benchmark does, so the two rates compare although their
    // inputs differ in size.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    // Compressed size over original size: smaller is tighter.
    state.counters["ratio"] = double(d.stream.size()) / double(d.compiled.size());
}

void BM_ZlibInflate(benchmark::State& state) {
    Data& d = Get();
    std::vector<uint8_t> out(d.compiled.size());
    for (auto _ : state) {
        // uncompress reads this as the room available and overwrites it with the length written,
        // so it is set again on each pass.
        uLongf size = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &size, d.zlibbed.data(), d.zlibbed.size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
    state.counters["ratio"] = double(d.zlibbed.size()) / double(d.compiled.size());
}

BENCHMARK(BM_Xml_SelectSingleNode);
BENCHMARK(BM_Plain_SelectLinear);
BENCHMARK(BM_Plain_SelectMapped);
BENCHMARK(BM_Xml_FieldAndAttribute);
BENCHMARK(BM_Plain_FieldAndAttribute);
BENCHMARK(BM_Xml_CopyAndParse);
BENCHMARK(BM_RunStreamDecode);
BENCHMARK(BM_ZlibInflate);

}  // namespace

BENCHMARK_MAIN();
