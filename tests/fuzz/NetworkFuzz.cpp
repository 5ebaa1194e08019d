// Launch networks: one network of a launch category (chosen by the first
// byte, which fixes its input and output counts) read from the rest, then
// run. A file that does not hold together is refused naming it; a sanitizer
// report, a hang or running out of memory is a fault.
#include <cstring>
#include <string>

#include "ball/BallLaunchCategory.h"
#include "ball/NeuralNet.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Slot {
    int inputs, outputs;
    const char* file;
};

const std::vector<Slot>& Slots() {
    static const std::vector<Slot> slots = [] {
        std::vector<Slot> out;
        for (int c = 0; c < kLaunchCategoryCount; ++c) {
            const BallLaunchCategory& category = GetLaunchCategory(c);
            for (int n = 0; n < 4; ++n)
                if (category.files[n] != nullptr && category.files[n][0] != '\0')
                    out.push_back({category.inputs[n], category.outputs[n], category.files[n]});
        }
        return out;
    }();
    return slots;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::Seeds seeds;
    for (size_t i = 0; i < Slots().size() && i < 256; ++i) {
        std::vector<uint8_t> seed = {static_cast<uint8_t>(i)};
        const std::vector<uint8_t> bytes = fuzz::ReadDiscFile(Slots()[i].file);
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        seeds.push_back({Slots()[i].file, seed});
    }
    // Sixteen layers of 4,096 neurons declared in a few bytes.
    std::vector<uint8_t> huge = {0};
    huge.resize(1 + 72 + 16 * (Slots().empty() ? 0 : Slots()[0].inputs + Slots()[0].outputs), 0x3F);
    fuzz::PutU32(huge, NeuralNet::kVersion);
    fuzz::PutU32(huge, NeuralNet::kMaxLayers);
    fuzz::PutU32(huge, NeuralNet::kMaxLayers - 2);
    for (int l = 0; l < NeuralNet::kMaxLayers; ++l) fuzz::PutU32(huge, NeuralNet::kMaxNeurons);
    seeds.push_back({"handmade-huge", huge});
    fuzz::WriteSeeds(*argc, *argv, seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || Slots().empty()) return 0;
    const Slot& slot = Slots()[data[0] % Slots().size()];
    std::vector<uint8_t> image(data + 1, data + size);
    NeuralNet net;
    LaunchNormalisation norm;
    fuzz::Run([&] {
        ReadLaunchNetworkImage(slot.file, image.data(), image.size(), slot.inputs, slot.outputs, &net, &norm);
        float inputs[8] = {0.1f, 0.5f, 2.0f, -3.0f, 10.0f, 0.0f, 1.0f, 7.0f};
        float outputs[8] = {};
        RunNeuralNet(net, norm, inputs, outputs);
    });
    return 0;
}
