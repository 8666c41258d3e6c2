#include "input/compressed_source.h"

#include <tarnvex/replay/errors.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tarnvex::replay {
namespace {

constexpr std::size_t kInputBlock = std::size_t{256} << 10;

// The message for bytes after the end of the last complete stream that do
// not begin another: where the data ended, how much follows and whether it
// is all zeros (as a copy padded to a block size leaves), so that the
// trader sees the file is whole and what to cut off. Reads the rest of the
// packed bytes to count them.
InputError Trailing(const std::string& name, const char* format, std::uint64_t end,
                    std::uint64_t left, const unsigned char* after, ByteSource& rest) {
  bool zeros = std::all_of(after, after + left, [](unsigned char c) { return c == 0; });
  std::vector<char> block(kInputBlock);
  for (std::size_t got = 0; (got = rest.Read(block.data(), block.size())) > 0;) {
    left += got;
    zeros = zeros && std::all_of(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got),
                                 [](char c) { return c == 0; });
  }
  return {name, 0, 0,
          std::string("cannot unpack: the ") + format + " data is complete at byte " +
              std::to_string(end) + ", and the " + std::to_string(left) +
              (left == 1 ? " byte" : " bytes") + " after it " + (left == 1 ? "is " : "are ") +
              (zeros ? "zeros" : "not") + (zeros ? ", not another " : " another ") + format +
              " stream: cut the file after byte " + std::to_string(end) + " (head -c " +
              std::to_string(end) + ")"};
}

// Bytes already read off a stream to look at, then the rest of it.
class PrefixedBytes final : public ByteSource {
 public:
  PrefixedBytes(std::string prefix, std::unique_ptr<ByteSource> rest)
      : prefix_(std::move(prefix)), rest_(std::move(rest)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (position_ < prefix_.size()) {
      const std::size_t n = std::min(size, prefix_.size() - position_);
      std::memcpy(buffer, prefix_.data() + position_, n);
      position_ += n;
      return n;
    }
    return rest_->Read(buffer, size);
  }
  [[nodiscard]] std::uint64_t Size() const override { return rest_->Size(); }
  bool Identity(FileIdentity& identity) const override { return rest_->Identity(identity); }

 private:
  std::string prefix_;
  std::size_t position_ = 0;
  std::unique_ptr<ByteSource> rest_;
};

class GzipBytes final : public ByteSource {
 public:
  GzipBytes(std::unique_ptr<ByteSource> packed, std::string name)
      : packed_(std::move(packed)), name_(std::move(name)), input_(kInputBlock) {
    // 16 + 15: a gzip header and the largest window.
    // A decoder that finds no memory is out of memory, not bad input.
    const int started = inflateInit2(&stream_, 16 + MAX_WBITS);
    if (started == Z_MEM_ERROR) {
      throw std::bad_alloc();
    }
    if (started != Z_OK) {
      throw InputError(name_, 0, 0, "cannot unpack: zlib would not start");
    }
  }
  ~GzipBytes() override { inflateEnd(&stream_); }
  GzipBytes(const GzipBytes&) = delete;
  GzipBytes& operator=(const GzipBytes&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    stream_.next_out = reinterpret_cast<Bytef*>(buffer);
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    const uInt wanted = stream_.avail_out;
    while (!finished_ && stream_.avail_out == wanted) {
      if (stream_.avail_in == 0 && !Fill()) {
        if (!inMember_) {
          finished_ = true;
          break;
        }
        throw InputError(name_, 0, 0, "cannot unpack: the gzip data ends early (cut short?)");
      }
      inMember_ = true;
      const int result = inflate(&stream_, Z_NO_FLUSH);
      if (result == Z_STREAM_END) {
        // Members written one after another make one file; anything after
        // a member must be another.
        inMember_ = false;
        if (!MemberFollows()) {
          finished_ = true;
        } else {
          inflateReset(&stream_);
        }
      } else if (result == Z_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        throw InputError(name_, 0, 0,
                         std::string("cannot unpack: the gzip data is damaged (") +
                             (stream_.msg != nullptr ? stream_.msg : "zlib error") + ")");
      }
    }
    return wanted - stream_.avail_out;
  }
  [[nodiscard]] std::uint64_t Size() const override { return 0; }
  bool Identity(FileIdentity& identity) const override { return packed_->Identity(identity); }

 private:
  // Reads more packed bytes after the `kept` still unread, which move to
  // the front.
  bool Fill(std::size_t kept = 0) {
    if (kept > 0) {
      std::memmove(input_.data(), stream_.next_in, kept);
    }
    const std::size_t got =
        packed_->Read(reinterpret_cast<char*>(input_.data() + kept), input_.size() - kept);
    read_ += got;
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(kept + got);
    return got > 0;
  }
  // After a member: false at the end of the file, true when another
  // member begins; throws for anything else after it.
  bool MemberFollows() {
    if (stream_.avail_in < 2) {
      Fill(stream_.avail_in);
    }
    if (stream_.avail_in == 0) {
      return false;
    }
    if (stream_.avail_in >= 2 && stream_.next_in[0] == 0x1f && stream_.next_in[1] == 0x8b) {
      return true;
    }
    throw Trailing(name_, "gzip", read_ - stream_.avail_in, stream_.avail_in, stream_.next_in,
                   *packed_);
  }
  std::unique_ptr<ByteSource> packed_;
  std::string name_;
  std::vector<Bytef> input_;
  z_stream stream_{};
  std::uint64_t read_ = 0;  // packed bytes read so far
  bool inMember_ = false;
  bool finished_ = false;
};

class ZstdBytes final : public ByteSource {
 public:
  ZstdBytes(std::unique_ptr<ByteSource> packed, std::string name)
      : packed_(std::move(packed)),
        name_(std::move(name)),
        input_(kInputBlock),
        stream_(ZSTD_createDStream()) {
    if (stream_ == nullptr) {
      throw std::bad_alloc();  // it fails for want of memory alone
    }
  }
  ~ZstdBytes() override { ZSTD_freeDStream(stream_); }
  ZstdBytes(const ZstdBytes&) = delete;
  ZstdBytes& operator=(const ZstdBytes&) = delete;

  std::size_t Read(char* buffer, std::size_t size) override {
    ZSTD_outBuffer out{buffer, size, 0};
    while (out.pos == 0) {
      if (in_.pos == in_.size) {
        const std::size_t got = packed_->Read(input_.data(), input_.size());
        if (got == 0) {
          if (pending_ != 0) {
            throw InputError(name_, 0, 0, "cannot unpack: the zstd data ends early (cut short?)");
          }
          return 0;
        }
        read_ += got;
        in_ = ZSTD_inBuffer{input_.data(), got, 0};
      }
      if (pending_ == 0 && !FrameFollows()) {
        return out.pos;
      }
      pending_ = ZSTD_decompressStream(stream_, &out, &in_);
      if (ZSTD_isError(pending_) != 0 &&
          ZSTD_getErrorCode(pending_) == ZSTD_error_memory_allocation) {
        throw std::bad_alloc();
      }
      if (ZSTD_isError(pending_) != 0) {
        throw InputError(name_, 0, 0,
                         std::string("cannot unpack: the zstd data is damaged (") +
                             ZSTD_getErrorName(pending_) + ")");
      }
    }
    return out.pos;
  }
  [[nodiscard]] std::uint64_t Size() const override { return 0; }
  bool Identity(FileIdentity& identity) const override { return packed_->Identity(identity); }

 private:
  // Between frames: true when a frame (or a skippable one) begins at the
  // next bytes, false at the end of the file; throws for anything else.
  bool FrameFollows() {
    const std::size_t left = in_.size - in_.pos;
    if (left < 4) {
      std::memmove(input_.data(), input_.data() + in_.pos, left);
      const std::size_t got = packed_->Read(input_.data() + left, input_.size() - left);
      read_ += got;
      in_ = ZSTD_inBuffer{input_.data(), left + got, 0};
    }
    const auto* next = reinterpret_cast<const unsigned char*>(input_.data()) + in_.pos;
    const std::size_t available = in_.size - in_.pos;
    if (available == 0) {
      return false;
    }
    const bool frame =
        available >= 4 && next[0] == 0x28 && next[1] == 0xb5 && next[2] == 0x2f && next[3] == 0xfd;
    const bool skippable = available >= 4 && (next[0] & 0xf0) == 0x50 && next[1] == 0x2a &&
                           next[2] == 0x4d && next[3] == 0x18;
    if (frame || skippable || read_ == available) {
      return true;  // at the very start the decoder says what is wrong
    }
    throw Trailing(name_, "zstd", read_ - available, available, next, *packed_);
  }

  std::unique_ptr<ByteSource> packed_;
  std::string name_;
  std::vector<char> input_;
  ZSTD_DStream* stream_;
  std::uint64_t read_ = 0;  // packed bytes read so far
  ZSTD_inBuffer in_{nullptr, 0, 0};
  std::size_t pending_ = 0;  // 0 at the end of a frame
};

}  // namespace

std::unique_ptr<ByteSource> OpenPrices(const std::string& path, const std::string& name) {
  std::unique_ptr<ByteSource> source;
  try {
    source = OpenFile(path == "-" ? "/dev/stdin" : path);
  } catch (const InputError& error) {
    throw InputError(name, 0, 0, error.Marked());
  }
  // The first bytes say what the file is: read at their position when the
  // file can be, else read off the stream and handed on.
  std::string magic;
  char head[4];
  std::size_t headBytes = 0;
  if (source->ReadAt(0, head, sizeof head, headBytes)) {
    magic.assign(head, headBytes);
  } else {
    char first[4];
    std::size_t got = 0;
    while (got < sizeof first) {
      const std::size_t n = source->Read(first + got, sizeof first - got);
      if (n == 0) {
        break;
      }
      got += n;
    }
    magic.assign(first, got);
    source = std::make_unique<PrefixedBytes>(magic, std::move(source));
  }
  if (magic.size() >= 2 && magic[0] == '\x1f' && magic[1] == '\x8b') {
    return std::make_unique<GzipBytes>(std::move(source), name);
  }
  if (magic == "\x28\xb5\x2f\xfd") {
    return std::make_unique<ZstdBytes>(std::move(source), name);
  }
  if (magic == "PK\x03\x04") {
    throw InputError(name, 0, 0,
                     "is a zip archive, which the tool does not unpack: unpack it first "
                     "(unzip FILE), or pipe its one file in: unzip -p FILE | tarnvex-replay - ...");
  }
  return source;
}

std::string CompressionOf(const ByteSource& source) {
  if (dynamic_cast<const GzipBytes*>(&source) != nullptr) {
    return "gzip";
  }
  if (dynamic_cast<const ZstdBytes*>(&source) != nullptr) {
    return "zstd";
  }
  return {};
}

}  // namespace tarnvex::replay
