// Message boxes raised by the library, as C++ hosts collect them.
#include "kavlib1/kavlib1.hpp"

namespace kavlib1 {

namespace {

void TrimTrailingBlanks(std::string* s) {
  while (!s->empty() && (s->back() == ' ' || s->back() == '\t' || s->back() == '\r')) s->pop_back();
}

}  // namespace

std::string Box::Line() const {
  std::string line = caption;
  line += ": ";
  std::string piece;
  for (char c : text) {
    if (c == '\n') {
      TrimTrailingBlanks(&piece);
      line += piece;
      line += ": ";
      piece.clear();
    } else {
      piece += c;
    }
  }
  TrimTrailingBlanks(&piece);
  line += piece;
  TrimTrailingBlanks(&line);
  return line;
}

BoxCapture::BoxCapture() {
  previous_ = KavGetPresenter(&previous_context_);
  KavSetPresenter(&BoxCapture::Present, this);
}
BoxCapture::~BoxCapture() {
  KavSetPresenter(previous_, previous_context_);
}

std::vector<Box> BoxCapture::Take() {
  std::vector<Box> out;
  out.swap(boxes_);
  return out;
}

int BoxCapture::Present(void* context, HWND owner, const char* text, const char* caption, UINT style) {
  static_cast<BoxCapture*>(context)->boxes_.push_back(
      {owner, caption ? caption : "", text ? text : "", style});
  return IDOK;
}

}  // namespace kavlib1
