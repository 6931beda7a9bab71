#include "json_path.h"

#include <nlohmann/json.hpp>

namespace kov::kovpack {
namespace {

bool isIdentifier(std::string_view key) {
  if (key.empty()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

}  // namespace

std::string memberPath(std::string_view parent, std::string_view key) {
  if (isIdentifier(key)) {
    return parent.empty() ? std::string(key) : std::string(parent) + "." + std::string(key);
  }
  const std::string quoted = nlohmann::json(std::string(key))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return std::string(parent) + "[" + quoted + "]";
}

std::string elementPath(std::string_view parent, std::size_t index) {
  return std::string(parent) + "[" + std::to_string(index) + "]";
}

}  // namespace kov::kovpack
