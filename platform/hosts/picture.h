// The PNG writer of the native hosts: what the screen shows (the shared
// renderer's picture) as an 8-bit RGB file.
#pragma once
#include <cstdio>
#include <string>

#include "platform/hosts/render.h"

namespace kivo {

// Writes an 8-bit RGB PNG to the stream; false (and errorText set) when it
// cannot.
bool writePng(std::FILE* out, const Picture& pic, std::string* errorText = nullptr);
// The same as a file, put in place whole or not at all (output_file.h).
bool writePng(const std::string& path, const Picture& pic, std::string* errorText = nullptr);
bool writeShownPng(std::FILE* out, const Platform& p, std::string* errorText = nullptr);

}  // namespace kivo
