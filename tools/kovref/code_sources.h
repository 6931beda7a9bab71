// The code tables the reference reads besides the class table: the built-in runtime modules'
// method tables and the events the forms raise.
#pragma once
#include <string>
#include <vector>

#include "api_model.h"

namespace kov::kovref {

struct ModuleMethods {
  std::u16string moduleName;  // "kov.Application.Library"
  std::vector<std::u16string> methods;
};

// Every built-in module that this build compiles, initialised the way start-up does, with its
// method table read back through the module interface.
std::vector<ModuleMethods> builtinModuleMethods();

struct RaisedEvent {
  std::u16string objectPath;  // the record's owner under "kov": "Application"
  EventDoc event;
};

// One example of every event the forms raise, read back from the texts the form sends: the call
// string of the direct callback and the event record.
std::vector<RaisedEvent> formEvents();

}  // namespace kov::kovref
