// Prose about the names the code tables define. The names themselves, their types, access,
// defaults, method tables and event fields come from the code; this table only explains them.
// A description whose name the code does not define is an error (checkDescriptions), so the
// prose cannot outlive what it describes; a code name without a description is printed as
// "(no description)".
#pragma once
#include <string>
#include <vector>

#include "api_model.h"

namespace kov::kovref {

struct ClassText {
  std::string path;  // "System.Paths"
  std::string text;
};

struct PropertyText {
  std::string classPath;
  std::string name;
  std::string text;
};

struct MethodText {
  std::string classPath;
  std::string name;
  std::string arguments;  // what the movie passes, in order; empty: none
  std::string result;     // what the call returns
  std::string text;
};

struct EventText {
  std::string classPath;  // the record's owner
  std::string type;
  std::string text;
  // One label per argument of the direct callback, in order.
  std::vector<std::string> argumentLabels;
};

struct Descriptions {
  std::vector<ClassText> classes;
  std::vector<PropertyText> properties;
  std::vector<MethodText> methods;
  std::vector<EventText> events;
};

const Descriptions& descriptions();

// One line per problem: a described class, property, method or event that the model lacks, a
// name described twice, or an event whose argument labels do not match its callback's
// arguments. Empty when the descriptions fit the model.
std::vector<std::string> checkDescriptions(const ApiModel& model, const Descriptions& texts);

}  // namespace kov::kovref
