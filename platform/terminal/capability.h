// SPDX-License-Identifier: MIT
// Terminfo string capabilities as the terminal back end uses them: padding removed, and the
// ones it fills with numbers (the cursor address, the insert count) filled only when they take
// numbers. A capability whose parameters are strings would make the filling read a number as a
// pointer; such a capability counts as missing. Pure but for tiparm's own buffer.
#pragma once

#include <string>
#include <string_view>

namespace capability {

// S without its padding ($<5> and the like); "" for a null S.
std::string without_padding(const char *s);

// Whether every % directive of S is one of the terminfo language's and none of them takes a
// string (%s, %l): then filling S with numbers reads no parameter as a pointer.
bool takes_only_numbers(std::string_view s);

// S filled with the numbers P1 and P2 (the rest 0), padding removed; "" when S does not take
// only numbers, or holds a NUL, or the filling fails.
std::string with_numbers(const std::string &s, int p1, int p2 = 0);

}  // namespace capability
