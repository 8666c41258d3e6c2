#include "input/compressed_source.h"

#include <tarnvex/replay/errors.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarnvex::replay {
namespace {

constexpr std::size_t kInputBlock = std::size_t{256} << 10;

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
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) {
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
        // Members written one after another make one file.
        inMember_ = false;
        // Anything after it must be another member.
        if (stream_.avail_in > 0 || Fill()) {
          inflateReset(&stream_);
        } else {
          finished_ = true;
        }
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        throw InputError(name_, 0, 0,
                         std::string("cannot unpack: the gzip data is damaged (") +
                             (stream_.msg != nullptr ? stream_.msg : "zlib error") + ")");
      }
    }
    return wanted - stream_.avail_out;
  }
  [[nodiscard]] std::uint64_t Size() const override { return 0; }

 private:
  bool Fill() {
    const std::size_t got = packed_->Read(reinterpret_cast<char*>(input_.data()), input_.size());
    stream_.next_in = input_.data();
    stream_.avail_in = static_cast<uInt>(got);
    return got > 0;
  }
  std::unique_ptr<ByteSource> packed_;
  std::string name_;
  std::vector<Bytef> input_;
  z_stream stream_{};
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
      throw InputError(name_, 0, 0, "cannot unpack: zstd would not start");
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
        in_ = ZSTD_inBuffer{input_.data(), got, 0};
      }
      pending_ = ZSTD_decompressStream(stream_, &out, &in_);
      if (ZSTD_isError(pending_) != 0) {
        throw InputError(name_, 0, 0,
                         std::string("cannot unpack: the zstd data is damaged (") +
                             ZSTD_getErrorName(pending_) + ")");
      }
    }
    return out.pos;
  }
  [[nodiscard]] std::uint64_t Size() const override { return 0; }

 private:
  std::unique_ptr<ByteSource> packed_;
  std::string name_;
  std::vector<char> input_;
  ZSTD_DStream* stream_;
  ZSTD_inBuffer in_{nullptr, 0, 0};
  std::size_t pending_ = 0;  // 0 at the end of a frame
};

}  // namespace

std::unique_ptr<ByteSource> OpenPrices(const std::string& path, const std::string& name) {
  std::unique_ptr<ByteSource> source;
  try {
    source = OpenFile(path == "-" ? "/dev/stdin" : path);
  } catch (const InputError& error) {
    throw InputError(name, 0, 0, error.message());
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
