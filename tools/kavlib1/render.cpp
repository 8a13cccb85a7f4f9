#include "render.h"

#include <cstdio>
#include <cstdlib>

#include "kavlib1/kavlib1.hpp"
#include "messages.h"
#include "save.h"

namespace tool {

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "kavlib1: %s\n", message.c_str());
  return 1;
}

// `png` empty: the writer's `error`.
int SavePng(const RenderOptions& o, const kavlib1::ByteVector& png, std::string error) {
  if (png.empty()) return Fail("cannot write " + o.output + ": " + error);
  if (!Save(o.output, png, o.force, &error)) return Fail("cannot write " + o.output + ": " + error);
  return 0;
}

// A metafile picture is played at the size asked for, or its natural size, and written from the
// drawing surface.
int RenderMetafile(const RenderOptions& o, const kavlib1::MetafilePicture& picture) {
  kavlib1::DrawOptions options;
  options.dpi = o.dpi;
  options.smooth = o.smooth;
  kavlib1::Pixels drawn;
  std::string error;
  std::vector<std::string> warnings;
  const Size size = o.size.value_or(Size{0, 0});
  kavlib1::ByteVector png = kavlib1::DrawMetafilePng(picture, size.width, size.height, options,
                                                     kavlib1::PngLevel::kDefault, &error, &warnings, &drawn);
  if (drawn.width == 0) return Fail(o.input + ": cannot be drawn: " + error);
  for (const std::string& w : warnings)
    std::fprintf(stderr, "kavlib1: %s: warning: %s\n", o.input.c_str(), w.c_str());
  if (int status = SavePng(o, png, error)) return status;
  std::printf("%s: metafile drawn at %d x %d%s -> %s\n", o.input.c_str(), drawn.width, drawn.height,
              o.smooth ? ", smooth" : "", o.output.c_str());
  return 0;
}

}  // namespace

int RunRender(const RenderOptions& o) {
  KavSetScreenSize(o.screen.width, o.screen.height);
  if (o.threads > 0) KavSetWorkerThreads(static_cast<unsigned>(o.threads));
  kavlib1::Imported im =
      kavlib1::Import(o.input, {o.type, "", o.reader, 0, ImportExtensions(o.strict), ImportPage(o.page)});
  for (const std::string& line : BoxLines(im.boxes, o.verbose)) std::fprintf(stderr, "%s\n", line.c_str());
  if (!im.ok()) return im.boxes.empty() ? Fail("nothing imported from " + o.input) : 1;

  if (im.kind == kavlib1::Kind::kMetafilePicture) return RenderMetafile(o, im.picture);

  kavlib1::GlobalBlock from_bitmap;
  HGLOBAL dib = im.dib.get();
  if (im.kind == kavlib1::Kind::kBitmap) {
    from_bitmap = kavlib1::DibFromBitmap(im.bitmap.get(), im.palette.get());
    dib = from_bitmap.get();
  }
  if (!dib) return Fail(o.input + " holds a " + kavlib1::KindName(im.kind) + ", which cannot be drawn");
  kavlib1::DibFacts facts = kavlib1::DescribeDib(dib);
  // In 64 bits: a height of -2^31 has no negation in 32.
  const int64_t src_width = facts.info.biWidth;
  const int64_t src_height = std::abs(int64_t{facts.info.biHeight});
  if (!facts.valid || src_width <= 0 || src_height <= 0 || src_width > 32767 || src_height > 32767)
    return Fail(o.input + " has no pixels to draw");
  const Size size = o.size.value_or(Size{static_cast<int>(src_width), static_cast<int>(src_height)});
  if (static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height) * 3 > KavGetBlockCeiling())
    return Fail("a surface of " + std::to_string(size.width) + " x " + std::to_string(size.height) +
                " is too large");

  // A memory context of the screen with a bitmap of the size asked for, white to begin with, and
  // the picture's palette selected and realised.
  HDC screen = GetDC(0);
  kavlib1::Bitmap surface(CreateCompatibleBitmap(screen, size.width, size.height));
  kavlib1::MemoryDC dc(CreateCompatibleDC(screen));
  ReleaseDC(0, screen);
  if (!surface || !dc) return Fail("no drawing surface of that size");
  kavlib1::Palette palette(CREATEDIBPALETTE(dib));
  HGDIOBJ old_bitmap = SelectObject(dc.get(), surface.get());
  HPALETTE old_palette = palette ? SelectPalette(dc.get(), palette.get(), FALSE) : 0;
  if (palette) RealizePalette(dc.get());
  PatBlt(dc.get(), 0, 0, size.width, size.height, WHITENESS);
  int lines =
      STRETCHDIBBLT(dc.get(), 0, 0, static_cast<int16_t>(size.width), static_cast<int16_t>(size.height), dib,
                    0, 0, static_cast<int16_t>(src_width), static_cast<int16_t>(src_height), o.rop);
  // Written from the surface while the bitmap is still selected.
  std::string error;
  kavlib1::ByteVector png = lines ? kavlib1::EncodeSurfacePng(dc.get(), &error) : kavlib1::ByteVector();
  if (palette) SelectPalette(dc.get(), old_palette, FALSE);
  SelectObject(dc.get(), old_bitmap);
  if (lines == 0) return Fail("STRETCHDIBBLT drew nothing of " + o.input);
  if (int status = SavePng(o, png, error)) return status;
  std::printf("%s: drawn at %d x %d with rop 0x%08X -> %s\n", o.input.c_str(), size.width, size.height,
              static_cast<unsigned>(o.rop), o.output.c_str());
  return 0;
}

}  // namespace tool
