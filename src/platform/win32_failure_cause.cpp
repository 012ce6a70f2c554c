/*
 * Turns a Win32 error number into words for a person: a fixed phrase for the causes listed, the
 * system's own text for the rest. Win32Cause falls back on Win32Message, which file errors also
 * use directly for their detail. Neither asks GetLastError(), so the caller must save the number
 * before another call replaces it.
 */
#include "platform/win32_failure_cause.h"

#include <windows.h>

#include "platform/win32_text.h"

namespace pr {

std::string Win32Message(unsigned long err) {
  wchar_t* text = nullptr;
  // The system allocates the text and stores its address through the cast pointer; with inserts
  // ignored, a %1 in a message stays as it is, as no arguments are given.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text),
      0, nullptr);
  std::wstring message = n && text ? std::wstring(text, n) : L"";
  // Freed only once message holds its copy; a null pointer, left when the lookup fails, is
  // accepted.
  LocalFree(text);
  // "Access is denied.\r\n" becomes "Access is denied", which fits inside a longer sentence.
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  if (message.empty()) return "error " + std::to_string(err);
  return NarrowText(message);
}

std::string Win32Cause(unsigned long err) {
  switch (err) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_DISK_QUOTA_EXCEEDED:
      return "the disk is full for the door's user (its quota is used up)";
    case ERROR_FILE_TOO_LARGE:
      return "the disk is full for this file (it has reached the largest size allowed)";
    // ThrowForError passes this number itself when access was denied because the path is a
    // directory.
    case ERROR_DIRECTORY_NOT_SUPPORTED: return "it is a directory, not a file";
    case ERROR_FILE_NOT_FOUND: return "there is no such file";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY: return "a directory on its path is missing or is not a directory";
    case ERROR_ACCESS_DENIED: return "the user the door runs as has no permission for it";
    case ERROR_WRITE_PROTECT: return "the disk is read-only";
    case ERROR_FILENAME_EXCED_RANGE: return "its name is too long";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return "the system refuses the name or the request as invalid";
    case ERROR_CANT_RESOLVE_FILENAME: return "its links lead round in a circle or too far";
    case ERROR_INVALID_HANDLE: return "the door had no open file for it";
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE: return "the disk reports a fault reading or writing it";
    case ERROR_TOO_MANY_OPEN_FILES: return "too many files are open";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "the system is out of memory";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "another node holds it";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "a file of that name is there already";
    case ERROR_BUSY: return "the system has it in use";
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_UNIT: return "the device it names is not there";
    // A number without a system text still reads well: the system reports "error 12345".
    default: return "the system reports \"" + Win32Message(err) + "\"";
  }
}

}  // namespace pr
