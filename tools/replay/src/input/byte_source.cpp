#include "input/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tarnvex/replay/errors.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input/file_map.h"

namespace tarnvex::replay {
namespace {

class FileBytes final : public ByteSource {
 public:
  FileBytes(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      throw InputError(path, 0, 0, std::string("cannot open: ") + std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
      size_ = static_cast<std::uint64_t>(info.st_size);
      regular_ = true;
      identity_ = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                               static_cast<std::uint64_t>(info.st_ino), size_,
                               static_cast<std::int64_t>(info.st_mtim.tv_sec),
                               static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
    } else if (S_ISDIR(info.st_mode)) {
      ::close(fd_);
      throw InputError(path, 0, 0, "is a directory, not a file");
    }
    path_ = path;
  }
  ~FileBytes() override {
    map_.reset();
    ::close(fd_);
  }
  std::string_view Mapped() override {
    if (!triedMap_ && regular_) {
      triedMap_ = true;
      map_ = FileMap::Map(fd_, size_);
    }
    return map_ ? map_->Bytes() : std::string_view();
  }
  bool Shrank(std::uint64_t end, std::uint64_t& now) override {
    if (map_) {
      return map_->Shrank(end, now);
    }
    now = size_;
    return false;
  }
  void Release(std::uint64_t from, std::uint64_t to) override {
    if (map_) {
      map_->Release(from, to);
    }
  }
  bool Identity(FileIdentity& identity) const override {
    identity = identity_;
    return regular_;
  }
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) override {
    if (!regular_) {
      return false;
    }
    got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd_, buffer + got, size - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n < 0) {
        throw InputError(path_, 0, 0, std::string("cannot read: ") + std::strerror(errno));
      }
      if (n == 0) {
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // May return fewer bytes than asked before the end; only a call interrupted by a signal is
  // repeated.
  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) {
        return static_cast<std::size_t>(got);
      }
      if (errno != EINTR) {
        throw InputError(path_, 0, 0, std::string("cannot read: ") + std::strerror(errno));
      }
    }
  }
  [[nodiscard]] std::uint64_t Size() const override { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string path_;
  bool regular_ = false;
  FileIdentity identity_;
  bool triedMap_ = false;
  std::unique_ptr<FileMap> map_;
};

// Holds a view, not a copy: the caller's bytes must outlive it.
class MemoryBytesSource final : public ByteSource {
 public:
  MemoryBytesSource(std::string_view bytes, bool positional)
      : bytes_(bytes), positional_(positional) {}
  bool ReadAt(std::uint64_t offset, char* buffer, std::size_t size, std::size_t& got) override {
    if (!positional_) {
      return false;
    }
    // An offset past the end is clamped, so the subtraction cannot wrap and got becomes 0.
    const std::size_t from = std::min<std::size_t>(bytes_.size(), offset);
    got = std::min(size, bytes_.size() - from);
    std::memcpy(buffer, bytes_.data() + from, got);
    return true;
  }
  std::string_view Mapped() override { return positional_ ? bytes_ : std::string_view(); }
  std::size_t Read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  [[nodiscard]] std::uint64_t Size() const override { return bytes_.size(); }

 private:
  std::string_view bytes_;
  bool positional_;
  std::size_t position_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFile(const std::string& path) {
  return std::make_unique<FileBytes>(path);
}

std::unique_ptr<ByteSource> MemoryBytes(std::string_view bytes, bool positional) {
  return std::make_unique<MemoryBytesSource>(bytes, positional);
}
}  // namespace tarnvex::replay
