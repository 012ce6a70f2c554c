/*
 * Gives a test forked processes that each drive a door over one directory, with the date and the
 * close counter in memory mapped before the fork. The clock takes its date from that memory and
 * its seconds from a steady clock; the file layer passes calls on to the POSIX one and adds to the
 * counter after one particular rename. The mapping must exist before ForkNode runs, or parent and
 * child would not see the same values. WaitNode then collects the child's result.
 */
#include "node_world.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <new>

#include "platform/errors.h"
#include "platform/posix.h"

namespace pr::test {

// The mapping is shared and has no file behind it, so a later fork leaves both processes on the
// same pages. MAP_FAILED is not a null pointer, so it is turned into an exception here, before an
// object can be built at it.
void* MapShared(size_t bytes) {
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  return at;
}

void UnmapShared(void* at, size_t bytes) { munmap(at, bytes); }

class NodeWorld::DateClock : public Clock {
 public:
  explicit DateClock(SharedDate& date) : date_(date) {}
  LocalTime Now() const override {
    // Noon plus the real seconds since the node started: waits measured on it take real time.
    const int date = date_.yyyymmdd;
    // 19960401 splits into 1996, 4 and 1. All three come from the one load above, so a change made
    // by another process cannot mix two dates.
    return LocalTime{date / 10000, date / 100 % 100, date % 100, 12 * 3600.0 + Monotonic()};
  }
  double Monotonic() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  SharedDate& date_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// The real file layer, counting the sorted player files renamed into place.
class NodeWorld::CountingFiles : public FileSystem {
 public:
  CountingFiles(const std::filesystem::path& dir, SharedDate& date)
      : files_(MakePosixFileSystem(dir)), date_(date) {}
  std::unique_ptr<File> Open(const std::string& name, OpenMode mode, OpenKind kind,
                             bool multiNode) override {
    return files_->Open(name, mode, kind, multiNode);
  }
  double SetLockWait(double seconds) override { return files_->SetLockWait(seconds); }
  bool Exists(const std::string& name) override { return files_->Exists(name); }
  void Remove(const std::string& name) override { files_->Remove(name); }
  void Rename(const std::string& from, const std::string& to) override {
    files_->Rename(from, to);
    // Counted only once the rename has returned, so one that throws adds nothing. The counter is
    // atomic, so closes by two nodes at once both count.
    if (from == "PIP-RUSH.SRT" && to == "PIP-RUSH.DAT") ++date_.closes;
  }
  std::vector<std::string> List() override { return files_->List(); }
  std::string Resolve(const std::string& name) override { return files_->Resolve(name); }

 private:
  std::unique_ptr<FileSystem> files_;
  SharedDate& date_;
};

NodeWorld::NodeWorld(const std::filesystem::path& dir, SharedDate& date)
    : clock_(std::make_unique<DateClock>(date)),
      files_(std::make_unique<CountingFiles>(dir, date)),
      waiter_(MakePollWaiter()) {
  platform_ = std::make_unique<Platform>(
      Platform{*clock_, *files_, console_, *waiter_, random_, env_, links_, watch_});
}

// Defined here, where DateClock is a complete type: the header only declares it, and the
// unique_ptr needs the full type to delete it.
NodeWorld::~NodeWorld() = default;

// The previous door is destroyed by the assignment, so a reference from an earlier call must not
// be used afterwards. The clock, files and fakes carry on from visit to visit.
Door& NodeWorld::NewVisit(const std::string& userName) {
  door_ = std::make_unique<Door>(*platform_);
  door_->config.multiNode = true;
  door_->config.handsPerDay = 3;
  door_->config.asciiBulletin = "BULL.ASC";
  door_->config.ansiBulletin = "BULL.ANS";
  door_->caller.userName = userName;
  door_->term.localMode = true;
  door_->term.callerDisplay = Display::kColour;
  return *door_;
}

pid_t ForkNode(const std::function<int()>& body) {
  // The child gets a copy of any unwritten output, and its own flush below would print that a
  // second time.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid != 0) return pid;
  int status = 1;
  try {
    status = body();
  } catch (const DoorError& error) {
    std::fprintf(stderr, "node %d: error %d: %s\n", getpid(), error.Number(), error.what());
  } catch (const RunEnded& ended) {
    std::fprintf(stderr, "node %d: visit ended, reason %d\n", getpid(), ended.reason);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "node %d: %s\n", getpid(), error.what());
  }
  // _exit does not write out stdio buffers, so the messages above would be lost without this.
  std::fflush(nullptr);
  _exit(status);  // no test framework teardown in the child
}

int WaitNode(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A node killed by signal 9 gives -9, which cannot be confused with an exit status, as those run
  // from 0 to 255.
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace pr::test
