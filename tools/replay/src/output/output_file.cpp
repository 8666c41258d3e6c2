#include "output/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tarnvex/replay/errors.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "util/text.h"

namespace tarnvex::replay {
namespace {

// The temporary files in being, for the signal handler: fixed slots of
// plain bytes, so that the handler needs nothing but unlink.
constexpr std::size_t kSlots = 32;
struct Slot {
  std::atomic<bool> claimed{false};  // taken by a file, its path maybe not written yet
  std::atomic<bool> used{false};     // its path written: the handler may read it
  std::array<char, PATH_MAX> path{};
};
std::array<Slot, kSlots> slots;
std::atomic<unsigned> fileMode{0666};  // 0666 less the umask, once known
std::atomic<bool> modeKnown{false};

// Outputs may be made on any thread (a Python caller's): a slot is claimed
// before its path is written, and marked used once it is; the handler reads
// only used slots.
int Register(const std::string& path) {
  if (path.size() >= PATH_MAX) {
    return -1;
  }
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    bool taken = false;
    if (slot.claimed.compare_exchange_strong(taken, true)) {
      std::memcpy(slot.path.data(), path.c_str(), path.size() + 1);
      slot.used.store(true);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void Unregister(int index) {
  if (index >= 0) {
    Slot& slot = slots[static_cast<std::size_t>(index)];
    slot.used.store(false);
    slot.claimed.store(false);
  }
}

// The descriptor a name stands for: /dev/stdout, /dev/stderr, /dev/fd/N
// and /proc/self/fd/N are the tool's own open descriptors, whatever file,
// pipe or terminal they lead to; -1 for any other name.
int DescriptorOf(const std::string& path) {
  if (path == "/dev/stdout") {
    return STDOUT_FILENO;
  }
  if (path == "/dev/stderr") {
    return STDERR_FILENO;
  }
  for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (path.starts_with(prefix) && path.size() > prefix.size() &&
        path.find_first_not_of("0123456789", prefix.size()) == std::string::npos &&
        path.size() - prefix.size() < 9) {
      return std::stoi(path.substr(prefix.size()));
    }
  }
  return -1;
}

// Follows symbolic links to the file they name (which need not exist), so
// that a link is written through and stays a link. A link to one of the
// tool's descriptors stops there.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40 && DescriptorOf(current) < 0; ++hops) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      return current;
    }
    std::array<char, PATH_MAX> link{};
    const ssize_t length = ::readlink(current.c_str(), link.data(), link.size() - 1);
    if (length < 0) {
      return current;
    }
    const std::string target(link.data(), static_cast<std::size_t>(length));
    const auto slash = current.rfind('/');
    if (target.front() == '/' || slash == std::string::npos) {
      current = target;
    } else {
      current.resize(slash + 1);
      current += target;
    }
  }
  return current;
}

std::string Folder(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Describe(const NamedFile& file) { return file.option + " " + QuoteName(file.path); }

}  // namespace

DescriptorBuffer::DescriptorBuffer(int fd) : fd_(fd), buffer_(std::size_t{1} << 16) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

DescriptorBuffer::~DescriptorBuffer() = default;

bool DescriptorBuffer::WriteAll(const char* data, std::size_t size) {
  while (size > 0 && error_ == 0) {
    const ssize_t wrote = ::write(fd_, data, size);
    if (wrote < 0) {
      if (errno != EINTR) {
        error_ = errno;
      }
      continue;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return error_ == 0;
}

int DescriptorBuffer::Flush() {
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  WriteAll(pbase(), pending);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (Flush() != 0) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return Flush() == 0 ? 0 : -1; }

std::streamsize DescriptorBuffer::xsputn(const char* data, std::streamsize size) {
  const auto room = static_cast<std::streamsize>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), data, static_cast<std::size_t>(size));
    pbump(static_cast<int>(size));
    return size;
  }
  if (Flush() != 0 || !WriteAll(data, static_cast<std::size_t>(size))) {
    return 0;
  }
  return size;
}

OutputFile::OutputFile(std::string option, std::string path)
    : option_(std::move(option)), path_(std::move(path)) {
  if (path_ == "-") {
    return;
  }
  target_ = FollowLinks(path_);
  if (const int descriptor = DescriptorOf(target_); descriptor >= 0) {
    // Written where the descriptor already points, at its own offset: a
    // file the shell opened for appending is appended to, never replaced.
    fd_ = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) {
      Fail(errno);
    }
    buffer_ = std::make_unique<DescriptorBuffer>(fd_);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
    return;
  }
  struct stat info {};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    throw InputError(path_, 0, 0, "cannot write " + option_ + ": it is a folder");
  }
  if (exists && !S_ISREG(info.st_mode)) {
    // A device or a pipe: there is nothing to keep whole, and renaming
    // over it would replace the device itself.
    fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_TRUNC);
    if (fd_ < 0) {
      Fail(errno);
    }
  } else {
    temporary_ = Folder(target_) + "/.tarnvex-XXXXXX";
    fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      const int error = errno;
      temporary_.clear();
      Fail(error);
    }
    slot_ = Register(temporary_);
    if (!modeKnown.load()) {
      LearnFileMode();
    }
    const unsigned mode = exists ? (info.st_mode & 07777) : fileMode.load();
    ::fchmod(fd_, static_cast<mode_t>(mode));
  }
  buffer_ = std::make_unique<DescriptorBuffer>(fd_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  if (!committed_ && !temporary_.empty()) {
    ::unlink(temporary_.c_str());
  }
  Unregister(slot_);
}

std::ostream& OutputFile::Stream() { return stream_ ? *stream_ : std::cout; }

void OutputFile::Fail(int error) const {
  throw InputError(path_, 0, 0, "cannot write " + option_ + ": " + std::strerror(error));
}

void OutputFile::Commit() {
  if (!stream_) {
    FlushStandardOutput();
    committed_ = true;
    return;
  }
  stream_->flush();
  int error = buffer_->Flush();
  if (error == 0 && ::close(fd_) != 0) {
    error = errno;
  }
  fd_ = -1;
  if (error != 0) {
    Fail(error);
  }
  if (!temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail(errno);
  }
  committed_ = true;
}

namespace {

// What a file named on the command line stands for, to tell two apart:
// one of the tool's descriptors ("-" is standard input for the price file
// and standard output for an output), and the regular file behind it.
struct Destination {
  int descriptor = -1;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
};

Destination DestinationOf(const NamedFile& file, bool output) {
  Destination where;
  where.descriptor = file.path == "-" ? (output ? STDOUT_FILENO : STDIN_FILENO)
                                      : DescriptorOf(FollowLinks(file.path));
  struct stat info {};
  const bool found = where.descriptor >= 0 ? ::fstat(where.descriptor, &info) == 0
                                           : ::stat(file.path.c_str(), &info) == 0;
  if (found && S_ISREG(info.st_mode)) {
    where.regular = true;
    where.device = info.st_dev;
    where.inode = info.st_ino;
  }
  return where;
}

// The same name, the same descriptor of the tool, or the same regular file
// under two names (a hard link, ./x, /dev/stdout led into it); devices and
// pipes may well be read and written at once (a terminal is both).
bool Same(const NamedFile& a, const Destination& x, const NamedFile& b, const Destination& y) {
  if (a.path == b.path && a.path != "-") {
    return true;
  }
  if (x.descriptor >= 0 && x.descriptor == y.descriptor) {
    return true;
  }
  return x.regular && y.regular && x.device == y.device && x.inode == y.inode;
}

}  // namespace

void CheckOutputs(const std::vector<NamedFile>& inputs, const std::vector<NamedFile>& outputs) {
  std::vector<Destination> in;
  in.reserve(inputs.size());
  for (const NamedFile& input : inputs) {
    in.push_back(DestinationOf(input, false));
  }
  std::vector<Destination> out;
  out.reserve(outputs.size());
  for (const NamedFile& output : outputs) {
    out.push_back(DestinationOf(output, true));
  }
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (Same(outputs[o], out[o], inputs[i], in[i])) {
        throw UsageError(Describe(outputs[o]) + " is " + Describe(inputs[i]) +
                         (inputs[i].path == "-" ? " (standard input)" : "") +
                         ": an output never replaces an input");
      }
    }
    for (std::size_t p = 0; p < o; ++p) {
      if (Same(outputs[o], out[o], outputs[p], out[p])) {
        throw UsageError(Describe(outputs[p]) + " and " + Describe(outputs[o]) +
                         " are the same file: give each output a file of its own");
      }
    }
  }
}

void RemoveTemporaryFiles() {
  for (Slot& slot : slots) {
    if (slot.used.load()) {
      ::unlink(slot.path.data());
    }
  }
}

void LearnFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  fileMode.store(0666U & ~static_cast<unsigned>(mask));
  modeKnown.store(true);
}

namespace {
DescriptorBuffer* standardOutput = nullptr;
}  // namespace

void CaptureStandardOutput() {
  static DescriptorBuffer buffer(STDOUT_FILENO);
  standardOutput = &buffer;
  std::cout.rdbuf(&buffer);
}

void FlushStandardOutput() {
  std::cout.flush();
  const int error = standardOutput != nullptr ? standardOutput->Flush() : 0;
  if (error != 0) {
    throw InputError("standard output", 0, 0, std::string("cannot write: ") + std::strerror(error));
  }
}

}  // namespace tarnvex::replay
