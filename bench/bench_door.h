// The real door for the benchmarks: a door directory, the door started on a sysop's
// pseudo-terminal and, for a remote caller, a socket on descriptor 3, with clocks for what it
// sends, how often and how much CPU and memory it takes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door_dir.h"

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

// The door as a process. The caller's socket is a sequenced-packet socket: it carries bytes
// as a stream does for the door, but each of the door's send() calls arrives as one packet,
// so that counting packets counts the calls. Telnet commands are counted as bytes (they go
// down the line) but kept out of the caller's text.
class BenchDoor {
 public:
  // remote: the caller on the socket; else the LOCAL switch. Another program may be started
  // the same way, to compare. A fake time ("1996-04-15 14:05:00") starts the door's clock
  // there, through the preloaded libfaketime.
  BenchDoor(const BenchDoorDir& dir, bool remote, const char* program = PIP_RUSH_BINARY,
            const std::string& fakeTime = "");
  ~BenchDoor();
  BenchDoor(const BenchDoor&) = delete;
  BenchDoor& operator=(const BenchDoor&) = delete;

  pid_t Pid() const { return pid_; }
  bool Alive();
  // Reads output until the door has ended, up to the seconds; false when it has not.
  bool WaitExit(double seconds);
  Clock::time_point Started() const { return started_; }
  // When the process was seen to end (its end wakes the reads at once).
  Clock::time_point Ended() const { return ended_; }

  // Keys from the caller (remote) or from the sysop's keyboard (local).
  void Send(std::string_view keys);
  // Reads output until text has come to the caller (or the console, local) since the mark
  // and then nothing more for quietSeconds; false when the limit passes first.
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

  // Starts counting anew; what came since the last mark.
  void Mark();
  Sent CallerSince() const { return callerSent_; }
  Sent ConsoleSince() const { return consoleSent_; }
  const std::string& CallerText() const { return callerText_; }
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

  pid_t pid_ = -1;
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
  int telnetSkip_ = 0;
};

// The door is asleep in a poll or select (at a prompt, or in a pause).
bool SleepsInPoll(pid_t pid);

}  // namespace pr::bench
