// Reading a SWF file while its bytes arrive: the header as soon as it is in, each tag once it is
// complete, frames one ShowFrame at a time. readMovie (reader.h) is one append and finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "swf/records.h"

namespace kov::swf {

struct TagContext;
struct TimelineCursor;
class InflateStream;

class MovieStream {
 public:
  MovieStream();
  ~MovieStream();
  MovieStream(const MovieStream&) = delete;
  MovieStream& operator=(const MovieStream&) = delete;

  // More bytes of the file. A tag cut at the end of the data waits for the rest; bytes after
  // the End tag, after an error or after finish() are ignored.
  void append(const uint8_t* data, size_t size);
  // The transfer is over (complete or not): what is left is read as the end of the file, as
  // readMovie would read it.
  void finish();

  // Null until the header is read. The movie grows as tags arrive: its dictionary gains
  // definitions and its main timeline frames. What was added keeps its content (definitions
  // are shared pointers; frames, in a growing vector, are reached by index), except that
  // DefineFontInfo replaces the font it amends. Movie::loading stays true until reading ends.
  std::shared_ptr<Movie> movie() const { return headerRead_ ? movie_ : nullptr; }
  // Why the bytes are not a playable movie; reading stops at the first such error (an
  // already read part of the movie stays as it is).
  const std::string& error() const { return error_; }
  // No more frames can come: the End tag, finish(), or an error.
  bool ended() const { return ended_; }
  // Bytes of the uncompressed file received so far, its 8-byte signature included.
  uint64_t bytesLoaded() const { return uint64_t(signatureSize_) + bodyReceived_; }

 private:
  void appendBody(const uint8_t* data, size_t size);
  void readPending();
  // Reads what it can of `data`; returns the bytes used.
  size_t read(const uint8_t* data, size_t size);
  bool readHeader(const uint8_t* data, size_t size, size_t& used, bool final);
  void endReading();
  void fail(std::string error);
  void guarded(void (MovieStream::*step)(const uint8_t*, size_t), const uint8_t* data, size_t size);
  void appendUnguarded(const uint8_t* data, size_t size);
  void finishUnguarded(const uint8_t*, size_t);

  uint8_t signature_[8] = {};
  size_t signatureSize_ = 0;
  bool compressed_ = false;
  std::unique_ptr<InflateStream> inflate_;
  size_t compressedReceived_ = 0;
  std::string damage_;  // why the compressed data stopped early

  std::shared_ptr<Movie> movie_;
  std::unique_ptr<TagContext> ctx_;
  std::unique_ptr<TimelineCursor> cursor_;
  bool headerRead_ = false;
  bool ended_ = false;
  std::string error_;

  std::vector<uint8_t> pending_;  // uncompressed body bytes received but not read yet
  uint64_t bodyReceived_ = 0;     // uncompressed body bytes received
  uint64_t bodyRead_ = 0;         // of which read (the file offset of pending_ is 8 + this)
};

}  // namespace kov::swf
