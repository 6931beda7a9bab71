#include "build_command.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "atomic_output.h"
#include "manifest.h"
#include "package/file_io.h"
#include "platform.h"
#include "start_marker.h"
#include "tool_error.h"
#include "utf8_path.h"

namespace kov::kovpack {
namespace {

std::filesystem::path projectorPath(const BuildRequest& request) {
  if (request.projector) return *request.projector;
  const std::optional<std::filesystem::path> self = executablePath();
  if (!self) throw ToolError("projector: cannot find kovpack's own folder; give --projector");
  return self->parent_path() / "projector.exe";
}

// The projector image. The projector reads the first marker of its file, so the image must not
// hold one already (a built title given as projector) nor end with bytes that form one together
// with the marker behind them.
Bytes readProjector(const std::filesystem::path& path) {
  const std::string name = pathToUtf8(path);
  errno = 0;
  Bytes image;
  if (!readWholeFile(path, image)) {
    throw ToolError("projector: cannot read '" + name +
                    "': " + (errno ? std::strerror(errno) : "read error"));
  }
  const Bytes marker = startMarkerBytes();
  const std::size_t tailStart = image.size() > marker.size() ? image.size() - marker.size() : 0;
  Bytes tail(image.begin() + static_cast<std::ptrdiff_t>(tailStart), image.end());
  tail.insert(tail.end(), marker.begin(), marker.end());
  if (findStartMarker(image)) {
    throw ToolError("projector: '" + name + "' already holds a package (give the plain projector)");
  }
  if (findStartMarker(tail) != image.size() - tailStart) {
    throw ToolError("projector: the last bytes of '" + name + "' would form a start marker");
  }
  return image;
}

}  // namespace

void runBuild(const BuildRequest& request, std::ostream& out) {
  const BuildInput input = loadManifest(request.manifest);
  PackageWriter writer;
  if (!writer.writePackage(input.project, input.options)) throw ToolError(writer.error());
  const Bytes image = request.sideFile ? Bytes() : readProjector(projectorPath(request));
  const Bytes marker = startMarkerBytes();
  writeFileAtomically(request.output, {image, marker, writer.bytes()});
  out << "wrote " << pathToUtf8(request.output) << " ("
      << image.size() + marker.size() + writer.bytes().size() << " bytes, package version "
      << input.options.packageVersion << ")\n";
}

}  // namespace kov::kovpack
