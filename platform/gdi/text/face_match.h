// Fontconfig's match over fewer faces. FcFontMatch scores every installed face (some 4 K
// instructions each, 144 faces here: most of the cost of finding a font), though a pattern that
// ranks nothing above its families is always won by a face of a family it names strongly. Only
// the faces whose family could be such a name are handed to fontconfig, whose own scoring then
// picks among them: the same face, by the same rules, as from all of them.
#pragma once

#include <fontconfig/fontconfig.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace kav::platform::text {

// A configuration's faces by family name, folded as fontconfig compares names (ignoring case and
// blanks), so that a match or the question whether a family is installed looks at a few faces.
class FaceIndex {
 public:
  // The configuration's faces as they are now (the index does not follow later changes to them).
  explicit FaceIndex(FcConfig* config);

  FcConfig* Config() const { return config_; }

  // What FcFontMatch gives for a pattern already substituted. The caller destroys the result.
  FcPattern* Match(FcPattern* pattern, FcResult* result) const;

  // The faces Match weighs for the pattern, in fontconfig's order; false when it weighs them all
  // (the pattern ranks something above its families, or names none that a face surely has).
  bool Candidates(FcPattern* pattern, std::vector<FcPattern*>* faces) const;

  // False when no face can have the family name as fontconfig compares names, so that no match
  // gives a face of that family; true when one may.
  bool SomeFaceMayBeNamed(const std::string& family) const;

 private:
  // Adds the positions of the faces that may have the folded name.
  void Named(const std::string& folded, std::vector<int>* positions) const;

  FcConfig* config_ = nullptr;
  bool usable_ = false;            // false for faces laid out otherwise than fontconfig's own
  std::vector<FcPattern*> faces_;  // the system's faces, then the application's
  std::unordered_map<std::string, std::vector<int>> by_name_;
  std::vector<int> any_name_;  // faces without a family, or with a name beyond ASCII
};

}  // namespace kav::platform::text
