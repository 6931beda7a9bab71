#include <gtest/gtest.h>

#include <string>

#include "package/file_io.h"
#include "package/form_settings.h"
#include "package/stored_blob.h"
#include "package_bytes.h"
#include "temp_file.h"

namespace kov {
namespace {

using test::bytesOf;
using test::zlibCompress;

PackedBlob packedBlob(Bytes stream, std::uint32_t unpackedSize, BlobGroup group = BlobGroup::Splash) {
  scrambleBlob(stream.data(), stream.size(), group);
  return PackedBlob{std::move(stream), unpackedSize, group};
}

StoredBlob storedBlob(Bytes plain, BlobGroup group) {
  scrambleBlob(plain.data(), plain.size(), group);
  return StoredBlob(std::move(plain), group);
}

TEST(StoredBlob, PlainCopyUnscramblesAndLeavesStoredBytesAlone) {
  const Bytes plain = bytesOf("module library bytes");
  const StoredBlob blob = storedBlob(plain, BlobGroup::Files);
  const Bytes stored = blob.stored();
  ASSERT_NE(stored, plain);
  Bytes copy;
  ASSERT_TRUE(blob.plainCopy(copy));
  EXPECT_EQ(copy, plain);
  EXPECT_EQ(blob.stored(), stored);
}

TEST(PackedBlob, Inflate) {
  const Bytes plain = bytesOf("BM bitmap bitmap bitmap bitmap bitmap bitmap");
  const Bytes stream = zlibCompress(plain);
  const auto size = static_cast<std::uint32_t>(plain.size());
  Bytes corrupt = stream;
  corrupt[stream.size() / 2] ^= 0x55;
  const Bytes truncated(stream.begin(), stream.end() - 4);
  const Bytes zeros(std::size_t{1} << 20, 0);
  const Bytes zerosStream = zlibCompress(zeros);
  PackedBlob otherGroup = packedBlob(stream, size, BlobGroup::Splash);
  otherGroup.group = BlobGroup::TrayIcon;

  struct Row {
    const char* name;
    PackedBlob blob;
    bool ok;
    Bytes expected;
  };
  const Row rows[] = {
      {"exact unpacked size", packedBlob(stream, size), true, plain},
      {"unpacked size larger than the data gives the inflated length", packedBlob(stream, size + 100), true, plain},
      {"empty data", packedBlob(zlibCompress({}), 0), true, {}},
      {"1 MiB of zeros, near the deflate ratio limit", packedBlob(zerosStream, 1u << 20), true, zeros},
      {"absent", PackedBlob{{}, size, BlobGroup::Splash}, false, {}},
      {"unpacked size too small", packedBlob(stream, size - 1), false, {}},
      {"corrupt stream", packedBlob(corrupt, size), false, {}},
      {"truncated stream", packedBlob(truncated, size), false, {}},
      {"not a zlib stream", packedBlob(plain, size), false, {}},
      {"unscrambled with another group's offset", otherGroup, false, {}},
      {"unpacked size beyond what the stream can hold", packedBlob(stream, 0xFFFFFFFFu), false, {}},
  };
  for (const Row& row : rows) {
    Bytes out = bytesOf("previous");
    EXPECT_EQ(row.blob.inflate(out), row.ok) << row.name;
    if (row.ok) {
      EXPECT_EQ(out, row.expected) << row.name;
    }
  }
}

TEST(FormSettings, MovieVersionReadsAndWritesTheScrambledFourthByte) {
  FormSettings form;
  const Bytes plain = bytesOf("FWS\x06 movie body");
  form.movie = storedBlob(plain, BlobGroup::Form);
  EXPECT_EQ(form.movieVersion(), 6);

  form.setMovieVersion(8);
  EXPECT_EQ(form.movieVersion(), 8);
  Bytes expected = plain;
  expected[3] = 8;
  Bytes copy;
  ASSERT_TRUE(form.movieCopy(copy));
  EXPECT_EQ(copy, expected);

  FormSettings shortMovie;
  shortMovie.movie = storedBlob(bytesOf("FWS"), BlobGroup::Form);
  EXPECT_EQ(shortMovie.movieVersion(), 0);
  shortMovie.setMovieVersion(8);
  ASSERT_TRUE(shortMovie.movieCopy(copy));
  EXPECT_EQ(copy, bytesOf("FWS"));
}

TEST(FormSettings, LoadMovieFileKeepsTheMovieScrambledAndWritesItBackPlain) {
  const Bytes plain = bytesOf("CWS\x09 child form movie");
  test::TempFile source(plain, ".swf");
  FormSettings form;
  ASSERT_TRUE(form.loadMovieFile(source.path()));
  EXPECT_NE(form.movie.stored(), plain);
  EXPECT_EQ(form.movieVersion(), 9);

  test::TempFile target;
  ASSERT_TRUE(form.writeMovieToFile(target.path()));
  Bytes written;
  ASSERT_TRUE(readWholeFile(target.path(), written));
  EXPECT_EQ(written, plain);

  EXPECT_FALSE(form.loadMovieFile(target.path() / "missing.swf"));
  EXPECT_EQ(form.movieVersion(), 9) << "a failed load must keep the movie";
}

}  // namespace
}  // namespace kov
