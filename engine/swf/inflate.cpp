#include "swf/inflate.h"

#include <zlib.h>

#include <algorithm>

namespace kov::swf {

namespace {
constexpr size_t kMaxPreallocation = size_t{16} << 20;
constexpr size_t kChunk = size_t{64} << 10;
}  // namespace

InflateResult inflateZlib(const uint8_t* data, size_t size, size_t expected, size_t maxOutput) {
  InflateResult result;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) {
    result.error = "zlib could not start";
    return result;
  }
  result.bytes.reserve(std::min({expected, maxOutput, kMaxPreallocation}));
  z.next_in = const_cast<Bytef*>(data);
  size_t inputLeft = size;
  int status = Z_OK;
  while (result.bytes.size() < maxOutput) {
    if (z.avail_in == 0) {
      uInt feed = static_cast<uInt>(std::min<size_t>(inputLeft, 1u << 30));
      z.avail_in = feed;
      inputLeft -= feed;
    }
    size_t before = result.bytes.size();
    size_t room = std::min(kChunk, maxOutput - before);
    result.bytes.resize(before + room);
    z.next_out = result.bytes.data() + before;
    z.avail_out = static_cast<uInt>(room);
    status = inflate(&z, Z_NO_FLUSH);
    result.bytes.resize(before + room - z.avail_out);
    if (status == Z_STREAM_END) break;
    if (status == Z_BUF_ERROR && z.avail_in == 0 && inputLeft == 0) break;
    if (status != Z_OK && status != Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  if (status == Z_STREAM_END) {
    result.complete = true;
  } else if (result.bytes.size() >= maxOutput) {
    result.limitReached = true;
    result.error = "the movie inflates to more than " + std::to_string(maxOutput) + " bytes";
  } else if (status == Z_OK || status == Z_BUF_ERROR) {
    result.error = "the compressed data ends early";
  } else {
    result.error = std::string("the compressed data is damaged (") + (z.msg ? z.msg : "zlib error") + ")";
  }
  return result;
}

struct InflateStream::Zlib {
  z_stream z{};
  bool started = false;
};

InflateStream::InflateStream() : zlib_(std::make_unique<Zlib>()) {
  if (inflateInit(&zlib_->z) == Z_OK) {
    zlib_->started = true;
  } else {
    state_ = State::Failed;
    error_ = "zlib could not start";
  }
}

InflateStream::~InflateStream() {
  if (zlib_->started) inflateEnd(&zlib_->z);
}

InflateStream::State InflateStream::feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out,
                                         size_t maxOutput) {
  if (state_ != State::Running) return state_;
  // Input is read straight from the caller unless earlier input still waits.
  const uint8_t* input = data;
  size_t inputSize = size;
  if (!backlog_.empty()) {
    backlog_.insert(backlog_.end(), data, data + size);
    input = backlog_.data();
    inputSize = backlog_.size();
  }
  z_stream& z = zlib_->z;
  size_t consumed = 0;
  bool more = true;  // input is left, or zlib may hold output it had no room for
  while (total_ < maxOutput && more) {
    uInt feedSize = static_cast<uInt>(std::min<size_t>(inputSize - consumed, 1u << 30));
    z.next_in = const_cast<Bytef*>(input + consumed);
    z.avail_in = feedSize;
    size_t before = out.size();
    size_t room = std::min(kChunk, maxOutput - total_);
    out.resize(before + room);
    z.next_out = out.data() + before;
    z.avail_out = static_cast<uInt>(room);
    int status = inflate(&z, Z_NO_FLUSH);
    size_t produced = room - z.avail_out;
    out.resize(before + produced);
    total_ += produced;
    consumed += feedSize - z.avail_in;
    more = consumed < inputSize || z.avail_out == 0;
    if (status == Z_STREAM_END) {
      state_ = State::Ended;
      break;
    }
    if (status == Z_BUF_ERROR && produced == 0) break;
    if (status != Z_OK && status != Z_BUF_ERROR) {
      state_ = State::Failed;
      error_ = std::string("the compressed data is damaged (") + (z.msg ? z.msg : "zlib error") + ")";
      break;
    }
  }
  z.next_in = nullptr;
  z.avail_in = 0;
  limitHit_ = state_ == State::Running && total_ >= maxOutput;
  if (state_ != State::Running) {
    backlog_.clear();
  } else if (input == data) {
    backlog_.assign(data + consumed, data + size);
  } else {
    backlog_.erase(backlog_.begin(), backlog_.begin() + static_cast<std::ptrdiff_t>(consumed));
  }
  return state_;
}

}  // namespace kov::swf
