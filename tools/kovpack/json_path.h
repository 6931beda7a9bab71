// Names of entries inside a JSON document, as error messages and listings show them:
// forms[1].movie, secureVariables["api key"].
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kov::kovpack {

// parent.key for identifier-like keys, else parent["key"] with the key JSON-escaped.
std::string memberPath(std::string_view parent, std::string_view key);
std::string elementPath(std::string_view parent, std::size_t index);

}  // namespace kov::kovpack
