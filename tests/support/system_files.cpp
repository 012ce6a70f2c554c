/*
 * Chooses the Win32 or the POSIX file layer at compile time and returns it over the given root.
 */
#include "system_files.h"

#ifdef _WIN32
#include "platform/win32.h"
#else
#include "platform/posix.h"
#endif

namespace pr::test {

std::unique_ptr<FileSystem> MakeSystemFileSystem(const std::filesystem::path& root) {
#ifdef _WIN32
  return MakeWin32FileSystem(root);
#else
  return MakePosixFileSystem(root);
#endif
}

}  // namespace pr::test
