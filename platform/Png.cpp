/*
 * Converts between PNG files and 8-bit RGBA pixels in memory through libpng's simplified API. On
 * failure, libpng's own message is copied into the caller's string before the function returns.
 */
#include "platform/Png.h"

#include <png.h>

#include <cstring>

namespace platform {
namespace {

void SetError(std::string* error, const char* path, const char* what) {
    if (error != nullptr) *error = std::string(path) + ": " + what;
}

}  // namespace

bool WritePngRgba(const char* path, const uint8_t* rgba, uint32_t width, uint32_t height, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path, 0, rgba, 0, nullptr)) {
        SetError(error, path, image.message);
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ReadPngRgba(const char* path, std::vector<uint8_t>& rgba, uint32_t& width, uint32_t& height,
                 std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) {
        SetError(error, path, image.message);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // The size macro works from image.format, so the format has to be set first. With four bytes a
    // pixel, a 2 x 3 image needs 24 bytes.
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        SetError(error, path, image.message);
        png_image_free(&image);
        return false;
    }
    // The dimensions are stored only on success, whereas a failed decode may already have resized
    // rgba.
    width = image.width;
    height = image.height;
    return true;
}

}  // namespace platform
