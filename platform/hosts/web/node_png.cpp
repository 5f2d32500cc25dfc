// The PNG writer of the programs the web build runs under Node (the site's
// icons are drawn by one): 8-bit RGB, deflated by Node's zlib.
#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "platform/hosts/picture.h"

// clang-format off
// 0 on success, else the reason in error.
// rgba: 4 bytes a pixel, the alpha left out of the file.
EM_JS(int, nodeWritePng, (const char* path, const uint8_t* rgba, int width, int height, char* error, int errorSize), {
    const fs = require('fs');
    const zlib = require('zlib');
    const stride = width * 3;
    const rows = Buffer.alloc((stride + 1) * height);  // filter 0 before each row
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const from = rgba + (y * width + x) * 4, to = y * (stride + 1) + 1 + x * 3;
            rows[to] = HEAPU8[from];
            rows[to + 1] = HEAPU8[from + 1];
            rows[to + 2] = HEAPU8[from + 2];
        }
    }
    const crcTable = new Int32Array(256).map((_, n) => {
        for (let k = 0; k < 8; ++k) n = n & 1 ? 0xEDB88320 ^ (n >>> 1) : n >>> 1;
        return n;
    });
    const chunk = (type, body) => {
        const out = Buffer.alloc(12 + body.length);
        out.writeUInt32BE(body.length, 0);
        out.write(type, 4, 'ascii');
        body.copy(out, 8);
        let crc = -1;
        for (let i = 4; i < 8 + body.length; ++i) crc = crcTable[(crc ^ out[i]) & 255] ^ (crc >>> 8);
        out.writeUInt32BE((crc ^ -1) >>> 0, 8 + body.length);
        return out;
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8);  // 8 bits, RGB, deflate, no filter choice, no interlace
    const png = Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                               chunk('IDAT', zlib.deflateSync(rows, {level: 9})), chunk('IEND', Buffer.alloc(0))]);
    try {
        fs.writeFileSync(UTF8ToString(path), png);
        return 0;
    } catch (e) {
        stringToUTF8(String(e.message), error, errorSize);
        return 1;
    }
});
// clang-format on

namespace kivo {

bool writePng(const std::string& path, const Picture& pic, std::string* errorText) {
    std::vector<uint8_t> bytes;
    toRgbaBytes(pic, bytes);
    char error[256] = "";
    if (nodeWritePng(path.c_str(), bytes.data(), pic.width, pic.height, error, sizeof error) == 0) return true;
    if (errorText) *errorText = error;
    return false;
}

}  // namespace kivo
