#include "input/file_map.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <mutex>

namespace tarnvex::replay {
namespace {

// The maps the SIGBUS handler knows: a fixed table, as the handler may
// neither lock nor allocate. A file mapped while every slot is taken is
// read at positions instead.
constexpr std::size_t kSlots = 64;

struct Slot {
  std::atomic<bool> taken{false};
  std::atomic<char*> data{nullptr};
  std::atomic<std::uintptr_t> begin{0};  // data's address
  std::atomic<std::uintptr_t> end{0};    // whole pages
  // The first byte of the first page found missing, relative to begin; the
  // mapping's length while none is.
  std::atomic<std::uintptr_t> missing{0};
};

Slot gSlots[kSlots];
std::uintptr_t gPageSize = 0;
struct sigaction gPrevious {};
std::mutex gInstallMutex;

// Anonymous zeros in place of [at, at + length) of a map. The system call
// itself, not the C library's wrapper (which sanitizers watch and take for
// a write racing with the readers of the pages it replaces; the pages had
// nothing left to read, and what was read there is not used).
bool ZerosAt(char* at, std::size_t length) {
  const int saved = errno;
#if defined(__linux__) && (defined(__x86_64__) || defined(__aarch64__))
  const long done =
      ::syscall(SYS_mmap, at, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  const bool mapped = done != -1;
#else
  const bool mapped =
      ::mmap(at, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
#endif
  errno = saved;
  return mapped;
}

void OnBus(int signal, siginfo_t* info, void* context) {
  // BUS_ADRERR: a page that no longer has a file behind it. Zeros take the
  // place of the rest of the mapping from that page on (the file ends
  // before it), and the access that faulted reads them when it resumes.
  if (info->si_code == BUS_ADRERR) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : gSlots) {
      const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
      const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
      if (begin == 0 || address < begin || address >= end) {
        continue;
      }
      const std::uintptr_t page = address & ~(gPageSize - 1);
      if (!ZerosAt(slot.data.load(std::memory_order_acquire) + (page - begin), end - page)) {
        break;
      }
      std::uintptr_t missing = slot.missing.load(std::memory_order_relaxed);
      while (page - begin < missing &&
             !slot.missing.compare_exchange_weak(missing, page - begin, std::memory_order_release,
                                                 std::memory_order_relaxed)) {
      }
      return;
    }
  }
  // Not a mapped file's page: on to what was there before.
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction != nullptr) {
    gPrevious.sa_sigaction(signal, info, context);
    return;
  }
  if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(signal);
    return;
  }
  // The default: the fault comes again as the access resumes, and ends the
  // process as it would have.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(SIGBUS, &fallback, nullptr);
}

bool Ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &OnBus;
}

// Installs the handler, once, or again if another has taken its place
// since: it passes on what is not a map's.
bool Install() {
  const std::lock_guard lock(gInstallMutex);
  if (gPageSize == 0) {
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0) {
      return false;
    }
    gPageSize = static_cast<std::uintptr_t>(page);
  }
  struct sigaction current {};
  if (::sigaction(SIGBUS, nullptr, &current) != 0) {
    return false;
  }
  if (Ours(current)) {
    return true;
  }
  gPrevious = current;
  struct sigaction handler {};
  handler.sa_sigaction = &OnBus;
  handler.sa_flags = SA_SIGINFO;
  sigemptyset(&handler.sa_mask);
  return ::sigaction(SIGBUS, &handler, nullptr) == 0;
}

}  // namespace

std::unique_ptr<FileMap> FileMap::Map(int fd, std::uint64_t size) {
  if (size == 0 || size > SIZE_MAX / 2 || !Install()) {
    return nullptr;
  }
  std::size_t slot = 0;
  while (slot < kSlots) {
    bool free = false;
    if (gSlots[slot].taken.compare_exchange_strong(free, true)) {
      break;
    }
    ++slot;
  }
  if (slot == kSlots) {
    return nullptr;
  }
  const auto bytes = static_cast<std::size_t>(size);
  const std::size_t length = (bytes + gPageSize - 1) / gPageSize * gPageSize;
  void* data = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
  if (data == MAP_FAILED) {
    gSlots[slot].taken.store(false);
    return nullptr;
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  gSlots[slot].missing.store(length, std::memory_order_relaxed);
  gSlots[slot].data.store(static_cast<char*>(data), std::memory_order_release);
  gSlots[slot].end.store(begin + length, std::memory_order_release);
  gSlots[slot].begin.store(begin, std::memory_order_release);
  return std::unique_ptr<FileMap>(
      new FileMap(fd, static_cast<const char*>(data), bytes, length, slot));
}

FileMap::~FileMap() {
  Slot& slot = gSlots[slot_];
  slot.begin.store(0, std::memory_order_release);
  slot.end.store(0, std::memory_order_release);
  slot.data.store(nullptr, std::memory_order_release);
  ::munmap(const_cast<char*>(data_), length_);
  slot.taken.store(false);
}

bool FileMap::Shrank(std::uint64_t end, std::uint64_t& now) const {
  struct stat info {};
  now = ::fstat(fd_, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return now < end || gSlots[slot_].missing.load(std::memory_order_acquire) < end;
}

void FileMap::Release(std::uint64_t from, std::uint64_t to) const {
  const std::uint64_t begin = (from + gPageSize - 1) / gPageSize * gPageSize;
  const std::uint64_t end = std::min<std::uint64_t>(to, size_) / gPageSize * gPageSize;
  if (begin < end) {
    ::madvise(const_cast<char*>(data_) + begin, static_cast<std::size_t>(end - begin),
              MADV_DONTNEED);
  }
}

}  // namespace tarnvex::replay
