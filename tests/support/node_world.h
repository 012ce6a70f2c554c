// Doors of separate node processes on one real door directory: the real file layer and
// waits, a date every node reads from memory shared between the processes, and a count of
// the month closes.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "door/door.h"
#include "fake_platform.h"
#include "platform/platform.h"

namespace pr::test {

// What the processes share: the date and the closes seen. Lives in shared memory.
struct SharedDate {
  std::atomic<int> yyyymmdd{19960401};  // one value, so that no node sees half a change
  std::atomic<int> closes{0};           // sorted player files renamed into place
  void Set(int y, int m, int d) { yyyymmdd = y * 10000 + m * 100 + d; }
  // Moves the date on to the one given; a date already later stays.
  void MoveOn(int y, int m, int d) {
    const int to = y * 10000 + m * 100 + d;
    for (int now = yyyymmdd; now < to && !yyyymmdd.compare_exchange_weak(now, to);) {
    }
  }
};

// Memory shared with processes forked after it is made; T is made in place.
template <class T>
class SharedMemory {
 public:
  SharedMemory();
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  T& operator*() const { return *value_; }
  T* operator->() const { return value_; }

 private:
  T* value_;
};
void* MapShared(size_t bytes);
void UnmapShared(void* at, size_t bytes);
template <class T>
SharedMemory<T>::SharedMemory() : value_(new (MapShared(sizeof(T))) T()) {}
template <class T>
SharedMemory<T>::~SharedMemory() {
  value_->~T();
  UnmapShared(value_, sizeof(T));
}

// One node's door: multi-node, local, on the directory given, at the shared date (the time
// of day runs with the real clock, so the door's waits take real time).
class NodeWorld {
 public:
  NodeWorld(const std::filesystem::path& dir, SharedDate& date);
  ~NodeWorld();
  // A fresh door for the next visit, its configuration multi-node.
  Door& NewVisit(const std::string& userName);
  Door& door() { return *door_; }

 private:
  class DateClock;
  class CountingFiles;
  std::unique_ptr<DateClock> clock_;
  std::unique_ptr<FileSystem> files_;
  std::unique_ptr<Waiter> waiter_;
  FakeConsole console_;
  FakeRandom random_;
  FakeEnvironment env_;
  FakeLinkOpener links_;
  FakeNodeWatch watch_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<Door> door_;
};

// Runs body in a forked process that ends with its result as exit status (a failure thrown
// out of body prints itself and gives 1). Returns the process id.
pid_t ForkNode(const std::function<int()>& body);
// The exit status of the process (waited for), -signal when a signal ended it.
int WaitNode(pid_t pid);

}  // namespace pr::test
