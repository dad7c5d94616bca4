// SPDX-License-Identifier: MIT
// The kitty graphics protocol's commands for the page's picture.
#include "kitty_image.h"

#include <vector>
#ifdef HEXORA_ZLIB
#include <zlib.h>
#endif

namespace kitty {

namespace {

// Turns a rectangle of the grey picture into kitty escape sequences, and builds the short commands
// that delete images or ask about support. Pixels are widened to RGB, deflated where zlib is built
// in, put through base64 and cut into chunks, with the keys on the first chunk alone.
std::string base64(const uint8_t *p, size_t n) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    uint32_t v = uint32_t(p[i]) << 16;
    if (i + 1 < n) v |= uint32_t(p[i + 1]) << 8;
    if (i + 2 < n) v |= p[i + 2];
    out += digits[v >> 18 & 63];
    out += digits[v >> 12 & 63];
    out += i + 1 < n ? digits[v >> 6 & 63] : '=';
    out += i + 2 < n ? digits[v & 63] : '=';
  }
  return out;
}

}  // namespace

std::string image(const PageImage &picture, int x, int y, int w, int h, uint32_t id, int z) {
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(w) * size_t(h) * 3);
  for (int r = 0; r < h; r++) {
    const uint8_t *line = picture.row(y + r) + x;
    for (int i = 0; i < w; i++) rgb.insert(rgb.end(), 3, line[i]);
  }
  std::string keys = "a=T,f=24,s=" + std::to_string(w) + ",v=" + std::to_string(h) +
                     ",i=" + std::to_string(id) + ",z=" + std::to_string(z) + ",q=2,C=1";
  std::string data;
#ifdef HEXORA_ZLIB
  uLongf packed_size = compressBound(uLong(rgb.size()));
  std::vector<uint8_t> packed(packed_size);
  // compress2 replaces packed_size, the buffer's room, with the length it used. On failure data
  // stays empty and o=z is left out, so the raw pixels sent instead are not announced as
  // compressed.
  if (compress2(packed.data(), &packed_size, rgb.data(), uLong(rgb.size()), 6) == Z_OK) {
    keys += ",o=z";
    data = base64(packed.data(), packed_size);
  }
#endif
  if (data.empty()) data = base64(rgb.data(), rgb.size());
  std::string out;
  // 5000 base64 bytes go out as 4096 with m=1, then 904 with m=0. The at == 0 test sends one
  // sequence even for empty data.
  for (size_t at = 0; at < data.size() || at == 0; at += chunk) {
    bool more = at + chunk < data.size();
    out += "\x1B_G";
    if (at == 0) out += keys + ',';
    out += more ? "m=1;" : "m=0;";
    out.append(data, at, chunk);
    out += "\x1B\\";
  }
  return out;
}

std::string delete_all() { return "\x1B_Ga=d,d=A,q=2\x1B\\"; }

std::string query(uint32_t id) {
  return "\x1B_Gi=" + std::to_string(id) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1B\\";
}

}  // namespace kitty
