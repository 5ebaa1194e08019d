// Pad scripts: any text parsed as a script. A bad script is answered with a
// message; any fatal stop is a fault.
#include <string>

#include "platform/Pad.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (const std::string& path : fuzz::SourceFiles("content/pads", ".pads"))
        seeds.push_back({path, fuzz::ReadSourceFile(path)});
    const std::string handmade = "# a second pad\n0 plug 1 analogue\n+5 press 1 cross\n+1 release 1 cross\n";
    seeds.push_back({"handmade", std::vector<uint8_t>(handmade.begin(), handmade.end())});
    fuzz::SetStopIsFault(true);
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    platform::PadScript script;
    std::string error;
    if (platform::ParsePadScript(text.c_str(), "fuzz.pads", &script, &error)) {
        volatile size_t events = script.events.size();
        (void)events;
    }
    return 0;
}
