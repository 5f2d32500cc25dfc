// The keys as the game reads them: one byte each, but an arrow is a zero
// byte followed by its scan code letter. Whatever reads or writes keys (the
// move entry, the flow, the console, the hosts, key scripts and replay files)
// takes them from here.
#pragma once
#include <cstddef>
#include <string_view>

namespace kivo::keys {

constexpr char Backspace = 8;
constexpr char Enter = 13;
constexpr char Esc = 27;
constexpr char Extended = 0;  // the first byte of an arrow
// The arrows' second bytes.
constexpr char Up = 'H';
constexpr char Down = 'P';
constexpr char Left = 'K';
constexpr char Right = 'M';

// A key with a name in key scripts and replay files ("{up}").
struct NamedKey {
    std::string_view name;
    char code[2];
    size_t length;
    constexpr std::string_view bytes() const { return {code, length}; }
};

inline constexpr NamedKey NamedKeys[] = {
    {"up", {Extended, Up}, 2},    {"down", {Extended, Down}, 2}, {"left", {Extended, Left}, 2},
    {"right", {Extended, Right}, 2}, {"enter", {Enter, 0}, 1},     {"esc", {Esc, 0}, 1},
    {"bs", {Backspace, 0}, 1},
};

// The key of that name; null when none has it.
constexpr const NamedKey* keyNamed(std::string_view name) {
    for (const NamedKey& k : NamedKeys)
        if (k.name == name) return &k;
    return nullptr;
}

// The named key of these bytes (one byte, or an arrow's two); null when the
// bytes have no name.
constexpr const NamedKey* keyOfBytes(std::string_view bytes) {
    for (const NamedKey& k : NamedKeys)
        if (k.bytes() == bytes) return &k;
    return nullptr;
}

}  // namespace kivo::keys
