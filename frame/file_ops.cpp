#include "frame/file_ops.h"

#include "kavlib1/exports.h"
#include "kavlib1/kernel.h"

namespace kav {

LONG FileLength(HFILE file) {
  LONG here = _llseek(file, 0, 1);
  LONG length = _llseek(file, 0, 2);
  _llseek(file, here, 0);
  return length;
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
