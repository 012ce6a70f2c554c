// Fakes of the platform services and a Door built on them over a temporary door directory.
#pragma once

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "door/door.h"

namespace pr::test {

// The descriptors the fake console and link hand out: FakeWaiter wakes for keys or bytes
// only when it is asked to watch them, as poll() does.
inline constexpr int kFakeConsoleFd = 1000;
inline constexpr int kFakeLinkFd = 1001;
inline constexpr int kFakeLinkOutFd = 1002;

// A clock that moves only when told (or when the fake waiter waits). Its monotonic reading
// moves with Advance only: Set and SetSecond change the time of day as a sysop would.
class FakeClock : public Clock {
 public:
  LocalTime Now() const override { return now_; }
  double Monotonic() const override { return kMonotonicStart + elapsed_; }
  static constexpr double kMonotonicStart = 5000;
  void Set(int year, int month, int day, double secondOfDay) {
    now_ = LocalTime{year, month, day, secondOfDay};
  }
  void SetSecond(double secondOfDay) { now_.secondOfDay = secondOfDay; }
  // The system time is set on (or back, with shift < 0) by shift seconds once the elapsed
  // time reaches at; the monotonic reading goes on unmoved.
  void ShiftSystemTimeAt(double at, double shift) { shift_ = {at, shift}; }
  // Moves time on, turning the date at midnight.
  void Advance(double seconds);
  double Elapsed() const { return elapsed_; }

 private:
  LocalTime now_{1996, 4, 1, 14 * 3600.0};
  double elapsed_ = 0;
  std::optional<std::pair<double, double>> shift_;
};

// Something that arrives at a moment of the fake clock (measured in elapsed seconds).
template <class T>
struct Timed {
  double at;
  T value;
};

class FakeConsole : public Console {
 public:
  ScreenModel& Screen() override { return screen_; }
  void Refresh() override { ++refreshes_; }
  void Present() override { ++presents_; }
  void Repaint() override { ++repaints_; }
  bool SysopKeyboard() const override;
  std::string ReadKey() override;
  bool KeyWaiting() const override;
  int InputFd() const override { return kFakeConsoleFd; }
  int DisplayKind() const override { return displayKind_; }
  void Restore() override { ++restores_; }
  void ReleaseTerminal() override { released_ = true; }
  void OutliveTerminal() override { outlives_ = true; }
  void Notice(std::string_view line) override { notices_.emplace_back(line); }
  void Warn(std::string_view line) override { warnings_.emplace_back(line); }
  std::string OpenWatchPoint(std::string_view nodeText) override {
    watchPoint_ = std::string(nodeText);
    return watchNotice_;
  }

  // Queues a key, available from the given elapsed time on.
  void Type(const std::string& key, double at = 0) { keys_.push_back({at, key}); }
  void TypeText(const std::string& text, double at = 0) {
    for (char c : text) Type(std::string(1, c), at);
  }
  std::optional<double> NextKeyAt() const;
  // The sysop's keyboard goes away at the elapsed time given (the last watcher of a door with
  // no terminal leaves); a wait on the console wakes for it, as for a key.
  void KeyboardGoes(double at) { keyboardGoesAt_ = at; }
  std::optional<double> KeyboardGoesAt() const { return keyboardGoesAt_; }
  bool KeysLeft() const { return !keys_.empty(); }
  // The screen's text of one row (columns 1..80), CP437 bytes.
  std::string RowText(int row) const;

  ScreenModel screen_;
  int displayKind_ = 1;
  int refreshes_ = 0;
  int presents_ = 0;
  int repaints_ = 0;
  std::optional<double> keyboardGoesAt_;
  int restores_ = 0;
  bool released_ = false;
  bool outlives_ = false;
  std::optional<std::string> watchPoint_;  // the node it was asked to be watched as
  std::string watchNotice_;                // what opening the watch point reports
  std::vector<std::string> notices_;
  std::vector<std::string> warnings_;
  const FakeClock* clock_ = nullptr;

 private:
  std::deque<Timed<std::string>> keys_;
};

// Records every byte sent, in order (sent_), and each write that took bytes off the queue
// (writes_). The line takes everything until Stall(); then only the room it is given.
class FakeLink : public Link {
 public:
  void Send(std::string_view bytes) override;
  bool Flush() override;
  size_t Pending() const override { return queued_.size(); }
  int OutputFd() const override { return kFakeLinkOutFd; }
  void Drop() override;
  bool ByteWaiting() override;
  int ReadByte() override;
  bool CarrierLost() override;
  int InputFd() const override { return kFakeLinkFd; }
  void Close() override { closed_ = true; }

  // From now on the line takes no byte beyond the room made for it.
  void Stall() { room_ = 0; }
  // The line takes that many more bytes from the given elapsed time on.
  void MakeRoom(size_t bytes, double at) { rooms_.push_back({at, bytes}); }
  // Whether the line would take a byte now, and when it next will.
  bool HasRoom() const;
  std::optional<double> NextRoomAt() const;

  void Receive(const std::string& bytes, double at = 0) {
    for (char c : bytes) incoming_.push_back({at, static_cast<uint8_t>(c)});
  }
  void DropCarrierAt(double at) { dropAt_ = at; }
  std::optional<double> NextByteAt() const;
  // Takes what was sent so far.
  std::string TakeSent() { return std::exchange(sent_, {}); }

  std::string sent_;
  std::vector<std::string> writes_;
  bool closed_ = false;
  bool dropped_ = false;
  const FakeClock* clock_ = nullptr;

 private:
  double Now() const;
  std::deque<Timed<uint8_t>> incoming_;
  std::optional<double> dropAt_;
  std::string queued_;
  std::optional<size_t> room_;  // unlimited until stalled
  std::deque<Timed<size_t>> rooms_;
};

class FakeLinkOpener : public LinkOpener {
 public:
  std::unique_ptr<Link> Open(const LinkRequest& request) override;
  Inherited Inspect(int fd) override;
  std::vector<SerialDevice> SerialDevices() override { return serialDevices_; }
  std::vector<LinkRequest> requests_;
  // What each inherited descriptor is; one not named is closed.
  std::map<int, Inherited> descriptors_{{0, Inherited::kTerminal}, {1, Inherited::kTerminal}};
  std::vector<SerialDevice> serialDevices_;
  FakeLink* last_ = nullptr;  // the link handed out last (owned by the door)
  const FakeClock* clock_ = nullptr;
  bool fail_ = false;
};

// The sockets found in the door directory (none unless set), each refusing a watcher as it
// says; nothing to watch.
class FakeNodeWatch : public NodeWatch {
 public:
  std::vector<WatchNode> RunningNodes() override { return nodes_; }
  WatchAttach Attach(const std::string& node) override {
    for (const WatchNode& found : nodes_)
      if (found.name == node)
        return {.session = nullptr, .reach = found.reach, .holder = found.holder};
    return {};
  }
  std::vector<WatchNode> nodes_;
};

// Waiting moves the fake clock to the next key, byte or carrier drop on a watched descriptor,
// or by the seconds.
class FakeWaiter : public Waiter {
 public:
  static constexpr double kRunawaySeconds = 2 * 86400.0;
  static constexpr int kSpinWaits = 100000;
  FakeWaiter(FakeClock& clock, FakeConsole& console) : clock_(clock), console_(console) {}
  void WaitForInputOrRoom(double seconds, int fdA, int fdB, int outFd) override;
  void CatchEndSignals() override { endSignalsCaught_ = true; }
  bool TakeEndSignal() override;
  FakeLink* link_ = nullptr;
  int waits_ = 0;
  bool endSignalsCaught_ = false;
  // SIGHUP or SIGTERM from the host at this moment of the fake clock: it ends the wait then,
  // and TakeEndSignal reports it from then on, once.
  std::optional<double> endSignalAt_;
  // Another signal (a resize, a child's end) at this moment of the fake clock: it cuts the
  // wait under way short, once, as it interrupts a real wait.
  std::optional<double> interruptAt_;

 private:
  int stillWaits_ = 0;
  FakeClock& clock_;
  FakeConsole& console_;
};

// Gives scripted values, then 0.5.
class FakeRandom : public Random {
 public:
  void Reseed(double secondOfDay) override { reseeds_.push_back(secondOfDay); }
  double Next() override;
  void Script(std::vector<double> values) { values_.assign(values.begin(), values.end()); }
  // Values that make the faces given, three draws per die with the face last.
  void ScriptFaces(int die1, int die2);
  std::deque<double> values_;
  std::vector<double> reseeds_;
  int draws_ = 0;
};

class FakeEnvironment : public Environment {
 public:
  std::optional<std::string> Get(const std::string& name) const override;
  std::map<std::string, std::string> vars_;
};

// A fresh temporary directory, removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// The path of the built message library and the other shipped data files, for tests that
// show real screens.
std::filesystem::path BuiltDataDir();

// Every fake wired together, the real file layer over a temporary door directory, and a
// Door on top. Start time: 04-01-1996 14:00:00.
class FakeWorld {
 public:
  FakeWorld();
  ~FakeWorld();
  // Copies the built message library, title pictures and instructions into the directory.
  void InstallData() const;
  // The game is running and the caller has the given seconds from now (14:00 on the fake
  // clock) on a colour display.
  void StartGame(int seconds);
  // Opens a fake caller link on the door (remote caller) and returns it.
  FakeLink& ConnectCaller();

  TempDir dir;
  FakeClock clock;
  FakeConsole console;
  FakeWaiter waiter{clock, console};
  FakeRandom random;
  FakeEnvironment env;
  FakeLinkOpener links;
  FakeNodeWatch watch;
  std::unique_ptr<FileSystem> files;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Door> door;
};

}  // namespace pr::test
