/*
 * Reads the variables of the running process through getenv, handing each value back as a copy.
 */
#include <cstdlib>
#include <memory>

#include "platform/environment.h"
#include "platform/posix.h"

namespace pr {

namespace {

class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override {
    // No variable can have such a name, so it counts as not set.
    if (name.empty() || name.find_first_of("=") != std::string::npos) return std::nullopt;
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  }
};

}  // namespace

std::unique_ptr<Environment> MakeProcessEnvironment() {
  return std::make_unique<ProcessEnvironment>();
}

}  // namespace pr
