/* A C program using the public headers and the shared library: the headers must compile as C and
 * the exports must link with C names. Exit status 0 when every result is the expected one. */
#include <stdio.h>
#include <string.h>

#include "kavlib1/kavlib1.h"

static int boxes;
static char last_box[80];

static int Record(void* context, HWND owner, const char* text, const char* caption, UINT style) {
  (void)context;
  (void)owner;
  (void)caption;
  (void)style;
  ++boxes;
  snprintf(last_box, sizeof last_box, "%s", text);
  return IDOK;
}

static int failures;

static void Expect(int ok, const char* what) {
  if (!ok) {
    fprintf(stderr, "c_user: %s\n", what);
    ++failures;
  }
}

int main(void) {
  uint32_t globals = KavLiveObjects(KAV_LIVE_GLOBAL);
  KavSetPresenter(Record, NULL);

  BITMAPINFOHEADER info;
  memset(&info, 0, sizeof info);
  info.biSize = 40;
  info.biWidth = 100;
  info.biHeight = 50;
  info.biPlanes = 1;
  info.biBitCount = 8;
  Expect(DIBNUMCOLORS(&info) == 256 && PALETTESIZE(&info) == 1024, "colour table of an 8-bit header");

  BITMAPCOREHEADER core = {12, 10, 10, 1, 4};
  Expect(DIBNUMCOLORS(&core) == 16 && PALETTESIZE(&core) == 48, "colour table of a 4-bit core header");

  HGLOBAL dib = GlobalAlloc(GHND, 40 + 1024 + 5000);
  void* at = GlobalLock(dib);
  Expect(at != NULL, "a block locks");
  if (at) memcpy(at, &info, sizeof info);
  GlobalUnlock(dib);
  BITMAPINFOHEADER out;
  Expect(DIBINFO(dib, &out) == 1 && out.biSizeImage == 5000 && out.biClrUsed == 256, "DIBINFO");
  Expect(GlobalFree(dib) == 0, "the block is freed");

  WORD kind = 0x5555;
  HPALETTE palette = 0;
  HANDLE h = INPUTAFILE(0, &kind, "picture.jpg", "picture.jpg", "jpg", &palette);
  Expect(h == 0 && kind == 0x5555, "an unknown extension imports nothing");
  Expect(boxes == 1 && strcmp(last_box, "Unknown file type \njpg") == 0, "the box of an unknown extension");

  Expect(WEP(0) == 1 && ___EXPORTEDSTUB() == 0, "exit procedure and stub");
  Expect(KavLiveObjects(KAV_LIVE_GLOBAL) == globals, "nothing left behind");
  return failures == 0 ? 0 : 1;
}
