// A convert command line of the common forms read without CLI11, whose building of its parser was
// most of the start of a short conversion.
#pragma once

#include "convert.h"

namespace tool {

// argv is `kavlib1 convert ...`. Takes inputs and the options each once, as separate words (`-j 1`,
// `--format bmp`), with values CLI11 would take as they are and its checks would pass; fills
// `options` (which holds the defaults) as CLI11 would and returns true. Returns false, `options`
// untouched, for every other line (help, `--jobs=1`, `-qf`, an option twice, a value that begins
// with '-' (but -o -) or that a check refuses, no input, ...), which CLI11 then parses, with its messages.
bool ReadConvertLine(int argc, char** argv, ConvertOptions* options);

}  // namespace tool
