// Watching a door from another terminal: what passes over a node's watch socket, and the
// watcher's side of it.
//
// The door sends frames of its screen model (cells, cursor, bells); the watcher sends the keys
// its own console decoded. A frame holds no terminal bytes at all: each side's console draws
// the model with its own renderer, so nothing the caller sends reaches the watcher raw.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.h"

namespace pr {

// The watch socket of a node, a file in the door directory.
inline constexpr std::string_view kWatchPrefix = "WATCH.";
// The name a node's door listens under: the node as the door knows it when it is a short
// plain word (letters, digits; upper-cased), else the door's process id.
std::string WatchName(std::string_view nodeText, long processId);

// Opens the door's watch point (a Point with Open(name) and Path()) under the node's name,
// else, when that name is held (by another door, or by a process of another user), under
// the process's own number, so that the sysop learns why the node is not found by name.
// The notice for the sysop: "" when listening under the node's name.
template <class Point>
std::string OpenNodeWatchPoint(Point& point, std::string_view nodeText, long processId) {
  const std::string own = std::to_string(processId);
  const std::string name = WatchName(nodeText, processId);
  std::string why = point.Open(name);
  std::string notice;
  if (!why.empty() && name != own) {
    const std::string taken = std::string(kWatchPrefix) + name + " is taken (" + why + ")";
    why = point.Open(own);
    if (why.empty()) notice = taken + ": this door listens as " + point.Path();
  }
  if (!why.empty()) notice = "Watching is off for this node: " + why;
  return notice;
}

struct WatchFrame {
  ScreenModel screen;
  int bells = 0;
};
// One frame on the socket: a fixed size, so a reader needs no delimiter.
inline constexpr size_t kWatchFrameSize = 1 + ScreenModel::kRows * ScreenModel::kCols * 2 + 4;
std::string EncodeWatchFrame(const ScreenModel& screen, int bells);

// Frames out of the byte stream, in the pieces it arrives in.
class WatchFrameReader {
 public:
  // False when the bytes cannot be frames (not a door at the other end).
  bool Feed(std::string_view bytes);
  // The latest complete frame not taken yet, with the bells of every frame it replaces.
  std::optional<WatchFrame> TakeLatest();

 private:
  std::string pending_;
  std::optional<WatchFrame> latest_;
};

// Who may be at the other end of a watch socket: a process of this same user, or root. Both
// ends ask it of the credentials the kernel took: the door of each watcher that connects, the
// watcher of the process listening on the socket it reaches.
bool TrustedPeer(long peerUser, long ownUser);

// The login name of a user in the text of /etc/passwd, or the number when it has none there.
// Read from the file, not through the name service: the release door is linked static, and a
// static program cannot load the name service's modules.
std::string LoginNameIn(std::string_view passwdText, long user);

// A key of the watcher's console (console.h's form) on the socket, and back: an ordinary key
// is its one byte (never NUL), an extended key NUL and the scan code.
std::string EncodeWatchKey(const std::string& key);
class WatchKeyReader {
 public:
  // Bytes held read in and not taken, at most: a watcher who types faster than the door takes
  // his keys leaves the rest in his socket.
  static constexpr size_t kMostPending = 256;
  // Takes as many of the bytes as there is room for; returns how many.
  size_t Feed(std::string_view bytes);
  // How many more bytes Feed takes now.
  size_t Room() const { return kMostPending - std::min(pending_.size(), kMostPending); }
  // The next whole key, or "" when none is ready.
  std::string TakeKey();
  // A whole key waits: an extended key needs both its bytes.
  bool KeyReady() const {
    return !pending_.empty() && (pending_[0] != '\0' || pending_.size() >= 2);
  }

 private:
  std::string pending_;
};

// The watcher's connection to one door.
class WatchSession {
 public:
  virtual ~WatchSession() = default;
  // Descriptor that becomes readable when a frame (or the door's end) arrives.
  virtual int Fd() const = 0;
  // The latest frame that has arrived, if any. Never waits.
  virtual std::optional<WatchFrame> Receive() = 0;
  // The door has ended or closed the connection (it refuses a watcher of another user).
  virtual bool Closed() const = 0;
  // Sends a key to the door; dropped when the door takes none now. Never waits.
  virtual void SendKey(const std::string& key) = 0;
};

// What a watcher finds at a node's socket.
enum class WatchReach {
  kDoor,        // a process of this user or root listens: a door to watch
  kNotRunning,  // nothing listens (no socket, or one left by a door that is gone)
  kForeign,     // a process of another user listens: never sent a key
  kDenied,      // the socket is another user's and lets this one in not at all
};
struct WatchNode {
  std::string name;
  WatchReach reach = WatchReach::kDoor;
  // kForeign: the user who listens; kDenied: the user the socket belongs to.
  std::string holder;
};
struct WatchAttach {
  std::unique_ptr<WatchSession> session;  // set only when reach is kDoor
  WatchReach reach = WatchReach::kNotRunning;
  std::string holder;
};

// The order nodes are listed in: numbers by value, then the other names.
bool WatchNodeOrder(const std::string& a, const std::string& b);

class NodeWatch {
 public:
  virtual ~NodeWatch() = default;
  // The watch sockets of the door directory that something listens on, sorted by name
  // (numbers by value): the doors to watch and the ones this user may not trust or reach.
  // Sockets whose door is gone are left out.
  virtual std::vector<WatchNode> RunningNodes() = 0;
  // Connects to the door of the node: a session only when one of this user or root listens.
  virtual WatchAttach Attach(const std::string& node) = 0;
};

}  // namespace pr
