#pragma once
// Fits a small feed-forward network of logistic units without bias terms to
// normalised data by full-batch L-BFGS. Every hidden layer's first unit has
// zero weights and so puts out a constant 0.5: the next layer's bias.
#include <cstddef>
#include <cstdint>
#include <vector>

struct FitData {
    int inputs = 0, outputs = 0;
    std::vector<double> x;  // samples x inputs, each in [0, 1]
    std::vector<double> y;  // samples x outputs, each strictly inside (0, 1)
    size_t Count() const { return inputs ? x.size() / static_cast<size_t>(inputs) : 0; }
};

struct FitNetwork {
    std::vector<int> sizes;  // input layer first
    // Per layer l >= 1: sizes[l] rows of (sizes[l - 1] + 1) weights, entry 0 unused.
    std::vector<std::vector<double>> weights;

    void Forward(const double* in, double* out) const;
};

struct FitReport {
    double rms = 0.0;  // in normalised output units
    int iterations = 0;
};

FitNetwork MakeNetwork(const std::vector<int>& sizes, uint32_t seed);
FitReport Fit(FitNetwork& net, const FitData& data, int maxIterations);
