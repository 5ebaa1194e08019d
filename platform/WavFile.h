#pragma once
// RIFF WAV files of the host mixer's sound: 48 kHz, 16-bit, stereo PCM.
//
//    0  "RIFF", 36 + data bytes, "WAVE"
//   12  "fmt ", 16, format 1 (PCM), 2 channels, 48,000 samples a second,
//       192,000 bytes a second, 4 bytes a frame, 16 bits a sample
//   36  "data", data bytes
//   44  the samples, left then right, little-endian
//
// The sizes are written as 0 when the file is opened and completed by Close,
// which the host runs on every way out but a crash or a fatal stop.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

constexpr uint32_t kWavHeaderBytes = 44;

// The header of a file holding `dataBytes` bytes of samples.
void WavHeader(uint32_t dataBytes, uint8_t out[kWavHeaderBytes]);

class WavWriter {
public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter() { Close(); }

    // Creates or truncates the file. False, with a message naming it, when
    // it cannot be opened or is not a regular file (a FIFO never blocks it).
    bool Open(const std::string& path, std::string* error);
    bool IsOpen() const { return m_File != nullptr; }

    // Appends sample pairs. A write error is reported once on standard error
    // and the file is closed; the run goes on without it.
    void Append(const int16_t* pairs, size_t count);

    // Completes the header and closes the file; nothing when not open.
    void Close();

    uint64_t DataBytes() const { return m_DataBytes; }

private:
    void Failed(const char* what);

    std::FILE* m_File = nullptr;
    std::string m_Path;
    uint64_t m_DataBytes = 0;
};

}  // namespace platform
