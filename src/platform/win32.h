// The real services on Windows.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace pr {

// Files of the door directory root (relative names are taken there), shared between the
// nodes by Windows' own share modes.
std::unique_ptr<FileSystem> MakeWin32FileSystem(const std::filesystem::path& root);
std::unique_ptr<Clock> MakeSystemClock();
std::unique_ptr<Random> MakeRandom();
std::unique_ptr<Environment> MakeProcessEnvironment();
// The name the door's user logged on with; "" when the system will not tell it.
std::string LoginName();

}  // namespace pr
