#include "platform/win32_text.h"

#include <windows.h>

namespace pr {

namespace {

// The UTF-16 of bytes in code page; empty when they are not text of it.
std::wstring Convert(std::string_view text, UINT codePage, DWORD flags) {
  const int size = static_cast<int>(text.size());
  const int n = MultiByteToWideChar(codePage, flags, text.data(), size, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), size, wide.data(), n);
  return wide;
}

}  // namespace

// A sysop's file written in a Windows editor may hold names in the ANSI code page: bytes
// that are no UTF-8 are taken as that page's.
std::wstring WideText(std::string_view text) {
  if (text.empty()) return {};
  std::wstring wide = Convert(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  return wide.empty() ? Convert(text, CP_ACP, 0) : wide;
}

std::string NarrowText(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), n, nullptr, nullptr);
  return narrow;
}

}  // namespace pr
