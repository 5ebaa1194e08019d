// Built without sanitizers and optimised (see CMakeLists.txt): this is the
// tool's inner loop.
#include "Fit.h"

#include <cmath>
#include <cstring>

namespace {

double Logistic(double s) { return 1.0 / (1.0 + std::exp(-s)); }

// A flat view of the trainable weights: every weight of every row except
// entry 0 and except the constant units' rows.
struct Layout {
    std::vector<double*> slots;
};

bool IsConstantUnit(const FitNetwork& net, size_t l, int i) { return l + 1 < net.sizes.size() && i == 1; }

Layout MakeLayout(FitNetwork& net) {
    Layout layout;
    for (size_t l = 1; l < net.sizes.size(); ++l) {
        int row = net.sizes[l - 1] + 1;
        for (int i = 1; i <= net.sizes[l]; ++i) {
            if (IsConstantUnit(net, l, i)) continue;
            for (int k = 1; k < row; ++k) layout.slots.push_back(&net.weights[l][static_cast<size_t>((i - 1) * row + k)]);
        }
    }
    return layout;
}

// Loss (mean squared error over samples and outputs) and its gradient over
// the network's own weight arrays.
//
// Samples go through the network a group of kLanes at a time, each in a lane
// of its own: a unit's sum over a short row is one long chain of dependent
// additions, and the lanes' chains run side by side. Every lane does the
// single-sample arithmetic in the single-sample order, and the shared sums
// (the loss, the gradient) take the lanes' terms in sample order, so the
// result is the same to the bit as one sample at a time.
constexpr int kLanes = 4;

struct LaneBuffers {
    // Per layer: (units + 1) x kLanes, unit-major; unit 0 stays zero.
    std::vector<std::vector<double>> act, delta;
};

template <int M>
void AddGroup(const FitNetwork& net, const FitData& data, size_t first, double scale, LaneBuffers& b, double* loss,
              std::vector<std::vector<double>>* grad) {
    const size_t layers = net.sizes.size();
    for (int j = 0; j < data.inputs; ++j)
        for (int m = 0; m < M; ++m)
            b.act[0][(static_cast<size_t>(j) + 1) * kLanes + m] = data.x[(first + m) * data.inputs + j];
    for (size_t l = 1; l < layers; ++l) {
        const int row = net.sizes[l - 1] + 1;
        const double* w = net.weights[l].data();
        const double* prev = b.act[l - 1].data();
        for (int i = 1; i <= net.sizes[l]; ++i) {
            const double* wr = w + (i - 1) * row;
            double sum[kLanes] = {};
            for (int k = 1; k < row; ++k)
                for (int m = 0; m < M; ++m) sum[m] += wr[k] * prev[k * kLanes + m];
            for (int m = 0; m < M; ++m) b.act[l][static_cast<size_t>(i) * kLanes + m] = Logistic(sum[m]);
        }
    }
    const size_t last = layers - 1;
    for (int m = 0; m < M; ++m)
        for (int j = 1; j <= net.sizes[last]; ++j) {
            double o = b.act[last][static_cast<size_t>(j) * kLanes + m];
            double e = o - data.y[(first + m) * data.outputs + (j - 1)];
            *loss += e * e;
            b.delta[last][static_cast<size_t>(j) * kLanes + m] = e * scale * o * (1.0 - o);
        }
    for (size_t l = last; l >= 1; --l) {
        const int row = net.sizes[l - 1] + 1;
        const double* w = net.weights[l].data();
        double* g = (*grad)[l].data();
        const double* prev = b.act[l - 1].data();
        double* below = b.delta[l - 1].data();
        if (l > 1) std::fill(b.delta[l - 1].begin(), b.delta[l - 1].end(), 0.0);
        for (int i = 1; i <= net.sizes[l]; ++i) {
            const double* d = &b.delta[l][static_cast<size_t>(i) * kLanes];
            bool any = false, all = true;
            for (int m = 0; m < M; ++m) any = any || d[m] != 0.0, all = all && d[m] != 0.0;
            if (!any) continue;
            double* gr = g + (i - 1) * row;
            const double* wr = w + (i - 1) * row;
            // A lane whose delta is zero adds nothing, as one sample at a
            // time skips it (adding its zero could turn a -0 into +0).
            if (all) {
                for (int k = 1; k < row; ++k) {
                    double acc = gr[k];
                    for (int m = 0; m < M; ++m) acc += d[m] * prev[k * kLanes + m];
                    gr[k] = acc;
                }
                if (l > 1)
                    for (int k = 1; k < row; ++k)
                        for (int m = 0; m < M; ++m) below[k * kLanes + m] += d[m] * wr[k];
            } else {
                for (int k = 1; k < row; ++k) {
                    double acc = gr[k];
                    for (int m = 0; m < M; ++m)
                        if (d[m] != 0.0) acc += d[m] * prev[k * kLanes + m];
                    gr[k] = acc;
                }
                if (l > 1)
                    for (int k = 1; k < row; ++k)
                        for (int m = 0; m < M; ++m)
                            if (d[m] != 0.0) below[k * kLanes + m] += d[m] * wr[k];
            }
        }
        if (l > 1)
            for (int k = 1; k < row; ++k)
                for (int m = 0; m < M; ++m) {
                    double a = prev[k * kLanes + m];
                    below[k * kLanes + m] *= a * (1.0 - a);
                }
    }
}

double LossAndGradient(const FitNetwork& net, const FitData& data, std::vector<std::vector<double>>* grad) {
    const size_t layers = net.sizes.size();
    for (size_t l = 1; l < layers; ++l) std::fill((*grad)[l].begin(), (*grad)[l].end(), 0.0);
    LaneBuffers b;
    b.act.resize(layers), b.delta.resize(layers);
    for (size_t l = 0; l < layers; ++l) {
        b.act[l].assign((static_cast<size_t>(net.sizes[l]) + 1) * kLanes, 0.0);
        b.delta[l].assign((static_cast<size_t>(net.sizes[l]) + 1) * kLanes, 0.0);
    }
    const size_t n = data.Count();
    double loss = 0.0;
    const double scale = 2.0 / static_cast<double>(n * static_cast<size_t>(data.outputs));
    size_t s = 0;
    for (; s + kLanes <= n; s += kLanes) AddGroup<kLanes>(net, data, s, scale, b, &loss, grad);
    for (; s < n; ++s) AddGroup<1>(net, data, s, scale, b, &loss, grad);
    return loss / static_cast<double>(n * static_cast<size_t>(data.outputs));
}

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0.0;
    for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

}  // namespace

void FitNetwork::Forward(const double* in, double* out) const {
    std::vector<double> prev(static_cast<size_t>(sizes[0]) + 1, 0.0), next;
    for (int j = 0; j < sizes[0]; ++j) prev[static_cast<size_t>(j) + 1] = in[j];
    for (size_t l = 1; l < sizes.size(); ++l) {
        const int row = sizes[l - 1] + 1;
        next.assign(static_cast<size_t>(sizes[l]) + 1, 0.0);
        for (int i = 1; i <= sizes[l]; ++i) {
            double sum = 0.0;
            for (int k = 1; k < row; ++k) sum += weights[l][static_cast<size_t>((i - 1) * row + k)] * prev[static_cast<size_t>(k)];
            next[static_cast<size_t>(i)] = Logistic(sum);
        }
        prev.swap(next);
    }
    for (int j = 0; j < sizes.back(); ++j) out[j] = prev[static_cast<size_t>(j) + 1];
}

FitNetwork MakeNetwork(const std::vector<int>& sizes, uint32_t seed) {
    FitNetwork net;
    net.sizes = sizes;
    net.weights.resize(sizes.size());
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    auto uniform = [&state]() {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        return static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0) * 2.0 - 1.0;
    };
    for (size_t l = 1; l < sizes.size(); ++l) {
        const int row = sizes[l - 1] + 1;
        net.weights[l].assign(static_cast<size_t>(sizes[l] * row), 0.0);
        // The first layer has no bias, so its units get a wide spread of
        // slopes; later layers start small.
        double spread = l == 1 ? 4.0 : 2.0 / std::sqrt(static_cast<double>(row - 1));
        for (int i = 1; i <= sizes[l]; ++i) {
            if (IsConstantUnit(net, l, i)) continue;
            for (int k = 1; k < row; ++k) net.weights[l][static_cast<size_t>((i - 1) * row + k)] = spread * uniform();
        }
    }
    return net;
}

FitReport Fit(FitNetwork& net, const FitData& data, int maxIterations) {
    Layout layout = MakeLayout(net);
    const size_t n = layout.slots.size();
    std::vector<std::vector<double>> gradLayers(net.weights.size());
    for (size_t l = 0; l < net.weights.size(); ++l) gradLayers[l].assign(net.weights[l].size(), 0.0);
    std::vector<double*> gradSlots;
    {
        // The same walk as the layout, over the gradient arrays.
        for (size_t l = 1; l < net.sizes.size(); ++l) {
            int row = net.sizes[l - 1] + 1;
            for (int i = 1; i <= net.sizes[l]; ++i) {
                if (IsConstantUnit(net, l, i)) continue;
                for (int k = 1; k < row; ++k) gradSlots.push_back(&gradLayers[l][static_cast<size_t>((i - 1) * row + k)]);
            }
        }
    }
    auto get = [&](std::vector<double>& x) {
        for (size_t i = 0; i < n; ++i) x[i] = *layout.slots[i];
    };
    auto set = [&](const std::vector<double>& x) {
        for (size_t i = 0; i < n; ++i) *layout.slots[i] = x[i];
    };
    auto evaluate = [&](std::vector<double>& g) {
        double f = LossAndGradient(net, data, &gradLayers);
        for (size_t i = 0; i < n; ++i) g[i] = *gradSlots[i];
        return f;
    };

    const int memory = 12;
    std::vector<std::vector<double>> sHist, yHist;
    std::vector<double> rho;
    std::vector<double> x(n), g(n), xNew(n), gNew(n), d(n), alpha(memory);
    get(x);
    double f = evaluate(g);
    FitReport report;
    for (int it = 0; it < maxIterations; ++it) {
        // Two-loop recursion for the search direction.
        d = g;
        const int m = static_cast<int>(sHist.size());
        for (int i = m - 1; i >= 0; --i) {
            alpha[static_cast<size_t>(i)] = rho[static_cast<size_t>(i)] * Dot(sHist[static_cast<size_t>(i)], d);
            for (size_t j = 0; j < n; ++j) d[j] -= alpha[static_cast<size_t>(i)] * yHist[static_cast<size_t>(i)][j];
        }
        double gamma = m > 0 ? Dot(sHist.back(), yHist.back()) / Dot(yHist.back(), yHist.back()) : 1.0 / (1.0 + std::sqrt(Dot(g, g)));
        for (double& v : d) v *= gamma;
        for (int i = 0; i < m; ++i) {
            double beta = rho[static_cast<size_t>(i)] * Dot(yHist[static_cast<size_t>(i)], d);
            for (size_t j = 0; j < n; ++j) d[j] += sHist[static_cast<size_t>(i)][j] * (alpha[static_cast<size_t>(i)] - beta);
        }
        for (double& v : d) v = -v;
        double slope = Dot(g, d);
        if (slope >= 0.0) {
            // Not a descent direction: start the memory afresh.
            sHist.clear(), yHist.clear(), rho.clear();
            for (size_t j = 0; j < n; ++j) d[j] = -g[j] * gamma;
            slope = Dot(g, d);
        }
        // Backtracking line search (Armijo).
        double step = 1.0, fNew = f;
        bool accepted = false;
        for (int tries = 0; tries < 30; ++tries) {
            for (size_t j = 0; j < n; ++j) xNew[j] = x[j] + step * d[j];
            set(xNew);
            fNew = evaluate(gNew);
            if (fNew <= f + 1e-4 * step * slope) {
                accepted = true;
                break;
            }
            step *= 0.5;
        }
        if (!accepted) {
            set(x);
            break;
        }
        std::vector<double> s(n), y(n);
        for (size_t j = 0; j < n; ++j) s[j] = xNew[j] - x[j], y[j] = gNew[j] - g[j];
        double sy = Dot(s, y);
        if (sy > 1e-16) {
            if (static_cast<int>(sHist.size()) == memory) sHist.erase(sHist.begin()), yHist.erase(yHist.begin()), rho.erase(rho.begin());
            sHist.push_back(s), yHist.push_back(y), rho.push_back(1.0 / sy);
        }
        x.swap(xNew), g.swap(gNew);
        f = fNew;
        report.iterations = it + 1;
        if (std::sqrt(Dot(g, g)) < 1e-12) break;
    }
    set(x);
    report.rms = std::sqrt(f);
    return report;
}
