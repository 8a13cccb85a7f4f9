// kavlib1: convert legacy pictures to PNG and BMP, inspect them, draw them, show window layouts.
#include <signal.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "command_options.h"
#include "convert.h"
#include "describe.h"
#include "kavlib1/kavlib1.hpp"
#include "messages.h"
#include "options.h"
#include "quick_convert.h"
#include "render.h"
#include "windows.h"

namespace {

int Info(const std::string& input, const std::string& type, const std::string& reader,
         const std::string& screen, bool strict, unsigned page, bool json, bool verbose) {
  tool::Size s = *tool::ParseSize(screen);
  KavSetScreenSize(s.width, s.height);
  kavlib1::Imported im =
      kavlib1::Import(input, {type, "", reader, 0, tool::ImportExtensions(strict), tool::ImportPage(page)});
  nlohmann::ordered_json details = tool::Details(im);
  nlohmann::ordered_json out{{"file", input}};
  if (UINT pages = kavlib1::PageCount(input)) {
    details["page"] = page;
    details["pages"] = pages;
  }
  out.update(details);
  if (json) {
    tool::WriteDetails(stdout, out, im.boxes);
    std::fputs("\n", stdout);
  } else {
    std::printf("%s: %s\n%s", input.c_str(), tool::Summary(im).c_str(), tool::DetailsText(details).c_str());
    for (const std::string& line : tool::BoxLines(im.boxes, verbose))
      std::fprintf(stderr, "%s\n", line.c_str());
  }
  if (!im.ok() && im.boxes.empty())
    std::fprintf(stderr, "kavlib1: nothing imported from %s\n", input.c_str());
  if (const std::string missing = im.ok() ? "" : tool::MissingPage(input, page, strict); !missing.empty())
    std::fprintf(stderr, "%s\n", missing.c_str());
  return im.ok() || !im.enhanced_metafile.empty() ? 0 : 1;
}

}  // namespace

// Only the command being run gets its options: building every command's options costs most of a
// short conversion's start (the others are listed by name and description alone).
static bool Chosen(int argc, char** argv, const char* command) {
  return argc > 1 && std::strcmp(argv[1], command) == 0;
}

static int Run(int argc, char** argv) {
  // Beyond a file-size limit a write fails with EFBIG, which names the output and removes its
  // temporary file, instead of the signal that would end the tool and leave that file behind.
  ::signal(SIGXFSZ, SIG_IGN);
  // The common convert lines skip CLI11 altogether: building its parser is most of a short
  // conversion's start.
  tool::ConvertOptions convert;
  if (Chosen(argc, argv, "convert") && tool::ReadConvertLine(argc, argv, &convert))
    return tool::RunConvert(convert);
  CLI::App app{"kavlib1 " KAVLIB1_VERSION
               ": reads old Windows pictures (BMP/DIB, PCX, TIFF, WMF, Windows 3.x clipboard files, text)\n"
               "and turns them into files today's programs open."};
  app.set_version_flag("--version", "kavlib1 " KAVLIB1_VERSION);
  app.require_subcommand(1);
  app.footer(
      "Run 'kavlib1 COMMAND --help' for the options of a command.\n"
      "Exit status: 0 when everything was imported, 1 when something was not, 2 for a usage error.");

  // convert
  tool::ConvertText convert_text;
  CLI::App* c =
      app.add_subcommand("convert", "Convert pictures to PNG or BMP (text to .txt, metafile pictures drawn)");
  if (Chosen(argc, argv, "convert")) tool::AddConvertOptions(c, &convert, &convert_text);

  // info
  std::string info_input, info_type, info_reader, info_screen = "640x480";
  bool info_json = false, info_strict = false, info_verbose = false;
  unsigned info_page = 1;
  CLI::App* i = app.add_subcommand("info", "Show what a file imports as, without writing anything");
  if (Chosen(argc, argv, "info")) {
    i->add_option("IN", info_input, "Input file")->required()->type_name("");
    i->add_flag("--json", info_json, "Print one JSON object (with every message box)");
    i->add_flag("-v,--verbose", info_verbose,
                "Print every message box; otherwise the first few of each text and a count of the rest");
    tool::AddImportOptions(i, &info_type, &info_reader, &info_screen, &info_strict, &info_page);
  }

  // render
  tool::RenderOptions render;
  std::string render_screen = "640x480", render_size, render_rop = "SRCCOPY";
  CLI::App* r = app.add_subcommand(
      "render",
      "Draw a picture with STRETCHDIBBLT (a metafile picture by playing it) and save the pixels as PNG");
  if (Chosen(argc, argv, "render")) {
    r->add_option("IN", render.input, "Input file")->required()->type_name("");
    r->add_option("OUT", render.output, "Output PNG file")->required()->type_name("");
    r->add_option("--size", render_size, "Size of the drawing; default the picture's")
        ->type_name("WxH")
        ->check(tool::Checked(tool::CheckSize));
    r->add_option("--rop", render_rop, "Raster operation: a name such as SRCCOPY or NOTSRCCOPY, or 0xHEX")
        ->type_name("NAME|0xHEX")
        ->default_str("SRCCOPY")
        ->check(tool::Checked(tool::CheckRop));
    r->add_flag("-f,--force", render.force, "Overwrite OUT if it exists");
    r->add_flag("-v,--verbose", render.verbose,
                "Print every message box; otherwise the first few of each text and a count of the rest");
    tool::AddDrawOptions(r, &render.dpi, &render.smooth);
    tool::AddThreadsOption(r, &render.threads, "");
    tool::AddImportOptions(r, &render.type, &render.reader, &render_screen, &render.strict, &render.page);
  }

  // tile
  tool::TileOptions tile;
  std::string tile_screen = "640x480";
  CLI::App* t =
      app.add_subcommand("tile", "Make N windows, arrange them with TILEWINDOWS and show where they went");
  if (Chosen(argc, argv, "tile")) {
    t->add_option("N", tile.count, "Number of windows (0 to 64)")
        ->required()
        ->type_name("")
        ->check(CLI::Range(0, 64).description(""));
    t->add_option("--mode", tile.mode, "0 stacked, 1 side by side, any other value cascade")
        ->required()
        ->type_name("M")
        ->check(CLI::Range(-32768, 32767).description(""));
    t->add_option("--screen", tile_screen, "Screen size")
        ->type_name("WxH")
        ->default_str("640x480")
        ->check(tool::Checked(tool::CheckSize));
    t->add_flag("--json", tile.json, "Print one JSON object");
    t->add_option("-o,--output", tile.output, "Draw the screen to this PNG file")->type_name("OUT.png");
    t->add_flag("-f,--force", tile.force, "Overwrite OUT if it exists");
  }

  // center
  tool::CenterOptions center;
  std::string center_screen = "640x480", center_window, center_parent;
  CLI::App* e =
      app.add_subcommand("center", "Make a pop-up window, centre it with CENTERPOPUP and show where it went");
  if (Chosen(argc, argv, "center")) {
    e->add_option("--screen", center_screen, "Screen size")
        ->type_name("WxH")
        ->default_str("640x480")
        ->check(tool::Checked(tool::CheckSize));
    e->add_option("--window", center_window, "Size of the pop-up window")
        ->type_name("WxH")
        ->required()
        ->check(tool::Checked(tool::CheckSize));
    e->add_option("--parent", center_parent,
                  "Rectangle of a parent window to centre over; default the screen")
        ->type_name("L,T,R,B")
        ->check(tool::Checked(tool::CheckRect));
    e->add_flag("--json", center.json, "Print one JSON object");
    e->add_option("-o,--output", center.output, "Draw the screen to this PNG file")->type_name("OUT.png");
    e->add_flag("-f,--force", center.force, "Overwrite OUT if it exists");
  }

  // CLI11 would only say that a command is required; name the word it did not know.
  if (argc > 1 && argv[1][0] != '-') {
    bool known = false;
    for (const CLI::App* sub : app.get_subcommands({})) known = known || sub->check_name(argv[1]);
    if (!known) {
      std::fprintf(stderr, "kavlib1: '%s' is not a command (convert, info, render, tile, center)\n", argv[1]);
      return 2;
    }
  }
  // Nor would it name an option it does not know that comes before the command.
  if (argc > 1 && argv[1][0] == '-') {
    const std::string option = argv[1];
    if (option != "-h" && option != "--help" && option != "--version") {
      std::fprintf(stderr, "kavlib1: '%s' is not an option (--help, --version); options follow the command\n",
                   argv[1]);
      return 2;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    int status = app.exit(error);
    return status == 0 ? 0 : 2;
  }

  if (c->parsed()) {
    tool::FinishConvertOptions(convert_text, &convert);
    return tool::RunConvert(convert);
  }
  if (i->parsed())
    return Info(info_input, info_type, info_reader, info_screen, info_strict, info_page, info_json,
                info_verbose);
  if (r->parsed()) {
    render.screen = *tool::ParseSize(render_screen);
    if (!render_size.empty()) render.size = tool::ParseSize(render_size);
    render.rop = *tool::ParseRop(render_rop);
    return tool::RunRender(render);
  }
  if (t->parsed()) {
    tile.screen = *tool::ParseSize(tile_screen);
    return tool::RunTile(tile);
  }
  if (e->parsed()) {
    center.screen = *tool::ParseSize(center_screen);
    center.window = *tool::ParseSize(center_window);
    if (!center_parent.empty()) center.parent = tool::ParseRect(center_parent);
    return tool::RunCenter(center);
  }
  return 2;
}

int main(int argc, char** argv) {
  // The last net: a command that runs out of memory says so and fails instead of aborting.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("kavlib1: out of memory\n", stderr);
    return 1;
  }
}
