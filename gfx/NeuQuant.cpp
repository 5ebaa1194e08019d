/*
 * Reduces an RGB image to a palette of kNetSize colours by training a line of neurons on sampled
 * pixels, and then finds the palette entry nearest to a given colour. Run does the whole training
 * and has to come before Search and Colour. Learn and the extra passes over the rectangles pull
 * neurons towards pixels in scaled integers, after which Unbias brings them back to 0..255 and
 * BuildIndex sorts them by green. Search depends on that order and returns positions in the sorted
 * table, which Colour takes.
 */
#include "gfx/NeuQuant.h"

#include <cstdlib>

namespace {

constexpr int kNetBiasShift = 4;  // colour values scaled by 16
constexpr int kCycles = 100;
constexpr int kIntBiasShift = 16;
constexpr int kIntBias = 1 << kIntBiasShift;
constexpr int kGammaShift = 10;
constexpr int kBetaShift = 10;
// One win adds 64 to a neuron's frequency and takes 65536 from its bias. Contest shifts that bias
// right by 12, giving 16, so a win makes the neuron look one colour level farther away.
constexpr int kBeta = kIntBias >> kBetaShift;
constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
constexpr int kInitRad = NeuQuant::kNetSize >> 3;  // 32 neurons
constexpr int kRadiusBiasShift = 6;
constexpr int kRadiusBias = 1 << kRadiusBiasShift;
constexpr int kInitRadius = kInitRad * kRadiusBias;  // 2048
constexpr int kRadiusDec = 30;
constexpr int kAlphaBiasShift = 10;
constexpr int kInitAlpha = 1 << kAlphaBiasShift;  // 1024
constexpr int kRadBiasShift = 8;
constexpr int kRadBias = 1 << kRadBiasShift;
// Neighbour weights carry 18 fraction bits: at most 262144 times a scaled difference of 4080,
// which still fits a 32-bit int.
constexpr int kAlphaRadBiasShift = kAlphaBiasShift + kRadBiasShift;
constexpr int kAlphaRadBias = 1 << kAlphaRadBiasShift;
constexpr int kPrimes[4] = {499, 491, 487, 503};

}  // namespace

// The pixels are kept by pointer, so they must stay valid until Run returns. The neurons start as
// a grey ramp, evenly spaced from black upwards.
NeuQuant::NeuQuant(const uint8_t* rgb, int width, int height, int sampleFactor)
    : m_pixels(rgb), m_width(width), m_height(height),
      m_sampleFactor(sampleFactor < 1 ? 1 : sampleFactor > 30 ? 30 : sampleFactor) {
    for (int i = 0; i < kNetSize; ++i) {
        const int v = (i << (kNetBiasShift + 8)) / kNetSize;
        m_network[i][0] = m_network[i][1] = m_network[i][2] = v;
        // The fourth element is the neuron's starting position; BuildIndex moves it along with the
        // colour.
        m_network[i][3] = i;
        m_freq[i] = kIntBias / kNetSize;
        m_bias[i] = 0;
    }
    for (int& x : m_netIndex) x = 0;
}

// The weight falls off with the square of the distance. With rad 32 and alpha 1024, distance 16
// gets 1024 * 192, three quarters of the full 262144. A rad of 0 never enters the loop, so nothing
// is divided by zero.
void NeuQuant::SetRadiusPowers(int rad, int alpha) {
    for (int i = 0; i < rad && i < 32; ++i) m_radPower[i] = alpha * (((rad * rad - i * i) * kRadBias) / (rad * rad));
}

// Two winners are found: the closest neuron is charged for the win, but the one returned for
// training is the closest after bias. Neurons that win often thus give way to neglected ones,
// which spreads the palette.
int NeuQuant::Contest(int r, int g, int b) {
    int bestd = 0x7FFFFFFF, bestbiasd = bestd, bestpos = -1, bestbiaspos = -1;
    for (int i = 0; i < kNetSize; ++i) {
        const int* n = m_network[i];
        const int dist = std::abs(n[0] - r) + std::abs(n[1] - g) + std::abs(n[2] - b);
        if (dist < bestd) {
            bestd = dist;
            bestpos = i;
        }
        const int biasdist = dist - (m_bias[i] >> (kIntBiasShift - kNetBiasShift));
        if (biasdist < bestbiasd) {
            bestbiasd = biasdist;
            bestbiaspos = i;
        }
        // Frequency decays by 1/1024 and the loss is paid back as bias; below 1024 the shift gives
        // 0 and neither changes.
        const int betafreq = m_freq[i] >> kBetaShift;
        m_freq[i] -= betafreq;
        m_bias[i] += betafreq << kGammaShift;
    }
    m_freq[bestpos] += kBeta;
    m_bias[bestpos] -= kBetaGamma;
    return bestbiaspos;
}

// At the starting alpha of 1024 the neuron jumps right onto the colour; later it moves only a
// fraction of the way.
void NeuQuant::AlterSingle(int alpha, int i, int r, int g, int b) {
    int* n = m_network[i];
    n[0] -= (alpha * (n[0] - r)) / kInitAlpha;
    n[1] -= (alpha * (n[1] - g)) / kInitAlpha;
    n[2] -= (alpha * (n[2] - b)) / kInitAlpha;
}

void NeuQuant::AlterNeighbours(int rad, int i, int r, int g, int b) {
    // Both limits are exclusive. For neuron 5 with rad 32, lo is -1 and hi 37, so 4 down to 0 and
    // 6 up to 36 move. Weights start at index 1 because AlterSingle has already moved the winner.
    const int lo = i - rad < -1 ? -1 : i - rad;
    const int hi = i + rad > kNetSize ? kNetSize : i + rad;
    int j = i + 1, k = i - 1, m = 1;
    while (j < hi || k > lo) {
        const int a = m_radPower[m++];
        if (j < hi) {
            int* p = m_network[j++];
            p[0] -= (a * (p[0] - r)) / kAlphaRadBias;
            p[1] -= (a * (p[1] - g)) / kAlphaRadBias;
            p[2] -= (a * (p[2] - b)) / kAlphaRadBias;
        }
        if (k > lo) {
            int* p = m_network[k--];
            p[0] -= (a * (p[0] - r)) / kAlphaRadBias;
            p[1] -= (a * (p[1] - g)) / kAlphaRadBias;
            p[2] -= (a * (p[2] - b)) / kAlphaRadBias;
        }
    }
}

void NeuQuant::Learn() {
    const int length = m_width * m_height * 3;
    if (length < 3) return;
    const int samplePixels = length / (3 * m_sampleFactor);
    int delta = samplePixels / kCycles;
    if (delta == 0) delta = 1;
    const int alphaDec = 30 + (m_sampleFactor - 1) / 3;
    int alpha = kInitAlpha, radius = kInitRadius;
    int rad = radius >> kRadiusBiasShift;
    // A radius of 1 reaches no neighbour under the exclusive limits, so it counts as none.
    if (rad <= 1) rad = 0;
    SetRadiusPowers(rad, alpha);
    // A prime that does not divide the length makes the walk reach every pixel before repeating
    // one, scattering the samples over the image. The last prime is the untested fallback.
    int step = 3 * kPrimes[3];
    for (int p = 0; p < 3; ++p)
        if (length % kPrimes[p] != 0) {
            step = 3 * kPrimes[p];
            break;
        }
    int at = 0;
    for (int i = 0; i < samplePixels;) {
        const int r = m_pixels[at] << kNetBiasShift, g = m_pixels[at + 1] << kNetBiasShift,
                  b = m_pixels[at + 2] << kNetBiasShift;
        const int j = Contest(r, g, b);
        AlterSingle(alpha, j, r, g, b);
        if (rad) AlterNeighbours(rad, j, r, g, b);
        // An image smaller than the step may wrap several times: with 100 pixels, 1497 less four
        // times 300 gives 297, the last pixel.
        at += step;
        while (at >= length) at -= length;
        ++i;
        // Rate and radius shrink about 100 times over a large image; the first time, alpha goes
        // from 1024 to 990 and rad from 32 to 30.
        if (i % delta == 0) {
            alpha -= alpha / alphaDec;
            radius -= radius / kRadiusDec;
            rad = radius >> kRadiusBiasShift;
            if (rad <= 1) rad = 0;
            SetRadiusPowers(rad, alpha);
        }
    }
    // Run goes on with these final values, and m_radPower still matches them.
    m_alpha = alpha;
    m_rad = rad;
}

void NeuQuant::Unbias() {
    for (auto& n : m_network)
        for (int c = 0; c < 3; ++c) {
            // Adding half a level rounds to nearest: 2047 becomes 128, not 127.
            const int v = (n[c] + (1 << (kNetBiasShift - 1))) >> kNetBiasShift;
            n[c] = v > 255 ? 255 : v < 0 ? 0 : v;
        }
}

// Needs Unbias first, since green values are used as indexes into m_netIndex. A selection sort
// orders the neurons by green, and each green value gets the position where Search begins.
void NeuQuant::BuildIndex() {
    int previous = 0, start = 0;
    for (int i = 0; i < kNetSize; ++i) {
        int smallest = i, smallestValue = m_network[i][1];
        for (int j = i + 1; j < kNetSize; ++j)
            if (m_network[j][1] < smallestValue) {
                smallest = j;
                smallestValue = m_network[j][1];
            }
        if (i != smallest)
            for (int c = 0; c < 4; ++c) {
                const int t = m_network[smallest][c];
                m_network[smallest][c] = m_network[i][c];
                m_network[i][c] = t;
            }
        if (smallestValue != previous) {
            // A green that occurs gets the middle of its run, one that doesn't the start of the
            // next run. If 10 fills positions 4 to 6 and 14 starts at 7, then 10 maps to 5, and 11
            // to 13 map to 7.
            m_netIndex[previous] = (start + i) >> 1;
            for (int j = previous + 1; j < smallestValue; ++j) m_netIndex[j] = i;
            previous = smallestValue;
            start = i;
        }
    }
    m_netIndex[previous] = (start + kNetSize - 1) >> 1;
    for (int j = previous + 1; j < 256; ++j) m_netIndex[j] = kNetSize - 1;
}

void NeuQuant::Run(const KitRect* rects, int rectCount) {
    Learn();
    // Small logos: each of their pixels once more, at the final rate.
    for (int k = 0; k < rectCount; ++k) {
        const KitRect& q = rects[k];
        for (int y = q.y; y < q.y + q.height; ++y)
            for (int x = q.x; x < q.x + q.width; ++x) {
                // Parts of a rectangle outside the image are skipped.
                if (x < 0 || y < 0 || x >= m_width || y >= m_height) continue;
                const uint8_t* p = m_pixels + 3 * (y * m_width + x);
                const int r = p[0] << kNetBiasShift, g = p[1] << kNetBiasShift, b = p[2] << kNetBiasShift;
                const int j = Contest(r, g, b);
                AlterSingle(m_alpha, j, r, g, b);
                if (m_rad) AlterNeighbours(m_rad, j, r, g, b);
            }
    }
    Unbias();
    BuildIndex();
}

// Walks outwards from the green index in both directions, comparing the sum of absolute
// differences. Since the table is sorted by green, a direction ends once its green difference
// alone reaches the best distance. The start of 1000 is above the largest possible 765, so the
// first entry is always taken; on a tie the earlier find stays.
int NeuQuant::Search(uint8_t r, uint8_t g, uint8_t b) const {
    int bestd = 1000, best = -1;
    int i = m_netIndex[g], j = i - 1;
    while (i < kNetSize || j >= 0) {
        if (i < kNetSize) {
            const int* p = m_network[i];
            int dist = p[1] - g;
            if (dist >= bestd) {
                i = kNetSize;
            } else {
                ++i;
                if (dist < 0) dist = -dist;
                int a = p[0] - r;
                dist += a < 0 ? -a : a;
                if (dist < bestd) {
                    a = p[2] - b;
                    dist += a < 0 ? -a : a;
                    if (dist < bestd) {
                        bestd = dist;
                        best = i - 1;
                    }
                }
            }
        }
        if (j >= 0) {
            const int* p = m_network[j];
            // Downwards the difference is reversed so that it grows as green falls.
            int dist = g - p[1];
            if (dist >= bestd) {
                j = -1;
            } else {
                --j;
                if (dist < 0) dist = -dist;
                int a = p[0] - r;
                dist += a < 0 ? -a : a;
                if (dist < bestd) {
                    a = p[2] - b;
                    dist += a < 0 ? -a : a;
                    if (dist < bestd) {
                        bestd = dist;
                        best = j + 1;
                    }
                }
            }
        }
    }
    return best < 0 ? 0 : best;
}

void NeuQuant::Colour(int i, uint8_t out[3]) const {
    out[0] = static_cast<uint8_t>(m_network[i][0]);
    out[1] = static_cast<uint8_t>(m_network[i][1]);
    out[2] = static_cast<uint8_t>(m_network[i][2]);
}
