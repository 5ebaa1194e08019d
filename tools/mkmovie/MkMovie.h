#pragma once
// A movie description (readable text) to the pictures our encoder turns into
// a huge-movie file. One setting a line, '#' starts a comment:
//   size W H          pixels, multiples of 16 up to 1024
//   pictures N        how many (1 to 4096); with png lines, their count
//   pattern NAME      "waves" or "stripes": invented moving colour, looping
//                     seamlessly after N pictures; "ball": a ball bouncing
//                     once across a striped pitch
//   png FILE          one picture from a PNG file (relative to the
//                     description), W x H; repeated in order
//   quantiser Q       the encoder's quantiser scale code, 1 to 31 (default 2)
// and for ".pss" streams (mkpss; mkmovie's huge movies play at 30 a second
// and are silent, so it leaves these out):
//   rate N            pictures a second, 1 to 60 (default 25)
//   tone HZ           a sine tone of HZ (20 to 20000) under the pictures;
//                     without it the stream has no sound
#include <cstdint>
#include <string>
#include <vector>

struct MovieDescription {
    int width = 0;
    int height = 0;
    int pictures = 0;
    std::string pattern;
    std::vector<std::string> pngs;
    int quantiser = 2;
    int rate = 25;
    int toneHz = 0;
};

// False with the reason (naming the line) in error.
bool ParseMovieDescription(const std::string& text, MovieDescription& out, std::string& error);
// Picture f (0-based) of a pattern, RGBA with the chip's alpha 0x80.
std::vector<uint8_t> PatternPicture(const std::string& pattern, int width, int height, int f, int pictures);
// Every picture of the description: patterns made, PNG files read (from
// baseDir). False with the reason in error.
bool MoviePictures(const MovieDescription& d, const std::string& baseDir, std::vector<std::vector<uint8_t>>& out,
                   std::string& error);
// The description file at path read, parsed and its pictures made (PNG
// files beside it). False with the reason in error: "cannot read PATH" or
// "PATH: reason".
bool LoadMovie(const std::string& path, MovieDescription& d, std::vector<std::vector<uint8_t>>& pictures,
               std::string& error);
