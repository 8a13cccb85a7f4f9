#include "platform/gdi/text/face_match.h"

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
  folded->clear();
  for (const FcChar8* p = name; *p; ++p) {
    if (!Ascii(*p)) return false;
    if (AlphaNumeric(*p)) folded->push_back(static_cast<char>(Lower(*p)));
  }
  return true;
}

// Whether fontconfig may take a face's family name for one of the folded names: it folds alike, or
// it is not ASCII (fontconfig folds the case of other characters by Unicode's tables, which this
// leaves alone), or too long to fold here.
bool MayName(const FcChar8* name, const std::vector<std::string>& folded) {
  char buffer[128];
  size_t n = 0;
  for (const FcChar8* p = name; *p; ++p) {
    if (!Ascii(*p)) return true;
    if (!AlphaNumeric(*p)) continue;
    if (n == sizeof buffer) return true;
    buffer[n++] = static_cast<char>(Lower(*p));
  }
  for (const std::string& other : folded) {
    if (other.size() == n && std::memcmp(other.data(), buffer, n) == 0) return true;
  }
  return false;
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

// Whether fontconfig may take one of the face's family names for one of the folded names; a face
// without a family, or with one that is not a string, may be taken for any.
bool MayBeNamed(FcPattern* face, FcPatternIter* at, int count, const std::vector<std::string>& folded) {
  if (count == 0) return true;
  for (int k = 0; k < count; ++k) {
    FcValue family;
    if (FcPatternIterGetValue(face, at, k, &family, nullptr) != FcResultMatch ||
        family.type != FcTypeString || MayName(family.u.s, folded))
      return true;
  }
  return false;
}

}  // namespace

bool SomeFaceMayBeNamed(FcConfig* config, const std::string& family) {
  std::vector<std::string> folded(1);
  if (!config || !Fold(reinterpret_cast<const FcChar8*>(family.c_str()), &folded[0])) return true;
  for (FcSetName set : {FcSetSystem, FcSetApplication}) {
    FcFontSet* fonts = FcConfigGetFonts(config, set);
    for (int f = 0; fonts && f < fonts->nfont; ++f) {
      FcPatternIter at;
      int count = 0;
      if (!FamilyOf(fonts->fonts[f], &at, &count) || MayBeNamed(fonts->fonts[f], &at, count, folded))
        return true;
    }
  }
  return false;
}

bool CandidateFaces(FcConfig* config, FcPattern* pattern, std::vector<FcPattern*>* faces) {
  faces->clear();
  if (!config || !pattern) return false;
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
  std::vector<std::string> folded;
  FcValue value;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    if (binding == FcValueBindingWeak) continue;
    std::string fold;
    if (value.type != FcTypeString || !Fold(value.u.s, &fold)) return false;
    names.push_back(value.u.s);
    folded.push_back(std::move(fold));
  }
  if (names.empty()) return false;

  // A candidate that surely has one of those names and scores best on the flag beats every face
  // outside the candidates, so fontconfig's winner is among them.
  bool won = false;
  for (FcSetName set : {FcSetSystem, FcSetApplication}) {
    FcFontSet* fonts = FcConfigGetFonts(config, set);
    for (int f = 0; fonts && f < fonts->nfont; ++f) {
      FcPattern* face = fonts->fonts[f];
      FcPatternIter at;
      int count = 0;
      if (!FamilyOf(face, &at, &count)) {
        faces->clear();
        return false;
      }
      const bool candidate = MayBeNamed(face, &at, count, folded);
      if (!candidate) continue;
      faces->push_back(face);
      if (won || !BestOnVariable(face, wanted)) continue;
      for (int k = 0; !won && k < count; ++k) {
        FcValue family;
        if (FcPatternIterGetValue(face, &at, k, &family, nullptr) != FcResultMatch ||
            family.type != FcTypeString)
          continue;
        for (const FcChar8* name : names) won = won || FcStrCmpIgnoreCase(family.u.s, name) == 0;
      }
    }
  }
  if (!won) faces->clear();
  return won;
}

FcPattern* MatchFace(FcConfig* config, FcPattern* pattern, FcResult* result) {
  std::vector<FcPattern*> faces;
  if (!CandidateFaces(config, pattern, &faces)) return FcFontMatch(config, pattern, result);
  FcFontSet set{static_cast<int>(faces.size()), static_cast<int>(faces.size()), faces.data()};
  FcFontSet* sets[] = {&set};
  return FcFontSetMatch(config, sets, 1, pattern, result);
}

}  // namespace kav::platform::text
