/*
 * Turns SIGHUP and SIGTERM into flags that the door polls, with a pipe to wake a wait under way.
 * The handler either sets the diverted hang-up flag or notes an end, which TakeEndSignal reports
 * once and clears.
 */
#include "platform/end_signals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "platform/wake_pipe.h"

namespace pr {

namespace {

volatile sig_atomic_t gCaught = 0;
std::atomic<int> gSignalled{0};
WakePipe gWake;
std::atomic<volatile sig_atomic_t*> gHangUpFlag{nullptr};
static_assert(std::atomic<volatile sig_atomic_t*>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free,
              "the handler uses these: they must not take a lock");

void OnEndSignal(int sig) {
  // The wake-up may change errno, which the interrupted code may be about to read.
  const int savedErrno = errno;
  if (volatile sig_atomic_t* flag = gHangUpFlag.load(); sig == SIGHUP && flag) {
    *flag = 1;
    gWake.Wake();
  } else {
    NoteEndSignal();
  }
  errno = savedErrno;
}

}  // namespace

void CatchEndSignals() {
  if (gCaught) return;
  // Opened before the handlers go in, so that the first signal already finds the pipe.
  gWake.Open();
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
  // The flag is set before the wake-up, so a woken wait finds it.
  gSignalled.store(1);
  gWake.Wake();
}

int EndSignalFd() { return gWake.Fd(); }

void TakeEndSignalWakeUps() { gWake.Drain(); }

// The flag must outlive the diversion, since the handler writes through this pointer.
void DivertHangUpsTo(volatile sig_atomic_t* flag) { gHangUpFlag.store(flag); }

}  // namespace pr
