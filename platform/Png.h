#pragma once
// PNG files of 8-bit RGBA pixels, for the displayed frames the host saves and
// for the image tools. Errors come back as false with a message; nothing here
// stops the program.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes width x height RGBA pixels (rows top down). False with the reason in
// error when the file cannot be written.
bool WritePngRgba(const char* path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string* error);

// Reads any PNG as 8-bit RGBA (palettes, grey and 16-bit channels are
// converted). False with the reason in error for a missing or damaged file.
bool ReadPngRgba(const char* path, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height,
                 std::string* error);

}  // namespace platform
