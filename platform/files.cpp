// Files over POSIX descriptors. A file handle is a small number of the platform's own, as DOS file
// handles were; it names one descriptor until it is closed, or, for the one path a host has given
// bytes for (KavSetMemoryFile), a place in those bytes: a read-only file without a descriptor.
//
// Reads are served from a read-ahead buffer of the file's own: readers read in pieces (LREAD's of
// 16 KiB, libtiff's strips behind a seek each), and a system call for each piece cost more than
// the copying. The buffer grows while reads follow one another and starts small again after a
// seek out of it, so that scattered reads do not read far more than they take; a seek within it
// and the position are answered without a call. A write, and any seek out of the buffer, go to
// the descriptor at the position the reads have reached.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "kavlib1/kernel.h"
#include "platform/faults.h"

namespace kav::platform {
namespace {

constexpr int kFirstHandle = 5;  // 0 to 4 were the standard devices
constexpr int kHandleCount = 256;

constexpr size_t kFirstChunk = 4096;
constexpr size_t kLargestChunk = size_t{256} << 10;

// An entry's descriptor: a real one, none, or the memory file.
constexpr int kNoDescriptor = -1;
constexpr int kInMemory = -2;

struct OpenFile {
  int fd = kNoDescriptor;
  // The descriptor's position: the end of what the buffer holds. In memory: the position.
  int64_t offset = 0;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;  // of `buffer`, made as large as a read ahead needs (small for a small file)
  size_t have = 0;      // bytes of the file before `offset` in the buffer
  size_t at = 0;        // of which the reads have taken this many
  size_t chunk = kFirstChunk;
  int64_t Position() const { return offset - static_cast<int64_t>(have - at); }
};

struct FileTable {
  std::array<OpenFile, kHandleCount> files;
  uint32_t open = 0;
  // The largest buffer of a closed file, for the next file that reads ahead: a buffer made for
  // every file cost a page fault for each of its pages, as the C heap gives them back at a free.
  std::unique_ptr<uint8_t[]> spare;
  size_t spare_capacity = 0;
};

FileTable& Files() {
  static FileTable table;
  return table;
}

OpenFile* FileOf(HFILE file) {
  int index = static_cast<int>(file) - kFirstHandle;
  if (index < 0 || index >= kHandleCount) return nullptr;
  OpenFile* f = &Files().files[static_cast<size_t>(index)];
  return f->fd == kNoDescriptor ? nullptr : f;
}

struct MemoryFileEntry {
  std::string path;
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool set = false;
};

MemoryFileEntry& TheMemoryFile() {
  static MemoryFileEntry entry;
  return entry;
}

bool IsMemoryFile(const char* path) {
  const MemoryFileEntry& m = TheMemoryFile();
  return path && m.set && m.path == path;
}

HFILE Adopt(int fd) {
  FileTable& t = Files();
  for (size_t i = 0; i < t.files.size(); ++i) {
    if (t.files[i].fd == kNoDescriptor) {
      t.files[i].fd = fd;
      t.files[i].offset = 0;
      ++t.open;
      return static_cast<HFILE>(static_cast<int>(i) + kFirstHandle);
    }
  }
  if (fd >= 0) ::close(fd);
  return HFILE_ERROR;
}

// Puts the descriptor where the reads have reached and forgets what was read ahead.
bool Settle(OpenFile* f) {
  if (f->have == f->at) {
    f->have = f->at = 0;
    return true;
  }
  const int64_t here = f->Position();
  if (::lseek(f->fd, static_cast<off_t>(here), SEEK_SET) < 0) return false;
  f->offset = here;
  f->have = f->at = 0;
  return true;
}

// Gives the file a buffer of at least `ask` bytes: the spare when it is large enough, else a new
// one. None when there is no memory for it.
void GrowBuffer(OpenFile* f, size_t ask) {
  FileTable& t = Files();
  if (t.spare_capacity >= ask) {
    f->buffer = std::move(t.spare);
    f->capacity = t.spare_capacity;
    t.spare_capacity = 0;
    return;
  }
  f->buffer.reset(new (std::nothrow) uint8_t[ask]);
  f->capacity = f->buffer ? ask : 0;
}

// Keeps a closing file's buffer as the spare when it is the larger.
void KeepBuffer(OpenFile* f) {
  FileTable& t = Files();
  if (!f->buffer || f->capacity <= t.spare_capacity) return;
  t.spare = std::move(f->buffer);
  t.spare_capacity = f->capacity;
}

// Reads up to `count` bytes at the descriptor's position; false on an error.
bool ReadDirect(OpenFile* f, char* out, size_t count, size_t* done) {
  *done = 0;
  while (*done < count) {
    ssize_t n = ::read(f->fd, out + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    *done += static_cast<size_t>(n);
    f->offset += n;
  }
  return true;
}

// Opens only regular files: a directory or a device is not a picture, and a FIFO or a terminal
// would make a reader wait for ever. O_NONBLOCK keeps the open itself from waiting on a FIFO.
HFILE OpenRegular(const char* path, int flags) {
  if (!path) return HFILE_ERROR;
  if (IsMemoryFile(path)) return flags == O_RDONLY ? Adopt(kInMemory) : HFILE_ERROR;
  int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) return HFILE_ERROR;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return HFILE_ERROR;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return Adopt(fd);
}

}  // namespace

uint32_t OpenFileCount() {
  return Files().open;
}

bool MemoryFileAt(const char* path, MemoryFile* file) {
  if (!IsMemoryFile(path)) return false;
  file->data = TheMemoryFile().data;
  file->size = TheMemoryFile().size;
  return true;
}

namespace {

UINT ReadMemory(OpenFile* f, char* out, UINT count) {
  const MemoryFileEntry& m = TheMemoryFile();
  const auto from = static_cast<uint64_t>(f->offset);
  const size_t n = from >= m.size ? 0 : static_cast<size_t>(std::min<uint64_t>(count, m.size - from));
  if (n != 0) std::memcpy(out, m.data + from, n);
  f->offset += static_cast<int64_t>(n);
  return static_cast<UINT>(n);
}

// As lseek on a descriptor: a position before the start is refused, one past the end is kept.
LONG SeekMemory(OpenFile* f, LONG offset, int origin) {
  const int64_t base = origin == 0 ? 0 : origin == 1 ? f->offset : static_cast<int64_t>(TheMemoryFile().size);
  const int64_t to = base + offset;
  if (to < 0 || to > INT32_MAX) return -1;
  f->offset = to;
  return static_cast<LONG>(to);
}

}  // namespace

}  // namespace kav::platform

void KavSetMemoryFile(LPCSTR path, LPCVOID data, size_t size) {
  kav::platform::MemoryFileEntry& m = kav::platform::TheMemoryFile();
  m.set = path != nullptr && (data != nullptr || size == 0);
  m.path = m.set ? path : "";
  m.data = m.set ? static_cast<const uint8_t*>(data) : nullptr;
  m.size = m.set ? size : 0;
}

HFILE _lopen(LPCSTR path, int mode) {
  if (kav::platform::CallFails(KAV_CALL_OPEN)) return HFILE_ERROR;
  int flags;
  switch (mode & 3) {
    case OF_READ:
      flags = O_RDONLY;
      break;
    case OF_WRITE:
      flags = O_WRONLY;
      break;
    case OF_READWRITE:
      flags = O_RDWR;
      break;
    default:
      return HFILE_ERROR;
  }
  return kav::platform::OpenRegular(path, flags);
}

HFILE _lcreat(LPCSTR path, int attribute) {
  (void)attribute;
  if (kav::platform::CallFails(KAV_CALL_OPEN)) return HFILE_ERROR;
  return kav::platform::OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC);
}

UINT _lread(HFILE file, LPVOID buffer, UINT count) {
  if (kav::platform::CallFails(KAV_CALL_READ)) return 0xFFFF;
  kav::platform::OpenFile* f = kav::platform::FileOf(file);
  if (!f || (!buffer && count != 0)) return 0xFFFF;
  if (f->fd == kav::platform::kInMemory)
    return kav::platform::ReadMemory(f, static_cast<char*>(buffer), count);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    if (f->at < f->have) {
      const size_t n = std::min<size_t>(count - done, f->have - f->at);
      std::memcpy(out + done, f->buffer.get() + f->at, n);
      f->at += n;
      done += n;
      continue;
    }
    // At least the rest of this read, more the longer reads follow one another.
    const size_t ask = std::min(kav::platform::kLargestChunk, std::max(f->chunk, count - done));
    f->have = f->at = 0;
    if (f->capacity < ask) kav::platform::GrowBuffer(f, ask);
    if (!f->buffer) {
      // No memory for a buffer: read as asked.
      size_t got = 0;
      if (!kav::platform::ReadDirect(f, out + done, count - done, &got)) return 0xFFFF;
      return static_cast<UINT>(done + got);
    }
    size_t got = 0;
    if (!kav::platform::ReadDirect(f, reinterpret_cast<char*>(f->buffer.get()), ask, &got)) return 0xFFFF;
    if (got == 0) break;
    f->have = got;
    f->chunk = std::min(kav::platform::kLargestChunk, 2 * ask);
  }
  return static_cast<UINT>(done);
}

UINT _lwrite(HFILE file, LPCVOID data, UINT count) {
  if (kav::platform::CallFails(KAV_CALL_WRITE)) return 0xFFFF;
  kav::platform::OpenFile* f = kav::platform::FileOf(file);
  if (!f || (!data && count != 0) || f->fd == kav::platform::kInMemory) return 0xFFFF;  // memory: read-only
  if (!kav::platform::Settle(f)) return 0xFFFF;
  auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(f->fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0xFFFF;
    done += static_cast<size_t>(n);
    f->offset += n;
  }
  return static_cast<UINT>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  if (kav::platform::CallFails(KAV_CALL_SEEK)) return -1;
  kav::platform::OpenFile* f = kav::platform::FileOf(file);
  if (!f) return -1;
  int whence;
  switch (origin) {
    case 0:
      whence = SEEK_SET;
      break;
    case 1:
      whence = SEEK_CUR;
      break;
    case 2:
      whence = SEEK_END;
      break;
    default:
      return -1;
  }
  if (f->fd == kav::platform::kInMemory) return kav::platform::SeekMemory(f, offset, origin);
  const int64_t was = f->Position();
  if (whence != SEEK_END) {
    const int64_t target = (whence == SEEK_SET ? 0 : was) + offset;
    // Within what was read ahead (or where the descriptor stands): only the place in the buffer
    // moves.
    const int64_t first = f->offset - static_cast<int64_t>(f->have);
    if (target >= first && target <= f->offset && target <= INT32_MAX) {
      f->at = static_cast<size_t>(target - first);
      return static_cast<LONG>(target);
    }
    // From the position the reads have reached, which the descriptor's may be ahead of.
    offset = target < INT32_MIN ? INT32_MIN : target > INT32_MAX ? INT32_MAX : static_cast<LONG>(target);
    if (target != offset) return -1;
    whence = SEEK_SET;
  }
  off_t at = ::lseek(f->fd, static_cast<off_t>(offset), whence);
  if (at < 0) return -1;  // the descriptor and the buffer are as they were
  f->offset = at;
  f->have = f->at = 0;
  f->chunk = kav::platform::kFirstChunk;
  if (at > static_cast<off_t>(INT32_MAX)) {
    // The position cannot be told in 32 bits: refuse the seek and stay where the file stood.
    if (::lseek(f->fd, static_cast<off_t>(was), SEEK_SET) >= 0) f->offset = was;
    return -1;
  }
  return static_cast<LONG>(at);
}

HFILE _lclose(HFILE file) {
  kav::platform::OpenFile* f = kav::platform::FileOf(file);
  if (!f) return HFILE_ERROR;
  const int fd = f->fd;
  kav::platform::KeepBuffer(f);
  *f = kav::platform::OpenFile();
  --kav::platform::Files().open;
  if (fd == kav::platform::kInMemory) return 0;
  return ::close(fd) == 0 ? 0 : HFILE_ERROR;
}
