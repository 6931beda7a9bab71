// A uniquely named file in the test temporary folder, removed when the object goes.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "package/bytes.h"

namespace kov::test {

class TempFile {
 public:
  explicit TempFile(const Bytes& contents = {}, const std::string& suffix = ".bin") : path_(uniquePath(suffix)) {
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(contents.data()), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path_.string());
  }
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::filesystem::path& path() const { return path_; }

  static std::filesystem::path uniquePath(const std::string& suffix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned run = std::random_device{}();
    return std::filesystem::path(testing::TempDir()) /
           ("kov_package_" + std::to_string(run) + "_" + std::to_string(counter++) + suffix);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kov::test
