#pragma once
// The four kinds of work the image-processing unit's manager queues: the
// intra decode of one picture into 32- or 16-bit macroblocks, the PACK of
// 32-bit macroblocks into 16-bit or 4-bit indexed ones, and the loads of the
// colour table and of the alpha thresholds.
#include <cstdint>

#include "render/IPUManager.h"

class IPURGBBlockImage;

// Where a decode or pack job's macroblocks end up once it is finished.
struct IPUOutput {
    uint8_t* m_outputImage = nullptr;
    IPURGBBlockImage* m_image = nullptr;
    int32_t m_direct = 0;
    uint32_t m_bytesPerMacroblock = 1024;
    uint32_t m_bytesPerLine = 64;
    int m_pixelFormat = 0;
    int32_t m_rgb16 = 0;
    int m_columns = 0;
    int m_rows = 0;
    uint32_t m_gsAddress = kIpuNoGsAddress;
};

// Shared by the decode and pack jobs: the output registration and the
// finish (ready flag, upload or raster copy).
class IPUOutputJob : public IPUJob {
public:
    ~IPUOutputJob() override;
    void Finish() override;

    IPUOutput m_out;

protected:
    // Starts channel 3 to the record, the direct output, or (with neither) a
    // buffer of the job's own that the finish copies from.
    void RegisterOutput();
    // Copies `source` macroblocks into the output image in raster order.
    void RasterCopy(const uint8_t* source) const;

private:
    uint8_t* m_ownBuffer = nullptr;
};

class IPUDecodeJob : public IPUOutputJob {
public:
    void Run() override;

    const uint8_t* m_input = nullptr;
    uint32_t m_inputSize = 0;
    IPUFeeder m_feeder = nullptr;
    void* m_feederArgument = nullptr;
};

class IPUPackJob : public IPUOutputJob {
public:
    void Run() override;

    // The 32-bit macroblocks: an address, or the decode job that ran
    // before this one (its output buffer).
    const uint8_t* m_input = nullptr;
    const IPUDecodeJob* m_inputJob = nullptr;
    // An input larger than one transfer goes block by block.
    struct Feed {
        const uint8_t* next = nullptr;
        uint32_t left = 0;
    } m_feed;
};

class IPUSetColourTableJob : public IPUJob {
public:
    void Run() override;

    alignas(16) uint8_t m_table[32] = {};
};

class IPUSetThresholdJob : public IPUJob {
public:
    void Run() override;

    uint32_t m_threshold0 = 0;
    uint32_t m_threshold1 = 0;
};
