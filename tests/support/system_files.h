// The real file layer of the system the tests run on (POSIX's or Windows'), over a directory.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/files.h"

namespace pr::test {

std::unique_ptr<FileSystem> MakeSystemFileSystem(const std::filesystem::path& root);

}  // namespace pr::test
