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

// The streaming form: takes whole packets from the start of `data` and stops
// before one that the bytes cut short (more may come) or one of the two
// streams that `packet` refuses (false: no room yet; it is offered again).
// *consumed: the bytes taken; *ended once the end code was taken. Answers ""
// or what was wrong, with its byte offset from `data`.
std::string DemultiplexSome(const uint8_t* data, size_t size, const std::function<bool(const Packet&)>& packet,
                            size_t* consumed, bool* ended);

// The video stream of our movies begins with a sequence header: the start
// code 00 00 01 B3, then width and height in pixels (12 bits each) and a
// byte of pictures per second; the unit's pictures follow
// (platform/IpuCodec.h), and the stream-end code.
constexpr uint32_t kSequenceHeaderCode = 0x000001B3;
constexpr size_t kSequenceHeaderBytes = 8;
void PutSequenceHeader(std::vector<uint8_t>& out, int width, int height, int picturesPerSecond);

// The audio stream's first 40 bytes (little-endian): "APCM", the header's
// size (40), samples a second (48,000), channels (2), bits a sample (16),
// the bytes of PCM that follow, zeros. The PCM is interleaved left, right.
constexpr size_t kAudioHeaderBytes = 40;
struct AudioHeader {
    uint32_t rate = 48000;
    uint16_t channels = 2;
    uint16_t bits = 16;
    uint32_t dataBytes = 0;
};
void PutAudioHeader(uint8_t out[kAudioHeaderBytes], const AudioHeader& header);
// "" or why the bytes are not a header the host plays (48 kHz 16-bit stereo).
std::string ReadAudioHeader(const uint8_t bytes[kAudioHeaderBytes], AudioHeader* header);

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
