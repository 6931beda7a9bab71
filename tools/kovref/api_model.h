// What a movie sees of the host, read from the tables the projector itself uses: the class table
// of the handshake, the method tables of the built-in runtime modules and the texts of the events
// the forms raise.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::kovref {

enum class Access {
  Constant,   // "ppsv": a value fixed when the tree is built
  Read,       // "get": reading sends get<name>
  Write,      // "set": writing sends set<name>; reading gives the last value written
  ReadWrite,  // "getset"
  Unknown,    // an access word the bridge movie does not know
};

struct PropertyDoc {
  std::u16string name;
  std::u16string type;
  std::u16string accessWord;  // as the class table writes it: "@getset"
  Access access = Access::Unknown;
  bool constructorParameter = false;
  std::optional<std::u16string> defaultValue;
  // The desktop's value, different on every machine (the path of the executable, screen size).
  bool computed = false;
};

// Positional arguments the direct "on" callback receives, and the event object's fields.
struct EventDoc {
  std::u16string type;                    // "FormResize"
  std::u16string callback;                // "onFormResize"
  std::vector<std::u16string> arguments;  // an example call's argument texts, in order
  std::vector<std::u16string> fields;     // event object members besides type and target
  std::vector<bool> arrayFields;          // per field: its value arrives as an array
};

struct ClassDoc {
  std::u16string path;  // "System.Paths", without the "@" of an instantiable class
  bool instantiable = false;
  std::vector<PropertyDoc> properties;
  // The built-in runtime module serving the class ("kov.Application.Library"), if any; a class
  // without one needs a plug-in module of that name.
  std::optional<std::u16string> builtinModule;
  std::vector<std::u16string> methods;  // the built-in module's method table, in name order
  std::vector<EventDoc> events;
};

struct ApiModel {
  std::vector<ClassDoc> classes;  // class table order
  const ClassDoc* findClass(std::u16string_view path) const;
};

Access accessOf(std::u16string_view accessWord);

// UTF-8 of a name from the code tables (which are UTF-16); "?" for text that is not valid UTF-16.
std::string narrow(std::u16string_view text);

// The command a movie sends: "kov." + class path + "." + member.
std::u16string commandName(std::u16string_view classPath, std::u16string_view member);

// Built from the code tables; an event or module whose class is not in the class table is an
// error (std::runtime_error).
ApiModel buildApiModel();

}  // namespace kov::kovref
