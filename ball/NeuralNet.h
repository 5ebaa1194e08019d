#pragma once
// Small fully connected feed-forward networks that solve ball launches, and
// their ".nnf" files: a 72-byte header, the input and output normalisation,
// the network body and a trailer. There is no bias term: entry 0 of every
// output array and weight row stays zero, so a network that needs an offset
// carries a hidden unit with zero weights (a constant 0.5).
#include <cstddef>
#include <cstdint>
#include <vector>

struct NeuralLayer {
    int32_t count = 0;
    float* outputs = nullptr;  // count + 1 entries, entry 0 unused
    float* weights = nullptr;  // (count + 1) rows of (previous count + 1)
    NeuralLayer* previous = nullptr;
    NeuralLayer* next = nullptr;

    int RowLength() const { return previous ? previous->count + 1 : 1; }
    float* Row(int neuron) { return weights + neuron * RowLength(); }
    const float* Row(int neuron) const { return weights + neuron * RowLength(); }
};

class NeuralNet {
public:
    static constexpr uint32_t kVersion = (1u << 16) | 4u;
    static constexpr int kMaxLayers = 16;
    static constexpr int kMaxNeurons = 4096;

    NeuralNet() = default;
    ~NeuralNet() { Free(); }
    NeuralNet(const NeuralNet&) = delete;
    NeuralNet& operator=(const NeuralNet&) = delete;

    // Reads a body. A version other than 1.4 leaves the network without
    // layers. Returns 0, or -1 when the body is cut short or its sizes do not
    // fit together (the network is then left without layers).
    int Load(const uint8_t* body, size_t size);
    void Build(int layerCount, const int32_t* sizes, float gain, float second, float third);
    void Free();
    // Runs from layer to the output layer.
    static void Evaluate(NeuralLayer* layer, float gain);

    bool Empty() const { return m_layerCount == 0; }
    int LayerCount() const { return m_layerCount; }
    NeuralLayer* Layer(int i) const { return m_layers[i]; }

    NeuralLayer* m_input = nullptr;
    NeuralLayer* m_output = nullptr;
    NeuralLayer** m_layers = nullptr;
    float m_trailerThird = 0.0f;
    float m_trailerSecond = 0.0f;
    float m_gain = 0.0f;
    float m_trailerFifth = 0.0f;
    float m_trailerSixth = 0.0f;
    int32_t m_hiddenCount = 0;
    int32_t m_layerCount = 0;
    float m_trailerFirst = 0.0f;
    int32_t m_trailerInt = 0;
    float m_trailerSeventh = -1.0f;

private:
    int ReadFormat4(const uint8_t* p, const uint8_t* end);
    void SetLayer(int i, int count);
};

// Per network: input scales, output scales, input minimums, output minimums.
struct LaunchNormalisation {
    std::vector<float> inputScale, outputScale, inputMinimum, outputMinimum;
};

// Normalises and clamps the inputs, evaluates and de-normalises the outputs.
// A network without layers leaves the outputs untouched.
void RunNeuralNet(NeuralNet& net, const LaunchNormalisation& norm, const float* inputs, float* outputs);

// Reads one whole ".nnf" image: the network with `inputs` inputs and
// `outputs` outputs. Stops through FatalErrorf naming the file when the image
// is cut short, its version is not 1.4, or its layers do not match the counts.
void ReadLaunchNetworkImage(const char* name, const uint8_t* data, size_t size, int inputs, int outputs,
                            NeuralNet* net, LaunchNormalisation* norm);

// Writes a ".nnf" image of a built network; the header text is the tool's
// own (cut at 64 bytes).
std::vector<uint8_t> WriteLaunchNetworkImage(const NeuralNet& net, const LaunchNormalisation& norm,
                                             const char* headerText);
