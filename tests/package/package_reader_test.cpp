/*
 * Tests PackageReader item by item over bytes written to a temporary file. Integers are
 * little-endian, and flags read true only for 1. Texts are a count followed by scrambled UTF-8,
 * read into UTF-16. Blobs, packed blobs and protected values follow their stored sizes. Many tests
 * read kSentinel back after an item, which shows the item consumed exactly its bytes. Once a read
 * fails, good() is false and later reads fail as well. Stored sizes larger than the bytes left
 * make the read fail.
 */
#include <gtest/gtest.h>

#include "bytes_reader.h"
#include "package/file_io.h"
#include "package_bytes.h"

namespace kov {
namespace {

using test::BytesReader;
using test::PackageBytes;

// Written after an item and read back to show that the item left the stream at the right position.
constexpr std::uint32_t kSentinel = 0xC0FFEE11;

TEST(PackageReader, FlagIsTrueOnlyForOne) {
  struct Row {
    std::uint32_t stored;
    bool value;
  };
  // Every stored value except exactly 1 reads false, including 0x01000001, whose lowest bit is
  // set. Neither a low-bit test nor a non-zero test would pass all rows.
  const Row rows[] = {{0, false}, {1, true}, {2, false}, {0x100, false}, {0x01000001, false}, {0xFFFFFFFF, false}};
  for (const Row& row : rows) {
    BytesReader source(PackageBytes().u32(row.stored).bytes());
    // Starts opposite to the expected value, so a read that left it untouched fails the
    // comparison.
    bool value = !row.value;
    ASSERT_TRUE(source.reader.readFlag(value)) << "stored " << row.stored;
    EXPECT_EQ(value, row.value) << "stored " << row.stored;
  }
}

TEST(PackageReader, ReadsLittleEndianIntegers) {
  // 0x78 0x56 0x34 0x12 must read as 0x12345678, lowest byte first. The fifth byte is then read
  // alone, and a further read hits end of file.
  BytesReader source(Bytes{0x78, 0x56, 0x34, 0x12, 0xAB});
  std::uint32_t value = 0;
  std::uint8_t byte = 0;
  ASSERT_TRUE(source.reader.readU32(value));
  EXPECT_EQ(value, 0x12345678u);
  ASSERT_TRUE(source.reader.readByte(byte));
  EXPECT_EQ(byte, 0xAB);
  EXPECT_FALSE(source.reader.readByte(byte)) << "end of file";
}

TEST(PackageReader, TextsDecode) {
  struct Row {
    const char* name;
    PackageBytes stored;
    std::u16string text;
  };
  // A count of zero or below reads as empty and consumes only the count. A zero byte ends the
  // text, yet all counted bytes are still consumed. The 1100-character row checks that text longer
  // than one block decodes whole.
  const Row rows[] = {
      {"count 0 reads empty, consuming 4 bytes", PackageBytes().i32(0), u""},
      {"count -1 reads empty, consuming 4 bytes", PackageBytes().i32(-1), u""},
      {"count INT_MIN reads empty, consuming 4 bytes", PackageBytes().u32(0x80000000), u""},
      {"utf-8 text", PackageBytes().text("gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"), u"gr\u00FC\u00DF \u20AC"},
      {"cut at the first zero byte", PackageBytes().textBytes(test::bytesOf(std::string_view("ab\0cd", 5))), u"ab"},
      {"text longer than one block", PackageBytes().text(std::string(1100, 'x')), std::u16string(1100, u'x')},
  };
  for (const Row& row : rows) {
    // Copies the row's item and appends the sentinel, leaving the row's bytes unchanged.
    BytesReader source(PackageBytes(row.stored).u32(kSentinel).bytes());
    // Seeded with other text, so the empty rows prove that readText overwrites it.
    std::u16string text = u"previous";
    ASSERT_TRUE(source.reader.readText(text)) << row.name;
    EXPECT_EQ(text, row.text) << row.name;
    std::uint32_t next = 0;
    ASSERT_TRUE(source.reader.readU32(next)) << row.name;
    EXPECT_EQ(next, kSentinel) << row.name << ": text consumed the wrong number of bytes";
  }
}

TEST(PackageReader, UnscrambledTextIsReadAsStored) {
  BytesReader source(PackageBytes().i32(3).raw(test::bytesOf("abc")).bytes());
  std::u16string text;
  // Passing false skips unscrambling, so the three stored bytes are read directly as UTF-8.
  ASSERT_TRUE(source.reader.readText(text, false));
  EXPECT_EQ(text, u"abc");
}

TEST(PackageReader, FailureIsSticky) {
  // 0xC3 starts a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so readText must
  // fail even though a complete sentinel follows.
  BytesReader source(PackageBytes().i32(2).raw(Bytes{0xC3, 0x28}).u32(kSentinel).bytes());
  std::u16string text;
  EXPECT_FALSE(source.reader.readText(text)) << "invalid UTF-8 must fail the read";
  std::uint32_t next = 0;
  EXPECT_FALSE(source.reader.readU32(next)) << "reads after a failure must fail";
  EXPECT_FALSE(source.reader.good());
}

TEST(PackageReader, ShortReadsFailAndReportTheCountRead) {
  BytesReader source(Bytes{1, 2, 3});
  std::uint8_t buffer[8] = {};
  // readBytes returns how many bytes it got (3 of the 8 asked for), copies them into the buffer
  // and marks the reader failed.
  EXPECT_EQ(source.reader.readBytes(buffer, sizeof buffer), 3u);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_FALSE(source.reader.good());

  // A u32 needs four bytes, and three are not enough, so the read fails on a fresh reader too.
  BytesReader partialU32(Bytes{1, 2, 3});
  std::uint32_t value = 0;
  EXPECT_FALSE(partialU32.reader.readU32(value));
}

TEST(PackageReader, RemainingCountsTheBytesLeft) {
  BytesReader source(Bytes(10, 0));
  EXPECT_EQ(source.reader.remaining(), 10u);
  std::uint32_t value = 0;
  ASSERT_TRUE(source.reader.readU32(value));
  EXPECT_EQ(source.reader.remaining(), 6u);
}

TEST(PackageReader, StoredSizesAboveTheBytesLeftFail) {
  struct Row {
    const char* name;
    PackageBytes stored;
    bool (*read)(PackageReader&);
  };
  // The lambdas capture nothing, so they convert to the plain function pointer that Row holds.
  const auto text = [](PackageReader& r) { std::u16string t; return r.readText(t); };
  const auto blob = [](PackageReader& r) { StoredBlob b; return r.readBlob(b, BlobGroup::Files); };
  const auto packed = [](PackageReader& r) { PackedBlob b; return r.readPackedBlob(b, BlobGroup::Splash); };
  const auto value = [](PackageReader& r) { ProtectedValue v; return r.readProtectedValue(v); };
  // Each row stores a size larger than the bytes that follow, or leaves out a required field, or
  // holds a text value with invalid UTF-8. The read must fail and leave good() false.
  const Row rows[] = {
      {"text one byte longer than the file", PackageBytes().i32(5).raw(Bytes(4, 'a')), text},
      {"text of INT_MAX bytes", PackageBytes().i32(0x7FFFFFFF).raw(Bytes(4, 'a')), text},
      {"blob one byte longer than the file", PackageBytes().i32(5).raw(Bytes(4, 1)), blob},
      {"blob of INT_MAX bytes", PackageBytes().i32(0x7FFFFFFF), blob},
      {"packed blob of INT_MAX bytes", PackageBytes().i32(0x7FFFFFFF).u32(1), packed},
      {"packed blob without its unpacked size", PackageBytes().i32(0), packed},
      {"cipher value of INT_MAX bytes", PackageBytes().u32(1).i32(0x7FFFFFFF).raw(Bytes(8, 0)), value},
      {"text value with invalid UTF-8", PackageBytes().u32(0).i32(1).raw(Bytes{0xFF}), value},
  };
  for (const Row& row : rows) {
    BytesReader source(row.stored.bytes());
    EXPECT_FALSE(row.read(source.reader)) << row.name;
    EXPECT_FALSE(source.reader.good()) << row.name;
  }
}

TEST(PackageReader, ComposedItemsDecode) {
  const Bytes plain = test::bytesOf("stored bytes");
  // Items are read back in the order written, and remaining() must be zero at the end, so every
  // item consumed exactly its bytes.
  BytesReader source(PackageBytes()
                         .blob(plain, BlobGroup::Files)
                         .i32(-7)
                         .recordBlob(plain, BlobGroup::Form)
                         .packedBlob(plain, BlobGroup::TrayIcon)
                         .i32(-1).u32(1234)
                         .cipherValueOf(u"abc")
                         .textValue("abc", 7)
                         .textValue("", 0)
                         .bytes());
  PackageReader& reader = source.reader;
  StoredBlob blob;
  Bytes copy;
  ASSERT_TRUE(reader.readBlob(blob, BlobGroup::Files));
  ASSERT_TRUE(blob.plainCopy(copy));
  EXPECT_EQ(copy, plain) << "blob";
  ASSERT_TRUE(reader.readBlob(blob, BlobGroup::Files));
  // The i32(-7) written as a size reads as an empty blob rather than failing.
  EXPECT_EQ(blob.size(), 0u) << "negative blob size";
  ASSERT_TRUE(reader.readRecordBlob(blob, BlobGroup::Form));
  EXPECT_EQ(blob.group(), BlobGroup::Form);
  ASSERT_TRUE(blob.plainCopy(copy));
  EXPECT_EQ(copy, plain) << "record blob";

  PackedBlob packed;
  ASSERT_TRUE(reader.readPackedBlob(packed, BlobGroup::TrayIcon));
  ASSERT_TRUE(packed.inflate(copy));
  EXPECT_EQ(copy, plain) << "packed blob";
  ASSERT_TRUE(reader.readPackedBlob(packed, BlobGroup::TrayIcon));
  // A negative packed size means no packed blob, but its unpacked size, 1234, is still read.
  EXPECT_FALSE(packed.present()) << "negative packed size";
  EXPECT_EQ(packed.unpackedSize, 1234u);

  ProtectedValue cipherKind, textKind, emptyText;
  ASSERT_TRUE(reader.readProtectedValue(cipherKind));
  ASSERT_TRUE(reader.readProtectedValue(textKind));
  ASSERT_TRUE(reader.readProtectedValue(emptyText));
  EXPECT_EQ(cipherKind.text(), u"abc");
  EXPECT_EQ(textKind.text(), u"abc");
  // A text-kind value is enciphered on reading, so its cipher bytes equal those of the kind 1
  // value holding the same text.
  EXPECT_EQ(textKind.cipherBytes(), cipherKind.cipherBytes()) << "text kind must be enciphered at load";
  EXPECT_TRUE(emptyText.empty());
  EXPECT_EQ(reader.remaining(), 0u);
}

// A PackageReader opened with "wb+" can also write. The inner scope closes it before the file is
// read back.
TEST(PackageReader, WritesThroughAWritableStream) {
  const std::filesystem::path path = test::TempFile::uniquePath(".out");
  {
    PackageReader writer;
    ASSERT_TRUE(writer.open(path, "wb+"));
    const Bytes bytes = test::bytesOf("written");
    EXPECT_TRUE(writer.writeBytes(bytes.data(), bytes.size()));
  }
  Bytes read;
  ASSERT_TRUE(readWholeFile(path, read));
  EXPECT_EQ(read, test::bytesOf("written"));
  std::filesystem::remove(path);

  PackageReader missing;
  // The file at path has just been removed, so path / "missing" has no parent directory. open
  // fails, and reads on the unopened reader fail too.
  EXPECT_FALSE(missing.open(path / "missing", "rb"));
  std::uint32_t value = 0;
  EXPECT_FALSE(missing.readU32(value));
}

}  // namespace
}  // namespace kov
