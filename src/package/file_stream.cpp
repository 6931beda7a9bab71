// The C library calls whose names and path types differ between Windows and POSIX.
#include "file_io.h"

#ifdef _WIN32
#include <share.h>

#include <string>
#endif

namespace kov {

#ifdef _WIN32

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  std::wstring wideMode;
  for (const char* c = mode; *c != '\0'; ++c) wideMode.push_back(static_cast<wchar_t>(*c));
  return _wfsopen(path.c_str(), wideMode.c_str(), _SH_DENYNO);
}

std::int64_t filePosition(std::FILE* file) { return _ftelli64(file); }

bool seekFile(std::FILE* file, std::int64_t offset, int origin) {
  return _fseeki64(file, offset, origin) == 0;
}

#else

std::FILE* openFile(const std::filesystem::path& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::int64_t filePosition(std::FILE* file) { return ftello(file); }

bool seekFile(std::FILE* file, std::int64_t offset, int origin) {
  return fseeko(file, static_cast<off_t>(offset), origin) == 0;
}

#endif

}  // namespace kov
