// The PNG writer of the native hosts: what the screen shows (the shared
// renderer's picture) as an 8-bit RGB file.
#pragma once
#include <string>

#include "platform/hosts/render.h"

namespace kivo {

// Writes an 8-bit RGB PNG; false (and errorText set) when it cannot.
bool writePng(const std::string& path, const Picture& pic, std::string* errorText = nullptr);
bool writeShownPng(const std::string& path, const Platform& p, std::string* errorText = nullptr);

}  // namespace kivo
