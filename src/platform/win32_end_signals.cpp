// The ending events on Windows: the console closed (CTRL_CLOSE), the sysop's Ctrl-Break or a
// Ctrl-C sent to the door's process group, the user logging off, the system shutting down.
// Once caught they no longer end the process: the handler (on a thread of its own, as Windows
// runs it) notes the end and sets an event every wait watches, and the door ends the visit
// itself, through its one exit.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/end_signals.h"
#include "platform/win32_wait.h"

namespace pr {

namespace {

std::atomic<bool> gCaught{false};
std::atomic<int> gSignalled{0};
HANDLE gWake = nullptr;  // manual reset: set by an end, reset by the wait that saw it

// A closed console, a logoff or a shutdown ends the process as soon as the handler returns:
// the handler never returns, and the door's own exit ends the process with its own status
// (the system allows some seconds, then ends it anyway).
bool EndsOnReturn(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

BOOL WINAPI OnControl(DWORD event) {
  if (!gCaught.load()) return FALSE;
  NoteEndSignal();
  if (EndsOnReturn(event)) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void CatchEndSignals() {
  if (gCaught.load()) return;
  gWake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnControl, TRUE);
  gCaught.store(true);
}

bool EndSignalsCaught() { return gCaught.load(); }

bool TakeEndSignal() { return gSignalled.exchange(0) != 0; }

void NoteEndSignal() {
  gSignalled.store(1);
  if (gWake) SetEvent(gWake);
}

int EndSignalFd() { return gWake ? WaitToken(gWake) : -1; }

void TakeEndSignalWakeUps() {
  if (gWake) ResetEvent(gWake);
}

// Windows has no terminal hang-up to divert: the console's closing is an ending event.
void DivertHangUpsTo(volatile std::sig_atomic_t*) {}

}  // namespace pr
