/*
 * Loads, runs and writes small feed-forward networks with sigmoid neurons. ReadLaunchNetworkImage
 * splits an image into header, normalisation entries and body, and passes the body to Load, which
 * checks it before Build allocates the layers. RunNeuralNet scales inputs into the first layer,
 * lets Evaluate carry values forward, and scales the last layer back. Neurons and their inputs are
 * numbered from 1. Each run overwrites the layers' outputs, so one network cannot serve two runs
 * at the same time.
 */
#include "ball/NeuralNet.h"

#include <cmath>
#include <cstring>

#include "core/CrashScreen.h"
#include "platform/ByteOrder.h"

using platform::ReadF32LE;
using platform::ReadU32LE;
using platform::WriteF32LE;
using platform::WriteU32LE;

namespace {

constexpr size_t kHeaderSize = 72;
constexpr size_t kNormEntrySize = 16;
constexpr size_t kWeightEntrySize = 16;
constexpr size_t kInitialOutputSize = 8;
constexpr size_t kTrailerSize = 32;

// A cursor over the body that refuses to read past its end.
struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    // Once false it stays false: later reads return 0 and do not move p, so a caller may read
    // several fields and test ok once.
    bool ok = true;

    bool Has(size_t n) const { return ok && static_cast<size_t>(end - p) >= n; }
    uint32_t U32() {
        if (!Has(4)) return ok = false, 0u;
        uint32_t v = ReadU32LE(p);
        p += 4;
        return v;
    }
    float F32() {
        if (!Has(4)) return ok = false, 0.0f;
        float v = ReadF32LE(p);
        p += 4;
        return v;
    }
    void Skip(size_t n) {
        if (!Has(n)) ok = false;
        else p += n;
    }
};

// Whether the body from p holds every layer the sizes declare and the
// trailer, and whether the arrays they need stay in proportion to it: checked
// before anything is allocated, so that a short file cannot ask for a
// network of sixteen layers of 4,096 neurons. A trained network reads every
// input of every neuron, 16 bytes each for the 4 its array keeps; arrays
// beyond twice the body's bytes come only from rows the body leaves out.
bool BodyHoldsLayers(const uint8_t* p, const uint8_t* end, int layerCount, const int32_t* sizes) {
    Reader r{p, end};
    uint64_t arrayBytes = 0;
    for (int l = 0; l < layerCount; ++l) {
        const int32_t count = static_cast<int32_t>(r.U32());
        const int32_t perNeuron = static_cast<int32_t>(r.U32());
        const int32_t available = l > 0 ? sizes[l - 1] : 0;
        if (!r.ok || count != sizes[l] || perNeuron < 0 || perNeuron > available) return false;
        // For sizes 3 and 2 with all inputs listed, the first layer takes 3 * (0 + 8) = 24 bytes
        // and the second 2 * (3 * 16 + 8) = 112. Their arrays count as 32 and 60 bytes, well under
        // twice the 184-byte body, which includes the layers' counts and the trailer.
        const uint64_t layerBytes = uint64_t(count) * (uint64_t(perNeuron) * kWeightEntrySize + kInitialOutputSize);
        if (!r.Has(layerBytes)) return false;
        r.p += layerBytes;
        arrayBytes += 4 * (uint64_t(count) + 1) * (uint64_t(l > 0 ? sizes[l - 1] : 0) + 2);
    }
    const uint64_t bodyBytes = static_cast<uint64_t>(end - p);
    return r.Has(kTrailerSize) && arrayBytes <= 2 * bodyBytes;
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

// Leaves the count at 0 and the table null, so calling it again does nothing. m_input and m_output
// point at layers of the table and are not deleted on their own.
void NeuralNet::Free() {
    for (int i = 0; i < m_layerCount; ++i) {
        delete[] m_layers[i]->outputs;
        delete[] m_layers[i]->weights;
        delete m_layers[i];
    }
    delete[] m_layers;
    m_layers = nullptr;
    m_input = m_output = nullptr;
    m_layerCount = m_hiddenCount = 0;
}

void NeuralNet::SetLayer(int i, int count) {
    NeuralLayer* layer = m_layers[i];
    layer->count = count;
    layer->previous = i > 0 ? m_layers[i - 1] : nullptr;
    layer->next = i + 1 < m_layerCount ? m_layers[i + 1] : nullptr;
    // The extra element is index 0. The trailing () zeroes both arrays, so weights a file leaves
    // out count as 0.
    layer->outputs = new float[count + 1]();
    layer->weights = new float[static_cast<size_t>(count + 1) * layer->RowLength()]();
}

void NeuralNet::Build(int layerCount, const int32_t* sizes, float gain, float second, float third) {
    Free();
    m_layerCount = layerCount;
    m_hiddenCount = layerCount - 2;
    m_layers = new NeuralLayer*[layerCount];
    for (int i = 0; i < layerCount; ++i) m_layers[i] = new NeuralLayer();
    // A second loop, because SetLayer links to the next layer as well as the previous one: the
    // objects must exist before they are linked.
    for (int i = 0; i < layerCount; ++i) SetLayer(i, sizes[i]);
    m_input = m_layers[0];
    m_output = m_layers[layerCount - 1];
    m_gain = gain;
    m_trailerSecond = second;
    m_trailerThird = third;
}

// Returns -1 for a body that is cut short or inconsistent and 0 otherwise. Another version also
// gives 0 but leaves the network empty, so a caller must test Empty() as well.
int NeuralNet::Load(const uint8_t* body, size_t size) {
    Free();
    Reader r{body, body + size};
    uint32_t version = r.U32();
    if (!r.ok) return -1;
    if (version != kVersion) return 0;
    return ReadFormat4(r.p, r.end);
}

int NeuralNet::ReadFormat4(const uint8_t* p, const uint8_t* end) {
    Reader r{p, end};
    int32_t layerCount = static_cast<int32_t>(r.U32());
    r.U32();  // hidden-layer count: always layerCount - 2
    if (!r.ok || layerCount < 2 || layerCount > kMaxLayers) return -1;
    int32_t sizes[kMaxLayers];
    for (int i = 0; i < layerCount; ++i) {
        sizes[i] = static_cast<int32_t>(r.U32());
        if (sizes[i] < 1 || sizes[i] > kMaxNeurons) return -1;
    }
    if (!r.ok) return -1;
    if (!BodyHoldsLayers(r.p, r.end, layerCount, sizes)) return -1;
    Build(layerCount, sizes, 1.0f, 0.05f, 0.5f);
    for (int l = 0; l < layerCount && r.ok; ++l) {
        NeuralLayer* layer = m_layers[l];
        int32_t count = static_cast<int32_t>(r.U32());
        int32_t perNeuron = static_cast<int32_t>(r.U32());
        int32_t available = layer->previous ? layer->previous->count : 0;
        if (!r.ok || count != layer->count || perNeuron < 0 || perNeuron > available) {
            r.ok = false;
            break;
        }
        for (int i = 1; i <= count && r.ok; ++i) {
            if (!r.Has(static_cast<size_t>(perNeuron) * kWeightEntrySize + kInitialOutputSize)) {
                r.ok = false;
                break;
            }
            // perNeuron may be less than the previous layer's count; the weights beyond it keep
            // the zero from SetLayer. The first layer has no previous one, so perNeuron must be 0
            // there and no row is needed.
            float* row = perNeuron > 0 ? layer->Row(i) : nullptr;
            for (int k = 1; k <= perNeuron; ++k) {
                row[k] = r.F32();
                r.Skip(kWeightEntrySize - 4);
            }
            layer->outputs[i] = r.F32();
            r.Skip(kInitialOutputSize - 4);
        }
    }
    if (r.ok && r.Has(kTrailerSize)) {
        m_trailerFirst = r.F32();
        m_trailerSecond = r.F32();
        m_trailerThird = r.F32();
        m_gain = r.F32();
        m_trailerFifth = r.F32();
        m_trailerSixth = r.F32();
        m_trailerSeventh = r.F32();
        m_trailerInt = static_cast<int32_t>(r.U32());
        return 0;
    }
    // A failure part way drops the layers already built, so the network ends up either whole or
    // empty.
    Free();
    return -1;
}

// Works from the given layer towards the last, so a layer's outputs are final before the next one
// reads them. With weights 2 and -1, inputs 0.5 and 1 and gain 1, s is 0 and the output 0.5. No
// loop here writes index 0 of outputs, so the k = 0 term stays 0.
void NeuralNet::Evaluate(NeuralLayer* layer, float gain) {
    for (; layer && layer->next; layer = layer->next) {
        NeuralLayer* next = layer->next;
        for (int i = 1; i <= next->count; ++i) {
            const float* row = next->Row(i);
            float s = 0.0f;
            for (int k = 0; k <= layer->count; ++k) s += row[k] * layer->outputs[k];
            next->outputs[i] = 1.0f / (1.0f + std::exp(-gain * s));
        }
    }
}

// With minimum 10 and scale 0.05, an input of 20 becomes 0.5, while 40 becomes 1.5 and is clamped
// to 1. Outputs take the inverse: 0.5 / 0.05 + 10 = 20. An empty network leaves the caller's
// outputs untouched.
void RunNeuralNet(NeuralNet& net, const LaunchNormalisation& norm, const float* inputs, float* outputs) {
    if (net.Empty()) return;
    NeuralLayer* in = net.m_input;
    for (int j = 0; j < in->count; ++j)
        in->outputs[j + 1] = Clamp01((inputs[j] - norm.inputMinimum[j]) * norm.inputScale[j]);
    NeuralNet::Evaluate(in, net.m_gain);
    const NeuralLayer* out = net.m_output;
    for (int j = 0; j < out->count; ++j) outputs[j] = out->outputs[j + 1] / norm.outputScale[j] + norm.outputMinimum[j];
}

void ReadLaunchNetworkImage(const char* name, const uint8_t* data, size_t size, int inputs, int outputs,
                            NeuralNet* net, LaunchNormalisation* norm) {
    const size_t normBytes = static_cast<size_t>(inputs + outputs) * kNormEntrySize;
    if (size < kHeaderSize + normBytes) FatalErrorf("Launch network \"%s\" is cut short", name);
    const uint8_t* p = data + kHeaderSize;
    *norm = LaunchNormalisation();
    for (int j = 0; j < inputs + outputs; ++j, p += kNormEntrySize) {
        float minimum = ReadF32LE(p + 8), scale = ReadF32LE(p + 12);
        // RunNeuralNet divides by the output scales, so zero must not get through; written as a
        // negated comparison, the test also rejects NaN.
        if (!(scale > 0.0f) || !std::isfinite(scale) || !std::isfinite(minimum))
            FatalErrorf("Launch network \"%s\" has a bad normalisation entry", name);
        (j < inputs ? norm->inputMinimum : norm->outputMinimum).push_back(minimum);
        (j < inputs ? norm->inputScale : norm->outputScale).push_back(scale);
    }
    if (net->Load(p, size - kHeaderSize - normBytes) != 0)
        FatalErrorf("Launch network \"%s\" is cut short or its sizes do not fit together", name);
    if (net->Empty()) FatalErrorf("Launch network \"%s\" is not a version 1.4 network", name);
    // RunNeuralNet indexes the caller's arrays and norm by the layers' counts, so a mismatch would
    // run past their ends.
    if (net->m_input->count != inputs || net->m_output->count != outputs)
        FatalErrorf("Launch network \"%s\" has %d inputs and %d outputs, not %d and %d", name, net->m_input->count,
                    net->m_output->count, inputs, outputs);
}

// Writes the fields in the order ReadLaunchNetworkImage and Load read them, so a change to one
// side needs the same change to the other. Weights of 0 are written too, as perNeuron is the whole
// previous layer.
std::vector<uint8_t> WriteLaunchNetworkImage(const NeuralNet& net, const LaunchNormalisation& norm,
                                             const char* headerText) {
    std::vector<uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), "NNF1", 4);
    size_t textLength = std::strlen(headerText);
    // Offset 8 plus 64 bytes exactly fills the 72-byte header. Longer text is cut, and text of 64
    // or more characters has no terminating zero.
    std::memcpy(out.data() + 8, headerText, textLength < 64 ? textLength : 64);
    auto put32 = [&out](uint32_t v) {
        uint8_t b[4];
        WriteU32LE(b, v);
        out.insert(out.end(), b, b + 4);
    };
    auto putF = [&out](float f) {
        uint8_t b[4];
        WriteF32LE(b, f);
        out.insert(out.end(), b, b + 4);
    };
    // The two unread floats of an entry keep the range's far end and 0.
    for (size_t j = 0; j < norm.inputScale.size(); ++j) {
        putF(norm.inputMinimum[j] + 1.0f / norm.inputScale[j]), putF(0.0f);
        putF(norm.inputMinimum[j]), putF(norm.inputScale[j]);
    }
    for (size_t j = 0; j < norm.outputScale.size(); ++j) {
        putF(norm.outputMinimum[j] + 1.0f / norm.outputScale[j]), putF(0.0f);
        putF(norm.outputMinimum[j]), putF(norm.outputScale[j]);
    }
    put32(NeuralNet::kVersion);
    put32(static_cast<uint32_t>(net.m_layerCount));
    put32(static_cast<uint32_t>(net.m_layerCount - 2));
    for (int l = 0; l < net.m_layerCount; ++l) put32(static_cast<uint32_t>(net.Layer(l)->count));
    for (int l = 0; l < net.m_layerCount; ++l) {
        const NeuralLayer* layer = net.Layer(l);
        int perNeuron = layer->previous ? layer->previous->count : 0;
        put32(static_cast<uint32_t>(layer->count));
        put32(static_cast<uint32_t>(perNeuron));
        for (int i = 1; i <= layer->count; ++i) {
            for (int k = 1; k <= perNeuron; ++k) putF(layer->Row(i)[k]), putF(0.0f), putF(0.0f), putF(0.0f);
            putF(0.0f), putF(0.0f);  // initial output: the network starts cleared
        }
    }
    // Gain is the fourth of the eight trailer values, matching the order in ReadFormat4.
    putF(net.m_trailerFirst), putF(net.m_trailerSecond), putF(net.m_trailerThird), putF(net.m_gain);
    putF(net.m_trailerFifth), putF(net.m_trailerSixth), putF(net.m_trailerSeventh);
    put32(static_cast<uint32_t>(net.m_trailerInt));
    return out;
}
