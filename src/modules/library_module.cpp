#include "modules/library_module.h"

#include "bridge/text_ops.h"
#include "package/embedded_extraction.h"

namespace kov::modules {

LibraryModule::LibraryModule(const Project& project)
    : BuiltinModule(u"kov.Application.Library"), project_(project) {}

// Methods given fewer arguments than they need do nothing. Only extractToVar has a result.
void LibraryModule::defineMethods() {
  const Project& project = project_;
  addMethod(u"extractAllToDir", [&project](KvxForm*, const Arguments& args) {
    if (args.size() >= 1) extractAllToDirectory(project, args[0]);
    return std::u16string();
  });
  addMethod(u"extractAllToExecPath", [&project](KvxForm*, const Arguments&) {
    extractAllToCurrentDirectory(project);
    return std::u16string();
  });
  addMethod(u"extractToExecPath", [&project](KvxForm*, const Arguments& args) {
    if (args.size() >= 2) extractToCurrentDirectory(project, args[0], args[1]);
    return std::u16string();
  });
  addMethod(u"extractToFile", [&project](KvxForm*, const Arguments& args) {
    if (args.size() >= 2) extractToFile(project, args[0], args[1]);
    return std::u16string();
  });
  // The text is quoted but not escaped: the result encoding protects its quotes.
  addMethod(u"extractToVar", [&project](KvxForm*, const Arguments& args) {
    if (args.empty()) return std::u16string();
    std::u16string text;
    if (args[0].empty() || !embeddedFileAsText(project, args[0], text)) text.clear();
    return bridge::quote(text);
  });
}

}  // namespace kov::modules
