// The per-run working directory under the user's temporary folder: module files and other
// short-lived files live there until shutdown removes it with everything in it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "package/project.h"

namespace kov::app {

// "wrd%x.~lk" with V = ((T ^ P) & 0xFFFF0000) | ((H ^ P) & 0xFFFF): T the system time in ms,
// P the process id, H the calling thread's id.
std::wstring workingDirectoryName(std::uint32_t timeMs, std::uint32_t processId, std::uint32_t threadId);

// Creates a fresh directory in the temporary folder; false when it cannot be created, also when
// the name already exists. On success `path` holds its full path without a trailing separator.
bool createWorkingDirectory(std::wstring& path);

// Writes runtime module file i as "<i>.kvx" into `directory`, appending each written name to
// `names`. False on the first block that cannot be copied or written.
bool writeRuntimeModuleFiles(const Project& project, const std::wstring& directory,
                             std::vector<std::wstring>& names);

// Deletes the files of the directory one by one, then the directory and whatever is left with the
// shell's recursive delete. Clears `path`; an empty path does nothing.
void removeWorkingDirectory(std::wstring& path);

}  // namespace kov::app
