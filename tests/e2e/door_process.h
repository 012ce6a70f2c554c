// The real program in a pseudo-terminal (the sysop's console), optionally with a caller on a
// second line, or with the caller's terminal as its only one, as a host's door runner starts
// it; read back through terminal screens.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_screen.h"

namespace pr::e2e {

// A step of a test waits at most this long for the door to get somewhere.
inline constexpr double kStepSeconds = 5.0;

// Keys as an xterm sends them.
namespace keys {
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEscape = "\x1b";
inline constexpr std::string_view kBackspace = "\x7f";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kF2 = "\x1bOQ";
inline constexpr std::string_view kF7 = "\x1b[18~";
inline constexpr std::string_view kF10 = "\x1b[21~";
inline constexpr std::string_view kAltK = "\x1bk";
inline constexpr std::string_view kUp = "\x1b[A";
inline constexpr std::string_view kDown = "\x1b[B";
inline constexpr std::string_view kRight = "\x1b[C";
inline constexpr std::string_view kLeft = "\x1b[D";
inline constexpr std::string_view kHome = "\x1b[H";
inline constexpr std::string_view kEnd = "\x1b[F";
inline constexpr std::string_view kPageUp = "\x1b[5~";
inline constexpr std::string_view kPageDown = "\x1b[6~";
inline constexpr std::string_view kInsert = "\x1b[2~";
inline constexpr std::string_view kDelete = "\x1b[3~";
}  // namespace keys

struct ExitStatus {
  enum class Kind { kExited, kSignalled, kRunning };
  Kind kind = Kind::kRunning;
  int value = 0;  // the exit code, or the signal

  static ExitStatus Exited(int code) { return {Kind::kExited, code}; }
  static ExitStatus Signalled(int signal) { return {Kind::kSignalled, signal}; }
  bool operator==(const ExitStatus&) const = default;
  std::string Describe() const;
};
void PrintTo(const ExitStatus& status, std::ostream* out);

enum class CallerKind {
  kNone,          // no caller line: local play, or a caller the door does not reach
  kPty,           // a serial-like line: a raw pseudo-terminal
  kTelnetSocket,  // a socket; telnet commands from the door are taken off the stream
  kPipe,          // two pipes, one each way: always on standard input/output
  // The caller's pseudo-terminal as host door runners hand it over: the door's controlling
  // terminal (a session of its own) and its standard input/output, in the modes a new
  // terminal has; standard error a pipe (ErrorOutput). There is no sysop's terminal.
  kControllingPty,
};

// A caller's pseudo-terminal made before the door starts, raw as a serial line: the test names
// its slave in the configuration and the door opens it by name, as it opens a serial device;
// the door inherits nothing of it. The DoorProcess it is given to takes both ends over.
class CallerDevice {
 public:
  CallerDevice();
  ~CallerDevice();
  CallerDevice(const CallerDevice&) = delete;
  CallerDevice& operator=(const CallerDevice&) = delete;
  const std::string& SlavePath() const { return slavePath_; }

 private:
  friend class DoorProcess;
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// The door under test: the program PIP_RUSH_DOOR names (another build of it, such as a
// release or one of another processor that binfmt_misc hands to qemu-user), else this build's.
const std::string& DoorBinary();
// The door under test is not this build's.
bool DoorIsOverridden();

struct DoorOptions {
  std::filesystem::path dir;       // the working directory
  std::vector<std::string> args;   // the command tail, word by word
  std::string fakeTime;            // "1996-04-01 14:05:00": the clock starts there and runs
  std::map<std::string, std::string> env;
  CallerKind caller = CallerKind::kNone;
  int callerFd = 0;                // 0: the caller's line is standard input/output
  // With kPty: the line the door opens by name instead of inheriting one (callerFd unused).
  std::shared_ptr<CallerDevice> callerDevice;
  bool nullInput = false;          // standard input is /dev/null (output stays the terminal)
  // What the program's terminal shows: the door's console mirrors as UTF-8; a telnet client
  // passes the door's CP437 on as it is.
  TerminalScreen::Encoding screenEncoding = TerminalScreen::Encoding::kUtf8;
  std::string program = DoorBinary();
  // The size of the sysop's terminal.
  int rows = 25;
  int cols = 80;
};

class DoorProcess {
 public:
  explicit DoorProcess(DoorOptions options);
  ~DoorProcess();  // kills what is still running
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // The sysop's terminal and keyboard. The door drops local keys typed while it is busy (each
  // input starts by draining the keyboard), so each key is sent once the door waits for
  // input and has taken the key before.
  const TerminalScreen& Screen() const { return *screen_; }
  void Send(std::string_view keys);
  // The bytes at once, typed ahead of the door.
  void SendRaw(std::string_view bytes);
  // The sysop's terminal takes a new size: the kernel tells the program with SIGWINCH.
  void Resize(int rows, int cols);
  // Bytes written on the sysop's terminal by something else than the program (another
  // program, a message from the system): the terminal shows them, the program knows nothing.
  void Scribble(std::string_view bytes) { screen_->Feed(bytes); }
  // Everything the program wrote to the sysop's terminal so far, raw.
  const std::string& Transcript() const { return transcript_; }

  // The caller's terminal and keyboard; only with a caller line. Byte by byte, each once the
  // door waits for input.
  const TerminalScreen& CallerScreen() const { return *callerScreen_; }
  void SendCaller(std::string_view bytes);
  void SendCallerRaw(std::string_view bytes);
  // Writes the bytes as fast as the line takes them, reading the door's output meanwhile;
  // false when the door stopped taking them before the seconds passed.
  bool FloodCaller(std::string_view bytes, double seconds = kStepSeconds);
  // The same, but done (true) as soon as the condition holds, the rest left unwritten.
  bool FloodCallerUntil(std::string_view bytes, const std::function<bool()>& enough,
                        double seconds = kStepSeconds);
  const std::string& CallerTranscript() const { return callerTranscript_; }
  // What the door wrote to standard error (kControllingPty).
  const std::string& ErrorOutput() const { return errorOutput_; }
  // The modes of the caller's terminal now, as the door's side of it sees them; false when
  // they cannot be read (no caller's terminal, or it is closed).
  bool CallerModes(termios& modes) const;
  // The door's descriptor for the caller's line: callerFd, or the one the door opened the
  // named device on (-1 while it has not).
  int DoorCallerFd() const;
  // Drops the caller's line as a modem losing carrier would; a pseudo-terminal is closed on
  // the test's side, as a host closes it when the caller drops.
  void HangUp();
  // The caller's reading end goes away while his keys may still come: a pipe closed, a
  // socket shut down for reading. The door learns it only from its writes.
  void CloseCallerReading();
  // The caller keeps his line but reads nothing more from it (a stalled client).
  void StopReadingCaller() { callerReading_ = false; }
  // Closes the sysop's terminal, as closing his terminal window does: the door's controlling
  // terminal hangs up.
  void CloseSysopTerminal();
  // The write calls the door has made so far (all descriptors), from /proc.
  long WriteCalls() const;
  // The processor time the door has used so far (user and system), from /proc; -1 when gone.
  double CpuSeconds() const;

  // Reads the program's output until the condition holds or the seconds pass.
  testing::AssertionResult WaitFor(std::string_view text, double seconds = kStepSeconds);
  testing::AssertionResult WaitFor(const std::function<bool(const TerminalScreen&)>& done,
                                   std::string_view what, double seconds = kStepSeconds);
  testing::AssertionResult WaitForCaller(std::string_view text,
                                         double seconds = kStepSeconds);
  testing::AssertionResult WaitUntil(const std::function<bool()>& done, std::string_view what,
                                     double seconds = kStepSeconds);
  // Reads output for the whole time given (for measurements, not for tests).
  void Drain(double seconds);

  ExitStatus WaitExit(double seconds = kStepSeconds);
  // Exit status 0 within the time, else a failure that shows the status and the screen.
  testing::AssertionResult ExitsCleanly(double seconds = kStepSeconds);
  bool Running() const { return !status_; }
  // The started process (the door itself, unless faketime runs as a wrapper).
  pid_t Pid() const { return pid_; }
  // The door's own process: the started one, or the wrapper's child.
  pid_t DoorPid() const;
  // The door sits in a wait for input on the descriptor (its keyboard 0, or the caller's
  // line) and has read every byte sent so far; false after the seconds. Output is read
  // meanwhile.
  bool WaitUntilReady(int fd, double seconds = 2.0);
  // The door sits in a wait for room to write on the descriptor; false after the seconds.
  bool WaitUntilStalled(int fd, double seconds = kStepSeconds);

 private:
  void Start();
  void ExecChild(int callerSlave);
  // In the child of a kControllingPty door: the caller's terminal becomes its own.
  void TakeCallerAsTerminal(int callerSlave);
  // One poll over every line and the process; false when nothing is left to wait for.
  bool PumpOnce(int timeoutMs);
  void ReadSysop();
  void ReadCaller();
  void ReadErrors();
  // The door's telnet negotiation taken off the caller's stream; the data bytes stay.
  std::string TakeTelnetCommands(std::string_view data);
  void Reap(bool block);
  void WriteAll(int fd, std::string_view bytes);
  int CallerWriteFd() const { return callerWrite_ >= 0 ? callerWrite_ : caller_; }
  bool InputPending() const;
  // Until the bytes just sent are with the door (waiting to be read, or read).
  void AwaitDelivery(int fd);
  // Asleep in a poll, select or read that takes input from the descriptor.
  bool WaitsForInputOn(int fd) const;
  std::string Failure(std::string_view what) const;

  DoorOptions options_;
  std::unique_ptr<TerminalScreen> screen_;
  std::unique_ptr<TerminalScreen> callerScreen_;
  std::string transcript_;
  std::string callerTranscript_;
  std::string telnetPending_;
  pid_t pid_ = -1;
  int master_ = -1;
  int slave_ = -1;        // kept to see whether the door has read its keys
  int caller_ = -1;       // the caller's end: read, and written unless callerWrite_ is set
  int callerWrite_ = -1;  // the caller's writing end when the line is two pipes
  int callerSlave_ = -1;  // likewise, for a caller on a pseudo-terminal
  int callerPipeIn_ = -1;  // a kPipe line in the child: the door's standard input
  int errors_ = -1;        // the reading end of the door's standard error (kControllingPty)
  int errorsInChild_ = -1;
  std::string errorOutput_;
  std::string callerDevicePath_;  // the slave the door opens by name
  int pidfd_ = -1;
  bool masterOpen_ = false;
  bool callerOpen_ = false;
  bool callerReading_ = true;
  std::optional<ExitStatus> status_;
};

// The process sits in a poll, select or read that takes input from the descriptor.
bool ProcessWaitsForInputOn(pid_t pid, int fd);
// The process sits in a poll for room to write on the descriptor.
bool ProcessWaitsForRoomOn(pid_t pid, int fd);

// Keys one by one: an escape sequence, or one character.
std::vector<std::string> SplitKeys(std::string_view keys);

// The libfaketime library preloaded for a fixed start time, or empty when only the faketime
// command is installed. For a door of PIP_RUSH_DOOR, the copy of the door's own processor:
// the dynamic loader puts its multiarch directory for $LIB.
std::string FakeTimeLibrary();
// The LD_PRELOAD list that puts the library under the door itself: in a sanitizer build the
// sanitizer's runtime must come first. Only for the door: a shell hangs with that runtime.
std::string DoorPreload(const std::string& library);

}  // namespace pr::e2e
