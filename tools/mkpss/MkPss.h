#pragma once
// The ".pss" program streams that the full-screen movie player plays
// (gfx/MoviePlayer.h), made with our intra encoder: the video stream (a
// sequence header, the unit's pictures, the stream-end code) and, with a
// tone, the audio stream (the 40-byte header, then 16-bit stereo PCM at
// 48 kHz), interleaved picture by picture in packs with their time stamps.
#include <cstdint>
#include <vector>

#include "platform/IpuCodec.h"

struct ProgramStreamMovie {
    int width = 0;
    int height = 0;
    int rate = 25;  // pictures a second
    std::vector<const uint8_t*> pictures;  // RGBA, width x height each
    // Little-endian left/right pairs; empty: no audio stream.
    std::vector<uint8_t> pcm;
};

// Time stamps count 90 kHz from 0.
std::vector<uint8_t> MakeProgramStream(const ProgramStreamMovie& movie,
                                       const platform::ipu::EncoderSettings& settings = {});

// `pairs` stereo pairs of a sine tone at `hz`, a quarter of full scale,
// faded in and out over 10 ms so that it starts and stops without a click.
std::vector<uint8_t> TonePcm(int hz, uint32_t pairs);
