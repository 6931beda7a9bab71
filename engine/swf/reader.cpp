#include "swf/reader.h"

#include "swf/movie_stream.h"

namespace kov::swf {

namespace {

LoadResult failure(std::string error) {
  LoadResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

LoadResult readMovie(const uint8_t* data, size_t size) {
  MovieStream stream;
  if (data) stream.append(data, size);
  stream.finish();
  if (!stream.error().empty()) return failure(stream.error());
  LoadResult loaded;
  loaded.movie = stream.movie();
  return loaded;
}

}  // namespace kov::swf
