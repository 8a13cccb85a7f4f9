/*
 * Binds the command line to the caller's variables through CLI11, with checks that refuse bad
 * values during parsing. The convert command adds its own options and then the shared groups for
 * threads, drawing and import. Screen size and PNG level arrive as text in ConvertText, so
 * FinishConvertOptions has to run after the parse to turn them into ConvertOptions fields. CLI11
 * keeps references to the bound variables, which must therefore outlive the parse.
 */
#include "command_options.h"

#include "kavlib1/kavlib1.hpp"
#include "options.h"

namespace tool {

namespace {

CLI::Validator ReaderName() {
  return CLI::Validator(
      [](const std::string& s) {
        // CLI11 takes an empty string as acceptance and any other text as the error to report.
        return kavlib1::IsReaderName(s) ? std::string()
                                        : "'" + s + "' is not READDIB, READBMP, READPCX, READTIF or READWMF";
      },
      "");
}

}  // namespace

// The function given must keep to CLI11's rule: empty for a good value, otherwise the error text.
// The empty description adds nothing to the help.
CLI::Validator Checked(std::string (*check)(const std::string&)) {
  return CLI::Validator(check, "");
}

void AddImportOptions(CLI::App* cmd, std::string* type, std::string* reader, std::string* screen,
                      bool* strict, unsigned* page) {
  cmd->add_option("--type", *type,
                  "File type to import as (bmp, dib, pcx, tif, wmf, clp, txt); default the input's extension")
      ->type_name("EXT");
  cmd->add_option("--reader", *reader, "Call this export in place of INPUTAFILE")
      ->type_name("EXPORT")
      ->check(ReaderName());
  // default_str only sets what the help shows; the value without the option is whatever the
  // caller's variable already holds, so the two must be kept in step.
  cmd->add_option("--screen", *screen, "Screen size the library sees")
      ->type_name("WxH")
      ->default_str("640x480")
      ->check(Checked(tool::CheckSize));
  // The emptied description keeps the range out of the help, while values such as 0 or 65536 are
  // still refused.
  cmd->add_option("--page", *page,
                  "Page of a multi-page file (DCX, TIFF, OS/2 bitmap array) to import, 1 the first")
      ->type_name("N")
      ->default_str("1")
      ->check(CLI::Range(1, 65535).description(""));
  cmd->add_flag("--strict", *strict,
                "Read only what the library itself reads: no modern BMP headers, PCX layouts, TIFF through "
                "libtiff's RGBA reading or NT clipboard files");
}

void AddDrawOptions(CLI::App* cmd, int* dpi, bool* smooth) {
  cmd->add_option("--dpi", *dpi, "Resolution that gives a metafile picture its natural size (1 to 9600)")
      ->type_name("N")
      ->check(CLI::Range(1, 9600).description(""))
      ->default_str("96");
  cmd->add_flag("--smooth", *smooth,
                "Draw metafile pictures antialiased (at 4 times the size, averaged down)");
}

void AddThreadsOption(CLI::App* cmd, int* threads, const char* batch_note) {
  // The note is joined on with no separator, so it has to bring its own, as convert's "; a batch"
  // does. Since 0 cannot be typed, it can stand for "not given", which a batch with several
  // workers turns into one thread each.
  cmd->add_option("--threads", *threads,
                  std::string("Threads that compress a large PNG's rows (1 to 64); the file is the same "
                              "with any number from 2") +
                      batch_note)
      ->type_name("N")
      ->check(CLI::Range(1, 64).description(""))
      ->default_str("the CPUs the tool may use, at most 8");
}

void AddConvertOptions(CLI::App* c, ConvertOptions* convert, ConvertText* text) {
  c->add_option("IN", convert->inputs, "Input files or folders (folders are searched recursively)")
      ->required()
      ->type_name("");
  // Whether this may be a file depends on the inputs, so RunConvert checks it after parsing.
  c->add_option("-o,--output", convert->output,
                "Output file for one input (- for standard output), output folder for several")
      ->type_name("OUT");
  c->add_option("--format", convert->format,
                "Picture format when the tool names the outputs: png, bmp, or wmf to keep metafile pictures "
                "as metafiles (other pictures then png)")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"png", "bmp", "wmf"}).description(""))
      ->default_str("png");
  c->add_option("--png-level", text->png_level,
                "PNG compression: fastest, default or smallest (the pixels are the same)")
      ->type_name("LEVEL")
      ->check(CLI::IsMember({"fastest", "default", "smallest"}).description(""))
      ->default_str("default");
  // Left at 0, the batch uses the number of processors; either way it starts no more workers than
  // it has inputs.
  c->add_option("-j,--jobs", convert->jobs, "Worker processes for several inputs (1 to 256)")
      ->type_name("N")
      ->check(CLI::Range(1, 256).description(""))
      ->default_str("the number of cores");
  AddThreadsOption(c, &convert->threads, "; a batch of several worker processes gives each 1 unless given");
  c->add_option("--timeout", convert->timeout,
                "Seconds a worker may spend on one input of a batch before it is stopped (0: no limit)")
      ->type_name("SECONDS")
      ->check(CLI::Range(0, 86400).description(""))
      ->default_str("60");
  c->add_flag("-q,--quiet", convert->quiet, "Print only errors");
  c->add_flag("-v,--verbose", convert->verbose,
              "Print every message box; otherwise the first few of each text and a count of the rest");
  c->add_flag("-f,--force", convert->force, "Overwrite outputs that exist");
  AddDrawOptions(c, &convert->dpi, &convert->smooth);
  AddImportOptions(c, &convert->type, &convert->reader, &text->screen, &convert->strict, &convert->page);
}

void FinishConvertOptions(const ConvertText& text, ConvertOptions* convert) {
  // Dereferenced untested, so the text must be a valid size: --screen's check covers typed values,
  // but not the initial one.
  convert->screen = *tool::ParseSize(text.screen);
  // Text other than the two names tested gives kDefault, including an unset, empty level.
  convert->png_level = text.png_level == "fastest"    ? kavlib1::PngLevel::kFastest
                       : text.png_level == "smallest" ? kavlib1::PngLevel::kSmallest
                                                      : kavlib1::PngLevel::kDefault;
}

}  // namespace tool
