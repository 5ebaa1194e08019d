// One frame of the match's input layer for eight controllers with the sample
// configuration "CONFIG_T" (controller updates, then each controller's
// ball-user set tested with every event bound), against reading the eight
// pads' words alone. Both run in the same process; the ratio of their times
// is the layer's cost per frame over the bare read.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ai/framework/AiController.h"
#include "ai/framework/ClassRegistry.h"
#include "ai/framework/InputConfig.h"
#include "ai/framework/InputTrigger.h"
#include "ai/framework/Object.h"
#include "core/Controller.h"
#include "core/Xml.h"
#include "tests/core/ArenaScratch.h"
#include "tools/xmlc/XmlCompiler.h"

namespace {

// Times a frame of controller updates and event tests against reading the pads' held words. Both
// benchmarks get their input from FeedPads, whose cost is therefore in both times. The larger one
// first builds the input tables, reads the events into a master configuration and the layout into
// a clone of it, then gives each pad a controller and a chain of input sets, and takes it all down
// after the loop. Document compiles an XML file from the content directory for that setup.
struct Document {
    explicit Document(const char* relative) {
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string path = std::string(FOOTBALL_SOURCE_DIR) + "/content/" + relative;
        if (!xmlc::CompileFile(path, bytes, error)) std::fprintf(stderr, "%s\n", error.c_str());
        buffer = std::make_unique<ArenaScratch>(bytes);
        file.Attach(buffer->data(), uint32_t(buffer->size()), relative);
    }
    // Declared before file, so it is destroyed after it: file is attached to this memory.
    std::unique_ptr<ArenaScratch> buffer;
    XmlFile file;
};

// Stands in for the ball user's state: it carries the record of the same class that the input sets
// are created for, and accepts whatever reaches it.
class Binder : public Ai::Object {
public:
    Binder() { SetClassRecord(*Ai::GetClassRecord(Ai::CLASS_PRPOSSESSOR)); }
    void Enter() override {}
    void Exit() override {}
    int32_t Take(Ai::InputTrigger*) { return 1; }
};

const char* const kEvents[] = {"SPRINT", "SWITCHPLAYER", "GROUNDPASS", "AIRPASS", "THROUGHBALL", "SHOT",
                               "KNOCKAHEAD", "SPINFEINTSTEPOVER", "SHIMMYDOUBLE", "DELIBERATEDIVE", "CANCELREQUEST"};

// A changing pattern of buttons and sticks, frame by frame.
void FeedPads(uint32_t frame) {
    for (int i = 0; i < kControllerCount; ++i) {
        ::Controller* pad = gController[i];
        pad->BeginFrame();
        // Cross is down for 5 frames in every 23, shifted by 7 frames a pad: pad 1 presses at
        // frame 16, where 16 + 7 = 23. R1 is down on all pads for the first 10 of every 40.
        pad->SetHeld(uint16_t(((frame + uint32_t(i) * 7) % 23 < 5) ? kPadCross : 0) |
                     uint16_t((frame % 40 < 10) ? kPadR1 : 0));
        pad->SetAnalogue(kAnalogueLeftX, ((frame + uint32_t(i)) % 50) / 50.0f);
        pad->SetAnalogue(kAnalogueLeftY, -0.5f);
        pad->EndFrame();
    }
}

void BM_ReadPadWordsOnly(benchmark::State& state) {
    for (int i = 0; i < kControllerCount; ++i) gController[i]->SetMode(kControllerModeAnalogue);
    uint32_t frame = 0;
    for (auto _ : state) {
        FeedPads(frame++);
        uint32_t sum = 0;
        for (int i = 0; i < kControllerCount; ++i) sum += gController[i]->Held();
        // Keeps the reads from being optimised away.
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReadPadWordsOnly);

void BM_ControllersAndDispatch(benchmark::State& state) {
    Ai::BuildClassAncestry();
    Ai::CreateInputNameTable();
    Ai::InputTrigger::CreatePools();
    Ai::CreateInputConfigTable();
    auto* master = new Ai::InputConfig(Ai::InputConfig::kMaster, "MASTER");
    {
        Document events("Ai/InputEvents.xml");
        master->ReadMaster(*events.file.RootNode());
    }
    Ai::AddInputConfig(master);
    // Cloned after the master has read its events, so the layout is read into a copy that already
    // has them.
    Ai::InputConfig* config = master->Clone();
    {
        Document layout("Ai/InputConfig_T.xml");
        config->ReadConfiguration(*layout.file.RootNode());
    }
    Ai::AddInputConfig(config);
    for (int i = 0; i < kControllerCount; ++i) gController[i]->SetMode(kControllerModeAnalogue);
    std::vector<Ai::Controller*> controllers;
    std::vector<Ai::InputSet*> sets;
    Binder binder;
    for (int i = 0; i < kControllerCount; ++i) {
        // Global new with placement construction passes by any operator new of the class; the
        // teardown matches it with an explicit destructor call and global delete.
        controllers.push_back(static_cast<Ai::Controller*>(::operator new(sizeof(Ai::Controller))));
        ::new (controllers.back()) Ai::Controller(i, config);
        Ai::InputSet* set = config->CreateInputSet(Ai::CLASS_PRPOSSESSOR);
        // The set has parents, and each one in the chain needs the controller.
        for (Ai::InputSet* s = set; s; s = s->GetParent()) s->SetController(controllers.back());
        for (const char* name : kEvents) set->Bind(name, &binder, &Binder::Take);
        sets.push_back(set);
    }
    uint32_t frame = 0;
    int64_t accepted = 0;
    for (auto _ : state) {
        FeedPads(frame);
        // Time runs at 50 frames a second, so frame 100 is tested at 2.0.
        const float now = float(frame++) / 50.0f;
        // All controllers are updated before any set is tested, so the tests see this frame's
        // input.
        for (Ai::Controller* c : controllers) c->Update();
        for (Ai::InputSet* set : sets) accepted += set->Test(now);
    }
    state.counters["accepted_per_frame"] = benchmark::Counter(double(accepted) / double(state.iterations()));
    // Sets go before the controllers they point to, and the shared tables and pools last.
    for (Ai::InputSet* set : sets) Ai::InputSet::DestroyChain(set);
    for (Ai::Controller* c : controllers) {
        c->~Controller();
        ::operator delete(c);
    }
    Ai::DestroyInputConfigTable();
    Ai::InputTrigger::DestroyPools();
    Ai::DestroyInputNameTable();
}
BENCHMARK(BM_ControllersAndDispatch);

}  // namespace

BENCHMARK_MAIN();
