#include "term/line/comm_link.h"

#include <string>

#include "platform/clock.h"
#include "platform/cp437.h"
#include "term/line/messages.h"

namespace pr {

namespace {

// Past this much queued output the door writes without waiting for its next wait.
constexpr size_t kMostQueued = 16 * 1024;
// A line that takes no byte for this long has a caller who no longer reads.
constexpr double kStallSeconds = 60;
// The last output of a run is dropped once the line has taken no byte for this long.
constexpr double kClosingStallSeconds = 5;

// Set while the queue is written: a send made meanwhile (a sysop key's status line, the
// end of a visit) only queues, behind what is already waiting.
class SendingScope {
 public:
  explicit SendingScope(TermState& term) : term_(term) { term_.sending = true; }
  ~SendingScope() { term_.sending = false; }
  SendingScope(const SendingScope&) = delete;
  SendingScope& operator=(const SendingScope&) = delete;

 private:
  TermState& term_;
};

// Writes the queue while the line takes it, waiting in between; false once it has taken no
// byte for the seconds given.
template <class WaitForRoom>
bool WriteWhileTaken(Door& door, double stallSeconds, WaitForRoom&& wait) {
  Link& link = *door.link;
  double quiet = 0;
  double last = door.os.clock.Monotonic();
  for (;;) {
    const size_t before = link.Pending();
    if (link.Flush()) return true;
    const double now = door.os.clock.Monotonic();
    quiet = link.Pending() < before ? 0 : quiet + (now - last);
    last = now;
    if (quiet >= stallSeconds) return false;
    wait(stallSeconds - quiet);
  }
}

// Waits for the line to take more output, at most the seconds given, with no other check.
void WaitForRoomOnly(Door& door, double seconds) {
  door.os.waiter.WaitForInputOrRoom(seconds, -1, -1, door.link->OutputFd());
}

}  // namespace

void ShowLibraryMessage(Door& door, int msgNo, bool clearFirst) {
  if (door.term.showMessage) door.term.showMessage(door, msgNo, clearFirst);
}

void CheckCarrier(Door& door) {
  if (door.os.waiter.TakeEndSignal()) {
    // The caller is gone, or is to be, whatever the line still reports: nothing more is sent.
    if (door.link) door.link->Drop();
  } else {
    if (!door.term.portOpen || door.term.localMode || !door.link) return;
    if (!door.link->CarrierLost()) return;
  }
  door.term.localMode = true;
  // The exit procedure and the fatal report finish what they began, on the local screen.
  if (door.run.exiting || door.run.reported) return;
  door.os.console.Screen().SetWindow(1, ScreenModel::kRows);
  ShowLibraryMessage(door, kMsgCarrierLost, true);
  EndVisit(kExitCarrier);
}

void SendRemote(Door& door, std::string_view bytes) {
  if (!door.link || bytes.empty()) return;
  if (door.term.utf8Caller)
    door.link->Send(Cp437StreamToUtf8(bytes));
  else
    door.link->Send(bytes);
  if (door.link->Pending() >= kMostQueued) FlushRemote(door);
}

void FlushRemote(Door& door) {
  if (!door.link || door.term.sending) return;
  {
    SendingScope scope(door.term);
    if (!WriteWhileTaken(door, kStallSeconds, [&](double seconds) {
          if (door.term.waitForLineRoom)
            door.term.waitForLineRoom(door, seconds);
          else
            WaitForRoomOnly(door, seconds);
        }))
      door.link->Drop();
  }
  CheckCarrier(door);
}

void CloseCommLink(Door& door) {
  if (door.link) {
    Link& link = *door.link;
    WriteWhileTaken(door, kClosingStallSeconds,
                    [&](double seconds) { WaitForRoomOnly(door, seconds); });
    link.Close();
  }
  door.term.portOpen = false;
}

}  // namespace pr
