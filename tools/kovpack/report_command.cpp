#include "report_command.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <variant>

#include "field_tables.h"
#include "json_listing.h"
#include "package/file_io.h"
#include "package/package_reader.h"
#include "package/text_conversion.h"
#include "sha256.h"
#include "start_marker.h"
#include "tool_error.h"
#include "utf8_path.h"

namespace kov::kovpack {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kHidden = "<hidden>";

std::string utf8(const std::u16string& text) {
  std::optional<std::string> converted = utf16ToUtf8(text);
  if (!converted) throw ToolError("a decoded text is not valid UTF-16");
  return std::move(*converted);
}

json plainBlockJson(const Bytes& plain) {
  return json{{"size", plain.size()}, {"sha256", sha256Hex(plain)}};
}

json blockJson(const StoredBlob& blob) {
  if (blob.size() == 0) return nullptr;
  Bytes plain;
  if (!blob.plainCopy(plain)) throw ToolError("out of memory copying a stored block");
  return plainBlockJson(plain);
}

json packedJson(const PackedBlob& blob) {
  if (!blob.present()) return nullptr;
  Bytes plain;
  if (!blob.inflate(plain)) {
    return json{{"error", "stored block does not inflate to its unpacked size"},
                {"storedSize", blob.stored.size()},
                {"unpackedSize", blob.unpackedSize}};
  }
  return plainBlockJson(plain);
}

json valueJson(const ProtectedValue& value, bool reveal) {
  return reveal ? json(utf8(value.text())) : json(kHidden);
}

json valueMapJson(const ValueMap& values, bool reveal) {
  json object = json::object();
  for (const auto& [name, value] : values) object[utf8(name)] = valueJson(value, reveal);
  return object;
}

template <class Owner, std::size_t N>
void addScalars(json& object, const ScalarField<Owner> (&fields)[N], const Owner& owner) {
  for (const ScalarField<Owner>& field : fields) {
    std::visit(
        [&](auto member) {
          using Member = decltype(member);
          if constexpr (std::is_same_v<Member, std::u16string Owner::*>) {
            object[field.key] = utf8(owner.*member);
          } else if constexpr (std::is_same_v<Member, NumericFlag<Owner>>) {
            object[field.key] = owner.*(member.member);
          } else {
            object[field.key] = owner.*member;
          }
        },
        field.member);
  }
}

json formJson(const FormSettings& form) {
  json object = json::object();
  addScalars(object, kFormFields, form);
  object["movie"] = blockJson(form.movie);
  object["maskBitmap"] = packedJson(form.maskBitmap);
  object["previewMovie"] = blockJson(form.previewMovie);
  object["reserved"] = json{{"numbers", form.reservedNumbers},
                            {"text", utf8(form.reservedText)},
                            {"blob", blockJson(form.reservedBlob)}};
  return object;
}

json reservedJson(const Project& project, bool reveal) {
  json values = json::array();
  for (const ProtectedValue& value : project.reservedValues)
    values.push_back(valueJson(value, reveal));
  json texts = json::array();
  for (const std::u16string& text : project.reservedTexts24) texts.push_back(utf8(text));
  return json{{"text4", utf8(project.reservedText4)},
              {"text8", utf8(project.reservedText8)},
              {"values", values},
              {"block17",
               {{"numbers", project.reserved17.numbers},
                {"flag", project.reserved17.flag},
                {"text", utf8(project.reserved17.text)}}},
              {"number19", project.reserved19},
              {"texts24", texts},
              {"flag25", project.reservedFlag25}};
}

// The package version: the first u32 behind the first marker. Empty when there is no marker or
// the file ends before the version.
std::optional<std::uint32_t> packageVersion(const Bytes& file) {
  const std::optional<std::size_t> marker = findStartMarker(file);
  if (!marker || file.size() - *marker < 12) return std::nullopt;
  const std::uint8_t* p = file.data() + *marker + 8;
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

json projectJson(const Project& project, std::uint32_t version, bool reveal) {
  json object = json::object();
  object["version"] = version;
  object["kind"] = project.kind;
  addScalars(object, kProjectFields, project);
  object["password"] = reveal ? json(utf8(project.password)) : json(kHidden);
  object["splashImage"] = packedJson(project.splashImage);
  object["trayIcon"] = packedJson(project.trayIcon);
  json forms = json::array();
  for (const auto& form : project.forms) forms.push_back(formJson(*form));
  object["forms"] = forms;
  json modules = json::array();
  for (const StoredBlob& module : project.runtimeModuleFiles) modules.push_back(blockJson(module));
  object["runtimeModuleFiles"] = modules;
  json files = json::object();
  for (const auto& [name, blob] : project.embeddedFiles) files[utf8(name)] = blockJson(blob);
  object["embeddedFiles"] = files;
  object["secureVariables"] = valueMapJson(project.secureVariables, reveal);
  object["globalVariables"] = valueMapJson(project.globalVariables, reveal);
  object["reserved"] = reservedJson(project, reveal);
  return object;
}

void runInspect(const InspectRequest& request, std::ostream& out) {
  const std::string name = pathToUtf8(request.file);
  errno = 0;
  Bytes file;
  if (!readWholeFile(request.file, file)) {
    throw ToolError("cannot read '" + name + "': " + (errno ? std::strerror(errno) : "read error"));
  }
  const std::optional<std::uint32_t> version = packageVersion(file);
  Project project;
  if (!findStartMarker(file)) throw ToolError("no package in '" + name + "': no start marker");
  if (!version || !locatePackage(request.file, project)) {
    throw ToolError("the package in '" + name + "' does not decode (truncated or corrupt)");
  }
  const json document = projectJson(project, *version, request.reveal);
  if (request.json) {
    out << document.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
  } else {
    writeListing(document, out);
  }
}

}  // namespace kov::kovpack
