// Environment variables.
#pragma once

#include <optional>
#include <string>

namespace pr {

class Environment {
 public:
  virtual ~Environment() = default;
  // Gives nullopt for a variable not set, an empty string for an empty one.
  virtual std::optional<std::string> Get(const std::string& name) const = 0;
};

}  // namespace pr
