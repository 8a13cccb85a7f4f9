#include "quick_convert.h"

#include <optional>
#include <string_view>

#include "kavlib1/kavlib1.hpp"
#include "options.h"

namespace tool {

namespace {

enum class Key {
  kOutput,
  kFormat,
  kPngLevel,
  kJobs,
  kThreads,
  kTimeout,
  kQuiet,
  kVerbose,
  kForce,
  kDpi,
  kSmooth,
  kType,
  kReader,
  kScreen,
  kPage,
  kStrict
};

struct Spelling {
  const char* short_name;  // or nullptr
  const char* long_name;
  Key key;
  bool takes_value;
};

// convert's options as command_options.cpp gives them to CLI11.
constexpr Spelling kSpellings[] = {
    {"-o", "--output", Key::kOutput, true},         {nullptr, "--format", Key::kFormat, true},
    {nullptr, "--png-level", Key::kPngLevel, true}, {"-j", "--jobs", Key::kJobs, true},
    {nullptr, "--threads", Key::kThreads, true},    {nullptr, "--timeout", Key::kTimeout, true},
    {"-q", "--quiet", Key::kQuiet, false},          {"-v", "--verbose", Key::kVerbose, false},
    {"-f", "--force", Key::kForce, false},          {nullptr, "--dpi", Key::kDpi, true},
    {nullptr, "--smooth", Key::kSmooth, false},     {nullptr, "--type", Key::kType, true},
    {nullptr, "--reader", Key::kReader, true},      {nullptr, "--screen", Key::kScreen, true},
    {nullptr, "--page", Key::kPage, true},          {nullptr, "--strict", Key::kStrict, false},
};

const Spelling* Find(std::string_view word) {
  for (const Spelling& s : kSpellings)
    if (word == s.long_name || (s.short_name != nullptr && word == s.short_name)) return &s;
  return nullptr;
}

// CLI11 reads a command's name as that command wherever it stands.
bool IsCommand(std::string_view word) {
  return word == "convert" || word == "info" || word == "render" || word == "tile" || word == "center";
}

// A word CLI11 takes as it is, as an input or an option's value.
bool Plain(std::string_view word) {
  return !word.empty() && word[0] != '-' && !IsCommand(word);
}

// A whole number in its plainest spelling only (decimal digits, no sign, no leading zero, which CLI11
// would read as octal), within CLI11's range check.
template <typename T>
bool SetNumber(std::string_view text, int low, int high, T* number) {
  if (text.empty() || text.size() > 5 || (text[0] == '0' && text.size() > 1)) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return false;
  *number = static_cast<T>(value);
  return true;
}

bool OneOf(std::string_view text, std::initializer_list<std::string_view> members) {
  for (std::string_view m : members)
    if (text == m) return true;
  return false;
}

// Sets what `value` (nullptr for a flag) gives option `key`; false where CLI11's check might refuse it.
// clang-format off
bool Take(Key key, const char* value, ConvertOptions* o, ConvertText* text) {
  switch (key) {
    case Key::kOutput: o->output = value; return true;
    case Key::kType: o->type = value; return true;
    case Key::kFormat: o->format = value; return OneOf(value, {"png", "bmp", "wmf"});
    case Key::kPngLevel: text->png_level = value; return OneOf(value, {"fastest", "default", "smallest"});
    case Key::kReader: o->reader = value; return kavlib1::IsReaderName(value);
    case Key::kScreen: text->screen = value; return ParseSize(value).has_value();
    case Key::kJobs: return SetNumber(value, 1, 256, &o->jobs);
    case Key::kThreads: return SetNumber(value, 1, 64, &o->threads);
    case Key::kTimeout: return SetNumber(value, 0, 86400, &o->timeout);
    case Key::kDpi: return SetNumber(value, 1, 9600, &o->dpi);
    case Key::kPage: return SetNumber(value, 1, 65535, &o->page);
    case Key::kQuiet: return o->quiet = true;
    case Key::kVerbose: return o->verbose = true;
    case Key::kForce: return o->force = true;
    case Key::kSmooth: return o->smooth = true;
    case Key::kStrict: return o->strict = true;
  }
  return false;
}
// clang-format on

}  // namespace

bool ReadConvertLine(int argc, char** argv, ConvertOptions* options) {
  ConvertOptions o = *options;
  ConvertText text;
  unsigned seen = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (Plain(word)) {
      o.inputs.emplace_back(word);
      continue;
    }
    const Spelling* s = Find(word);
    if (s == nullptr) return false;
    const unsigned bit = 1u << static_cast<unsigned>(s->key);
    if ((seen & bit) != 0) return false;
    seen |= bit;
    const char* value = nullptr;
    if (s->takes_value) {
      if (i + 1 >= argc) return false;
      // -o - is standard output; CLI11 takes any word after an option as its value.
      const std::string_view next = argv[i + 1];
      if (!Plain(next) && !(s->key == Key::kOutput && next == "-")) return false;
      value = argv[++i];
    }
    if (!Take(s->key, value, &o, &text)) return false;
  }
  if (o.inputs.empty()) return false;
  FinishConvertOptions(text, &o);
  *options = std::move(o);
  return true;
}

}  // namespace tool
