// On Windows the descriptors the waits take (Link::InputFd, Console::InputFd, ...) are
// waitable handles, carried in an int: a kernel handle's value fits in 32 bits, which is how
// 32- and 64-bit processes share them. -1 stays "none".
#pragma once

#include <windows.h>

namespace pr {

inline int WaitToken(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? -1 : HandleToLong(handle);
}
inline HANDLE WaitHandle(int token) { return LongToHandle(token); }

}  // namespace pr
