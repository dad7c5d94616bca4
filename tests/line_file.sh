# SPDX-License-Identifier: MIT
# A line file for --moving, for the whole-run tests to put beside their data file: the book's
# words, and a text for every line of every hexagram ("Line P of N").
write_lines() {  # FILE
  {
    printf '@AA\r\nMoving:\r\n@BA\r\nNone moves.\r\n@CA\r\nTo:\r\n@DA\r\nNo text.\r\n'
    for N in $(seq 1 64); do
      for P in 1 2 3 4 5 6 7; do
        printf "\\$(printf %03o $((64 + N)))\\$(printf %03o $((64 + P)))A\r\nLine %d of %d\r\n" "$P" "$N"
      done
    done
  } >"$1"
}
