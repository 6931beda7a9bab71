// zlib inflation with a bounded output, shared by CWS movies and zlib-compressed bitmap data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kov::swf {

struct InflateResult {
  std::vector<uint8_t> bytes;  // everything inflated, also when the stream broke off
  bool complete = false;       // the stream reached its end
  bool limitReached = false;   // stopped after `maxOutput` bytes
  std::string error;           // why it is not complete
};

// Inflates a zlib stream, growing the output as it goes (never preallocating more than
// `expected`, itself capped) and stopping at `maxOutput` bytes.
InflateResult inflateZlib(const uint8_t* data, size_t size, size_t expected, size_t maxOutput);

// A zlib stream inflated as its input arrives. Input that would take the output past the limit
// of the moment waits inside for a later call with a higher limit.
class InflateStream {
 public:
  enum class State { Running, Ended, Failed };

  InflateStream();
  ~InflateStream();
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  // Takes `size` more input bytes and appends what they inflate to `out`, keeping the total
  // output of the stream at or below `maxOutput`. Input after the end of the stream is ignored.
  State feed(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t maxOutput);
  State state() const { return state_; }
  size_t totalOutput() const { return total_; }
  // The last call stopped at its output limit: input or output may wait for a higher one.
  bool held() const { return limitHit_; }
  const std::string& error() const { return error_; }

 private:
  struct Zlib;
  std::unique_ptr<Zlib> zlib_;
  std::vector<uint8_t> backlog_;
  size_t total_ = 0;
  bool limitHit_ = false;
  State state_ = State::Running;
  std::string error_;
};

}  // namespace kov::swf
