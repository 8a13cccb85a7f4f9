// What every fuzz harness shares: a private folder for the input file, a presenter that swallows
// and counts message boxes, a modest block ceiling, and the checks that abort the process (so that
// the fuzzer reports the input) when a call leaves something behind or hands out an unsound block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "kavlib1/kavlib1.h"

namespace kavfuzz {

// The largest block the platform hands out while fuzzing: enough for every real picture of the
// seeds, small enough that a header asking for the ceiling stays cheap.
inline constexpr uint32_t kBlockCeiling = 64u << 20;

// Sets the platform up, once: the presenter, the ceiling and the input folder.
void SetUp();

// A lower block ceiling while this lives, kBlockCeiling again after it (the platform set up first,
// so that its set-up does not undo the lower one). Aborts when the ceiling it finds is not
// kBlockCeiling: an input before did not give it back.
class BlockCeilingFor {
 public:
  explicit BlockCeilingFor(uint32_t bytes);
  ~BlockCeilingFor();
  BlockCeilingFor(const BlockCeilingFor&) = delete;
  BlockCeilingFor& operator=(const BlockCeilingFor&) = delete;
};

// Writes the input file and returns its path, ending in "." and the extension.
std::string WriteInput(const uint8_t* data, size_t size, const char* extension);

// The input as a file the platform reads from memory (KavSetMemoryFile), while this lives: no
// file is written, opened or read through the system. `data` must outlive it.
struct InputFile {
  std::string path;  // in the input folder, ending in "." and the extension
  InputFile(const uint8_t* data, size_t size, const char* extension);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
};

// Message boxes presented since the process began.
uint64_t BoxesPresented();

// Prints what went wrong and aborts.
[[noreturn]] void Fail(const char* what, const std::string& detail = std::string());

// The live objects of every kind at one moment; Check aborts when any count differs from it now.
struct LiveSnapshot {
  uint32_t count[KAV_LIVE_KIND_COUNT];
  static LiveSnapshot Now();
  void CheckUnchanged(const char* after) const;
};

// What a packed DIB's block must hold beyond a DIB that decodes, or is refused, reading only its
// own bytes.
enum class DibBlock {
  kAsStored,  // nothing more: the clipboard's DIBs and the host's are their bytes as they are
  // A DIB built here: a 40-byte header, sizes of at least 0, and a block that holds the header,
  // the colour table and biSizeImage bytes of bits, enough for every row of a plain DIB; kExact
  // nothing more, kAtLeast possibly more (DIBFROMBITMAP keeps the room it estimated for
  // run-length bits).
  kExact,
  kAtLeast,
};
void CheckPackedDib(HGLOBAL dib, DibBlock shape, const char* from);

// Runs `run` as it is, then once more with one platform call failing (the kind chosen by a hash of
// the input among the kinds of call the first run made, then the call among those of that kind),
// so that the fuzzer reaches the failure paths too and every input stays repeatable. Only calls made between
// BeginLibraryCalls and EndLibraryCalls count and fail, so the harness's own checks never do.
void RunAndFailOneCall(const uint8_t* data, size_t size, const std::function<void()>& run);
void BeginLibraryCalls();
// Makes RunAndFailOneCall run once more for every platform call of the first run, each time with
// that call failing (the replay driver's --every-failure).
void SetEveryFailure(bool every);
void EndLibraryCalls();
// True in a run where one platform call fails, whose results may differ from the first run's.
bool FailingACall();

// Reads the input through INPUTAFILE as a file with this extension, checks what it hands out
// (by its kind), frees it and checks that nothing else is left.
void ImportOnce(const uint8_t* data, size_t size, const char* extension);
// ImportOnce, and again with one platform call failing.
void ImportThroughDispatcher(const uint8_t* data, size_t size, const char* extension);

}  // namespace kavfuzz
