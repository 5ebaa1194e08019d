#pragma once
// The self-organising colour network that reduces a composed kit part to
// 256 colours: 256 neurons learn the picture's colours from a sample of its
// pixels; small protected rectangles (sponsor logos, the badge) are shown
// to the network once more so that their colours survive. Mapping searches
// the neurons sorted by green from the pixel's green.
#include <cstdint>

struct KitRect {
    int x, y, width, height;
};

class NeuQuant {
public:
    static constexpr int kNetSize = 256;

    // rgb: width x height pixels of 3 bytes; sampleFactor 1 (every pixel)
    // to 30.
    NeuQuant(const uint8_t* rgb, int width, int height, int sampleFactor);
    // Learns, then presents each protected rectangle's pixels once more,
    // then unbiases and sorts the network.
    void Run(const KitRect* rects, int rectCount);
    // The neuron nearest the colour.
    int Search(uint8_t r, uint8_t g, uint8_t b) const;
    // Colour of neuron i (after Run).
    void Colour(int i, uint8_t out[3]) const;

private:
    void Learn();
    int Contest(int r, int g, int b);
    void AlterSingle(int alpha, int i, int r, int g, int b);
    void AlterNeighbours(int rad, int i, int r, int g, int b);
    void SetRadiusPowers(int rad, int alpha);
    void Unbias();
    void BuildIndex();

    const uint8_t* m_pixels;
    int m_width, m_height, m_sampleFactor;
    int m_network[kNetSize][4];  // r, g, b, original index
    int m_bias[kNetSize];
    int m_freq[kNetSize];
    int m_radPower[32];
    int m_netIndex[256];
    int m_alpha = 0, m_rad = 0;
};
