// The title manifest (JSON, described in docs/kovpack.md): everything a package holds, with
// files named by paths relative to the manifest's folder.
#pragma once
#include <filesystem>
#include <string_view>

#include "package/package_writer.h"
#include "package/project.h"

namespace kov::kovpack {

struct BuildInput {
  Project project;  // blocks already in stored form
  PackageWriteOptions options;
};

// Reads the manifest file and every file it names. Throws ToolError "ENTRY: reason" for the
// first bad entry, e.g. "forms[1].movie: cannot read 'x.swf': No such file or directory".
BuildInput loadManifest(const std::filesystem::path& manifestPath);

// The same from manifest text, with relative paths taken from baseDir.
BuildInput readManifest(std::string_view text, const std::filesystem::path& baseDir);

}  // namespace kov::kovpack
