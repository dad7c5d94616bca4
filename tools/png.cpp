// SPDX-License-Identifier: MIT
// PNG files for the tools: the chunks with their CRC, the pixels in a zlib stream of stored
// blocks with its Adler-32.
#include "png.h"

#include <algorithm>
#include <vector>

namespace png {
namespace {

uint32_t crc32(uint32_t crc, const uint8_t *p, size_t n) {
  static uint32_t table[256];
  if (!table[1])
    for (uint32_t i = 0; i < 256; i++) {
      uint32_t v = i;
      for (int k = 0; k < 8; k++) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      table[i] = v;
    }
  crc = ~crc;
  for (size_t i = 0; i < n; i++) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t adler32(const uint8_t *p, size_t n) {
  uint32_t a = 1, b = 0;
  for (size_t i = 0; i < n; i++) {
    a = (a + p[i]) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void write_chunk(FILE *f, const char *type, const std::vector<uint8_t> &data) {
  std::vector<uint8_t> chunk;
  put32(chunk, uint32_t(data.size()));
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  put32(chunk, crc32(0, chunk.data() + 4, chunk.size() - 4));
  fwrite(chunk.data(), 1, chunk.size(), f);
}

}  // namespace

bool write(FILE *f, int width, int height, int channels, const uint8_t *pixels) {
  static const uint8_t colour_type[] = {0, 0, 4, 2, 6};  // by the number of channels
  size_t row = size_t(width) * size_t(channels);
  std::vector<uint8_t> raw;  // each scan line led by filter byte 0
  for (int y = 0; y < height; y++) {
    raw.push_back(0);
    raw.insert(raw.end(), pixels + y * row, pixels + (y + 1) * row);
  }
  std::vector<uint8_t> zlib{0x78, 0x01};  // deflate with a 32K window, no preset dictionary
  constexpr size_t block = 65535;
  for (size_t done = 0; done < raw.size();) {
    size_t n = std::min(raw.size() - done, block);
    zlib.push_back(done + n == raw.size());  // the final block's bit, type 00: stored
    for (uint16_t v : {uint16_t(n), uint16_t(~n)}) {
      zlib.push_back(uint8_t(v));
      zlib.push_back(uint8_t(v >> 8));
    }
    zlib.insert(zlib.end(), raw.begin() + long(done), raw.begin() + long(done + n));
    done += n;
  }
  put32(zlib, adler32(raw.data(), raw.size()));

  static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  fwrite(signature, 1, sizeof signature, f);
  std::vector<uint8_t> ihdr;
  put32(ihdr, uint32_t(width));
  put32(ihdr, uint32_t(height));
  ihdr.push_back(8);                        // bits per sample
  ihdr.push_back(colour_type[channels]);
  ihdr.push_back(0);                        // deflate
  ihdr.push_back(0);                        // adaptive filtering
  ihdr.push_back(0);                        // not interlaced
  write_chunk(f, "IHDR", ihdr);
  write_chunk(f, "IDAT", zlib);
  write_chunk(f, "IEND", {});
  return !ferror(f);
}

}  // namespace png
