#pragma once
// MPEG-2 program streams as our ".pss" movies use them: pack headers, PES
// packets of the video stream (0xE0, the unit's picture stream) and of
// private stream 1 (0xBD, the audio: a 40-byte header, then 16-bit PCM),
// padding (0xBE) and the program end code. The writer makes them for our
// tools; the demultiplexer hands each packet's payload and time stamps on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::pss {

constexpr uint8_t kVideoStream = 0xE0;
constexpr uint8_t kPrivateStream1 = 0xBD;
constexpr uint8_t kPaddingStream = 0xBE;
constexpr int64_t kNoTimeStamp = -1;

struct Packet {
    uint8_t streamId = 0;
    const uint8_t* payload = nullptr;
    size_t size = 0;
    int64_t pts = kNoTimeStamp;  // 90 kHz
    int64_t dts = kNoTimeStamp;
    size_t offset = 0;  // of the packet's start code in the stream
};

// Walks the whole stream; every PES packet of a stream goes to `packet`.
// Answers "" or what was wrong, with its byte offset.
std::string Demultiplex(const uint8_t* data, size_t size, const std::function<void(const Packet&)>& packet);

class Writer {
public:
    // One pack header, then the payload cut into PES packets of at most
    // 2,000 bytes; the first carries the time stamps (dts < 0: none).
    void Add(uint8_t streamId, const uint8_t* payload, size_t size, int64_t pts, int64_t dts = kNoTimeStamp);
    // The program end code; answers the stream.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace platform::pss
