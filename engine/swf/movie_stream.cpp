#include "swf/movie_stream.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "swf/basic_types.h"
#include "swf/inflate.h"
#include "swf/reader.h"
#include "swf/tag_context.h"
#include "swf/timeline_reader.h"

namespace kov::swf {

namespace {

constexpr size_t kSignatureAndLength = 8;
constexpr size_t kMaxInflateReserve = size_t{16} << 20;

// The most a compressed body of `compressed` bytes may inflate to.
size_t inflateLimit(size_t compressed) {
  if (compressed > kMaxMovieBytes / kMaxCompressionRatio) return kMaxMovieBytes;
  return std::min(kMaxMovieBytes, std::max(kMinInflateLimit, compressed * kMaxCompressionRatio));
}

}  // namespace

MovieStream::MovieStream() = default;
MovieStream::~MovieStream() = default;

void MovieStream::append(const uint8_t* data, size_t size) {
  guarded(&MovieStream::appendUnguarded, data, size);
}

void MovieStream::finish() { guarded(&MovieStream::finishUnguarded, nullptr, 0); }

void MovieStream::guarded(void (MovieStream::*step)(const uint8_t*, size_t), const uint8_t* data,
                          size_t size) {
  try {
    (this->*step)(data, size);
  } catch (const std::bad_alloc&) {
    fail("there is not enough memory to read the movie");
  } catch (const std::length_error&) {
    fail("there is not enough memory to read the movie");
  }
}

void MovieStream::fail(std::string error) {
  error_ = std::move(error);
  ended_ = true;
  if (movie_) movie_->loading = false;
  pending_.clear();
  pending_.shrink_to_fit();
}

void MovieStream::appendUnguarded(const uint8_t* data, size_t size) {
  if (ended_ || !data || size == 0) return;
  if (signatureSize_ < kSignatureAndLength) {
    size_t take = std::min(size, kSignatureAndLength - signatureSize_);
    std::copy(data, data + take, signature_ + signatureSize_);
    signatureSize_ += take;
    data += take;
    size -= take;
    if (signatureSize_ < kSignatureAndLength) return;
    char kind = static_cast<char>(signature_[0]);
    if (signature_[1] != 'W' || signature_[2] != 'S' || (kind != 'F' && kind != 'C' && kind != 'Z'))
      return fail("not a SWF movie: the file does not start with FWS, CWS or ZWS");
    if (kind == 'Z')
      return fail("the movie is compressed with LZMA (ZWS), which this player does not support");
    movie_ = std::make_shared<Movie>();
    Header& header = movie_->header;
    header.signature[0] = kind;
    header.version = signature_[3];
    header.fileLength = static_cast<uint32_t>(signature_[4]) | (static_cast<uint32_t>(signature_[5]) << 8) |
                        (static_cast<uint32_t>(signature_[6]) << 16) |
                        (static_cast<uint32_t>(signature_[7]) << 24);
    movie_->loading = true;
    ctx_ = std::make_unique<TagContext>(*movie_);
    ctx_->version = header.version;
    cursor_.reset(new TimelineCursor{movie_->timeline, false, {}});
    compressed_ = kind == 'C';
    if (compressed_) inflate_ = std::make_unique<InflateStream>();
  }
  appendBody(data, size);
}

void MovieStream::appendBody(const uint8_t* data, size_t size) {
  if (compressed_) {
    size = std::min(size, kMaxMovieBytes - compressedReceived_);
    compressedReceived_ += size;
    size_t limit = inflateLimit(compressedReceived_);
    if (pending_.capacity() == 0) {
      uint32_t fileLength = movie_->header.fileLength;
      size_t expected = fileLength > kSignatureAndLength ? fileLength - kSignatureAndLength : 0;
      pending_.reserve(std::min({expected, limit, kMaxInflateReserve}));
    }
    size_t before = pending_.size();
    InflateStream::State state = inflate_->feed(data, size, pending_, limit);
    bodyReceived_ += pending_.size() - before;
    readPending();
    if (ended_) return;
    if (state == InflateStream::State::Failed) damage_ = inflate_->error();
    if (state != InflateStream::State::Running) endReading();
    return;
  }
  size = static_cast<size_t>(std::min<uint64_t>(size, kMaxMovieBytes - bodyReceived_));
  if (size == 0) return;
  bodyReceived_ += size;
  if (pending_.empty()) {
    size_t used = read(data, size);
    bodyRead_ += used;
    if (!ended_) pending_.assign(data + used, data + size);
    return;
  }
  pending_.insert(pending_.end(), data, data + size);
  readPending();
}

void MovieStream::readPending() {
  size_t used = read(pending_.data(), pending_.size());
  if (ended_) {
    pending_.clear();
    pending_.shrink_to_fit();
    return;
  }
  if (used == 0) return;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  bodyRead_ += used;
}

bool MovieStream::readHeader(const uint8_t* data, size_t size, size_t& used, bool final) {
  BitReader r(data, size);
  Rect frameSize = readRect(r);
  double frameRate = r.u16() / 256.0;
  uint16_t frameCount = r.u16();
  if (r.failed()) {
    if (final)
      fail(damage_.empty() ? "the movie header is cut off" : "the movie header is unreadable: " + damage_);
    return false;
  }
  Header& header = movie_->header;
  header.frameSize = frameSize;
  header.frameRate = frameRate;
  header.frameCount = frameCount;
  movie_->timeline.declaredFrameCount = frameCount;
  used = r.position();
  headerRead_ = true;
  return true;
}

size_t MovieStream::read(const uint8_t* data, size_t size) {
  size_t pos = 0;
  if (!headerRead_ && !readHeader(data, size, pos, false)) return 0;
  std::string reason;
  while (!ended_ && pos < size) {
    BitReader r(data + pos, size - pos);
    TagStep step = readTag(*ctx_, r, kSignatureAndLength + bodyRead_ + pos, *cursor_, reason);
    if (step == TagStep::Cut) break;
    pos += r.position();
    if (step == TagStep::Read) continue;
    if (step == TagStep::Fatal) {
      fail(reason);
      break;
    }
    closeLastFrame(*cursor_);
    if (step == TagStep::Broken) {
      movie_->partial = true;
      movie_->partialReason = damage_.empty() ? reason : damage_;
    }
    ended_ = true;
    movie_->loading = false;
  }
  return pos;
}

void MovieStream::finishUnguarded(const uint8_t*, size_t) {
  if (ended_) return;
  if (signatureSize_ < kSignatureAndLength)
    return fail("not a SWF movie: " + std::to_string(signatureSize_) + " bytes is too short for a header");
  if (compressed_ && damage_.empty()) {
    damage_ = inflate_->held() ? "the movie inflates to more than " +
                                     std::to_string(inflateLimit(compressedReceived_)) + " bytes"
                               : "the compressed data ends early";
  }
  endReading();
}

void MovieStream::endReading() {
  if (ended_) return;
  size_t used = 0;
  if (!headerRead_ && !readHeader(pending_.data(), pending_.size(), used, true)) return;
  BitReader r(pending_.data() + used, pending_.size() - used);
  TimelineResult result = readTimeline(*ctx_, r, kSignatureAndLength + bodyRead_ + used, *cursor_);
  if (result.end == TimelineEnd::Fatal) return fail(result.reason);
  if (result.end != TimelineEnd::EndTag) {
    movie_->partial = true;
    movie_->partialReason = damage_.empty() ? result.reason : damage_;
  }
  bodyRead_ += pending_.size();
  pending_.clear();
  pending_.shrink_to_fit();
  ended_ = true;
  movie_->loading = false;
}

}  // namespace kov::swf
