#include "import/tiff_messages.h"

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kavlib1/user.h"

namespace kav {
namespace {

// The box's text buffer, its terminating NUL included.
constexpr size_t kTextBuffer = TiffBox::kTextBuffer;
// What the last message is remembered by: at most this many arguments, and this many characters
// for its format and for its string arguments together, NULs included.
constexpr size_t kMaxArguments = 16;
constexpr size_t kKeptChars = 512;
constexpr uint64_t kNullString = UINT64_MAX;

enum class Kind : uint8_t {
  kInt,
  kUnsigned,
  kLong,
  kUnsignedLong,
  kLongLong,
  kUnsignedLongLong,
  kIntMax,
  kUintMax,
  kSize,
  kPtrdiff,
  kPointer,
  kString,
};

// The kinds of a format's arguments in order. False for a format whose text could differ with
// equal arguments (floating point and grouping follow the locale, %m follows errno) or whose
// arguments are not read here (positions, wide characters, %n, a string's precision, which may
// leave it unterminated), and for more than kMaxArguments.
bool ArgumentKinds(const char* format, Kind* kinds, size_t* count) {
  *count = 0;
  auto add = [&](Kind kind) {
    if (*count == kMaxArguments) return false;
    kinds[(*count)++] = kind;
    return true;
  };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (const char* f = format; *f != '\0'; ++f) {
    if (*f != '%') continue;
    ++f;
    if (*f == '%') continue;
    while (*f == '-' || *f == '+' || *f == ' ' || *f == '#' || *f == '0') ++f;
    if (*f == '*') {
      if (!add(Kind::kInt)) return false;
      ++f;
    } else {
      while (digit(*f)) ++f;
    }
    bool precision = false;
    if (*f == '.') {
      precision = true;
      ++f;
      if (*f == '*') {
        if (!add(Kind::kInt)) return false;
        ++f;
      } else {
        while (digit(*f)) ++f;
      }
    }
    char length = 0;  // 'h' for h and hh (promoted to int), 'l', 'L' for ll, 'j', 'z', 't'
    if (*f == 'h') {
      length = 'h';
      if (*++f == 'h') ++f;
    } else if (*f == 'l') {
      length = 'l';
      if (*++f == 'l') {
        length = 'L';
        ++f;
      }
    } else if (*f == 'j' || *f == 'z' || *f == 't') {
      length = *f++;
    }
    bool added;
    switch (*f) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const bool is_signed = *f == 'd' || *f == 'i';
        switch (length) {
          case 0:
          case 'h':
            added = add(is_signed ? Kind::kInt : Kind::kUnsigned);
            break;
          case 'l':
            added = add(is_signed ? Kind::kLong : Kind::kUnsignedLong);
            break;
          case 'L':
            added = add(is_signed ? Kind::kLongLong : Kind::kUnsignedLongLong);
            break;
          case 'j':
            added = add(is_signed ? Kind::kIntMax : Kind::kUintMax);
            break;
          case 'z':
            added = add(Kind::kSize);
            break;
          default:
            added = add(Kind::kPtrdiff);
            break;
        }
        break;
      }
      case 'c':
        added = length == 0 && add(Kind::kInt);
        break;
      case 'p':
        added = length == 0 && add(Kind::kPointer);
        break;
      case 's':
        added = length == 0 && !precision && add(Kind::kString);
        break;
      default:
        return false;
    }
    if (!added) return false;
  }
  return true;
}

// One argument of the given kind, as a number; a string's is its pointer.
uint64_t NextArgument(Kind kind, va_list arguments) {
  switch (kind) {
    case Kind::kInt:
      return static_cast<uint64_t>(va_arg(arguments, int));
    case Kind::kUnsigned:
      return va_arg(arguments, unsigned);
    case Kind::kLong:
      return static_cast<uint64_t>(va_arg(arguments, long));
    case Kind::kUnsignedLong:
      return va_arg(arguments, unsigned long);
    case Kind::kLongLong:
      return static_cast<uint64_t>(va_arg(arguments, long long));
    case Kind::kUnsignedLongLong:
      return va_arg(arguments, unsigned long long);
    case Kind::kIntMax:
      return static_cast<uint64_t>(va_arg(arguments, intmax_t));
    case Kind::kUintMax:
      return static_cast<uint64_t>(va_arg(arguments, uintmax_t));
    case Kind::kSize:
      return va_arg(arguments, size_t);
    case Kind::kPtrdiff:
      return static_cast<uint64_t>(va_arg(arguments, ptrdiff_t));
    case Kind::kPointer:
    case Kind::kString:
      return reinterpret_cast<uintptr_t>(va_arg(arguments, const void*));
  }
  return 0;
}

// The last message shown: its format, its arguments and its text (the caption is always the
// message's own module text). A string argument is kept as its
// characters (at `values` characters into `strings`), not its pointer: libtiff may write the next
// message's string where the last one's was.
// A format kept as its characters, and the kinds of its arguments.
struct ReadFormat {
  bool read = false;
  char format[kKeptChars];
  Kind kinds[kMaxArguments];
  size_t count = 0;
};

// The last message's format is one of the last two formats read: a damaged row often makes two
// messages of its own, in turn (libtiff's fax decoder reports the line, then the end of the data),
// each of whose formats would otherwise be read again for every row.
struct LastMessage {
  bool valid = false;
  ReadFormat formats[2];
  unsigned current = 0;  // the last message's in formats
  const ReadFormat& format() const { return formats[current]; }
  uint64_t values[kMaxArguments];
  char strings[kKeptChars];
  char text[kTextBuffer];
};

LastMessage& Last() {
  static LastMessage last;
  return last;
}

bool Keep(char* kept, const char* text) {
  const size_t length = std::strlen(text);
  if (length >= kKeptChars) return false;
  std::memcpy(kept, text, length + 1);
  return true;
}

bool SameArguments(const LastMessage& last, va_list arguments) {
  const ReadFormat& f = last.format();
  for (size_t i = 0; i < f.count; ++i) {
    const uint64_t value = NextArgument(f.kinds[i], arguments);
    if (f.kinds[i] != Kind::kString) {
      if (value != last.values[i]) return false;
    } else if (value == 0 || last.values[i] == kNullString) {
      if ((value == 0) != (last.values[i] == kNullString)) return false;
    } else if (std::strcmp(reinterpret_cast<const char*>(value), last.strings + last.values[i]) != 0) {
      return false;
    }
  }
  return true;
}

// Remembers the message just formatted, or forgets the last one when this one cannot be told
// apart by its arguments.
void Remember(LastMessage& last, const char* format, va_list arguments, const char* text) {
  last.valid = false;
  if (!format) return;
  unsigned slot = 0;
  while (slot < 2 && !(last.formats[slot].read && std::strcmp(format, last.formats[slot].format) == 0))
    ++slot;
  if (slot == 2) {
    slot = last.current ^ 1u;
    ReadFormat& f = last.formats[slot];
    f.read = Keep(f.format, format) && ArgumentKinds(format, f.kinds, &f.count);
    if (!f.read) return;
  }
  last.current = slot;
  const ReadFormat& f = last.formats[slot];
  size_t used = 0;
  for (size_t i = 0; i < f.count; ++i) {
    const uint64_t value = NextArgument(f.kinds[i], arguments);
    if (f.kinds[i] != Kind::kString) {
      last.values[i] = value;
    } else if (value == 0) {
      last.values[i] = kNullString;
    } else {
      const char* string = reinterpret_cast<const char*>(value);
      const size_t length = std::strlen(string);
      if (length >= kKeptChars - used) return;
      std::memcpy(last.strings + used, string, length + 1);
      last.values[i] = used;
      used += length + 1;
    }
  }
  std::memcpy(last.text, text, kTextBuffer);
  last.valid = true;
}

TiffBox* recording = nullptr;

void Record(const char* caption, const char* text) {
  ++recording->shown;
  const size_t length = caption ? std::strlen(caption) : 0;
  recording->kept = caption && length < TiffBox::kCaptionBuffer;
  if (!recording->kept) return;
  std::memcpy(recording->caption, caption, length + 1);
  std::memcpy(recording->text, text, TiffBox::kTextBuffer);
}

// One box for one message of libtiff's, cut after 99 characters, captioned with its module text.
void ShowLibtiffMessage(const char* module, const char* format, va_list arguments) {
  LastMessage& last = Last();
  char text[kTextBuffer];
  bool same = false;
  if (last.valid && format && std::strcmp(format, last.format().format) == 0) {
    va_list copy;
    va_copy(copy, arguments);
    same = SameArguments(last, copy);
    va_end(copy);
  }
  if (same) {
    // A copy: the presenter may cause another message, which changes the last one.
    std::memcpy(text, last.text, sizeof text);
  } else {
    va_list copy;
    va_copy(copy, arguments);
    if (std::vsnprintf(text, sizeof text, format ? format : "", copy) < 0) text[0] = '\0';
    va_end(copy);
    va_copy(copy, arguments);
    Remember(last, format, copy, text);
    va_end(copy);
  }
  if (recording) Record(module, text);
  MessageBox(GetActiveWindow(), text, module, MB_OK);
}

bool installed_handlers = false;

}  // namespace

void TiffErrorHandler(const char* module, const char* format, va_list arguments) {
  ShowLibtiffMessage(module, format, arguments);
}

void TiffWarningHandler(const char* module, const char* format, va_list arguments) {
  ShowLibtiffMessage(module, format, arguments);
}

void InstallTiffHandlers() {
  if (installed_handlers) return;
  TIFFSetErrorHandler(&TiffErrorHandler);
  TIFFSetWarningHandler(&TiffWarningHandler);
  installed_handlers = true;
}

TiffBox* RecordTiffBoxes(TiffBox* box) {
  TiffBox* const before = recording;
  recording = box;
  return before;
}

void ShowTiffBoxAgain(const TiffBox& box) {
  MessageBox(GetActiveWindow(), box.text, box.caption, MB_OK);
}

}  // namespace kav
