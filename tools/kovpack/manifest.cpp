#include "manifest.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "field_tables.h"
#include "json_path.h"
#include "package/blob_packing.h"
#include "package/file_io.h"
#include "package/text_conversion.h"
#include "swf/reader.h"
#include "tool_error.h"
#include "utf8_path.h"

namespace kov::kovpack {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& entry, const std::string& reason) {
  throw ToolError((entry.empty() ? std::string("manifest") : entry) + ": " + reason);
}

// A JSON object of the manifest. Keys are checked off as they are read; finish() rejects the
// rest.
class ObjectEntry {
 public:
  ObjectEntry(const json& value, std::string path) : value_(value), path_(std::move(path)) {
    if (!value_.is_object()) fail(path_, "must be an object");
  }

  const json* find(const std::string& key) {
    const auto found = value_.find(key);
    if (found == value_.end()) return nullptr;
    used_.insert(key);
    return &*found;
  }
  std::string pathOf(std::string_view key) const { return memberPath(path_, key); }
  const std::string& path() const { return path_; }

  void finish() const {
    for (const auto& [key, value] : value_.items()) {
      if (!used_.count(key)) fail(path_, "unknown key \"" + key + "\"");
    }
  }

 private:
  const json& value_;
  std::string path_;
  std::set<std::string> used_;
};

std::uint32_t readNumber(const json& value, const std::string& path) {
  static const std::string kExpected =
      "must be a whole number from 0 to 4294967295 or a \"0x\" hexadecimal string";
  if (value.is_number_unsigned()) {
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number > 0xFFFFFFFFu) fail(path, kExpected);
    return static_cast<std::uint32_t>(number);
  }
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    const bool hex = text.size() > 2 && text.size() <= 10 && text[0] == '0' &&
                     (text[1] == 'x' || text[1] == 'X') &&
                     std::all_of(text.begin() + 2, text.end(), [](char c) {
                       return std::isxdigit(static_cast<unsigned char>(c));
                     });
    if (hex) return static_cast<std::uint32_t>(std::stoul(text.substr(2), nullptr, 16));
  }
  fail(path, kExpected);
}

bool readFlag(const json& value, const std::string& path) {
  if (!value.is_boolean()) fail(path, "must be true or false");
  return value.get<bool>();
}

std::uint32_t readNumericFlag(const json& value, const std::string& path) {
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  return readNumber(value, path);
}

std::u16string textFromUtf8(const std::string& utf8, const std::string& path) {
  if (utf8.find('\0') != std::string::npos) fail(path, "must not contain a zero character");
  std::optional<std::u16string> text = utf8ToUtf16(utf8);
  if (!text) fail(path, "is not valid UTF-8");
  return std::move(*text);
}

std::u16string readText(const json& value, const std::string& path) {
  if (!value.is_string()) fail(path, "must be a string");
  return textFromUtf8(value.get_ref<const std::string&>(), path);
}

enum class FileType { Any, Movie, Bitmap, Icon };

// Empty when the bytes look like the file type, else what they should start with.
std::string signatureProblem(const Bytes& bytes, FileType type) {
  auto startsWith = [&](std::initializer_list<std::uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
  };
  switch (type) {
    case FileType::Any:
      return {};
    case FileType::Movie:
      if (bytes.size() >= 8 && (startsWith({'F', 'W', 'S'}) || startsWith({'C', 'W', 'S'}) ||
                                startsWith({'Z', 'W', 'S'}))) {
        return {};
      }
      return "is not a SWF movie (no FWS, CWS or ZWS header)";
    case FileType::Bitmap:
      return startsWith({'B', 'M'}) ? std::string()
                                    : "is not a BMP file (does not start with \"BM\")";
    case FileType::Icon:
      return startsWith({0, 0, 1, 0}) ? std::string() : "is not an icon file (no ICO header)";
  }
  return {};
}

class ManifestReader {
 public:
  explicit ManifestReader(fs::path baseDir) : baseDir_(std::move(baseDir)) {}

  BuildInput read(const json& manifest) {
    BuildInput input;
    ObjectEntry top(manifest, "");
    readVersions(top, input.options);
    if (const json* kind = top.find("kind"))
      input.project.kind = readKind(*kind, top.pathOf("kind"));
    readScalars(top, kProjectFields, input.project);
    if (const json* value = top.find("password")) {
      input.project.password = readText(*value, top.pathOf("password"));
    }
    if (const json* value = top.find("splashImage")) {
      input.project.splashImage =
          readPackedFile(*value, top.pathOf("splashImage"), FileType::Bitmap, BlobGroup::Splash);
    }
    if (const json* value = top.find("trayIcon")) {
      input.project.trayIcon =
          readPackedFile(*value, top.pathOf("trayIcon"), FileType::Icon, BlobGroup::TrayIcon);
    }
    if (const json* forms = top.find("forms"))
      readForms(*forms, top.pathOf("forms"), input.project);
    if (const json* files = top.find("runtimeModuleFiles")) {
      readModuleFiles(*files, top.pathOf("runtimeModuleFiles"), input.project);
    }
    if (const json* files = top.find("embeddedFiles")) {
      readEmbeddedFiles(*files, top.pathOf("embeddedFiles"), input.project);
    }
    if (const json* values = top.find("secureVariables")) {
      readVariables(*values, top.pathOf("secureVariables"), input.project.secureVariables,
                    input.options.secureVariablesAsText);
    }
    if (const json* values = top.find("globalVariables")) {
      readVariables(*values, top.pathOf("globalVariables"), input.project.globalVariables,
                    input.options.globalVariablesAsText);
    }
    if (const json* reserved = top.find("reserved")) {
      readReserved(*reserved, top.pathOf("reserved"), input);
    }
    top.finish();
    return input;
  }

 private:
  static void readVersions(ObjectEntry& top, PackageWriteOptions& options) {
    if (const json* value = top.find("packageVersion")) {
      options.packageVersion = readNumberIn(*value, top.pathOf("packageVersion"),
                                            kOldestPackageVersion, kCurrentPackageVersion);
    }
    if (const json* value = top.find("formVersion")) {
      options.formSettingsVersion =
          readNumberIn(*value, top.pathOf("formVersion"), kOldestFormSettingsVersion,
                       kCurrentFormSettingsVersion);
    }
  }

  static std::uint32_t readNumberIn(const json& value, const std::string& path, std::uint32_t low,
                                    std::uint32_t high) {
    const std::string range =
        "must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    if (!value.is_number_unsigned()) fail(path, range);
    const std::uint64_t number = value.get<std::uint64_t>();
    if (number < low || number > high) fail(path, range);
    return static_cast<std::uint32_t>(number);
  }

  static std::uint32_t readKind(const json& value, const std::string& path) {
    if (value.is_string()) {
      std::string name = value.get<std::string>();
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (name == "standard") return static_cast<std::uint32_t>(ProjectKind::Standard);
      if (name == "screensaver") return static_cast<std::uint32_t>(ProjectKind::ScreenSaver);
      if (name == "kiosk") return static_cast<std::uint32_t>(ProjectKind::Kiosk);
      fail(path, "unknown kind \"" + value.get<std::string>() +
                     "\" (expected \"standard\", \"screensaver\", \"kiosk\" or a number)");
    }
    if (!value.is_number()) {
      fail(path, "must be \"standard\", \"screensaver\", \"kiosk\" or a number");
    }
    return readNumber(value, path);
  }

  template <class Owner, std::size_t N>
  static void readScalars(ObjectEntry& object, const ScalarField<Owner> (&fields)[N],
                          Owner& owner) {
    for (const ScalarField<Owner>& field : fields) {
      const json* value = object.find(field.key);
      if (value == nullptr) continue;
      const std::string path = object.pathOf(field.key);
      std::visit(
          [&](auto member) {
            using Member = decltype(member);
            if constexpr (std::is_same_v<Member, std::uint32_t Owner::*>) {
              owner.*member = readNumber(*value, path);
            } else if constexpr (std::is_same_v<Member, bool Owner::*>) {
              owner.*member = readFlag(*value, path);
            } else if constexpr (std::is_same_v<Member, std::u16string Owner::*>) {
              owner.*member = readText(*value, path);
            } else {
              owner.*(member.member) = readNumericFlag(*value, path);
            }
          },
          field.member);
    }
  }

  Bytes readFile(const json& value, const std::string& path, FileType type) const {
    if (!value.is_string()) fail(path, "must be a file path (a string)");
    const std::string& name = value.get_ref<const std::string&>();
    if (name.empty()) fail(path, "must name a file");
    const fs::path file = baseDir_ / pathFromUtf8(name);
    std::error_code ignored;
    if (fs::is_directory(file, ignored)) fail(path, "cannot read '" + name + "': is a directory");
    errno = 0;
    Bytes bytes;
    if (!readWholeFile(file, bytes)) {
      fail(path, "cannot read '" + name + "': " + (errno ? std::strerror(errno) : "read error"));
    }
    if (const std::string problem = signatureProblem(bytes, type); !problem.empty()) {
      fail(path, "'" + name + "' " + problem);
    }
    return bytes;
  }

  StoredBlob readStoredFile(const json& value, const std::string& path, FileType type,
                            BlobGroup group) const {
    return makeStoredBlob(readFile(value, path, type), group);
  }

  PackedBlob readPackedFile(const json& value, const std::string& path, FileType type,
                            BlobGroup group) const {
    std::optional<PackedBlob> packed = makePackedBlob(readFile(value, path, type), group);
    if (!packed) fail(path, "cannot compress the file");
    return std::move(*packed);
  }

  void readForms(const json& value, const std::string& path, Project& project) const {
    if (!value.is_array()) fail(path, "must be an array of forms");
    for (std::size_t i = 0; i < value.size(); ++i) {
      project.forms.push_back(readForm(value[i], elementPath(path, i)));
    }
  }

  // The colour the movie sets for its own background (0xRRGGBB), so that a form without a
  // colour of its own shows the movie as its author saw it; `fallback` when the movie has none
  // or cannot be read whole.
  static std::uint32_t movieBackground(const StoredBlob& movie, std::uint32_t fallback) {
    Bytes plain;
    if (!movie.plainCopy(plain) || plain.empty()) return fallback;
    const swf::LoadResult loaded = swf::readMovie(plain.data(), plain.size());
    if (!loaded.movie || loaded.movie->partial) return fallback;
    const swf::Rgba colour = loaded.movie->backgroundColor;
    return (std::uint32_t{colour.r} << 16) | (std::uint32_t{colour.g} << 8) | colour.b;
  }

  std::unique_ptr<FormSettings> readForm(const json& value, const std::string& path) const {
    auto form = std::make_unique<FormSettings>();
    ObjectEntry object(value, path);
    readScalars(object, kFormFields, *form);
    if (const json* movie = object.find("movie")) {
      form->movie =
          readStoredFile(*movie, object.pathOf("movie"), FileType::Movie, BlobGroup::Form);
      if (value.find("backgroundColour") == value.end()) {
        form->backgroundColour = movieBackground(form->movie, form->backgroundColour);
      }
    }
    if (const json* mask = object.find("maskBitmap")) {
      form->maskBitmap =
          readPackedFile(*mask, object.pathOf("maskBitmap"), FileType::Bitmap, BlobGroup::Form);
    }
    if (const json* preview = object.find("previewMovie")) {
      form->previewMovie =
          readStoredFile(*preview, object.pathOf("previewMovie"), FileType::Movie, BlobGroup::Form);
    }
    if (const json* reserved = object.find("reserved")) {
      ObjectEntry items(*reserved, object.pathOf("reserved"));
      if (const json* numbers = items.find("numbers")) {
        readNumberArray(*numbers, items.pathOf("numbers"), form->reservedNumbers);
      }
      if (const json* text = items.find("text"))
        form->reservedText = readText(*text, items.pathOf("text"));
      if (const json* blob = items.find("blob")) {
        form->reservedBlob =
            readStoredFile(*blob, items.pathOf("blob"), FileType::Any, BlobGroup::Form);
      }
      items.finish();
    }
    object.finish();
    return form;
  }

  template <std::size_t N>
  static void readNumberArray(const json& value, const std::string& path,
                              std::array<std::uint32_t, N>& out) {
    if (!value.is_array() || value.size() != N) {
      fail(path, "must be an array of " + std::to_string(N) + " numbers");
    }
    for (std::size_t i = 0; i < N; ++i) out[i] = readNumber(value[i], elementPath(path, i));
  }

  void readModuleFiles(const json& value, const std::string& path, Project& project) const {
    if (!value.is_array()) fail(path, "must be an array of file paths");
    for (std::size_t i = 0; i < value.size(); ++i) {
      project.runtimeModuleFiles.push_back(
          readStoredFile(value[i], elementPath(path, i), FileType::Any, BlobGroup::Files));
    }
  }

  void readEmbeddedFiles(const json& value, const std::string& path, Project& project) const {
    if (!value.is_object()) fail(path, "must be an object of name: file path");
    for (const auto& [name, file] : value.items()) {
      const std::string entry = memberPath(path, name);
      project.embeddedFiles[textFromUtf8(name, entry)] =
          readStoredFile(file, entry, FileType::Any, BlobGroup::Files);
    }
  }

  // A protected value: a string (stored enciphered) or {"value": text, "store": "cipher"|"text"}.
  static ProtectedValue readValue(const json& value, const std::string& path, bool& asText) {
    asText = false;
    ProtectedValue result;
    if (value.is_string()) {
      result.setText(readText(value, path));
      return result;
    }
    if (!value.is_object()) {
      fail(path,
           "must be a string or an object {\"value\": ..., \"store\": \"cipher\" or \"text\"}");
    }
    ObjectEntry object(value, path);
    const json* text = object.find("value");
    if (text == nullptr) fail(path, "missing key \"value\"");
    result.setText(readText(*text, object.pathOf("value")));
    if (const json* store = object.find("store")) {
      const std::string storePath = object.pathOf("store");
      if (!store->is_string()) fail(storePath, "must be \"cipher\" or \"text\"");
      const std::string& how = store->get_ref<const std::string&>();
      if (how == "text") {
        asText = true;
      } else if (how != "cipher") {
        fail(storePath, "unknown storage \"" + how + "\" (expected \"cipher\" or \"text\")");
      }
    }
    object.finish();
    return result;
  }

  static void readVariables(const json& value, const std::string& path, ValueMap& out,
                            std::set<std::u16string>& asTextNames) {
    if (!value.is_object()) fail(path, "must be an object of name: value");
    for (const auto& [key, item] : value.items()) {
      const std::string entry = memberPath(path, key);
      const std::u16string name = textFromUtf8(key, entry);
      bool asText = false;
      out[name] = readValue(item, entry, asText);
      if (asText) asTextNames.insert(name);
    }
  }

  void readReserved(const json& value, const std::string& path, BuildInput& input) const {
    Project& project = input.project;
    ObjectEntry object(value, path);
    if (const json* text = object.find("text4"))
      project.reservedText4 = readText(*text, object.pathOf("text4"));
    if (const json* text = object.find("text8"))
      project.reservedText8 = readText(*text, object.pathOf("text8"));
    if (const json* values = object.find("values")) {
      const std::string valuesPath = object.pathOf("values");
      if (!values->is_array()) fail(valuesPath, "must be an array of values");
      for (std::size_t i = 0; i < values->size(); ++i) {
        bool asText = false;
        project.reservedValues.push_back(
            readValue((*values)[i], elementPath(valuesPath, i), asText));
        if (asText) input.options.reservedValuesAsText.insert(i);
      }
    }
    if (const json* block = object.find("block17")) {
      ObjectEntry items(*block, object.pathOf("block17"));
      if (const json* numbers = items.find("numbers")) {
        readNumberArray(*numbers, items.pathOf("numbers"), project.reserved17.numbers);
      }
      if (const json* flag = items.find("flag"))
        project.reserved17.flag = readFlag(*flag, items.pathOf("flag"));
      if (const json* text = items.find("text"))
        project.reserved17.text = readText(*text, items.pathOf("text"));
      items.finish();
    }
    if (const json* number = object.find("number19")) {
      project.reserved19 = readNumber(*number, object.pathOf("number19"));
    }
    if (const json* texts = object.find("texts24")) {
      const std::string textsPath = object.pathOf("texts24");
      if (!texts->is_array() || texts->size() > project.reservedTexts24.size()) {
        fail(textsPath, "must be an array of at most 7 strings");
      }
      for (std::size_t i = 0; i < texts->size(); ++i) {
        project.reservedTexts24[i] = readText((*texts)[i], elementPath(textsPath, i));
      }
    }
    if (const json* flag = object.find("flag25"))
      project.reservedFlag25 = readFlag(*flag, object.pathOf("flag25"));
    object.finish();
  }

  fs::path baseDir_;
};

// Parses JSON, refusing duplicate keys (which would silently drop all but the last value).
json parseStrict(std::string_view text) {
  std::vector<std::set<std::string>> openObjects;
  const json::parser_callback_t noDuplicates = [&](int, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        openObjects.emplace_back();
        break;
      case json::parse_event_t::object_end:
        openObjects.pop_back();
        break;
      case json::parse_event_t::key:
        if (!openObjects.back().insert(parsed.get<std::string>()).second) {
          fail("manifest", "duplicate key \"" + parsed.get<std::string>() + "\"");
        }
        break;
      default:
        break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), noDuplicates);
  } catch (const json::parse_error& error) {
    std::string reason = error.what();
    if (const auto end = reason.find("] ");
        reason.starts_with("[json.") && end != std::string::npos) {
      reason.erase(0, end + 2);
    }
    fail("manifest", "invalid JSON: " + reason);
  }
}

}  // namespace

BuildInput readManifest(std::string_view text, const fs::path& baseDir) {
  return ManifestReader(baseDir).read(parseStrict(text));
}

BuildInput loadManifest(const fs::path& manifestPath) {
  errno = 0;
  Bytes bytes;
  if (!readWholeFile(manifestPath, bytes)) {
    throw ToolError("cannot read manifest '" + pathToUtf8(manifestPath) +
                    "': " + (errno ? std::strerror(errno) : "read error"));
  }
  const std::string text(bytes.begin(), bytes.end());
  return readManifest(text, manifestPath.parent_path());
}

}  // namespace kov::kovpack
