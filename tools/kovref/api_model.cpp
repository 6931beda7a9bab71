#include "api_model.h"

#include <stdexcept>

#include "bridge/handshake_class_table.h"
#include "bridge/text_ops.h"
#include "code_sources.h"
#include "package/text_conversion.h"

namespace kov::kovref {
namespace {

// Two desktops that differ in every value the class table computes.
bridge::HandshakeDesktop sampleDesktop(int variant) {
  const std::u16string tag = variant == 0 ? u"A" : u"B";
  bridge::HandshakeDesktop desktop;
  desktop.executablePath = u"C:\\Title" + tag + u"\\title" + tag + u".exe";
  desktop.screenWidth = 1000 + variant;
  desktop.screenHeight = 700 + variant;
  desktop.tempFolder = u"C:\\Temp" + tag + u"\\";
  for (const bridge::SystemPathFolder& folder : bridge::systemPathFolders()) {
    desktop.shellFolders[folder.shellFolderId] = u"C:\\Shell" + tag;
  }
  return desktop;
}

ClassDoc& classFor(ApiModel& model, std::u16string_view path, const char* what) {
  for (ClassDoc& doc : model.classes) {
    if (doc.path == path) return doc;
  }
  throw std::runtime_error(std::string(what) +
                           " names a class the class table lacks: " + narrow(path));
}

}  // namespace

std::string narrow(std::u16string_view text) { return utf16ToUtf8(text).value_or("?"); }

const ClassDoc* ApiModel::findClass(std::u16string_view path) const {
  for (const ClassDoc& doc : classes) {
    if (doc.path == path) return &doc;
  }
  return nullptr;
}

Access accessOf(std::u16string_view word) {
  if (word.starts_with(u"@")) word.remove_prefix(1);
  if (word == u"ppsv") return Access::Constant;
  if (word == u"get") return Access::Read;
  if (word == u"set") return Access::Write;
  if (word == u"getset") return Access::ReadWrite;
  return Access::Unknown;
}

std::u16string commandName(std::u16string_view classPath, std::u16string_view member) {
  return u"kov." + std::u16string(classPath) + u"." + std::u16string(member);
}

ApiModel buildApiModel() {
  const std::vector<bridge::ClassEntry> first = bridge::handshakeClassEntries(sampleDesktop(0));
  const std::vector<bridge::ClassEntry> second = bridge::handshakeClassEntries(sampleDesktop(1));
  if (first.size() != second.size())
    throw std::runtime_error("class tables of two desktops differ in shape");

  ApiModel model;
  for (std::size_t i = 0; i < first.size(); ++i) {
    const bridge::ClassEntry& entry = first[i];
    ClassDoc doc;
    doc.path = bridge::replaceAll(entry.path, u"@", u"");
    doc.instantiable = entry.path.find(u'@') != std::u16string::npos;
    for (std::size_t r = 0; r < entry.properties.size(); ++r) {
      const bridge::PropertyRow& row = entry.properties[r];
      PropertyDoc property{row.name,
                           row.type,
                           row.access,
                           accessOf(row.access),
                           row.access.starts_with(u"@"),
                           row.defaultValue,
                           false};
      property.computed = r >= second[i].properties.size() ||
                          second[i].properties[r].defaultValue != row.defaultValue;
      doc.properties.push_back(std::move(property));
    }
    model.classes.push_back(std::move(doc));
  }

  for (ModuleMethods& module : builtinModuleMethods()) {
    const std::u16string_view name = module.moduleName;
    if (!name.starts_with(u"kov."))
      throw std::runtime_error("built-in module outside kov: " + narrow(name));
    ClassDoc& doc = classFor(model, name.substr(4), "a built-in module");
    doc.builtinModule = module.moduleName;
    doc.methods = std::move(module.methods);
  }

  for (RaisedEvent& raised : formEvents()) {
    classFor(model, raised.objectPath, "an event record").events.push_back(std::move(raised.event));
  }
  return model;
}

}  // namespace kov::kovref
