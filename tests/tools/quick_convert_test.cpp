// The quick reading of convert lines against CLI11's parse of the same options: every line it
// takes must give exactly what CLI11 gives, and it must leave to CLI11 every line CLI11 refuses
// or might read otherwise.
#include "quick_convert.h"

#include <gtest/gtest.h>

#include <sstream>

#include "command_options.h"

namespace {

// CLI11's reading, as main() builds it: nullopt when CLI11 refuses the line.
std::optional<tool::ConvertOptions> ParsedByCli11(std::vector<std::string> args) {
  CLI::App app;
  app.require_subcommand(1);
  tool::ConvertOptions options;
  tool::ConvertText text;
  tool::AddConvertOptions(app.add_subcommand("convert", ""), &options, &text);
  for (const char* other : {"info", "render", "tile", "center"}) app.add_subcommand(other, "");
  std::vector<const char*> argv{"kavlib1"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError&) {
    return std::nullopt;
  }
  tool::FinishConvertOptions(text, &options);
  return options;
}

std::optional<tool::ConvertOptions> ReadQuickly(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>("kavlib1")};
  for (std::string& a : args) argv.push_back(a.data());
  tool::ConvertOptions options;
  tool::ConvertOptions before = options;
  if (tool::ReadConvertLine(static_cast<int>(argv.size()), argv.data(), &options)) return options;
  EXPECT_EQ(options, before) << "a line left to CLI11 changed the options";
  return std::nullopt;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w == "''" ? "" : w);
  return words;
}

TEST(QuickConvertTest, TakesTheCommonLinesAsCli11DoesAndLeavesItTheRest) {
  enum Reading { kTaken, kRefusedByCli11, kLeftToCli11 };
  struct Case {
    const char* line;  // words split at spaces; '' is an empty word
    Reading reading;
  } cases[] = {
      // What scripts and the benchmarks run.
      {"convert a.pcx", kTaken},
      {"convert -q -f -j 1 tiny.pcx -o out.bmp", kTaken},
      {"convert a.bmp b.tif dir -o out --format bmp", kTaken},
      {"convert --quiet --force --jobs 256 --output o.png a", kTaken},
      {"convert --png-level fastest --timeout 0 --dpi 300 --smooth a.wmf", kTaken},
      {"convert --png-level smallest --timeout 86400 --dpi 1 --format wmf a.clp", kTaken},
      {"convert -v a --type pcx --reader READPCX --screen 800X600 --page 2 --strict", kTaken},
      {"convert --verbose a=b --page 65535 --screen 32767x1", kTaken},
      {"convert a -o - --format bmp", kTaken},
      {"convert --threads 1 a b -j 4", kTaken},
      {"convert --threads 64 a", kTaken},
      // Refused by CLI11 (help is a refusal to parse, too).
      {"convert", kRefusedByCli11},
      {"convert -q", kRefusedByCli11},
      {"convert a -o", kRefusedByCli11},
      {"convert a -x", kRefusedByCli11},
      {"convert a -j 0", kRefusedByCli11},
      {"convert a -j 257", kRefusedByCli11},
      {"convert a --threads 0", kRefusedByCli11},
      {"convert a --threads 65", kRefusedByCli11},
      {"convert a --timeout 86401", kRefusedByCli11},
      {"convert a --dpi 9601", kRefusedByCli11},
      {"convert a --page 0", kRefusedByCli11},
      {"convert a --format gif", kRefusedByCli11},
      {"convert a --png-level best", kRefusedByCli11},
      {"convert a --screen 0x480", kRefusedByCli11},
      {"convert a --reader READFOO", kRefusedByCli11},
      {"convert a --jobs two", kRefusedByCli11},
      {"convert a --help", kRefusedByCli11},
      {"convert -h", kRefusedByCli11},
      {"convert a --version", kRefusedByCli11},
      {"convert a -- -b", kRefusedByCli11},
      {"convert a -j -1", kRefusedByCli11},
      // Read by CLI11 in ways of its own (octal, joined flags, values after '=', repeats, ...).
      {"convert a -j 010", kLeftToCli11},
      {"convert a -j 0x10", kLeftToCli11},
      {"convert a --jobs=2", kLeftToCli11},
      {"convert a -j2", kLeftToCli11},
      {"convert a -qf", kLeftToCli11},
      {"convert a -q -q", kLeftToCli11},
      {"convert a -v --verbose", kLeftToCli11},
      {"convert a --force=false", kLeftToCli11},
      {"convert a -o --strict", kLeftToCli11},
      {"convert a --type -", kLeftToCli11},
      {"convert a -", kLeftToCli11},
      {"convert a ''", kLeftToCli11},
      {"convert a info", kLeftToCli11},
      {"convert a --type render", kLeftToCli11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> args = Words(c.line);
    const std::optional<tool::ConvertOptions> cli11 = ParsedByCli11(args);
    const std::optional<tool::ConvertOptions> quick = ReadQuickly(args);
    EXPECT_EQ(quick.has_value(), c.reading == kTaken);
    EXPECT_EQ(cli11.has_value(), c.reading != kRefusedByCli11);
    if (quick && cli11) {
      EXPECT_EQ(*quick, *cli11);
    }
  }
}

TEST(QuickConvertTest, EachOptionLandsWhereCli11PutsIt) {
  // Every option away from its default, so that an option stored in the wrong field shows.
  const std::vector<std::string> args = Words(
      "convert x.pcx -o out --format bmp --png-level fastest -j 3 --threads 5 --timeout 7 -q -v -f --dpi 120 "
      "--smooth "
      "--type pcx --reader READPCX --screen 800x600 --page 4 --strict y.pcx");
  const std::optional<tool::ConvertOptions> quick = ReadQuickly(args);
  ASSERT_TRUE(quick.has_value());
  EXPECT_EQ(*quick, *ParsedByCli11(args));
  EXPECT_EQ(quick->inputs, (std::vector<std::string>{"x.pcx", "y.pcx"}));
  EXPECT_EQ(quick->screen.width, 800);
  EXPECT_EQ(quick->screen.height, 600);
  EXPECT_EQ(quick->png_level, kavlib1::PngLevel::kFastest);
  EXPECT_EQ(quick->jobs, 3);
  EXPECT_EQ(quick->threads, 5);
  EXPECT_EQ(quick->page, 4u);
}

}  // namespace
