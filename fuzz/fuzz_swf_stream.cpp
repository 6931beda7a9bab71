// Any bytes fed to MovieStream in any chunking must end as readMovie reads them whole: the same
// error, or a movie with the same frames, definitions and partial flag. The first input byte
// picks the chunk sizes; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "swf/movie_stream.h"
#include "swf/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t seed = data[0];
  const uint8_t* file = data + 1;
  size_t fileSize = size - 1;
  kov::swf::LoadResult whole = kov::swf::readMovie(file, fileSize);

  kov::swf::MovieStream stream;
  size_t step = size_t(seed % 61) + 1;
  size_t previousFrames = 0;
  for (size_t fed = 0; fed < fileSize;) {
    size_t n = step < fileSize - fed ? step : fileSize - fed;
    stream.append(file + fed, n);
    fed += n;
    step = (step * 7 + seed) % 97 + 1;
    auto movie = stream.movie();
    size_t frames = movie ? movie->timeline.frames.size() : 0;
    if (frames < previousFrames) std::abort();
    previousFrames = frames;
  }
  stream.finish();

  if (whole.movie == nullptr) {
    if (stream.error() != whole.error) std::abort();
    return 0;
  }
  auto streamed = stream.movie();
  if (!stream.error().empty() || !streamed) std::abort();
  if (streamed->loading || streamed->partial != whole.movie->partial ||
      streamed->partialReason != whole.movie->partialReason ||
      streamed->timeline.frames.size() != whole.movie->timeline.frames.size() ||
      streamed->dictionary.size() != whole.movie->dictionary.size() ||
      streamed->warnings != whole.movie->warnings)
    std::abort();
  for (size_t f = 0; f < streamed->timeline.frames.size(); ++f) {
    if (streamed->timeline.frames[f].tags.size() != whole.movie->timeline.frames[f].tags.size()) std::abort();
  }
  return 0;
}
