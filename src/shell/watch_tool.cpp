#include "shell/watch_tool.h"

#include <cctype>
#include <optional>

#include "door/run_end.h"
#include "platform/watch.h"

namespace pr {

namespace {

constexpr size_t kLongestNode = 8;
// A wait with nothing to wake it ends this late; any key, frame or hang-up ends it at once.
constexpr double kIdleSeconds = 60;
constexpr uint8_t kPlain = 7, kBright = 15;

void Line(Door& door, const std::string& text, uint8_t attr = kPlain) {
  ScreenModel& screen = door.os.console.Screen();
  screen.SetAttr(attr);
  screen.Write(text);
  screen.NewLine();
  door.os.console.Refresh();
}

// Only the line given stays on the sysop's screen when the program ends.
[[noreturn]] void EndWith(Door& door, const std::string& text) {
  ScreenModel& screen = door.os.console.Screen();
  screen = ScreenModel();
  Line(door, text);
  EndProgram();
}

std::string NodeList(const std::vector<std::string>& nodes, const std::string& comma) {
  std::string list;
  for (const std::string& node : nodes) list += (list.empty() ? "" : comma) + node;
  return list;
}

// Why a node found is not watched, as "Node <name>: ..." goes on; "" for a door to watch.
std::string Refusal(WatchReach reach, const std::string& holder) {
  switch (reach) {
    case WatchReach::kForeign:
      return "held by user " + holder + ", not a door of yours";
    case WatchReach::kDenied:
      return "permission denied (its socket is user " + holder + "'s)";
    case WatchReach::kNotRunning:
    case WatchReach::kDoor:
      return "";
  }
  return "";
}

// A node's name typed on the keyboard; nothing when the sysop presses Esc or has no keyboard.
std::optional<std::string> AskNode(Door& door, const std::string& prompt) {
  Console& console = door.os.console;
  ScreenModel& screen = console.Screen();
  screen.SetAttr(kBright);
  screen.Write(prompt);
  std::string word;
  for (;;) {
    console.Present();
    const std::string key = console.ReadKey();
    if (key.empty()) {
      if (console.InputFd() < 0) return std::nullopt;
      door.os.waiter.WaitForInput(kIdleSeconds, console.InputFd(), -1);
    } else if (key == "\r") {
      screen.NewLine();
      return word;
    } else if (key == "\x1b") {
      return std::nullopt;
    } else if (key == "\b" && !word.empty()) {
      word.pop_back();
      screen.Write("\b \b");
    } else if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])) &&
               word.size() < kLongestNode) {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
      screen.Write(word.substr(word.size() - 1));
    }
  }
}

// The node to watch: the one named, else the sysop's choice among the running ones.
std::string ChooseNode(Door& door, const std::string& upperTail) {
  if (std::string named = WatchedNode(upperTail); !named.empty()) return named;
  // A socket that is not a door of this user is named with the reason, never offered.
  std::vector<std::string> nodes, refused;
  for (const WatchNode& node : door.os.watch.RunningNodes()) {
    if (node.reach == WatchReach::kDoor)
      nodes.push_back(node.name);
    else
      refused.push_back(node.name + ": " + Refusal(node.reach, node.holder));
  }
  if (nodes.empty() && refused.empty()) EndWith(door, "No node of this door directory is running.");
  if (nodes.empty())
    EndWith(door, "No node of yours is running (node " + NodeList(refused, "; node ") + ").");
  Line(door, "Running nodes: " + NodeList(nodes, ", "), kBright);
  for (const std::string& line : refused) Line(door, "Node " + line + ".");
  const std::optional<std::string> chosen =
      AskNode(door, "Node to watch (Enter for " + nodes.front() + ", Esc to leave): ");
  if (!chosen) EndWith(door, "No node watched.");
  return chosen->empty() ? nodes.front() : *chosen;
}

void ShowFrame(Console& console, const WatchFrame& frame) {
  ScreenModel& screen = console.Screen();
  screen = frame.screen;
  for (int bell = 0; bell < frame.bells; ++bell) screen.Write("\a");
  console.Refresh();
}

}  // namespace

std::string WatchedNode(const std::string& upperTail) {
  const size_t at = upperTail.find("WATCH");
  if (at == std::string::npos) return "";
  size_t from = at + 5;
  while (from < upperTail.size() && upperTail[from] == ' ') ++from;
  size_t to = from;
  while (to < upperTail.size() && std::isalnum(static_cast<unsigned char>(upperTail[to]))) ++to;
  return upperTail.substr(from, to - from);
}

void RunWatchTool(Door& door, const std::string& upperTail) {
  const std::string node = ChooseNode(door, upperTail);
  const WatchAttach attach = door.os.watch.Attach(node);
  const std::unique_ptr<WatchSession>& session = attach.session;
  if (!session) {
    const std::string why = Refusal(attach.reach, attach.holder);
    EndWith(door,
            why.empty() ? "Node " + node + " is not running." : "Node " + node + ": " + why + ".");
  }
  Console& console = door.os.console;
  bool seen = false;
  for (;;) {
    if (const std::optional<WatchFrame> frame = session->Receive()) {
      ShowFrame(console, *frame);
      seen = true;
    }
    if (session->Closed())
      EndWith(door, seen ? "The door of node " + node + " has ended."
                         : "Node " + node + " refused the watcher.");
    console.Present();
    for (std::string key = console.ReadKey(); !key.empty(); key = console.ReadKey()) {
      if (key == std::string(1, kDetachKey))
        EndWith(door, "Detached from node " + node + ": its door runs on.");
      if (key == std::string(1, kRepaintKey))
        console.Repaint();
      else
        session->SendKey(key);
    }
    door.os.waiter.WaitForInput(kIdleSeconds, console.InputFd(), session->Fd());
  }
}

}  // namespace pr
