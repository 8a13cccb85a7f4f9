#include "platform/gdi/text/face_match.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace kav::platform::text {
namespace {

// The objects fontconfig scores below a strongly named family, or does not score: a pattern of
// these (and of the variable flag, below) is won by a face of a family it names strongly, whatever
// the other faces are. Anything else (a file, a format, a foundry, a character set, an object this
// list does not know) and the match weighs every face, as fontconfig does.
constexpr const char* kBelowFamily[] = {
    FC_FAMILY,          FC_FAMILYLANG, FC_STYLELANG,       FC_FULLNAMELANG,  FC_STYLE,
    FC_SLANT,           FC_WEIGHT,     FC_WIDTH,           FC_SIZE,          FC_PIXEL_SIZE,
    FC_SPACING,         FC_LANG,       FC_SYMBOL,          FC_DECORATIVE,    FC_ANTIALIAS,
    FC_OUTLINE,         FC_ORDER,      FC_FONTVERSION,     FC_NAMELANG,      FC_PRGNAME,
    FC_HINTING,         FC_HINT_STYLE, FC_VERTICAL_LAYOUT, FC_AUTOHINT,      FC_GLOBAL_ADVANCE,
    FC_EMBEDDED_BITMAP, FC_DPI,        FC_SCALE,           FC_RGBA,          FC_LCD_FILTER,
    FC_MINSPACE,        FC_EMBOLDEN,   FC_MATRIX,          FC_FONT_HAS_HINT,
};

bool BelowFamily(const char* object) {
  for (const char* known : kBelowFamily) {
    if (std::strcmp(object, known) == 0) return true;
  }
  return false;
}

bool Ascii(unsigned char c) {
  return c < 0x80;
}
bool AlphaNumeric(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
unsigned char Lower(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// A name's ASCII letters and digits in lower case. Fontconfig takes two names for one family when
// they differ in case and blanks only, so such names fold alike. False for a name of other bytes.
bool Fold(const FcChar8* name, std::string* folded) {
  const size_t length = std::strlen(reinterpret_cast<const char*>(name));
  folded->resize(length);
  size_t n = 0;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = name[i];
    if (!Ascii(c)) return false;
    if (AlphaNumeric(c)) (*folded)[n++] = static_cast<char>(Lower(c));
  }
  folded->resize(n);
  return true;
}

// Whether the face scores 0 on the variable flag against the pattern's one value: fontconfig
// compares the flags only where both have them, and 0 is the best score there is.
bool BestOnVariable(FcPattern* face, const FcValue* wanted) {
  if (!wanted) return true;
  FcValue value;
  if (FcPatternGet(face, FC_VARIABLE, 0, &value) != FcResultMatch) return true;
  for (int k = 0; FcPatternGet(face, FC_VARIABLE, k, &value) == FcResultMatch; ++k) {
    if (value.type == FcTypeBool && (value.u.b ^ wanted->u.b) != 1) return true;
  }
  return false;
}

// A face's family names: `at` on them and how many there are (0 for a face without one). The family
// is the first object of fontconfig's faces (their objects are kept in the order of their numbers,
// the family's is 1), so this is one look instead of a search by name; false for a face otherwise.
bool FamilyOf(FcPattern* face, FcPatternIter* at, int* count) {
  FcPatternIterStart(face, at);
  const char* first = FcPatternIterIsValid(face, at) ? FcPatternIterGetObject(face, at) : nullptr;
  if (first && std::strcmp(first, FC_FAMILY) == 0) {
    *count = FcPatternIterValueCount(face, at);
    return true;
  }
  *count = 0;
  return !FcPatternFindIter(face, at, FC_FAMILY);
}

}  // namespace

FaceIndex::FaceIndex(FcConfig* config) : config_(config) {
  if (!config) return;
  usable_ = true;
  by_name_.reserve(256);
  std::string folded;
  for (FcSetName set : {FcSetSystem, FcSetApplication}) {
    FcFontSet* fonts = FcConfigGetFonts(config, set);
    for (int f = 0; fonts && f < fonts->nfont; ++f) {
      FcPattern* face = fonts->fonts[f];
      const int position = static_cast<int>(faces_.size());
      faces_.push_back(face);
      FcPatternIter at;
      int count = 0;
      if (!FamilyOf(face, &at, &count)) usable_ = false;
      bool any = count == 0;
      for (int k = 0; !any && k < count; ++k) {
        FcValue family;
        any = FcPatternIterGetValue(face, &at, k, &family, nullptr) != FcResultMatch ||
              family.type != FcTypeString || !Fold(family.u.s, &folded);
        if (any) break;
        std::vector<int>& named = by_name_[folded];
        if (named.empty() || named.back() != position) named.push_back(position);
      }
      if (any) any_name_.push_back(position);
    }
  }
}

void FaceIndex::Named(const std::string& folded, std::vector<int>* positions) const {
  auto found = by_name_.find(folded);
  if (found != by_name_.end())
    positions->insert(positions->end(), found->second.begin(), found->second.end());
}

bool FaceIndex::SomeFaceMayBeNamed(const std::string& family) const {
  std::string folded;
  if (!usable_ || !Fold(reinterpret_cast<const FcChar8*>(family.c_str()), &folded) || !any_name_.empty())
    return true;
  return by_name_.contains(folded);
}

bool FaceIndex::Candidates(FcPattern* pattern, std::vector<FcPattern*>* faces) const {
  faces->clear();
  if (!usable_ || !pattern) return false;
  FcPatternIter iter;
  FcPatternIterStart(pattern, &iter);
  if (!FcPatternIterIsValid(pattern, &iter)) return false;
  do {
    const char* object = FcPatternIterGetObject(pattern, &iter);
    if (!object || (!BelowFamily(object) && std::strcmp(object, FC_VARIABLE) != 0)) return false;
  } while (FcPatternIterNext(pattern, &iter));

  // The variable flag is scored above the family: a face of the family must score as well on it as
  // any other face can, and the flag must be one plain value for that to be known.
  FcValue variable;
  const FcValue* wanted = nullptr;
  if (FcPatternGet(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch) {
    FcValue more;
    if (variable.type != FcTypeBool || FcPatternGet(pattern, FC_VARIABLE, 1, &more) == FcResultMatch)
      return false;
    wanted = &variable;
  }

  // The strongly bound families: a face of none of them scores worst of all on the family.
  std::vector<const FcChar8*> names;
  std::vector<int> positions = any_name_;
  std::string folded;
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (binding == FcValueBindingWeak) continue;
    if (value.type != FcTypeString || !Fold(value.u.s, &folded)) return false;
    names.push_back(value.u.s);
    Named(folded, &positions);
  }
  if (names.empty()) return false;
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());

  // A candidate that surely has one of those names and scores best on the flag beats every face
  // outside the candidates, so fontconfig's winner is among them.
  bool won = false;
  for (int position : positions) {
    FcPattern* face = faces_[static_cast<size_t>(position)];
    faces->push_back(face);
    if (won || !BestOnVariable(face, wanted)) continue;
    FcValue family;
    for (int k = 0; !won && FcPatternGet(face, FC_FAMILY, k, &family) == FcResultMatch; ++k) {
      if (family.type != FcTypeString) continue;
      for (const FcChar8* name : names) won = won || FcStrCmpIgnoreCase(family.u.s, name) == 0;
    }
  }
  if (!won) faces->clear();
  return won;
}

FcPattern* FaceIndex::Match(FcPattern* pattern, FcResult* result) const {
  std::vector<FcPattern*> faces;
  if (!Candidates(pattern, &faces)) return FcFontMatch(config_, pattern, result);
  FcFontSet set{static_cast<int>(faces.size()), static_cast<int>(faces.size()), faces.data()};
  FcFontSet* sets[] = {&set};
  return FcFontSetMatch(config_, sets, 1, pattern, result);
}

}  // namespace kav::platform::text
