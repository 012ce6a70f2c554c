/*
 * Wake leaves a byte readable until Drain takes it; before Open succeeds both do nothing.
 */
#include "platform/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace pr {

bool WakePipe::Open() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  read_ = fds[0];
  write_ = fds[1];
  return true;
}

void WakePipe::Wake() const {
  if (write_ < 0) return;
  const char byte = 1;
  ssize_t ignored = write(write_, &byte, 1);
  (void)ignored;
}

void WakePipe::Drain() const {
  if (read_ < 0) return;
  char bytes[64];
  // The non-blocking read fails on an empty pipe, which ends the loop.
  while (read(read_, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace pr
