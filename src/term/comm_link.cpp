#include "term/comm_link.h"

#include "door/port_setting.h"
#include "term/keys.h"
#include "term/message_library.h"

namespace pr {

namespace {

// A plain console line on the local screen, outside the output layer.
void ConsoleLine(Door& door, std::string_view text) {
  ScreenModel& screen = door.os.console.Screen();
  screen.Write(text);
  screen.NewLine();
  door.os.console.Refresh();
}

}  // namespace

void OpenCommLink(Door& door) {
  if (door.term.localMode) return;
  const LinkRequest request{ParsePortSetting(door.config.portSetting), door.config.irqSetting,
                            door.term.fossilInUse};
  // The BBS handed the caller over on our own standard input/output: the terminal there is
  // the caller's, not the sysop's. Another inherited descriptor leaves the console alone.
  if (IsOwnStandardLine(request.port)) door.os.console.ReleaseTerminal();
  door.link = door.os.links.Open(request);
  if (!door.link) return;  // a port setting of 0: nothing reaches the caller
  if (door.term.fossilInUse) {
    // The link backend stands in for the resident driver: an open link is a driver that
    // answered.
    ConsoleLine(door, "Using Dectected Fossil...");
    Delay(door, 1);
  }
  door.term.portOpen = true;
}

void CheckCarrier(Door& door) {
  if (!door.term.portOpen || door.term.localMode || !door.link) return;
  if (!door.link->CarrierLost()) return;
  door.term.localMode = true;
  // The exit procedure and the fatal report finish what they began, on the local screen.
  if (door.run.exiting || door.run.reported) return;
  door.os.console.Screen().SetWindow(1, ScreenModel::kRows);
  ShowMessage(door, kMsgCarrierLost, true);
  EndVisit(kExitCarrier);
}

void SendRemote(Door& door, std::string_view bytes) {
  if (door.link && !bytes.empty()) door.link->Send(bytes);
}

void CloseCommLink(Door& door) {
  if (door.link) door.link->Close();
  door.term.portOpen = false;
}

}  // namespace pr
