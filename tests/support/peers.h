// The image programs the comparison tests run as peers.
#pragma once

#include <string>

namespace kavtest {

// ImageMagick 6, called by its real name (the plain name may be another program).
inline constexpr const char* kImageMagick = "/usr/bin/convert-im6.q16";

bool HaveImageMagick();

// A text as one shell word.
std::string ShellQuoted(const std::string& text);

}  // namespace kavtest
