// Replays a fuzz harness over files, without any fuzzing: each file named, and every file of each
// folder named (recursively, in name order). The harness aborts on what it finds wrong.
//
//   replay [--ext bmp,dib] [--optional] [--every-failure] PATH...
// A PATH of the form corpus:FOLDER names a folder of the corpus of real files: in the folder that
// the environment's KAVLIB1_CORPUS_DIR names, or else in the one this driver was built with.
// The options apply to the path that follows them: --ext keeps only the files of that folder whose
// names end in one of the extensions; --optional lets it be absent (the corpus of real files, which
// not every checkout has); --every-failure runs each input once more for every platform call the
// library makes for it, with that call failing (in place of the one failure the input's bytes
// choose).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

bool HasExtension(const fs::path& file, const std::vector<std::string>& extensions) {
  if (extensions.empty()) return true;
  std::string ext = file.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    if (comma > at) out.push_back(list.substr(at, comma - at));
    at = comma + 1;
  }
  return out;
}

fs::path CorpusFolder(const std::string& folder) {
  const char* dir = std::getenv("KAVLIB1_CORPUS_DIR");
#ifdef KAVLIB1_CORPUS_DIR
  if (!dir || !dir[0]) dir = KAVLIB1_CORPUS_DIR;
#endif
  return dir && dir[0] ? fs::path(dir) / folder : fs::path();
}

bool Replay(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> extensions;
  bool optional = false;
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--ext" && i + 1 < argc) {
      extensions = Split(argv[++i]);
      continue;
    }
    if (arg == "--optional") {
      optional = true;
      continue;
    }
    if (arg == "--every-failure") {
      kavfuzz::SetEveryFailure(true);
      continue;
    }
    fs::path path = arg.rfind("corpus:", 0) == 0 ? CorpusFolder(arg.substr(7)) : fs::path(arg);
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      std::vector<fs::path> files;
      for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
        if (entry.is_regular_file() && HasExtension(entry.path(), extensions)) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const fs::path& file : files) {
        if (!Replay(file)) return 1;
        ++replayed;
      }
    } else if (fs::is_regular_file(path, ec)) {
      if (!Replay(path)) return 1;
      ++replayed;
    } else if (optional) {
      std::printf("replay: %s is absent, skipped\n", path.c_str());
    } else {
      std::fprintf(stderr, "replay: no such file or folder: %s\n", path.c_str());
      return 1;
    }
    optional = false;
    extensions.clear();
    kavfuzz::SetEveryFailure(false);
  }
  std::printf("replay: %zu inputs, no fault\n", replayed);
  return 0;
}
