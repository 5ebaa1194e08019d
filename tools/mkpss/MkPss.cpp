/*
 * Interleaves encoded pictures and PCM sound into one program stream. Each picture goes out as a
 * video packet, followed by the stretch of sound that plays during it, and pairsSent carries the
 * sound's position from one picture to the next. TonePcm makes sound in the layout that the
 * interleaving cuts up, four bytes a stereo pair. The movie's rate is a divisor and must not be
 * zero.
 */
#include "tools/mkpss/MkPss.h"

#include <cmath>

#include "platform/ByteOrder.h"
#include "platform/ProgramStream.h"

namespace pss = platform::pss;

std::vector<uint8_t> MakeProgramStream(const ProgramStreamMovie& movie,
                                       const platform::ipu::EncoderSettings& settings) {
    pss::Writer writer;
    const size_t count = movie.pictures.size();
    const uint64_t pcmPairs = movie.pcm.size() / 4;
    uint64_t pairsSent = 0;
    for (size_t k = 0; k < count; ++k) {
        std::vector<uint8_t> video;
        if (k == 0) pss::PutSequenceHeader(video, movie.width, movie.height, movie.rate);
        platform::ipu::BitWriter bits;
        platform::ipu::EncodeIntraPicture(movie.pictures[k], movie.width, movie.height, settings, bits);
        const std::vector<uint8_t> picture = bits.Take();
        video.insert(video.end(), picture.begin(), picture.end());
        // At 25 pictures a second picture 1 is stamped 3600, picture 2 7200.
        const int64_t pts = int64_t(k) * 90000 / movie.rate;
        writer.Add(pss::kVideoStream, video.data(), video.size(), pts);
        if (pcmPairs == 0) continue;
        // The sound of this picture's time.
        const uint64_t until = k + 1 == count ? pcmPairs : (uint64_t(k) + 1) * 48000 / uint64_t(movie.rate);
        std::vector<uint8_t> audio;
        // The header travels once, in the same packet as the first samples.
        if (k == 0) {
            uint8_t header[pss::kAudioHeaderBytes];
            pss::AudioHeader h;
            h.dataBytes = uint32_t(movie.pcm.size());
            pss::PutAudioHeader(header, h);
            audio.assign(header, header + sizeof header);
        }
        // `until` is counted from the start, so rounding does not add up: at 7 pictures a second
        // it runs 6857, 13714, 20571. Sound that ends early is clamped here, and later pictures
        // then get no audio packet.
        const uint64_t end = until < pcmPairs ? until : pcmPairs;
        audio.insert(audio.end(), movie.pcm.begin() + ptrdiff_t(pairsSent * 4), movie.pcm.begin() + ptrdiff_t(end * 4));
        // Stamped with the first pair in the packet: after 1920 pairs that is 3600, level with
        // picture 1 at rate 25.
        if (!audio.empty()) writer.Add(pss::kPrivateStream1, audio.data(), audio.size(), int64_t(pairsSent) * 90000 / 48000);
        pairsSent = end;
    }
    const uint8_t streamEnd[4] = {0x00, 0x00, 0x01, 0xB1};
    writer.Add(pss::kVideoStream, streamEnd, sizeof streamEnd, pss::kNoTimeStamp);
    return writer.Finish();
}

std::vector<uint8_t> TonePcm(int hz, uint32_t pairs) {
    std::vector<uint8_t> pcm(size_t(pairs) * 4);
    const uint32_t fade = 480;
    for (uint32_t i = 0; i < pairs; ++i) {
        double gain = 0.25;
        // The ramps multiply, so a tone under 960 pairs gets both at once; the first and the last
        // pair come out as 0.
        if (i < fade) gain *= double(i) / fade;
        if (pairs - 1 - i < fade) gain *= double(pairs - 1 - i) / fade;
        const auto v = int16_t(std::lround(32767.0 * gain * std::sin(2 * M_PI * hz * double(i) / 48000.0)));
        platform::WriteU16LE(&pcm[size_t(i) * 4], uint16_t(v));
        platform::WriteU16LE(&pcm[size_t(i) * 4 + 2], uint16_t(v));
    }
    return pcm;
}
