#include "platform/gdi/text/face_mapping.h"

#include <array>
#include <cctype>
#include <cstring>
#include <string>

namespace kav::platform::text {
namespace {

constexpr uint8_t kSymbolCharset = 2;
constexpr uint8_t kOemCharset = 255;
constexpr uint8_t kFixedPitch = 1;
constexpr uint8_t kFamilyMask = 0xF0;
constexpr uint8_t kRoman = 0x10;
constexpr uint8_t kModern = 0x30;

enum class Kind : uint8_t { kSans, kWideSans, kSerif, kMono, kSymbol, kWingdings, kMtExtra, kPictures };

struct KnownFace {
  const char* name;
  Kind kind;
};

// The faces that Windows 3.1 and its applications put into metafiles, and their PostScript twins.
constexpr std::array<KnownFace, 24> kKnownFaces = {{
    {"Arial", Kind::kSans},
    {"Helvetica", Kind::kSans},
    {"Helv", Kind::kSans},
    {"MS Sans Serif", Kind::kSans},
    {"System", Kind::kSans},
    {"Small Fonts", Kind::kSans},
    {"Times New Roman", Kind::kSerif},
    {"Times", Kind::kSerif},
    {"Tms Rmn", Kind::kSerif},
    {"MS Serif", Kind::kSerif},
    {"Roman", Kind::kSerif},
    {"Courier New", Kind::kMono},
    {"Courier", Kind::kMono},
    {"Modern", Kind::kMono},
    {"Terminal", Kind::kMono},
    {"Fixedsys", Kind::kMono},
    {"Symbol", Kind::kSymbol},
    {"Wingdings", Kind::kWingdings},
    {"MT Extra", Kind::kMtExtra},
    // Pictures of their own that no installed face has: boxes rather than Symbol's Greek.
    {"Wingdings 2", Kind::kPictures},
    {"Wingdings 3", Kind::kPictures},
    {"Swiss", Kind::kSans},
    // Later faces of Vera's and DejaVu's broad proportions.
    {"Verdana", Kind::kWideSans},
    {"Tahoma", Kind::kWideSans},
}};

// Style words a face name may end with, as in "Arial Bold Italic".
struct StyleSuffix {
  const char* words;
  bool bold, italic;
};
constexpr std::array<StyleSuffix, 3> kStyleSuffixes = {{
    {" Bold Italic", true, true},
    {" Bold", true, false},
    {" Italic", false, true},
}};

bool SameName(const std::string& a, const char* b, size_t from = 0) {
  size_t n = std::strlen(b);
  if (a.size() < from || a.size() - from != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[from + i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

const KnownFace* FindKnown(const std::string& name) {
  for (const KnownFace& known : kKnownFaces) {
    if (SameName(name, known.name)) return &known;
  }
  return nullptr;
}

void Assign(FaceChoice& choice, Kind kind) {
  switch (kind) {
    case Kind::kSans:
      break;
    case Kind::kWideSans:
      choice.family = kFallbackFamily;
      break;
    case Kind::kSerif:
      choice.family = kSerifFamily;
      choice.generic = "serif";
      break;
    case Kind::kMono:
      choice.family = kMonoFamily;
      choice.generic = "monospace";
      break;
    case Kind::kSymbol:
    case Kind::kWingdings:
    case Kind::kMtExtra:
    case Kind::kPictures:
      choice.family = kFallbackFamily;
      choice.table = kind == Kind::kSymbol      ? CodeTable::kSymbol
                     : kind == Kind::kWingdings ? CodeTable::kWingdings
                     : kind == Kind::kMtExtra   ? CodeTable::kMtExtra
                                                : CodeTable::kPictures;
      break;
  }
}

// The choice for a face name of no more than its length.
FaceChoice MapFaceName(std::string name, uint8_t charset, uint8_t pitch_and_family) {
  while (!name.empty() && name.back() == ' ') name.pop_back();

  FaceChoice choice;
  if (charset == kOemCharset) choice.table = CodeTable::kOem;
  if (charset == kSymbolCharset) choice.table = CodeTable::kSymbol;
  if (const KnownFace* known = FindKnown(name)) {
    Assign(choice, known->kind);
    return choice;
  }
  for (const StyleSuffix& style : kStyleSuffixes) {
    size_t n = std::strlen(style.words);
    if (name.size() <= n || !SameName(name, style.words, name.size() - n)) continue;
    if (const KnownFace* known = FindKnown(name.substr(0, name.size() - n))) {
      Assign(choice, known->kind);
      choice.bold = style.bold;
      choice.italic = style.italic;
      return choice;
    }
  }
  choice.own_name = name;
  if (choice.table == CodeTable::kSymbol) {
    Assign(choice, Kind::kSymbol);
  } else if ((pitch_and_family & kFamilyMask) == kRoman) {
    Assign(choice, Kind::kSerif);
  } else if ((pitch_and_family & kFamilyMask) == kModern || (pitch_and_family & 3) == kFixedPitch) {
    Assign(choice, Kind::kMono);
  }
  return choice;
}

}  // namespace

FaceChoice MapFace(const char* face, size_t size, uint8_t charset, uint8_t pitch_and_family) {
  // Every TextOut of a drawing asks again, mostly for the face the one before asked for.
  static struct {
    std::string face;
    uint8_t charset = 0, pitch_and_family = 0;
    bool valid = false;
    FaceChoice choice;
  } last;
  const size_t length = face ? strnlen(face, size) : 0;
  if (last.valid && last.charset == charset && last.pitch_and_family == pitch_and_family &&
      last.face.size() == length && (length == 0 || std::memcmp(last.face.data(), face, length) == 0))
    return last.choice;
  last.valid = false;
  last.face.assign(face ? face : "", length);
  last.charset = charset;
  last.pitch_and_family = pitch_and_family;
  last.choice = MapFaceName(last.face, charset, pitch_and_family);
  last.valid = true;
  return last.choice;
}

}  // namespace kav::platform::text
