/*
 * Checks writeWholeFile and readWholeFile on real paths. Each row is written and then read back
 * into a buffer that already holds other bytes, so a read must replace the buffer's contents
 * rather than append to them. Further tests check that writing over a longer file truncates it,
 * and that both calls return false for missing files, directories and missing parent folders.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "package/file_io.h"
#include "package_bytes.h"
#include "temp_file.h"

namespace kov {
namespace {

TEST(FileIo, WholeFileRoundTrip) {
  struct Row {
    const char* name;
    std::filesystem::path suffix;
    Bytes contents;
  };
  // 3 << 20 is 3 MiB, filled with i * 7 wrapped to a byte so that neighbouring bytes differ and a
  // dropped or duplicated byte changes the contents.
  Bytes large(3 << 20);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  const Row rows[] = {
      {"empty file", ".bin", {}},
      {"small file", ".bin", test::bytesOf(std::string_view("a\0b\r\n\x1A", 6))},
      {"several megabytes", ".bin", large},
      {"non-ASCII file name", std::filesystem::path(u8"_\u00FC\u4E16.bin"), test::bytesOf("wide path")},
  };
  for (const Row& row : rows) {
    // uniquePath("") gives a fresh base name, and concat appends the row's suffix in native form,
    // so the non-ASCII name reaches the file calls without a narrow-string conversion.
    const std::filesystem::path path = test::TempFile::uniquePath("").concat(row.suffix.native());
    ASSERT_TRUE(writeWholeFile(path, row.contents)) << row.name;
    // Seeding the buffer with other bytes proves that the read overwrites it, including that the
    // empty file leaves it empty.
    Bytes read = test::bytesOf("previous");
    EXPECT_TRUE(readWholeFile(path, read)) << row.name;
    EXPECT_EQ(read, row.contents) << row.name;
    // The path is not owned by a TempFile, so the test removes it itself.
    std::filesystem::remove(path);
  }
}

TEST(FileIo, WriteTruncatesAnExistingFile) {
  test::TempFile file(test::bytesOf("a much longer previous content"));
  ASSERT_TRUE(writeWholeFile(file.path(), test::bytesOf("new")));
  Bytes read;
  ASSERT_TRUE(readWholeFile(file.path(), read));
  EXPECT_EQ(read, test::bytesOf("new"));
}

TEST(FileIo, FailsOnPathsThatAreNotFiles) {
  const std::filesystem::path directory = test::TempFile::uniquePath(".dir");
  std::filesystem::create_directory(directory);
  Bytes read;
  EXPECT_FALSE(readWholeFile(directory / "missing", read)) << "missing file";
  EXPECT_FALSE(readWholeFile(directory, read)) << "directory";
  EXPECT_FALSE(writeWholeFile(directory / "no" / "such" / "folder", test::bytesOf("x")))
      << "missing folder";
  EXPECT_FALSE(writeWholeFile(directory, test::bytesOf("x"))) << "directory";
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace kov
