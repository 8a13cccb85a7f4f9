// Global blocks and metafile pictures for C++ hosts.
#include <cstring>

#include "kavlib1/kavlib1.hpp"

namespace kavlib1 {

ByteVector BlockBytes(HGLOBAL block) {
  BlockLock lock(block);
  if (!lock) return {};
  return ByteVector(lock.data(), lock.data() + lock.size());
}

ByteVector TextBytes(HGLOBAL text) {
  ByteVector bytes = BlockBytes(text);
  while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  return bytes;
}

GlobalBlock BlockFromBytes(const ByteVector& bytes) {
  GlobalBlock block(GlobalAlloc(GHND, static_cast<DWORD>(bytes.size())));
  if (!block) return block;
  BlockLock lock(block.get());
  if (!lock) return GlobalBlock();
  if (!bytes.empty()) std::memcpy(lock.data(), bytes.data(), bytes.size());
  return block;
}

METAFILEPICT MetafilePicture::record() const {
  METAFILEPICT mfp{};
  BlockLock lock(record_.get());
  if (lock && lock.size() >= sizeof mfp) std::memcpy(&mfp, lock.data(), sizeof mfp);
  return mfp;
}

ByteVector MetafilePicture::MetafileBytes() const {
  HMETAFILE mf = record().hMF;
  DWORD length = mf ? KavGetMetaFileBytes(mf, nullptr, 0) : 0;
  ByteVector bytes(length);
  if (length == 0 || KavGetMetaFileBytes(mf, bytes.data(), length) != length) return {};
  return bytes;
}

void MetafilePicture::reset(HGLOBAL record) {
  if (record_ && record_.get() != record) {
    HMETAFILE mf = this->record().hMF;
    if (mf) DeleteMetaFile(mf);
  }
  if (record_.get() != record) record_.reset(record);
}

}  // namespace kavlib1
