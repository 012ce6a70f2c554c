// The door's names and texts (UTF-8, or the system's ANSI code page where they are not
// UTF-8) and the UTF-16 of the Win32 calls.
#pragma once

#include <string>
#include <string_view>

namespace pr {

std::wstring WideText(std::string_view text);
std::string NarrowText(std::wstring_view text);

}  // namespace pr
