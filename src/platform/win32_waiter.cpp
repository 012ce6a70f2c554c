#include <windows.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/end_signals.h"
#include "platform/waiter.h"
#include "platform/win32_line.h"
#include "platform/win32_wait.h"

namespace pr {

namespace {

// The groups by token, under one lock: a group may be set on one thread and waited on in
// another.
SRWLOCK gGroupsLock = SRWLOCK_INIT;
class GroupsLocked {
 public:
  GroupsLocked() { AcquireSRWLockExclusive(&gGroupsLock); }
  ~GroupsLocked() { ReleaseSRWLockExclusive(&gGroupsLock); }
  GroupsLocked(const GroupsLocked&) = delete;
  GroupsLocked& operator=(const GroupsLocked&) = delete;
};
std::map<int, std::vector<HANDLE>>& Groups() {
  static std::map<int, std::vector<HANDLE>> groups;
  return groups;
}

// Whole milliseconds, rounded up so that a wait never ends before its deadline; never the
// endless wait.
DWORD TimeoutMs(double seconds) {
  if (!(seconds > 0)) return 0;
  const double ms = std::ceil(seconds * 1000.0);
  return ms >= static_cast<double>(INFINITE - 1) ? INFINITE - 1 : static_cast<DWORD>(ms);
}

class EventWaiter : public Waiter {
 public:
  // The line's read and write events, the console's input, and the ending event: one wait on
  // all of them. The ending event, once set, also reaches a wait that begins after it; each
  // end wakes one wait only.
  void WaitForInputOrRoom(double seconds, int fdA, int fdB, int outFd) override {
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    DWORD n = 0;
    auto add = [&](int token) {
      if (token < 0) return;
      for (const HANDLE handle : HandlesOf(token)) {
        if (std::find(handles, handles + n, handle) != handles + n)
          continue;  // a handle may be named once only
        if (n < MAXIMUM_WAIT_OBJECTS - 1) handles[n++] = handle;  // room kept for the end
      }
    };
    for (int token : {fdA, fdB, outFd}) add(token);
    const int wake = EndSignalFd();
    if (wake >= 0) handles[n++] = WaitHandle(wake);
    if (n == 0) {
      Sleep(TimeoutMs(seconds));
      return;
    }
    const DWORD woke = WaitForMultipleObjects(n, handles, FALSE, TimeoutMs(seconds));
    if (woke == WAIT_FAILED)
      Sleep(TimeoutMs(seconds));  // a handle gone: the time still passes, never a spin
    else if (wake >= 0 && woke == WAIT_OBJECT_0 + n - 1)
      TakeEndSignalWakeUps();
  }

  void CatchEndSignals() override { pr::CatchEndSignals(); }
  bool TakeEndSignal() override { return pr::TakeEndSignal(); }
};

}  // namespace

WaitGroup::WaitGroup() : self_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WaitGroup::~WaitGroup() {
  if (!self_) return;
  {
    const GroupsLocked lock;
    Groups().erase(Token());
  }
  CloseHandle(self_);
}

void WaitGroup::Set(const std::vector<HANDLE>& handles) {
  if (!self_) return;
  std::vector<HANDLE> members;
  for (const HANDLE handle : handles)
    if (handle && handle != INVALID_HANDLE_VALUE) members.push_back(handle);
  const GroupsLocked lock;
  Groups()[Token()] = std::move(members);
}

std::vector<HANDLE> HandlesOf(int token) {
  if (token < 0) return {};
  const GroupsLocked lock;
  const auto group = Groups().find(token);
  if (group == Groups().end()) return {WaitHandle(token)};
  return group->second;
}

std::unique_ptr<Waiter> MakeEventWaiter() { return std::make_unique<EventWaiter>(); }

}  // namespace pr
