// Hostile sizes in a package must never turn into allocations beyond the bytes the file holds.
// This program replaces the global allocation functions to record the largest request.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bytes_reader.h"
#include "package_bytes.h"

namespace {
std::atomic<std::size_t> largestAllocation{0};

void* allocate(std::size_t size) {
  std::size_t largest = largestAllocation.load();
  while (size > largest && !largestAllocation.compare_exchange_weak(largest, size)) {
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace kov {
namespace {

using test::PackageBytes;

PackageBytes packageHead(std::uint32_t version) {
  return PackageBytes().u32(version).u32(0).text("t").u32(0).flag(false).flag(false).flag(false).u32(0)
      .u32(0).u32(0).u32(0);
}

// Package v6 up to the splash image, with every count 0.
PackageBytes headBeforeSplash() {
  PackageBytes bytes = packageHead(6);
  for (int i = 0; i < 9; ++i) bytes.u32(0);
  return bytes.flag(false).u32(0).flag(false).u32(0);
}

TEST(AllocationBound, HostileSizesAllocateNoMoreThanTheFileHolds) {
  struct Row {
    const char* name;
    PackageBytes bytes;
  };
  const Row rows[] = {
      {"title of INT_MAX bytes", PackageBytes().u32(1).u32(0).i32(0x7FFFFFFF).raw(Bytes(64, 'a'))},
      {"module of INT_MAX bytes", packageHead(2).u32(0).u32(1).u32(1).i32(0x7FFFFFFF).raw(Bytes(64, 0))},
      {"secure cipher of INT_MAX bytes", packageHead(3).u32(0).u32(0).u32(1).text("v").u32(1).i32(0x7FFFFFFF)},
      {"splash of INT_MAX stored bytes", headBeforeSplash().i32(0x7FFFFFFF).u32(16)},
      {"form count INT_MAX", packageHead(1).i32(0x7FFFFFFF).raw(Bytes(64, 0))},
  };
  for (const Row& row : rows) {
    test::BytesReader source(row.bytes.bytes());
    Project project;
    largestAllocation = 0;
    EXPECT_FALSE(decodePackage(source.reader, project)) << row.name;
    // Texts take up to twice their stored size as UTF-16; records have a fixed size.
    constexpr std::size_t kFixedSizes = 4096;
    EXPECT_LE(largestAllocation.load(), 2 * row.bytes.size() + kFixedSizes) << row.name;
  }
}

TEST(AllocationBound, InflateRefusesUnpackedSizesTheStreamCannotHold) {
  Bytes stream = test::zlibCompress(test::bytesOf("small"));
  scrambleBlob(stream.data(), stream.size(), BlobGroup::Splash);
  const PackedBlob blob{stream, 0xFFFFFFF0u, BlobGroup::Splash};
  largestAllocation = 0;
  Bytes out;
  EXPECT_FALSE(blob.inflate(out));
  EXPECT_LE(largestAllocation.load(), stream.size() * 1032);
}

}  // namespace
}  // namespace kov
