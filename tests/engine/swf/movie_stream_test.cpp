// Reading a movie from chunks as they arrive: each frame appears once its ShowFrame is in, and
// the finished movie is the one readMovie makes of the same bytes, broken files included.
#include "swf/movie_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "show_frame_ends.h"
#include "swf_builder.h"

namespace kov::swf {
namespace {

using test::buildFile;
using test::FileOptions;
using test::rawTag;
using kov::test::showFrameEnds;

// What reading decided about a movie, as text, so streamed and whole reads can be compared.
std::string summary(const Movie& m) {
  std::ostringstream out;
  const Header& h = m.header;
  out << h.signature[0] << int(h.version) << " length " << h.fileLength << " size " << h.frameSize.xMax
      << "x" << h.frameSize.yMax << " rate " << h.frameRate << " declared " << h.frameCount << "\n";
  out << "background " << int(m.backgroundColor.r) << "," << int(m.backgroundColor.g) << ","
      << int(m.backgroundColor.b) << " protected " << m.protectedMovie << " exports " << m.exports.size()
      << " loading " << m.loading << "\n";
  for (size_t f = 0; f < m.timeline.frames.size(); ++f) {
    out << "frame " << f << ":";
    for (const ControlTag& tag : m.timeline.frames[f].tags) out << " " << tag.index();
    for (const std::string& label : m.timeline.frames[f].labels) out << " '" << label << "'";
    out << "\n";
  }
  std::vector<uint16_t> ids;
  for (const auto& entry : m.dictionary) ids.push_back(entry.first);
  std::sort(ids.begin(), ids.end());
  for (uint16_t id : ids) {
    out << "character " << id << " kind " << m.dictionary.at(id).index();
    if (auto sprite = m.find<Sprite>(id)) out << " frames " << sprite->timeline.frames.size();
    out << "\n";
  }
  out << "partial " << m.partial << " '" << m.partialReason << "'\n";
  for (const std::string& w : m.warnings) out << "warning " << w << "\n";
  return out.str();
}

std::string wholeRead(const std::vector<uint8_t>& bytes) {
  LoadResult result = readMovie(bytes.data(), bytes.size());
  return result.movie ? summary(*result.movie) : "error: " + result.error;
}

// Feeds `bytes` in chunks of `chunk` bytes, then finishes; `afterEach` sees the stream after
// every chunk.
template <typename Check>
std::string streamedRead(const std::vector<uint8_t>& bytes, size_t chunk, Check afterEach) {
  MovieStream stream;
  for (size_t fed = 0; fed < bytes.size();) {
    size_t n = std::min(chunk, bytes.size() - fed);
    stream.append(bytes.data() + fed, n);
    fed += n;
    afterEach(stream, fed);
  }
  stream.finish();
  if (!stream.error().empty()) return "error: " + stream.error();
  return stream.movie() ? summary(*stream.movie()) : "no movie";
}

std::string streamedRead(const std::vector<uint8_t>& bytes, size_t chunk) {
  return streamedRead(bytes, chunk, [](const MovieStream&, size_t) {});
}


// Four frames: a bitmap and its shape, a sprite, labels, actions, placements and a long tag.
std::vector<Tag> sampleTags() {
  std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
  Placement shape;
  shape.depth = 1;
  shape.characterId = 2;
  Placement sprite;
  sprite.depth = 2;
  sprite.characterId = 3;
  sprite.name = "clip";
  Placement moved;
  moved.depth = 1;
  moved.move = true;
  moved.matrix = Matrix{1, 0, 0, 1, 200, 100};
  return {
      setBackgroundColorTag({10, 20, 30, 255}),
      defineBitsLossless2Tag(1, 16, 16, pixels),
      defineBitmapRectangleTag(2, 1, 16, 16),
      placeObject2Tag(shape),
      doActionTag({0x96, 0x04, 0x00, 0x00, 'o', 'n', 0x00, 0x26, 0x00}),
      frameLabelTag("first"),
      showFrameTag(),
      defineSpriteTag(3, {doActionTag({0x07, 0x00}), showFrameTag(), showFrameTag()}),
      placeObject2Tag(sprite),
      showFrameTag(),
      placeObject2Tag(moved),
      frameLabelTag("third"),
      showFrameTag(),
      rawTag(tag_code::DoAction, std::vector<uint8_t>(300, 0x00)),
      showFrameTag(),
  };
}

TEST(MovieStream, FramesArriveWithTheirShowFrameAndTheEndIsTheWholeRead) {
  std::vector<uint8_t> plain = buildFile(sampleTags(), FileOptions{8, 'F', true, 4});
  std::vector<size_t> ends = showFrameEnds(plain);
  ASSERT_EQ(ends.size(), 4u);
  for (char signature : {'F', 'C'}) {
    std::vector<uint8_t> file = buildFile(sampleTags(), FileOptions{8, signature, true, 4});
    std::string whole = wholeRead(file);
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{100}, file.size()}) {
      std::string row = std::string(1, signature) + "WS in chunks of " + std::to_string(chunk);
      size_t previousFrames = 0;
      auto check = [&](const MovieStream& stream, size_t fed) {
        uint64_t loaded = stream.bytesLoaded();
        if (signature == 'F') {
          EXPECT_EQ(loaded, fed) << row;
        }
        size_t expectedFrames = size_t(std::count_if(ends.begin(), ends.end(), [&](size_t e) { return e <= loaded; }));
        auto movie = stream.movie();
        size_t frames = movie ? movie->timeline.frames.size() : 0;
        EXPECT_EQ(frames, expectedFrames) << row << " after " << fed << " bytes";
        EXPECT_GE(frames, previousFrames) << row;
        previousFrames = frames;
        if (movie) {
          EXPECT_EQ(movie->loading, loaded < plain.size()) << row << " after " << fed << " bytes";
        }
        EXPECT_TRUE(stream.error().empty()) << row << ": " << stream.error();
      };
      EXPECT_EQ(streamedRead(file, chunk, check), whole) << row;
    }
  }
}

TEST(MovieStream, BrokenAndShortFilesEndAsTheWholeReadOfTheSameBytes) {
  std::vector<uint8_t> full = buildFile(sampleTags(), FileOptions{8, 'F', true, 4});
  std::vector<uint8_t> compressed = buildFile(sampleTags(), FileOptions{8, 'C', true, 4});
  std::vector<size_t> ends = showFrameEnds(full);
  auto cut = [](std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
  };
  std::vector<uint8_t> notSwf = full;
  notSwf[0] = 'G';
  std::vector<uint8_t> trailing = full;
  trailing.insert(trailing.end(), {1, 2, 3, 4, 5});
  std::vector<uint8_t> zlibDamage = compressed;
  for (size_t i = compressed.size() / 2; i < compressed.size(); ++i) zlibDamage[i] ^= 0x5A;
  std::vector<uint8_t> longTagInMiddle = buildFile({showFrameTag(), rawTag(12, {1, 2})}, FileOptions{8, 'F', true, 2});
  longTagInMiddle[longTagInMiddle.size() - 6] = 0xFF;  // the DoAction now claims 63+ bytes
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"cut inside the second frame's sprite", cut(full, ends[0] + 20)},
      {"cut right after the second frame", cut(full, ends[1])},
      {"cut inside the compressed data", cut(compressed, compressed.size() * 2 / 3)},
      {"cut inside the header", cut(full, 12)},
      {"cut inside the signature", cut(full, 5)},
      {"no End tag", buildFile(sampleTags(), FileOptions{8, 'F', false, 4})},
      {"bytes after the End tag", trailing},
      {"not a SWF", notSwf},
      {"LZMA", buildFile({}, FileOptions{8, 'Z'})},
      {"ActionScript 3 after the first frame", buildFile({showFrameTag(), rawTag(82, {0, 0, 0, 0})})},
      {"damaged compressed data", zlibDamage},
      {"a tag longer than the file", longTagInMiddle},
  };
  for (const Case& c : cases) {
    std::string whole = wholeRead(c.bytes);
    for (size_t chunk : {size_t{1}, size_t{7}, c.bytes.size() + 1}) {
      EXPECT_EQ(streamedRead(c.bytes, chunk), whole) << c.name << ", chunks of " << chunk;
    }
  }
}

TEST(MovieStream, KnowsABadSignatureBeforeTheRestArrives) {
  std::vector<uint8_t> bytes = buildFile(sampleTags());
  bytes[1] = 'X';
  MovieStream stream;
  stream.append(bytes.data(), 8);
  EXPECT_TRUE(stream.ended());
  EXPECT_NE(stream.error().find("not a SWF"), std::string::npos) << stream.error();
  EXPECT_EQ(stream.movie(), nullptr);
}

}  // namespace
}  // namespace kov::swf
