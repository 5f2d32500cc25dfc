/*
 * Packs a picture's colours into bytes and has libpng's simplified API encode them to a stream.
 * The path form runs the stream form inside writeWholeFile, so an existing regular file is
 * replaced only after the encode succeeds.
 */
#include "platform/hosts/picture.h"

#include <png.h>

#include "platform/hosts/output_file.h"

namespace kivo {

bool writePng(std::FILE* out, const Picture& pic, std::string* errorText) {
    // Three bytes a pixel, taken by shifts so the machine's byte order doesn't matter: 0x123456
    // becomes 12, 34, 56 in hex.
    std::vector<uint8_t> bytes(pic.rgb.size() * 3);
    for (size_t i = 0; i < pic.rgb.size(); ++i) {
        bytes[3 * i] = static_cast<uint8_t>(pic.rgb[i] >> 16);
        bytes[3 * i + 1] = static_cast<uint8_t>(pic.rgb[i] >> 8);
        bytes[3 * i + 2] = static_cast<uint8_t>(pic.rgb[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pic.width);
    image.height = static_cast<png_uint_32>(pic.height);
    image.format = PNG_FORMAT_RGB;
    // The stride of 0 tells libpng the rows are packed without padding, so rgb must hold width *
    // height colours.
    if (png_image_write_to_stdio(&image, out, 0, bytes.data(), 0, nullptr)) return true;
    if (errorText) *errorText = image.message;
    png_image_free(&image);
    return false;
}

bool writePng(const std::string& path, const Picture& pic, std::string* errorText) {
    std::string reason;
    const auto png = [&pic](std::FILE* f, std::string& error) { return writePng(f, pic, &error); };
    if (writeWholeFile(path, png, reason)) return true;
    if (errorText) *errorText = reason;
    return false;
}

bool writeShownPng(std::FILE* out, const Platform& p, std::string* errorText) {
    Picture pic;
    renderShown(p, pic);
    return writePng(out, pic, errorText);
}

}  // namespace kivo
