// Writing the package's embedded files to disk. Every operation reports nothing: a missing
// name, an empty argument or an unwritable target leaves the target untouched or partly written.
#pragma once
#include <filesystem>
#include <string>

#include "project.h"

namespace kov {

// Writes the embedded file called exactly `name` (case-sensitive) to `path`.
void extractToFile(const Project& project, const std::u16string& name, const std::u16string& path);
// Writes every embedded file, in name order, into `directory` under its own name.
void extractAllToDirectory(const Project& project, const std::u16string& directory);
// Writes the embedded file `name` into the process's current directory as `fileName`.
void extractToCurrentDirectory(const Project& project, const std::u16string& name,
                               const std::u16string& fileName);
void extractAllToCurrentDirectory(const Project& project);

// The embedded file's bytes up to the first zero byte, each byte widened to one code unit (the
// "C" locale's multibyte conversion). False when the package holds no such file.
bool embeddedFileAsText(const Project& project, const std::u16string& name, std::u16string& text);

}  // namespace kov
