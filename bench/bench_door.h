// The real door for the benchmarks: a door directory, the door started on a sysop's
// pseudo-terminal and, for a remote caller, a socket on descriptor 3, with clocks for what it
// sends, how often and how much CPU and memory it takes.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door_dir.h"
#include "terminal_screen.h"

namespace pr::bench {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start);

// A door directory without title pictures (their pauses are not the door's work), set up for
// a local player or for the remote caller JOHN DOE on descriptor 3.
class BenchDoorDir : public e2e::DoorDir {
 public:
  explicit BenchDoorDir(bool remote);
};

// What went to one side (the caller or the sysop's console) since a mark.
struct Sent {
  size_t bytes = 0;
  size_t writes = 0;  // the caller's: one a send() call; the console's: reads, an upper bound
};

// How a door is started beyond its line.
struct DoorStart {
  const char* program = PIP_RUSH_BINARY;
  // A fake time ("1996-04-15 14:05:00") starts the door's clock there, through the preloaded
  // libfaketime.
  std::string fakeTime;
  std::vector<std::pair<std::string, std::string>> env;  // set for the door
  // Started as the only child of a small launcher that reports the door's own rusage when it
  // ends (PeakRusageKilobytes): a child forked from this large process would carry this
  // process's resident memory into its ru_maxrss.
  bool peakByRusage = false;
};

// The door as a process. The caller's socket is a sequenced-packet socket: it carries bytes
// as a stream does for the door, but each of the door's send() calls arrives as one packet,
// so that counting packets counts the calls. Telnet commands are counted as bytes (they go
// down the line) but kept out of the caller's text.
class BenchDoor {
 public:
  // remote: the caller on the socket; else the LOCAL switch. Another program may be started
  // the same way, to compare. A fake time ("1996-04-15 14:05:00") starts the door's clock
  // there, through the preloaded libfaketime.
  BenchDoor(const e2e::DoorDir& dir, bool remote, const char* program = PIP_RUSH_BINARY,
            const std::string& fakeTime = "");
  BenchDoor(const e2e::DoorDir& dir, bool remote, DoorStart start);
  ~BenchDoor();
  BenchDoor(const BenchDoor&) = delete;
  BenchDoor& operator=(const BenchDoor&) = delete;

  // The door's own process (the launcher's child when it has one).
  pid_t Pid() const { return doorPid_; }
  bool Alive();
  // Ends the door at once (SIGKILL), as a crash or a power cut would, and waits for its end.
  void Kill();
  // The peak resident memory in kB of the ended door (wait4's ru_maxrss), with peakByRusage;
  // -1 before its end or without a launcher.
  long PeakRusageKilobytes();
  // Reads output until the door has ended, up to the seconds; false when it has not.
  bool WaitExit(double seconds);
  Clock::time_point Started() const { return started_; }
  // When the process was seen to end (its end wakes the reads at once).
  Clock::time_point Ended() const { return ended_; }

  // Keys from the caller (remote) or from the sysop's keyboard (local).
  void Send(std::string_view keys);
  // Reads output until the caller's screen (or the console's, local) shows the text, output
  // having come since the mark, and then nothing more for quietSeconds; false when the limit
  // passes first.
  bool WaitFor(std::string_view text, double quietSeconds = 1.0, double limitSeconds = 15);
  // Reads output until the door sits in a wait for input with nothing more to send.
  bool WaitUntilWaiting(double limitSeconds = 5);
  // Reads output until the door waits for a key and half a second more brings nothing (a
  // pause in the middle of a screen is a wait too, but output follows it).
  bool Settle(double limitSeconds = 15);
  // Reads output for the whole time, dropping it.
  void Drain(double seconds);
  // Waits up to the seconds for the next packet to the caller; the time it came.
  std::optional<Clock::time_point> NextCallerPacket(double seconds);
  // The descriptors the door's output comes on, for one poll over several doors; then
  // ReadWaiting takes what is there without blocking (true when something came).
  void AddOutputFds(std::vector<pollfd>& fds) const;
  bool ReadWaiting();

  // Starts counting anew; what came since the last mark.
  void Mark();
  Sent CallerSince() const { return callerSent_; }
  Sent ConsoleSince() const { return consoleSent_; }
  const std::string& CallerText() const { return callerText_; }
  // What the caller's terminal shows (remote), or the sysop's (local).
  const e2e::TerminalScreen& Screen() const { return *screen_; }
  // When the last packet to the caller came.
  Clock::time_point LastCallerPacket() const { return lastCallerPacket_; }

  // User and system CPU seconds; the peak resident memory in kB (VmHWM).
  double CpuSeconds() const;
  long PeakKilobytes() const;

 private:
  // One poll over both lines; false when nothing came in the time.
  bool PumpOnce(int timeoutMs);
  bool ReadCaller();
  bool ReadConsole();
  void TakeTelnet(std::string_view packet);
  // One line of the launcher's report, blocking; empty at its end.
  std::string ReadReportLine();

  pid_t pid_ = -1;      // the started process: the door, or its launcher
  pid_t doorPid_ = -1;  // the door itself
  int report_ = -1;     // the launcher's report: the door's pid, then its ru_maxrss
  long peakRusageKb_ = -1;
  int master_ = -1;
  int caller_ = -1;
  int pidfd_ = -1;  // readable once the process has ended
  bool remote_;
  Clock::time_point started_;
  Clock::time_point ended_;
  Clock::time_point lastCallerPacket_;
  Sent callerSent_{};
  Sent consoleSent_{};
  std::string callerText_;  // the caller's text since the mark, telnet commands taken off
  std::string consoleText_;
  // What the caller's terminal shows (remote), or the sysop's (local).
  std::unique_ptr<e2e::TerminalScreen> screen_;
  int telnetSkip_ = 0;
};

// Sends the key to the door's caller line and reads output until the text has come to the
// caller and then nothing more for a moment: the seconds from the key to the last packet of
// the answer; -1 when the text did not come in the limit.
double TimedKey(BenchDoor& door, std::string_view key, std::string_view text,
                double limitSeconds = 30);

// A program run to its end (fork, exec, wait) in the directory, its output dropped: its
// seconds; -1 when it failed.
double ProcessSeconds(const std::vector<std::string>& argv, const std::filesystem::path& cwd);

// The fastest of the figures: the one least slowed by whatever else the machine was doing.
double Fastest(const std::vector<double>& values);

// The door is asleep in a poll or select (at a prompt, or in a pause).
bool SleepsInPoll(pid_t pid);

}  // namespace pr::bench
