/*
 * Runs small launch networks whose output can be computed by hand, and checks how their file image
 * is read, written and refused. A network is built in memory or read from bytes, then paired with
 * a normalisation that scales inputs on the way in and outputs on the way out. Refusal has two
 * levels: Load returns a code and leaves the network empty, while ReadLaunchNetworkImage ends the
 * process with a message naming the file. One hand-made byte image serves the reading, version and
 * failure tests, so a change to its layout touches them all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ball/BallLaunchCategory.h"
#include "ball/NeuralNet.h"
#include "platform/ByteOrder.h"

namespace {

// A network with the given layer sizes, every weight w.
void BuildUniform(NeuralNet& net, std::vector<int32_t> sizes, float w, float gain) {
    net.Build(static_cast<int>(sizes.size()), sizes.data(), gain, 0.05f, 0.5f);
    // Layer 0 holds the inputs and has no weights, so filling starts at layer 1. Neurons and their
    // inputs are counted from 1, hence the <= bounds; Row(i)[k] is the weight neuron i gives to
    // neuron k of the layer before.
    for (int l = 1; l < net.LayerCount(); ++l)
        for (int i = 1; i <= net.Layer(l)->count; ++i)
            for (int k = 1; k <= net.Layer(l - 1)->count; ++k) net.Layer(l)->Row(i)[k] = w;
}

// Gives all inputs the same minimum and scale. The output minimum 0 and scale 1 let the raw
// network output through unchanged.
LaunchNormalisation Norm(int inputs, int outputs, float inMin, float inScale) {
    LaunchNormalisation n;
    n.inputMinimum.assign(static_cast<size_t>(inputs), inMin);
    n.inputScale.assign(static_cast<size_t>(inputs), inScale);
    n.outputMinimum.assign(static_cast<size_t>(outputs), 0.0f);
    n.outputScale.assign(static_cast<size_t>(outputs), 1.0f);
    return n;
}

TEST(NeuralNetTest, EvaluatorCases) {
    struct Case {
        const char* name;
        std::vector<int32_t> sizes;
        float weight, gain, inMin, inScale;
        std::vector<float> inputs;
        float expected;
    };
    // A neuron gives 1 / (1 + exp(-gain * sum)). Gain 2.5 times weight 0.8 times input 1 is 2, so
    // about 0.881.
    const float s1 = 1.0f / (1.0f + std::exp(-2.5f * 0.8f));
    // Zero weights make the sum 0 whatever the inputs, hence 0.5. Without the clamp, an input of 9
    // would enter as -0.5 and give about 0.18 instead of 0.5.
    const Case cases[] = {
        {"2-3-1 with zero weights gives 0.5", {2, 3, 1}, 0.0f, 1.0f, 0.0f, 1.0f, {7.0f, -3.0f}, 0.5f},
        {"gain and a single weight", {1, 1}, 0.8f, 2.5f, 0.0f, 1.0f, {1.0f}, s1},
        // Inputs are (x - 10) * 0.5 clamped: 9 enters as 0, 13 as 1.
        {"input below its minimum enters as 0", {1, 1}, 3.0f, 1.0f, 10.0f, 0.5f, {9.0f}, 0.5f},
        {"input above minimum + 1/scale enters as 1", {1, 1}, 3.0f, 1.0f, 10.0f, 0.5f, {13.0f},
         1.0f / (1.0f + std::exp(-3.0f))},
    };
    for (const Case& c : cases) {
        NeuralNet net;
        BuildUniform(net, c.sizes, c.weight, c.gain);
        LaunchNormalisation norm = Norm(c.sizes.front(), 1, c.inMin, c.inScale);
        // No expected value is negative, so an output that was not written fails the comparison.
        float out = -1.0f;
        RunNeuralNet(net, norm, c.inputs.data(), &out);
        EXPECT_FLOAT_EQ(out, c.expected) << c.name;
    }
}

TEST(NeuralNetTest, OutputsAreDenormalised) {
    NeuralNet net;
    BuildUniform(net, {1, 1}, 0.0f, 1.0f);
    LaunchNormalisation norm = Norm(1, 1, 0.0f, 1.0f);
    norm.outputMinimum[0] = 4.0f;
    // Input scales multiply but output scales divide: 0.5 / 0.25 + 4 = 6.
    norm.outputScale[0] = 0.25f;
    float in = 0.3f, out = 0.0f;
    RunNeuralNet(net, norm, &in, &out);
    EXPECT_FLOAT_EQ(out, 0.5f / 0.25f + 4.0f);
}

// A 1-1 network written by hand from the format's table.
std::vector<uint8_t> TinyImage(uint32_t version) {
    // The image is 72 header bytes, two 16-byte normalisation blocks, then the network body at
    // offset 72 + 32. Tests below use these offsets directly.
    std::vector<uint8_t> b(72, 0xAB);  // header: not read
    auto u32 = [&b](uint32_t v) {
        uint8_t t[4];
        platform::WriteU32LE(t, v);
        b.insert(b.end(), t, t + 4);
    };
    auto f32 = [&b](float v) {
        uint8_t t[4];
        platform::WriteF32LE(t, v);
        b.insert(b.end(), t, t + 4);
    };
    // The comma operator runs the calls from left to right, so the bytes land in file order.
    // Unread fields hold odd values such as 99 or 9, which would change the results if a reader
    // took them from the wrong offset.
    f32(99.0f), f32(98.0f), f32(2.0f), f32(0.5f);   // input: two unread, minimum 2, scale 0.5
    f32(97.0f), f32(96.0f), f32(1.0f), f32(0.25f);  // output: minimum 1, scale 0.25
    u32(version);
    u32(2), u32(0), u32(1), u32(1);  // layers, hidden, sizes
    u32(1), u32(0), f32(0.0f), u32(0);  // input layer: 1 neuron, 0 inputs, initial output
    u32(1), u32(1);                     // output layer: 1 neuron of 1 input
    f32(1.5f), f32(9.0f), f32(9.0f), f32(9.0f);  // weight and three unread floats
    f32(0.0f), u32(0);                           // initial output
    f32(0.0f), f32(0.05f), f32(0.5f), f32(2.0f), f32(0.5f), f32(0.0f), f32(-1.0f), u32(0);  // trailer, gain 2
    return b;
}

TEST(NeuralNetTest, ReadsTheByteFixtureAndWritesItBack) {
    std::vector<uint8_t> image = TinyImage(NeuralNet::kVersion);
    NeuralNet net;
    LaunchNormalisation norm;
    // The two ones are the input and output counts the caller expects; a file with other counts is
    // refused.
    ReadLaunchNetworkImage("tiny.nnf", image.data(), image.size(), 1, 1, &net, &norm);
    EXPECT_FLOAT_EQ(net.m_gain, 2.0f);
    float in = 3.0f, out = 0.0f;  // (3 - 2) * 0.5 = 0.5 enters
    RunNeuralNet(net, norm, &in, &out);
    // Gain 2, weight 1.5 and input 0.5 give an exponent of 1.5, so about 0.818, which becomes
    // about 4.27 after the output scaling.
    EXPECT_FLOAT_EQ(out, 1.0f / (1.0f + std::exp(-2.0f * 1.5f * 0.5f)) / 0.25f + 1.0f);

    std::vector<uint8_t> again = WriteLaunchNetworkImage(net, norm, "test");
    // This has to stop the test on a mismatch, because the byte comparisons below index into both
    // images.
    ASSERT_EQ(again.size(), image.size());
    NeuralNet net2;
    LaunchNormalisation norm2;
    ReadLaunchNetworkImage("again.nnf", again.data(), again.size(), 1, 1, &net2, &norm2);
    float out2 = 0.0f;
    RunNeuralNet(net2, norm2, &in, &out2);
    EXPECT_EQ(out2, out);
    // Everything the reader reads is the same bytes.
    EXPECT_TRUE(std::equal(image.begin() + 72 + 8, image.begin() + 72 + 16, again.begin() + 72 + 8));
    // These 40 bytes run from the version through the sizes and the input layer to the output
    // layer's neuron count, and stop before the weights.
    EXPECT_TRUE(std::equal(image.begin() + 72 + 32, image.begin() + 72 + 32 + 40, again.begin() + 72 + 32));
}

TEST(NeuralNetTest, OtherVersionsLeaveTheNetworkEmpty) {
    std::vector<uint8_t> image = TinyImage((1u << 16) | 3u);
    NeuralNet net;
    // Load takes the body alone. An unsupported version returns 0, unlike the -1 for a damaged
    // body, yet both leave the network empty.
    EXPECT_EQ(net.Load(image.data() + 72 + 32, image.size() - 72 - 32), 0);
    EXPECT_TRUE(net.Empty());
    // Running an empty network must not touch the output, so the 42 survives.
    float in = 1.0f, out = 42.0f;
    RunNeuralNet(net, Norm(1, 1, 0, 1), &in, &out);
    EXPECT_EQ(out, 42.0f);
}

// Found by fuzzing: sixteen layers of 4,096 neurons asked for a gigabyte
// before the body was checked. The body is checked first, and the arrays must
// stay in proportion to it.
TEST(NeuralNetTest, LayerSizesAreCheckedAgainstTheBodyBeforeAnythingIsMade) {
    std::vector<uint8_t> body;
    auto u32 = [&body](uint32_t v) {
        uint8_t t[4];
        platform::WriteU32LE(t, v);
        body.insert(body.end(), t, t + 4);
    };
    u32(NeuralNet::kVersion), u32(NeuralNet::kMaxLayers), u32(NeuralNet::kMaxLayers - 2);
    for (int l = 0; l < NeuralNet::kMaxLayers; ++l) u32(NeuralNet::kMaxNeurons);
    NeuralNet net;
    // The body ends right after the layer sizes, so no layer record backs the counts.
    EXPECT_EQ(net.Load(body.data(), body.size()), -1);
    EXPECT_TRUE(net.Empty());
    // Every layer there, but no neuron reading any input: half a megabyte
    // of body for a gigabyte of weights.
    for (int l = 0; l < NeuralNet::kMaxLayers; ++l) {
        // Each neuron takes 8 bytes here, its initial output and the word after it, with no
        // weights before them.
        u32(NeuralNet::kMaxNeurons), u32(0);
        body.resize(body.size() + 8 * NeuralNet::kMaxNeurons, 0);
    }
    // With the trailer in place the body has its full tail, so the refusal has to come from the
    // counts and not from a cut end.
    body.resize(body.size() + 32, 0);  // trailer
    EXPECT_EQ(net.Load(body.data(), body.size()), -1);
    EXPECT_TRUE(net.Empty());
}

TEST(NeuralNetDeathTest, BadFilesStopNamingTheFile) {
    std::vector<uint8_t> good = TinyImage(NeuralNet::kVersion);
    // Ten bytes less cuts into the 32-byte trailer only; all the weights are still there.
    std::vector<uint8_t> cut(good.begin(), good.end() - 10);
    std::vector<uint8_t> old = TinyImage((1u << 16) | 3u);
    NeuralNet net;
    LaunchNormalisation norm;
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run and
    // nothing read there reaches net or norm here.
    EXPECT_EXIT(ReadLaunchNetworkImage("cut.nnf", cut.data(), cut.size(), 1, 1, &net, &norm),
                testing::ExitedWithCode(1), "Launch network \"cut.nnf\" is cut short");
    EXPECT_EXIT(ReadLaunchNetworkImage("old.nnf", old.data(), old.size(), 1, 1, &net, &norm),
                testing::ExitedWithCode(1), "Launch network \"old.nnf\" is not a version 1.4 network");
    EXPECT_EXIT(ReadLaunchNetworkImage("wide.nnf", good.data(), good.size(), 2, 1, &net, &norm),
                testing::ExitedWithCode(1), "Launch network \"wide.nnf\"");
    EXPECT_EXIT(LaunchSolverSets::ms_instance.LoadFromDirectory("/nonexistent-disc"), testing::ExitedWithCode(1),
                "Cannot read launch network \"ball/BallGroundPass_Short.nnf\"");
}

}  // namespace
