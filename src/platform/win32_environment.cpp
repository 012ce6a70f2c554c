#include <windows.h>

#include <memory>

#include "platform/environment.h"
#include "platform/win32.h"
#include "platform/win32_text.h"

namespace pr {

namespace {

// Names and values in UTF-16, as Windows keeps them, handed over as UTF-8.
class ProcessEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override {
    if (name.empty() || name.find_first_of("=") != std::string::npos) return std::nullopt;
    const std::wstring wideName = WideText(name);
    std::wstring value(256, L'\0');
    for (;;) {
      SetLastError(ERROR_SUCCESS);
      const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(),
                                              static_cast<DWORD>(value.size()));
      if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      if (n < value.size()) {
        value.resize(n);
        return NarrowText(value);
      }
      value.resize(n);  // n is the room the value needs, its end included
    }
  }
};

}  // namespace

std::unique_ptr<Environment> MakeProcessEnvironment() {
  return std::make_unique<ProcessEnvironment>();
}

}  // namespace pr
