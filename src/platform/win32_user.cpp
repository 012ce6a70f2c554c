#include <windows.h>

#include <string>

#include "platform/win32.h"
#include "platform/win32_text.h"

namespace pr {

std::string LoginName() {
  // UNLEN (256) characters and the end.
  std::wstring name(257, L'\0');
  DWORD size = static_cast<DWORD>(name.size());
  if (!GetUserNameW(name.data(), &size) || size == 0) return "";
  name.resize(size - 1);  // size counts the end
  return NarrowText(name);
}

}  // namespace pr
