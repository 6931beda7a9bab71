/*
 * Tests locatePackage, which scans a file for the start marker and decodes the package behind it,
 * and skipToStartMarker, which leaves a reader just past the marker. Inputs are assembled with
 * PackageBytes, and locateIn writes them to a temporary file before calling locatePackage. The
 * rows put near-miss marker prefixes, chunk borders and a second marker before or around the real
 * one. The failure rows cover an empty file, a missing marker, an incomplete marker, a marker with
 * no package and a truncated package.
 */
#include <gtest/gtest.h>

#include "bytes_reader.h"
#include "package_bytes.h"
#include "sample_package.h"
#include "temp_file.h"

namespace kov {
namespace {

using test::PackageBytes;

// A version 1 package with no forms whose only distinctive value is its title. The title shows
// which marker's package was decoded.
PackageBytes titledPackage(std::string_view title) {
  return PackageBytes().u32(1).u32(0).text(title).u32(0).flag(false).flag(false).flag(false).u32(0)
      .u32(0).u32(0).u32(0).u32(0);
}

bool locateIn(const Bytes& bytes, Project& project) {
  test::TempFile file(bytes);
  return locatePackage(file.path(), project);
}

// Compared as hex text, so that no test image holds the marker bytes in one piece either.
TEST(StartMarker, IsTheFormatMarker) {
  std::uint8_t marker[kStartMarkerSize];
  startMarker(marker);
  std::string hex;
  for (std::uint8_t byte : marker) {
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 15];
  }
  EXPECT_EQ(hex, "1409134949130914");
}

TEST(LocatePackage, FindsTheFirstCompleteMarkerAfterNearMisses) {
  struct Row {
    const char* name;
    Bytes before;
  };
  // Each row puts bytes that begin like the marker, or hold it with one byte wrong, right before
  // the real marker. A scan that resumed at the wrong place after a partial match would step past
  // the real marker.
  const Row rows[] = {
      {"marker at the start", {}},
      {"executable bytes", test::bytesOf("MZ\x90\x00 image bytes \x14 more")},
      {"stray first marker byte", {0x14}},
      {"two stray first bytes", {0x14, 0x14}},
      {"first six marker bytes", {0x14, 0x09, 0x13, 0x49, 0x49, 0x13}},
      {"marker with a wrong last byte", {0x14, 0x09, 0x13, 0x49, 0x49, 0x13, 0x09, 0x15}},
      {"marker with a wrong middle byte", {0x14, 0x09, 0x13, 0x49, 0x48, 0x13, 0x09, 0x14}},
  };
  for (const Row& row : rows) {
    Project project;
    ASSERT_TRUE(locateIn(PackageBytes().raw(row.before).marker().raw(test::samplePackage(11).bytes()).bytes(),
                         project))
        << row.name;
    // The title from samplePackage proves decoding started right after the real marker.
    EXPECT_EQ(project.title, u"T\u00EDtulo") << row.name;
    EXPECT_EQ(project.forms.size(), 1u) << row.name;
  }
}

// The scan reads in chunks; a marker that starts anywhere in the last bytes before a chunk
// border must still be found. 1 MiB is a multiple of every power-of-two chunk size up to it.
TEST(LocatePackage, FindsMarkersAcrossChunkBorders) {
  constexpr std::size_t kBorder = std::size_t{1} << 20;
  // Filler full of near-misses: seven marker bytes and a zero.
  Bytes filler(kBorder + 16);
  const Bytes nearMiss{0x14, 0x09, 0x13, 0x49, 0x49, 0x13, 0x09, 0x00};
  for (std::size_t i = 0; i < filler.size(); ++i) filler[i] = nearMiss[i % nearMiss.size()];
  // start covers the kStartMarkerSize + 1 positions ending at the border: with 8 marker bytes, a
  // start of kBorder - 8 ends the marker exactly at the border, the next seven starts straddle it,
  // and kBorder starts it on the border.
  for (std::size_t start = kBorder - kStartMarkerSize; start <= kBorder; ++start) {
    Bytes before(filler.begin(), filler.begin() + static_cast<std::ptrdiff_t>(start));
    // The filler may end with seven marker bytes of a near miss, and the real marker's first byte
    // would then complete an earlier marker. Zeroing the last filler byte prevents that.
    before.back() = 0x00;
    Project project;
    ASSERT_TRUE(locateIn(PackageBytes().raw(before).marker().raw(titledPackage("crossing").bytes()).bytes(), project))
        << "marker at " << start;
    EXPECT_EQ(project.title, u"crossing") << "marker at " << start;
  }
}

TEST(LocatePackage, DecodesBehindTheFirstOfTwoMarkers) {
  Project project;
  ASSERT_TRUE(locateIn(PackageBytes()
                           .marker()
                           .raw(titledPackage("first").bytes())
                           .marker()
                           .raw(titledPackage("second").bytes())
                           .bytes(),
                       project));
  // Only the first marker counts. The second marker and its package are left behind unread.
  EXPECT_EQ(project.title, u"first");
}

TEST(LocatePackage, FailsWithoutACompletePackage) {
  const Bytes markerBytes = PackageBytes().marker().bytes();
  // The whole marker minus its last byte, a prefix that must not count as a match at end of file.
  const Bytes sevenMarkerBytes(markerBytes.begin(), markerBytes.end() - 1);
  const Bytes package = titledPackage("title").bytes();
  struct Row {
    const char* name;
    PackageBytes bytes;
  };
  const Row rows[] = {
      {"empty file", PackageBytes()},
      {"no marker", PackageBytes().raw(test::bytesOf("MZ executable bytes")).raw(package)},
      {"seven marker bytes at the end", PackageBytes().raw(test::bytesOf("MZ")).raw(sevenMarkerBytes)},
      {"marker with nothing behind it", PackageBytes().raw(test::bytesOf("MZ")).marker()},
      {"truncated package", PackageBytes().marker().raw(Bytes(package.begin(), package.end() - 1))},
  };
  for (const Row& row : rows) {
    Project project;
    EXPECT_FALSE(locateIn(row.bytes.bytes(), project)) << row.name;
  }
  Project project;
  // A path that was never created must also return false.
  EXPECT_FALSE(locatePackage(test::TempFile::uniquePath(".missing"), project)) << "missing file";
}

TEST(SkipToStartMarker, LeavesTheStreamRightAfterTheMarker) {
  constexpr std::uint32_t kFirstPackageWord = 0x0BADF00D;
  // 100000 copies of the byte that begins the marker, as the near-miss rows show, force a long run
  // of partial matches before the real marker.
  test::BytesReader source(PackageBytes().raw(Bytes(100000, 0x14)).marker().u32(kFirstPackageWord).bytes());
  ASSERT_TRUE(skipToStartMarker(source.reader));
  std::uint32_t word = 0;
  ASSERT_TRUE(source.reader.readU32(word));
  EXPECT_EQ(word, kFirstPackageWord);
  // The word read right after the skip must be the one written behind the marker, with nothing
  // left, so the skip consumed the marker exactly.
  EXPECT_EQ(source.reader.remaining(), 0u);
}

}  // namespace
}  // namespace kov
