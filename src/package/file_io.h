// Whole-file helpers and C stream opening that honour wide paths on Windows and open files
// without sharing restrictions.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>

#include "bytes.h"

namespace kov {

// fopen with the given C mode; on Windows through the wide API with no sharing restrictions.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// 64-bit stream position (-1 on failure) and seek, also for files beyond 2 GiB on Windows.
std::int64_t filePosition(std::FILE* file);
bool seekFile(std::FILE* file, std::int64_t offset, int origin);

bool readWholeFile(const std::filesystem::path& path, Bytes& out);
// True only when every byte was written ("wb+": created or truncated).
bool writeWholeFile(const std::filesystem::path& path, const std::uint8_t* bytes, std::size_t size);
inline bool writeWholeFile(const std::filesystem::path& path, const Bytes& bytes) {
  return writeWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace kov
