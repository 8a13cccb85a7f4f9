// Where the glyph engine's faces come from. Fontconfig's own start reads some seventy XML files of
// rules for desktops (hinting, languages, aliases for hundreds of families), most of a process's
// time for a small picture with text; the engine needs only the installed faces, which fontconfig's
// prebuilt caches list, and aliases for the few families its face mapping names.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

#include "platform/gdi/text/face_match.h"

namespace kav::platform::text {

// The font folders and cache folders of Debian's fonts.conf, as fontconfig's elements.
extern const char* const kSystemFontFolders;

// A configuration of the given <dir> and <cachedir> elements, outline faces only, with the aliases
// the face mapping relies on: the metric twins of Liberation's families and the generic families.
// Null when fontconfig cannot build it.
FcConfig* LeanConfig(const std::string& folders);

// The engine's configuration: fontconfig's full one when the user chose one (FONTCONFIG_FILE or
// FONTCONFIG_PATH), or when the lean one of the system's folders finds no face at all; else the
// lean one, and then `lean` is set. The caller destroys it.
FcConfig* ProcessConfig(bool* lean = nullptr);

struct FaceFile {
  std::string path;
  int index = 0;
};

// The pattern FindFace matches: the family, then the generic family, in a weight and slant, outline
// faces only, with the configuration's substitutions and fontconfig's defaults. Null when out of
// memory; the caller destroys it.
FcPattern* FacePattern(FcConfig* config, const std::string& family, const char* generic, bool bold,
                       bool italic);

// The face fontconfig gives for a family, with a generic family as the second choice, in a weight
// and slant, from the index's configuration. With `exact`, a family the configuration does not
// have gives none instead of its nearest substitute.
bool FindFace(const FaceIndex& index, const std::string& family, const char* generic, bool bold, bool italic,
              bool exact, FaceFile* found);
// The same from a configuration indexed for the one call.
bool FindFace(FcConfig* config, const std::string& family, const char* generic, bool bold, bool italic,
              bool exact, FaceFile* found);

}  // namespace kav::platform::text
