// "kov.Application.Library": the package's embedded files for movies, written to disk or read
// as text.
#pragma once
#include "modules/builtin_module.h"
#include "package/project.h"

namespace kov::modules {

class LibraryModule final : public BuiltinModule {
 public:
  // The project must outlive the module.
  explicit LibraryModule(const Project& project);

 protected:
  void defineMethods() override;

 private:
  const Project& project_;
};

}  // namespace kov::modules
