// The one error type of kovpack: a one-line reason, printed by main with exit status 1.
#pragma once
#include <stdexcept>

namespace kov::kovpack {

class ToolError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kov::kovpack
