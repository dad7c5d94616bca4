// SPDX-License-Identifier: MIT
// Tests of the PNG writer of the icons and the font picture: each file read back chunk by chunk,
// every CRC checked and the pixels inflated with zlib, for each kind of pixel and for pictures
// larger than one stored block.
#include "png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

uint32_t be32(const uint8_t *p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

struct Read {
  uint32_t width = 0, height = 0;
  int colour_type = -1;
  std::vector<uint8_t> raw;  // the inflated scan lines
  std::vector<std::string> chunks;
};

// The chunks of a PNG file, each CRC checked; the IDAT data inflated.
Read read_png(const std::vector<uint8_t> &file) {
  Read out;
  static const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(file.size() > 8 && std::equal(signature, signature + 8, file.begin()));
  std::vector<uint8_t> idat;
  for (size_t at = 8; at + 12 <= file.size();) {
    uint32_t len = be32(&file[at]);
    EXPECT_LE(at + 12 + len, file.size());
    if (at + 12 + len > file.size()) break;
    std::string type(file.begin() + long(at + 4), file.begin() + long(at + 8));
    EXPECT_EQ(crc32(0, &file[at + 4], len + 4), be32(&file[at + 8 + len])) << type;
    const uint8_t *data = &file[at + 8];
    if (type == "IHDR") {
      out.width = be32(data);
      out.height = be32(data + 4);
      EXPECT_EQ(data[8], 8);  // bits per sample
      out.colour_type = data[9];
    }
    if (type == "IDAT") idat.insert(idat.end(), data, data + len);
    out.chunks.push_back(type);
    at += 12 + len;
  }
  uLongf size = 64 << 20;
  out.raw.resize(size);
  EXPECT_EQ(uncompress(out.raw.data(), &size, idat.data(), idat.size()), Z_OK);
  out.raw.resize(size);
  return out;
}

std::vector<uint8_t> written(int width, int height, int channels, const std::vector<uint8_t> &pixels) {
  FILE *f = tmpfile();
  EXPECT_TRUE(png::write(f, width, height, channels, pixels.data()));
  std::vector<uint8_t> bytes(size_t(ftell(f)));
  rewind(f);
  EXPECT_EQ(fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  fclose(f);
  return bytes;
}

TEST(Png, reads_back_as_written_for_each_kind_of_pixel_and_size) {
  struct Row {
    int width, height, channels, colour_type;
  } rows[] = {
      {1, 1, 1, 0},      // the smallest
      {16, 16, 1, 0},    // an icon
      {300, 300, 1, 0},  // over one stored block of 65535 bytes
      {7, 3, 2, 4},      // grey with alpha
      {5, 4, 3, 2},      // RGB
      {256, 257, 4, 6},  // RGBA, several blocks
  };
  for (const Row &r : rows) {
    std::vector<uint8_t> pixels(size_t(r.width) * r.height * r.channels);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + i / 13);
    Read got = read_png(written(r.width, r.height, r.channels, pixels));
    EXPECT_EQ(got.width, uint32_t(r.width));
    EXPECT_EQ(got.height, uint32_t(r.height));
    EXPECT_EQ(got.colour_type, r.colour_type);
    EXPECT_EQ(got.chunks, (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    size_t row = size_t(r.width) * r.channels;
    ASSERT_EQ(got.raw.size(), (row + 1) * r.height) << r.width << "x" << r.height;
    for (int y = 0; y < r.height; y++) {
      EXPECT_EQ(got.raw[y * (row + 1)], 0) << "filter of line " << y;
      EXPECT_TRUE(std::equal(pixels.begin() + long(y * row), pixels.begin() + long((y + 1) * row),
                             got.raw.begin() + long(y * (row + 1) + 1)))
          << r.width << "x" << r.height << " line " << y;
    }
  }
}

}  // namespace
