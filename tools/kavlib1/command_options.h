// The CLI11 options of the tool's commands that more than main() needs: the import and drawing
// options the picture commands share, and convert's, which the quick reading of convert lines
// (quick_convert.h) must agree with.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "convert.h"

namespace tool {

// A CLI11 check by one of options.h's Check functions.
CLI::Validator Checked(std::string (*check)(const std::string&));

void AddImportOptions(CLI::App* cmd, std::string* type, std::string* reader, std::string* screen,
                      bool* strict, unsigned* page);
// How metafile pictures are drawn.
void AddDrawOptions(CLI::App* cmd, int* dpi, bool* smooth);

// --threads, for the PNG writer's workers; `batch_note` ends its help.
void AddThreadsOption(CLI::App* cmd, int* threads, const char* batch_note);

void AddConvertOptions(CLI::App* cmd, ConvertOptions* options, ConvertText* text);

}  // namespace tool
