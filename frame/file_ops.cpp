#include "frame/file_ops.h"

#include "frame/messages.h"
#include "frame/report_error.h"
#include "kavlib1/exports.h"
#include "kavlib1/kernel.h"

namespace kav {

LONG FileLength(HFILE file) {
  LONG here = _llseek(file, 0, 1);
  LONG length = _llseek(file, 0, 2);
  _llseek(file, here, 0);
  return length;
}

HFILE OpenReaderFile(HWND window, LPCSTR path, LPCSTR name) {
  HFILE file = _lopen(path, OF_READ);
  if (file == HFILE_ERROR) ReportError(window, msg::kCannotOpenFile, name);
  return file;
}

bool AcceptFileLength(HWND window, HFILE file, LPCSTR name, DWORD limit, DWORD* length) {
  auto measured = static_cast<DWORD>(FileLength(file));
  if (measured >= limit) {
    _lclose(file);
    ReportError(window, msg::kFileTooLarge, name);
    return false;
  }
  if (length) *length = measured;
  return true;
}

}  // namespace kav

DWORD LREAD(HFILE file, LPVOID buffer, DWORD count) {
  auto* at = static_cast<BYTE*>(buffer);
  DWORD remaining = count;
  while (remaining > kav::kTransferPiece) {
    if (_lread(file, at, static_cast<UINT>(kav::kTransferPiece)) != kav::kTransferPiece) return 0;
    remaining -= kav::kTransferPiece;
    at += kav::kTransferPiece;
  }
  return _lread(file, at, static_cast<UINT>(remaining)) == remaining ? count : 0;
}

DWORD LWRITE(HFILE file, LPCVOID data, DWORD count) {
  auto* at = static_cast<const BYTE*>(data);
  DWORD remaining = count;
  while (remaining > kav::kTransferPiece) {
    if (_lwrite(file, at, static_cast<UINT>(kav::kTransferPiece)) != kav::kTransferPiece) return 0;
    remaining -= kav::kTransferPiece;
    at += kav::kTransferPiece;
  }
  return _lwrite(file, at, static_cast<UINT>(remaining)) == remaining ? count : 0;
}
