// SPDX-License-Identifier: MIT
// Where `hexora-dat pack` writes its book, -o's target, by its kind: a regular or missing file
// is replaced whole through a temporary file beside it, keeping the old file's owner and mode
// where it can, and only where the old file may be written; a symbolic link, the same for the
// file it names; anything else (a device, a FIFO, "-" for standard output) is written
// directly, never created or renamed over. The temporary file is removed on a failure (a write
// past the file size limit too) and on every signal that ends the run and can be caught.
#pragma once

#include <string>

namespace pack_target {

// Writes BYTES to TARGET as its kind asks; false with WHY when that fails.
bool write(const std::string &target, const std::string &bytes, std::string &why);

// Whether the two names are one file (one inode), through whatever links.
bool same_file(const std::string &a, const std::string &b);

}  // namespace pack_target
