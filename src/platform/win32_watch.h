// The door's watch point on Windows: a named pipe of the node, reached through a marker file
// WATCH.<node> in the door directory, served with overlapped I/O and never waited on.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen_model.h"
#include "platform/watch.h"

namespace pr {

// The pipe a node's door listens on: the door directory (the working directory) and the
// node's name, so that doors of two directories never meet.
std::wstring WatchPipeName(const std::string& name);

// Who may be at the other end of a watch pipe, by what the token of that end holds: the same
// user, LocalSystem, or a member of Administrators whose membership is in force.
struct TokenFacts {
  std::wstring user;  // the user's SID as text (S-1-5-...)
  bool administrator = false;
};
bool TrustedToken(const TokenFacts& peer, const std::wstring& ownUser);
// The facts of a token; nothing when the token cannot be read.
std::optional<TokenFacts> FactsOf(HANDLE token);

class PipeWatchPoint {
 public:
  PipeWatchPoint();
  ~PipeWatchPoint();  // closes the pipe and removes the marker file
  PipeWatchPoint(const PipeWatchPoint&) = delete;
  PipeWatchPoint& operator=(const PipeWatchPoint&) = delete;

  // Listens under the name: the pipe, open to this user and Administrators only, and the file
  // WATCH.<name> in the working directory. A marker left by a door that is gone is replaced;
  // a pipe something listens on is not (another door, or a process of another user: "held by
  // user X"). Empty when listening, else what went wrong.
  std::string Open(const std::string& name);
  bool Listening() const { return !path_.empty(); }
  // The marker file, while listening.
  const std::string& Path() const { return path_; }

  // One event for every wait: set when a watcher connects, sends a key, goes away or has
  // taken the frames under way.
  HANDLE WakeHandle() const { return wake_; }

  // Accepts new watchers (of this user or Administrators only), reads their keys while each
  // has few waiting to be taken, writes what each can take, drops the ones gone or refused.
  // Never waits.
  void Serve();
  // The screen for every watcher, when it changed or rang; a watcher whose unsent frames pass
  // the bound is dropped.
  void Show(const ScreenModel& screen, int bells);
  // The next key a watcher typed, or "".
  std::string TakeKey();
  bool KeyWaiting() const;
  int WatcherCount() const { return static_cast<int>(watchers_.size()); }
  // Closes every connection and removes the marker. Safe to call more than once.
  void Close();

 private:
  struct Watcher;
  // An instance of the pipe waiting for a watcher: a few at once, so that watchers that come
  // while the door is busy are let in at its next pass.
  struct Listener {
    HANDLE pipe = nullptr;
    OVERLAPPED connect{};
    bool connecting = false;
  };

  HANDLE NewInstance(bool first) const;
  void Accept(Listener& listener);
  bool Admitted(HANDLE pipe) const;
  bool ReadKeys(Watcher& watcher);
  bool Write(Watcher& watcher);
  void Drop(size_t index);
  bool AnyDone() const;

  HANDLE wake_ = nullptr;
  std::vector<std::unique_ptr<Listener>> listeners_;
  std::wstring pipe_;
  std::wstring ownUser_;
  std::string path_;
  std::string lastFrame_;
  std::vector<std::unique_ptr<Watcher>> watchers_;
};

}  // namespace pr
