#pragma once
// The full-screen movie player: one ".pss" program stream (our video stream
// on 0xE0, 16-bit PCM behind a 40-byte header on private stream 1;
// platform/ProgramStream.h) played over the whole screen with its sound.
//
// The file is read 64 KiB at a time into a read ring; the demultiplexer puts
// the video into the unit's input ring (256 blocks of 2,048 bytes, fed to
// the unit a whole block at a time) with each packet's time stamps, and the
// audio into an audio ring that is pumped into the sound driver's looping
// block transfer. The decode thread decodes each picture into one of five
// slots; once five are ready (and the sound has its start amount), a
// blank-start callback shows one picture a frame, a field a blank, each
// field's packet uploading the picture and drawing it as a sprite.
//
// Headless, the decode thread's work runs where the main loop yields to it,
// and the main loop waits for a blank only when neither made progress, so a
// playback repeats exactly. The GIF transfers end within their send, so the
// transfer-end handler runs there.
#include <cstdint>
#include <string>
#include <vector>

struct MovieFileName {
    std::string path;
    // Read through disc streaming (a "cdrom0:" name), else host file I/O.
    bool disc = false;
};

// "cdrom0:" names are upper-cased with backslashes and ";1" (none added
// after a ';'); any other device keeps its name; a name without a device
// is read from "host0:".
MovieFileName MoviePlayerFileName(const std::string& name);

// The file read ring that the skip callback is given.
struct MovieReadRing {
    const uint8_t* data = nullptr;
    uint32_t writeOffset = 0;
    uint32_t count = 0;
    uint32_t size = 0;
};
// Non-zero stops the movie; asked only once more than six pictures have
// been decoded.
using MovieSkipCallback = int (*)(const MovieReadRing* ring);

// Plays the movie and returns when it has ended or been skipped: 1, or 0
// when the file could not be opened in eleven attempts. A stream that cannot
// be played (damaged packets, pictures, sizes) stops the program naming it.
int PlayFullScreenMovie(const char* name, MovieSkipCallback skip);

// The volume the movie's sound plays at (0..0x3FFF), asked once a playback;
// unset, 0x3FFF.
void SetMovieVolumeSource(int (*volume)());

// What the last playback did, for tests and the log.
struct MoviePlaybackReport {
    int opened = 0;
    int openAttempts = 0;
    int width = 0;
    int height = 0;
    // Picture numbers as decoded and as their second field was shown.
    std::vector<int> decoded;
    std::vector<int> shown;
    // The presentation time stamp of each decoded picture (-1 none).
    std::vector<int64_t> pts;
    // Blanks while showing without a picture to show.
    int missed = 0;
    // Ready pictures when the display and the sound started (-1: never).
    int readyAtDisplayStart = -1;
    int readyAtAudioStart = -1;
    // The stream's PCM bytes sent to the driver (the silence that pads the
    // last unit and follows the end not counted).
    uint32_t audioBytesSent = 0;
    int skipped = 0;
    // Blanks from the start of the playback to its end.
    uint64_t blanks = 0;
};
const MoviePlaybackReport& LastMoviePlayback();
