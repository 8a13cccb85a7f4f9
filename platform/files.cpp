// Files over POSIX descriptors. A file handle is a small number of the platform's own, as DOS file
// handles were; it names one descriptor until it is closed.
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>

#include "kavlib1/kernel.h"
#include "platform/faults.h"

namespace kav::platform {
namespace {

constexpr int kFirstHandle = 5;  // 0 to 4 were the standard devices
constexpr int kHandleCount = 256;

struct FileTable {
  std::array<int, kHandleCount> fd;
  uint32_t open = 0;
  FileTable() { fd.fill(-1); }
};

FileTable& Files() {
  static FileTable table;
  return table;
}

int DescriptorOf(HFILE file) {
  int index = static_cast<int>(file) - kFirstHandle;
  if (index < 0 || index >= kHandleCount) return -1;
  return Files().fd[static_cast<size_t>(index)];
}

HFILE Adopt(int fd) {
  FileTable& t = Files();
  for (size_t i = 0; i < t.fd.size(); ++i) {
    if (t.fd[i] < 0) {
      t.fd[i] = fd;
      ++t.open;
      return static_cast<HFILE>(static_cast<int>(i) + kFirstHandle);
    }
  }
  ::close(fd);
  return HFILE_ERROR;
}

// Opens only regular files: a directory or a device is not a picture, and a FIFO or a terminal
// would make a reader wait for ever. O_NONBLOCK keeps the open itself from waiting on a FIFO.
HFILE OpenRegular(const char* path, int flags) {
  if (!path) return HFILE_ERROR;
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

}  // namespace kav::platform

using kav::platform::DescriptorOf;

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
  int fd = DescriptorOf(file);
  if (fd < 0 || (!buffer && count != 0)) return 0xFFFF;
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return 0xFFFF;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<UINT>(done);
}

UINT _lwrite(HFILE file, LPCVOID data, UINT count) {
  if (kav::platform::CallFails(KAV_CALL_WRITE)) return 0xFFFF;
  int fd = DescriptorOf(file);
  if (fd < 0 || (!data && count != 0)) return 0xFFFF;
  auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd, in + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0xFFFF;
    done += static_cast<size_t>(n);
  }
  return static_cast<UINT>(done);
}

LONG _llseek(HFILE file, LONG offset, int origin) {
  if (kav::platform::CallFails(KAV_CALL_SEEK)) return -1;
  int fd = DescriptorOf(file);
  if (fd < 0) return -1;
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
  off_t was = ::lseek(fd, 0, SEEK_CUR);
  off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (at < 0) return -1;
  if (at > static_cast<off_t>(INT32_MAX)) {
    // The position cannot be told in 32 bits: refuse the seek and stay where the file stood.
    ::lseek(fd, was, SEEK_SET);
    return -1;
  }
  return static_cast<LONG>(at);
}

HFILE _lclose(HFILE file) {
  int index = static_cast<int>(file) - kav::platform::kFirstHandle;
  int fd = DescriptorOf(file);
  if (fd < 0) return HFILE_ERROR;
  kav::platform::Files().fd[static_cast<size_t>(index)] = -1;
  --kav::platform::Files().open;
  return ::close(fd) == 0 ? 0 : HFILE_ERROR;
}
