// SIGHUP and SIGTERM during a visit: a host hanging up the caller's terminal, or telling the
// door to stop. Once caught they no longer end the process: the handler only notes them and
// writes a byte to a pipe that every wait of the poll waiter watches, and the door ends the
// visit itself, through its one exit.
#pragma once

#include <csignal>

namespace pr {

// Installs the handlers for SIGHUP and SIGTERM; later calls do nothing. From then on nothing
// else in the door installs or restores an action for these two signals.
void CatchEndSignals();
bool EndSignalsCaught();
// True when SIGHUP or SIGTERM came (a diverted hang-up excepted) since the last call.
bool TakeEndSignal();
// Notes an end as the handler does, and wakes the wait under way or the next one.
// Async-signal-safe.
void NoteEndSignal();
// The reading end of the wake-up pipe, -1 before CatchEndSignals; TakeEndSignalWakeUps
// empties it, so that a wait after the first wakes no more for the same signal.
int EndSignalFd();
void TakeEndSignalWakeUps();
// While a flag is given, SIGHUP is taken for the sysop's own terminal hanging up, not for the
// caller's end: it only sets the flag and wakes the wait. nullptr ends the diversion.
void DivertHangUpsTo(volatile std::sig_atomic_t* flag);

}  // namespace pr
