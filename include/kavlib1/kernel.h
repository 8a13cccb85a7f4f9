/* kavlib1 platform: the kernel services (files, global and local memory, text, modules).
 *
 * These are the library's own implementations of the Windows services it was written against,
 * exported so that a host can handle what it receives (lock and free a block, open a file for
 * LREAD/LWRITE). */
#ifndef KAVLIB1_KERNEL_H
#define KAVLIB1_KERNEL_H

#include "kavlib1/wintypes.h"

KAV_BEGIN_DECLS

/* Files. `_lopen` opens a regular file by path (OF_READ, OF_WRITE, OF_READWRITE) and returns
 * HFILE_ERROR (-1) when it cannot; `_lcreat` creates or truncates one for writing. Reads and writes
 * of a 16-bit count return the bytes moved (fewer at the end of a file) or 0xFFFF on error. A seek
 * from the start, the current position or the end (origin 0, 1, 2) returns the new position, or -1. */
KAV_API HFILE _lopen(LPCSTR path, int mode);
KAV_API HFILE _lcreat(LPCSTR path, int attribute);
KAV_API UINT _lread(HFILE file, LPVOID buffer, UINT count);
KAV_API UINT _lwrite(HFILE file, LPCVOID data, UINT count);
KAV_API LONG _llseek(HFILE file, LONG offset, int origin);
KAV_API HFILE _lclose(HFILE file);

/* Global memory: moveable blocks of any 32-bit size up to the platform's block ceiling (see
 * host.h), always zero-filled. A lock gives one pointer to the whole block as flat memory. */
KAV_API HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
KAV_API HGLOBAL GlobalReAlloc(HGLOBAL block, DWORD bytes, UINT flags);
KAV_API LPVOID GlobalLock(HGLOBAL block);
KAV_API BOOL GlobalUnlock(HGLOBAL block);
KAV_API HGLOBAL GlobalFree(HGLOBAL block);
KAV_API DWORD GlobalSize(HGLOBAL block);
KAV_API UINT GlobalFlags(HGLOBAL block);

/* Local memory: small zero-filled blocks from the library's local heap, which starts at the size
 * the library declares and grows to 64 KiB at most. */
KAV_API HLOCAL LocalAlloc(UINT flags, UINT bytes);
KAV_API LPVOID LocalLock(HLOCAL block);
KAV_API BOOL LocalUnlock(HLOCAL block);
KAV_API HLOCAL LocalFree(HLOCAL block);
KAV_API UINT LocalSize(HLOCAL block);

/* Text in the Windows ANSI character set (code page 1252). */
KAV_API int lstrlen(LPCSTR text);
KAV_API int lstrcmpi(LPCSTR a, LPCSTR b);

/* Modules and their string tables. `LoadLibrary` finds a registered module by name (case ignored)
 * and returns a value below HINSTANCE_ERROR when there is none. `LoadString` copies at most
 * limit - 1 characters and a NUL and returns the characters copied (0 when the text is missing).
 * `GetProcAddress` takes a name, or an ordinal cast to a pointer (values up to 0xFFFF). */
KAV_API HINSTANCE LoadLibrary(LPCSTR module_name);
KAV_API void FreeLibrary(HINSTANCE module);
KAV_API HMODULE GetModuleHandle(LPCSTR module_name);
KAV_API int LoadString(HINSTANCE module, UINT id, LPSTR buffer, int limit);
KAV_API FARPROC GetProcAddress(HINSTANCE module, LPCSTR name_or_ordinal);

KAV_END_DECLS

#endif /* KAVLIB1_KERNEL_H */
