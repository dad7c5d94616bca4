// SPDX-License-Identifier: MIT
// A rectangle of the page's picture in the kitty graphics protocol: RGB pixels, compressed,
// in base64 chunks, transmitted and placed at the cursor under an image number of its own, so
// that sending the same number again replaces the picture instead of piling one on another.
// Pure, used by the terminal back end's image writer.
#pragma once

#include "page_image.h"

#include <cstdint>
#include <string>

namespace kitty {

// The most base64 bytes one escape sequence carries.
constexpr size_t chunk = 4096;

// The image of the picture's pixels from x, y, w x h of them, under number id, placed at the
// cursor at depth z (a higher one is drawn over a lower one), the cursor left where it is and
// no answer asked for.
std::string image(const PageImage &picture, int x, int y, int w, int h, uint32_t id, int z);

// Every image of ours taken away, with its pixels.
std::string delete_all();

// The question whether the terminal draws images: a one-pixel image it is asked to check, not
// to keep; a terminal of the protocol answers with an APC reply for image number id.
std::string query(uint32_t id);

}  // namespace kitty
