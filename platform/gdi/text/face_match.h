// Fontconfig's match over fewer faces. FcFontMatch scores every installed face (some 4 K
// instructions each, 144 faces here: most of the cost of finding a font), though a pattern that
// ranks nothing above its families is always won by a face of a family it names strongly. Only
// the faces whose family could be such a name are handed to fontconfig, whose own scoring then
// picks among them: the same face, by the same rules, as from all of them.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <vector>

namespace kav::platform::text {

// What FcFontMatch gives for a pattern already substituted. The caller destroys the result.
FcPattern* MatchFace(FcConfig* config, FcPattern* pattern, FcResult* result);

// The faces MatchFace weighs for the pattern, in fontconfig's order; false when it weighs them all
// (the pattern ranks something above its families, or names none that a face has).
bool CandidateFaces(FcConfig* config, FcPattern* pattern, std::vector<FcPattern*>* faces);

// False when no face of the configuration can have the family name as fontconfig compares names
// (ignoring case and blanks), so that no match can give a face of that family; true when one may.
bool SomeFaceMayBeNamed(FcConfig* config, const std::string& family);

}  // namespace kav::platform::text
