// SPDX-License-Identifier: MIT
// Whether the terminal draws images, and in which protocol: the questions the terminal back
// end adds to its probe, what their answers say, and the choice they lead to, which the
// environment's HEXORA_GRAPHICS may force. Pure, used by the terminal back end.
#pragma once

#include "image_writer.h"
#include "page_image.h"

#include <string_view>

namespace graphics {

// The kitty protocol's own question (a one-pixel image to check, not to keep), the cell size in
// pixels, the text area in pixels and in cells. A terminal answers those it knows and ignores
// the rest; the device attributes that end the probe's round come after them all.
constexpr std::string_view kitty_query_id = "31";
constexpr std::string_view questions =
    "\x1B_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1B\\"
    "\x1B[16t\x1B[14t\x1B[18t";
// xterm's largest sixel image: asked only of a terminal that draws sixel images, as others
// (kitty among them) take it for a sequence in error.
constexpr std::string_view sixel_bound_question = "\x1B[?2;1S";

// What the answers told; 0 where they told nothing.
struct Answers {
  bool sixel = false;  // the device attributes name sixel graphics (attribute 4)
  bool kitty = false;  // the kitty question was answered OK
  CellSize cell;       // from ESC [ 6 ; h ; w t
  int area_w = 0, area_h = 0;  // the text area in pixels, ESC [ 4 ; h ; w t
  int rows = 0, cols = 0;      // and in cells, ESC [ 8 ; rows ; cols t
  int sixel_w = 0, sixel_h = 0;  // the largest sixel image, ESC [ ? 2 ; 0 ; w ; h S
};

// Takes one answer of the terminal (a whole CSI sequence or APC string); false when it is none
// of those above.
bool take(Answers &a, std::string_view reply);

// Where the program runs, as far as the answers cannot tell.
struct Setting {
  std::string_view forced;       // HEXORA_GRAPHICS: "text", "sixel", "kitty", or "" for none
  bool in_tmux = false;          // $TMUX, or a TERM of tmux
  bool in_screen = false;        // $STY, or a TERM of screen
  bool in_xterm = false;         // $XTERM_VERSION: an xterm, which may not tell its bound
  int pixels_w = 0, pixels_h = 0;  // the terminal's size in pixels from the kernel, if told
  int rows = 0, cols = 0;          // and in cells
};

// The cell size the answers and the setting tell: the terminal's own, else its text area over
// its cells; {0, 0} when nothing tells it.
CellSize cell_size(const Answers &a, const Setting &s);

// How mode 6 is shown, the cells' size and the largest image.
struct Choice {
  Graphics graphics = Graphics::text;
  CellSize cell;
  ImageBound bound;
  bool operator==(const Choice &) const = default;
};

// xterm draws no sixel image larger than this unless its resources say otherwise, and does not
// always answer the question about it.
constexpr ImageBound xterm_bound{800, 480};

// A forced protocol is used wherever the cell size is known; else kitty where it answered,
// sixel where the attributes name it, characters everywhere else. Inside GNU screen and tmux
// characters: screen passes no image on, and what a tmux answers of sixel says nothing of the
// terminal outside it (a detached one answers too), so only a forced protocol draws images
// there. A sixel image is bounded as the terminal
// answered, or as xterm's default in an xterm that did not.
Choice choose(const Answers &a, const Setting &s);

}  // namespace graphics
