#include "platform/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace pr {

namespace {

volatile sig_atomic_t gCaught = 0;
std::atomic<int> gSignalled{0};
int gWakeRead = -1;
int gWakeWrite = -1;
std::atomic<volatile sig_atomic_t*> gHangUpFlag{nullptr};
static_assert(std::atomic<volatile sig_atomic_t*>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the handler uses these: they must not take a lock");

void Wake() {
  if (gWakeWrite < 0) return;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  ssize_t ignored = write(gWakeWrite, &byte, 1);
  (void)ignored;
}

void OnEndSignal(int sig) {
  const int savedErrno = errno;
  if (volatile sig_atomic_t* flag = gHangUpFlag.load(); sig == SIGHUP && flag) {
    *flag = 1;
    Wake();
  } else {
    NoteEndSignal();
  }
  errno = savedErrno;
}

}  // namespace

void CatchEndSignals() {
  if (gCaught) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    gWakeRead = fds[0];
    gWakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // The two are held off while either is handled: one handler at a time touches the flags.
  sigaddset(&action.sa_mask, SIGHUP);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaction(SIGHUP, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  gCaught = 1;
}

bool EndSignalsCaught() { return gCaught != 0; }

bool TakeEndSignal() { return gSignalled.exchange(0) != 0; }

void NoteEndSignal() {
  gSignalled.store(1);
  Wake();
}

int EndSignalFd() { return gWakeRead; }

void TakeEndSignalWakeUps() {
  if (gWakeRead < 0) return;
  char bytes[64];
  while (read(gWakeRead, bytes, sizeof bytes) > 0) {
  }
}

void DivertHangUpsTo(volatile sig_atomic_t* flag) { gHangUpFlag.store(flag); }

}  // namespace pr
