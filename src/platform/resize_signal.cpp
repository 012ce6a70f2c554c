#include "platform/resize_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace pr {

namespace {

volatile sig_atomic_t gCaught = 0;
std::atomic<int> gResized{0};
int gWakeRead = -1;
int gWakeWrite = -1;
static_assert(std::atomic<int>::is_always_lock_free, "the handler uses it: it must not take a lock");

void OnResize(int) {
  const int savedErrno = errno;
  gResized.store(1);
  if (gWakeWrite >= 0) {
    const char byte = 1;
    // A full pipe already holds a wake-up.
    ssize_t ignored = write(gWakeWrite, &byte, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

void CatchResizes() {
  if (gCaught) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    gWakeRead = fds[0];
    gWakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnResize;
  sigemptyset(&action.sa_mask);
  // Waits (poll, epoll) end early all the same: the pipe is for the resize that comes just
  // before one begins.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  gCaught = 1;
}

int ResizeFd() { return gWakeRead; }

bool TakeResize() {
  if (!gCaught) return false;
  if (gWakeRead >= 0) {
    char bytes[64];
    while (read(gWakeRead, bytes, sizeof bytes) > 0) {
    }
  }
  return gResized.exchange(0) != 0;
}

}  // namespace pr
