/* kavlib1: the host-facing platform API.
 *
 * How a host program (and the tests) drives and observes the platform the library runs on: who
 * presents message boxes, which host module supplies the message texts, how big the screen is, how
 * large one block may be, what is still alive, and which platform call should fail next. */
#ifndef KAVLIB1_HOST_H
#define KAVLIB1_HOST_H

#include "kavlib1/wintypes.h"

KAV_BEGIN_DECLS

/* Message boxes. The presenter receives every box and returns its answer (IDOK for a plain box).
 * The default presenter writes one line per box to standard error: the caption, ": ", then the text
 * with each line break shown as ": " and trailing blanks removed. A null presenter restores it. */
typedef int (*KavPresenter)(void* context, HWND owner, const char* text, const char* caption, UINT style);
KAV_API void KavSetPresenter(KavPresenter presenter, void* context);
/* The presenter installed now (null for the default) and its context, so that a host that installs
 * one for a while can put the earlier one back. */
KAV_API KavPresenter KavGetPresenter(void** context);
/* The window GetActiveWindow reports (0 by default). */
KAV_API void KavSetActiveWindow(HWND window);

/* Host modules. A host registers its module under its name with its string table; the library
 * loads its message texts from the module named "KAVRIN" and falls back to its own copy when no
 * such module is registered. The table is copied. Registering a name again replaces its table. */
typedef struct KavString {
  UINT id;
  const char* text;
} KavString;
KAV_API BOOL KavRegisterModule(const char* name, const KavString* strings, size_t count);
KAV_API BOOL KavUnregisterModule(const char* name);

/* The screen: its size in pixels (default 640 x 480). A new size takes effect at the next
 * drawing, on a black screen. */
KAV_API void KavSetScreenSize(int width, int height);

/* The pixels of what a device context draws on (the screen, or the bitmap selected into a memory
 * context): its size, and its rows from the top down as 24-bit RGB, 3 bytes a pixel (red, green,
 * blue), rows not padded. KavReadSurface gives FALSE when `bytes` is below width x height x 3. */
KAV_API BOOL KavGetSurfaceSize(HDC dc, int* width, int* height);
KAV_API BOOL KavReadSurface(HDC dc, BYTE* rgb, size_t bytes);
/* Rows first to first + count - 1 alone, in the same form, for a writer that takes a picture a
 * row at a time; FALSE when they are not all on the surface or `bytes` is below count x width x 3. */
KAV_API BOOL KavReadSurfaceRows(HDC dc, int first, int count, BYTE* rgb, size_t bytes);
/* The same rows as the surface's own pixel words, 0x00RRGGBB (red in bits 16 to 23, blue in 0 to 7;
 * the top byte is not meant to be read); FALSE as above, or when `words` is below count x width. */
KAV_API BOOL KavReadSurfaceWords(HDC dc, int first, int count, DWORD* pixels, size_t words);
/* The surface's pixel words themselves, in the same form, row after row from the top with no
 * padding, width x height of them; NULL when the context has no surface. They may be written: a
 * writer that has read a finished drawing may use them as its own memory (which leaves the drawing
 * changed). They stay where they are while the bitmap is selected and not deleted. */
KAV_API DWORD* KavSurfacePixelWords(HDC dc, int* width, int* height);

/* The display driver's answer to a GetDIBits call without a bits buffer: whether it fills in
 * biSizeImage (the default) or leaves it as the caller set it. A call that delivers bits always
 * sets it to the bytes delivered. */
KAV_API void KavSetDriverFillsSizeImage(BOOL fills);

/* DIB decoding, the same that StretchDIBits draws with, for hosts that need a DIB's pixels:
 * headers of either kind; 1, 4, 8, 16, 24 and 32 bits; BI_RGB, BI_RLE8, BI_RLE4 and BI_BITFIELDS.
 * `info` is the header and colour table, of which `info_bytes` may be read, `bits` the bits, of
 * which `bits_bytes` may be read; nothing beyond either is. Bits missing at the end read as 0, and
 * pixels that run-length data leave undrawn take colour-table entry 0.
 * KavDibSize gives a DIB's width and height (positive, also for a top-down DIB) or FALSE for a
 * header it does not decode. KavDecodeDib writes its pixels as 24-bit RGB (red, green, blue bytes),
 * rows from the top down and not padded, into `rgb`, which must hold width x height x 3 bytes.
 * KavDecodePackedDib does the same for a packed DIB (header, colour table, BI_BITFIELDS masks after
 * a 40-byte header, then the bits) of `bytes` bytes. */
KAV_API BOOL KavDibSize(LPCVOID info, size_t info_bytes, LONG* width, LONG* height);
KAV_API BOOL KavDecodeDib(LPCVOID info, size_t info_bytes, LPCVOID bits, size_t bits_bytes, BYTE* rgb,
                          size_t rgb_bytes);
KAV_API BOOL KavDecodePackedDib(LPCVOID dib, size_t bytes, BYTE* rgb, size_t rgb_bytes);

/* Windows. Every window lives on one level: a child window (WS_CHILD in `style`) among the children
 * of `parent`, any other window among the top-level windows of the screen, `parent` being then its
 * owner (or 0). `rect` is in screen coordinates (null for an empty one at 0, 0); an inverted one is
 * taken as empty. A new window goes to the top of its level's z-order. Returns 0 when the parent
 * (or owner) is not a window, or when WS_CHILD is given without a parent.
 *
 * The services see the windows as the library's callers know them: GetWindowRect in screen
 * coordinates, SetWindowPos and MoveWindow with the position of a child window relative to its
 * parent's top-left corner (a window has no frame here: its client area is the whole window), a
 * window's children moving with it. Coordinates are kept within 16-bit range, sizes never below 0.
 * SetWindowPos without SWP_NOACTIVATE activates the window's top-level window (GetActiveWindow).
 * The platform paints nothing: InvalidateRect records an invalid area and the erase flag, which
 * stay until KavValidateWindow, and MoveWindow records its repaint flag. */
KAV_API HWND KavCreateWindow(HWND parent, DWORD style, WORD class_style, const RECT* rect);
/* Destroys a window with its children and the windows it owns; FALSE when it is no window. */
KAV_API BOOL KavDestroyWindow(HWND window);
/* A window's place in its level's z-order, 0 for the top; -1 when it is no window. */
KAV_API int KavGetZOrder(HWND window);

typedef struct KavWindowState {
  RECT rect;          /* screen coordinates, as GetWindowRect gives them */
  DWORD style;        /* as GetWindowLong(GWL_STYLE) gives it */
  WORD class_style;   /* as GetClassWord(GCW_STYLE) gives it */
  int32_t z_order;    /* as KavGetZOrder gives it */
  RECT invalid;       /* bounding box of the invalid area, window coordinates; all 0 when valid */
  BOOL erase;         /* the background is to be erased when the window is painted */
  uint32_t positions; /* SetWindowPos calls that succeeded */
  uint32_t moves;     /* MoveWindow calls that succeeded */
  BOOL repaint;       /* the repaint flag of the last MoveWindow (FALSE before the first) */
} KavWindowState;
/* Reads a window's state back; FALSE (and `state` untouched) when it is no window. */
KAV_API BOOL KavGetWindowState(HWND window, KavWindowState* state);
/* Marks a window painted: its invalid area becomes empty and its erase flag clear. */
KAV_API void KavValidateWindow(HWND window);

/* The rectangles (left, top, right and bottom exclusive) that TILEWINDOWS gives the windows it finds
 * on a screen of `width` x `height` pixels, in the order found: mode 0 stacked, 1 side by side, any
 * other value a cascade. Fills min(count, 4) rectangles and returns that number. */
KAV_API WORD KavTileLayout(int width, int height, WORD count, int16_t mode, RECT* rects);

/* Makes `size` bytes at `data`, which stay the caller's and must outlive their use, stand in for
 * the file at `path` (the same string): opening it for reading (_lopen, GetMetaFile) reads them as
 * a read-only file of that length, without the file system; opening it to write or create fails.
 * One path at a time; a null path clears it. For hosts and harnesses that hand the library many
 * inputs a second. */
KAV_API void KavSetMemoryFile(LPCSTR path, LPCVOID data, size_t size);

/* Memory for a writer's large buffers, written whole soon after they are made (a PNG writer's
 * filtered rows): from 256 KiB on, a mapping of its own, in 2 MiB pages when the process has just
 * given back a large mapping (whose memory is then still at hand) and in 4 KiB pages otherwise.
 * KavAllocateBuffer gives NULL for 0 bytes or when there is no memory; KavFreeBuffer takes the
 * buffer with the size it was made with. Not global blocks: no handle, no ceiling, no live count. */
KAV_API void* KavAllocateBuffer(size_t bytes);
KAV_API void KavFreeBuffer(void* buffer, size_t bytes);

/* Worker threads, on which a writer runs the parts of a large picture that do not depend on each
 * other (the PNG writer's bands of rows). By default as many as the CPUs this process may run on, at
 * most 8; 1 runs everything on the calling thread; 0 restores the default. The library stays one call
 * at a time for its callers: a job touches only memory its caller handed it, never handles or other
 * platform state. What a writer makes does not depend on the number of workers. */
KAV_API void KavSetWorkerThreads(unsigned count);
KAV_API unsigned KavGetWorkerThreads(void);
/* Runs job(context, index, worker) once for each index from 0 to count - 1, on the calling thread
 * and up to KavGetWorkerThreads() - 1 others, and returns when every one has run. `worker` (below
 * both count and KavGetWorkerThreads(); 0 on the calling thread) names the thread that runs the job,
 * so that jobs on one thread can share that thread's scratch memory. A thread that cannot be started
 * leaves its jobs to the others. A job must not throw. */
typedef void (*KavJob)(void* context, size_t index, unsigned worker);
KAV_API void KavRunJobs(KavJob job, void* context, size_t count);

/* The largest global block the platform hands out, in bytes (default 256 MiB). A request above it
 * fails as an allocation failure, so a header field in a small file never asks for gigabytes. */
KAV_API void KavSetBlockCeiling(uint32_t bytes);
KAV_API uint32_t KavGetBlockCeiling(void);

/* Import options: what the readers take beyond the original library's rules. 0 (the default) keeps
 * every export exactly as the original behaves; each flag turns on one extension, and the tool turns
 * them all on unless asked to be strict. The page is the page of a multi-page file (a DCX container,
 * a TIFF with several directories, an OS/2 bitmap array) that the readers bring in, 0 for the first. */
#define KAV_IMPORT_MODERN_BMP 0x0001u   /* BMP/DIB headers of 16 to 124 bytes; bitmap arrays; top-down RLE */
#define KAV_IMPORT_PCX_LAYOUTS 0x0002u  /* CGA, 2 x 1, 4 x 2 and 4 x 8-bit PCX planes; DCX containers */
#define KAV_IMPORT_TIFF_RGBA 0x0004u    /* TIFF layouts the reader refuses, through libtiff's RGBA reading */
#define KAV_IMPORT_NT_CLIPBOARD 0x0008u /* clipboard files of Windows NT and later */
#define KAV_IMPORT_CLIPBOARD_ENTRIES 0x0010u /* a 3.x clipboard file's first entry of a format read */
#define KAV_IMPORT_ALL 0x001Fu
KAV_API void KavSetImportOptions(DWORD flags);
KAV_API DWORD KavGetImportOptions(void);
KAV_API void KavSetImportPage(UINT page);
KAV_API UINT KavGetImportPage(void);
/* What the readers noted while they read a file beyond the original's rules: what they converted or
 * left out (a header turned into a BITMAPINFOHEADER, a colour profile dropped), one line each, each
 * ending in a line break; "" when nothing was noted since the notes were last cleared. */
KAV_API const char* KavGetImportNotes(void);
KAV_API void KavClearImportNotes(void);
/* The enhanced metafile (CF_ENHMETAFILE) an NT clipboard file held, which the library does not draw,
 * so that a host can write it out: its first such entry whose data lies whole in the file, within
 * the block ceiling, and begins with an EMR_HEADER record (type 1, signature " EMF" at byte 40).
 * Returns its length in bytes, 0 when the last import kept none; copies it into `buffer` when `size`
 * is enough. INPUTAFILE and the clipboard reader clear it when they start, whatever they then give. */
KAV_API DWORD KavGetImportEnhMetafile(LPVOID buffer, DWORD size);
KAV_API void KavClearImportEnhMetafile(void);
/* The pages of a multi-page file, by what the file holds: the pictures of a DCX container, the
 * directories of a TIFF file, the bitmaps of an OS/2 bitmap array; 0 for any other file (a plain PCX
 * file too) or one that does not open.
 * It reads the file and shows no message (libtiff's own messages go where the reader's go). */
KAV_API UINT KavCountPages(LPCSTR path);

/* A metafile's bytes (its METAHEADER and every record, as the platform holds them), so that a host
 * can write it out. With no buffer it returns the metafile's length in bytes; otherwise it copies
 * the whole metafile when `size` is enough and returns its length, else copies nothing and returns
 * 0. 0 as well for a handle that names no metafile. The platform holds a metafile when its
 * METAHEADER gives a header of 9 words, version 0x0100 or 0x0300 and an mtSize (in 16-bit words)
 * that covers the header and lies within the bytes it came with; it keeps the first mtSize words.
 * mtType is not looked at. */
KAV_API DWORD KavGetMetaFileBytes(HMETAFILE metafile, LPVOID buffer, DWORD size);

/* What the last PlayMetaFile or EnumMetaFile did, for a host that warns about damaged metafiles.
 * Records are counted by the low byte of their function number (which alone tells the function);
 * the end record is not counted. A record is played when its call was made, skipped when it was
 * an escape or a record Windows 3.1 did not know, and damaged when its counts, sizes or object
 * indices did not fit it (nothing of it is done; it is counted apart from the skipped ones). */
typedef enum KavPlaybackEnd {
  KAV_PLAYBACK_COMPLETE = 0, /* the end record */
  KAV_PLAYBACK_NO_END,       /* the records ran out without an end record */
  KAV_PLAYBACK_ZERO_SIZE,    /* a record of size 0 */
  KAV_PLAYBACK_SHORT_RECORD, /* a record of fewer than 3 words */
  KAV_PLAYBACK_PAST_END,     /* a record reaching past the end of the metafile */
  KAV_PLAYBACK_STOPPED,      /* EnumMetaFile's callback gave 0 */
  KAV_PLAYBACK_NOT_PLAYED    /* no metafile or no device context */
} KavPlaybackEnd;
typedef struct KavPlaybackReport {
  uint32_t records;         /* records read */
  uint32_t played;          /* records whose call was made */
  uint32_t skipped;         /* escapes and records unknown to Windows 3.1 */
  uint32_t damaged;         /* records that did not fit their own counts, sizes or indices */
  uint32_t objects_left;    /* objects still in the table at the end, deleted then */
  KavPlaybackEnd end;       /* why playback ended */
  uint32_t end_offset;      /* byte offset in the metafile of the record that ended it */
  uint32_t read[256];       /* records read, by the low byte of the function */
  uint32_t skipped_by[256]; /* skipped records, by the low byte of the function */
  uint32_t damaged_by[256]; /* damaged records, by the low byte of the function */
} KavPlaybackReport;
KAV_API void KavGetLastPlaybackReport(KavPlaybackReport* report);
/* The name of a metafile record's function ("Rectangle", "SetWindowOrg", "Escape"), or null for a
 * function Windows 3.1 did not know. */
KAV_API const char* KavMetaRecordName(WORD function);

/* Live objects, so that a host or a test can check that a call left nothing behind but its result.
 * Stock objects and the library's own module are not counted. */
typedef enum KavObjectKind {
  KAV_LIVE_GLOBAL = 0, /* global memory blocks */
  KAV_LIVE_LOCAL,      /* local memory blocks */
  KAV_LIVE_FILE,       /* open files */
  KAV_LIVE_MODULE_REF, /* LoadLibrary references not yet freed */
  KAV_LIVE_DC,         /* device contexts (screen contexts got and not released, memory contexts) */
  KAV_LIVE_PALETTE,
  KAV_LIVE_BITMAP,
  KAV_LIVE_BRUSH,
  KAV_LIVE_METAFILE,
  KAV_LIVE_WINDOW,
  KAV_LIVE_GLOBAL_LOCKS, /* locks held on global blocks, summed over all blocks */
  KAV_LIVE_PEN,
  KAV_LIVE_FONT,
  KAV_LIVE_REGION,
  KAV_LIVE_KIND_COUNT
} KavObjectKind;
KAV_API uint32_t KavLiveObjects(KavObjectKind kind);

/* Platform calls by kind. Every platform service counts its calls here, and a host or a test can
 * make the nth call of a kind from now fail as the service fails (1 is the next call). */
typedef enum KavCall {
  KAV_CALL_OPEN = 0,       /* _lopen, _lcreat */
  KAV_CALL_READ,           /* _lread */
  KAV_CALL_WRITE,          /* _lwrite */
  KAV_CALL_SEEK,           /* _llseek */
  KAV_CALL_GLOBAL_ALLOC,   /* GlobalAlloc */
  KAV_CALL_GLOBAL_REALLOC, /* GlobalReAlloc */
  KAV_CALL_GLOBAL_LOCK,    /* GlobalLock */
  KAV_CALL_LOCAL_ALLOC,    /* LocalAlloc */
  KAV_CALL_LOCAL_LOCK,     /* LocalLock */
  KAV_CALL_LOAD_LIBRARY,   /* LoadLibrary */
  KAV_CALL_LOAD_STRING,    /* LoadString */
  KAV_CALL_MESSAGE_BOX,    /* MessageBox (a failed box returns 0 without presenting) */
  KAV_CALL_GET_DC,         /* GetDC, CreateCompatibleDC */
  KAV_CALL_CREATE_PALETTE, /* CreatePalette */
  KAV_CALL_CREATE_BITMAP,  /* CreateBitmap, CreateCompatibleBitmap */
  KAV_CALL_GET_DIBITS,     /* GetDIBits */
  KAV_CALL_DRAW,           /* StretchDIBits, SetDIBitsToDevice, PatBlt, BitBlt, StretchBlt */
  KAV_CALL_METAFILE,       /* SetMetaFileBits, GetMetaFile */
  KAV_CALL_GET_OBJECT,     /* GetObject */
  KAV_CALL_KIND_COUNT
} KavCall;
KAV_API void KavFailCall(KavCall call, uint32_t nth);
KAV_API void KavClearFailures(void);
KAV_API uint32_t KavCallCount(KavCall call);
KAV_API void KavResetCallCounts(void);

KAV_END_DECLS

#endif /* KAVLIB1_HOST_H */
