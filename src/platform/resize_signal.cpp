#include "platform/resize_signal.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "platform/wake_pipe.h"

namespace pr {

namespace {

volatile sig_atomic_t gCaught = 0;
std::atomic<int> gResized{0};
WakePipe gWake;
static_assert(std::atomic<int>::is_always_lock_free, "the handler uses it: it must not take a lock");

void OnResize(int) {
  const int savedErrno = errno;
  gResized.store(1);
  gWake.Wake();
  errno = savedErrno;
}

}  // namespace

void CatchResizes() {
  if (gCaught) return;
  gWake.Open();
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  // Waits (poll, epoll) end early all the same: the pipe is for the resize that comes just
  // before one begins.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  gCaught = 1;
}

int ResizeFd() { return gWake.Fd(); }

bool TakeResize() {
  if (!gCaught) return false;
  gWake.Drain();
  return gResized.exchange(0) != 0;
}

}  // namespace pr
