// The door's side of its watch socket: the watchers attached to it, served without waiting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_model.h"
#include "platform/watch.h"

namespace pr {

class WatchPoint {
 public:
  WatchPoint();
  ~WatchPoint();  // closes and removes the socket
  WatchPoint(const WatchPoint&) = delete;
  WatchPoint& operator=(const WatchPoint&) = delete;

  // Listens under the name, as WATCH.<name> in the working directory (mode 0600). A socket
  // left by a door that is gone is replaced; one that something listens on is not (another
  // door, or a process of another user: "held by user X"). Empty when listening, else what
  // went wrong.
  std::string Open(const std::string& name);
  bool Listening() const { return listener_ >= 0; }
  // The socket file, while listening.
  const std::string& Path() const { return path_; }

  // One descriptor for every wait: readable when a watcher connects, sends a key, goes away
  // or can take more of its frames, or when an added descriptor is readable.
  int WakeFd() const { return epoll_; }
  void AddInput(int fd);
  void RemoveInput(int fd);

  // Accepts new watchers (of this user or root only), reads their keys while each has few
  // waiting to be taken, writes what each can take, drops the ones gone or refused. Never
  // waits.
  void Serve();
  // The screen for every watcher, when it changed or rang; a watcher whose unsent frames pass
  // the bound is dropped.
  void Show(const ScreenModel& screen, int bells);
  // The next key a watcher typed, or "".
  std::string TakeKey();
  // A key read off a watcher's socket and not taken yet.
  bool KeyWaiting() const;
  int WatcherCount() const { return static_cast<int>(watchers_.size()); }
  // Closes every connection and removes the socket. Safe to call more than once.
  void Close();

 private:
  struct Watcher {
    int fd = -1;
    std::string outbox;
    uint32_t events = 0;  // what the wait wakes for on its socket; 0: not in the wait
    WatchKeyReader keys;
  };

  void Accept();
  bool Admitted(int fd) const;
  bool ReadKeys(Watcher& watcher);
  void Heed(Watcher& watcher);
  bool Write(Watcher& watcher);
  void Drop(size_t index);

  int epoll_ = -1;
  int listener_ = -1;
  std::string path_;
  std::string lastFrame_;
  std::vector<Watcher> watchers_;
};

}  // namespace pr
