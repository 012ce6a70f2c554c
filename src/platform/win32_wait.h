// On Windows the descriptors the waits take (Link::InputFd, Console::InputFd, ...) are
// waitable handles, carried in an int: a kernel handle's value fits in 32 bits, which is how
// 32- and 64-bit processes share them. -1 stays "none".
#pragma once

#include <windows.h>

#include <vector>

namespace pr {

inline int WaitToken(HANDLE handle) {
  return handle == nullptr || handle == INVALID_HANDLE_VALUE ? -1 : HandleToLong(handle);
}
inline HANDLE WaitHandle(int token) { return LongToHandle(token); }

// A token that stands for several handles (the console's input and its watch point's
// event): a wait on it wakes when any one of them is signalled. The token is the handle of
// an event of the group's own, never signalled, so it is no other handle's.
class WaitGroup {
 public:
  WaitGroup();
  ~WaitGroup();
  WaitGroup(const WaitGroup&) = delete;
  WaitGroup& operator=(const WaitGroup&) = delete;
  // The handles the token stands for from now on (nulls left out).
  void Set(const std::vector<HANDLE>& handles);
  int Token() const { return WaitToken(self_); }

 private:
  HANDLE self_;
};

// The handles a wait on the token waits for: a group's members, else the token's handle.
std::vector<HANDLE> HandlesOf(int token);

}  // namespace pr
