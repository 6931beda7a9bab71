// A PackageReader over given bytes, through a temporary file.
#pragma once
#include <stdexcept>

#include "package/package_reader.h"
#include "temp_file.h"

namespace kov::test {

class BytesReader {
 public:
  explicit BytesReader(const Bytes& bytes) : file_(bytes) {
    if (!reader.open(file_.path(), "rb")) throw std::runtime_error("cannot open " + file_.path().string());
  }

 private:
  TempFile file_;  // declared first: the reader closes before the file is removed

 public:
  PackageReader reader;
};

inline bool decodeBytes(const Bytes& bytes, Project& project) {
  BytesReader source(bytes);
  return decodePackage(source.reader, project);
}

}  // namespace kov::test
