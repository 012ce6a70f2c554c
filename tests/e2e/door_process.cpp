#include "door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pr::e2e {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point Deadline(double seconds) {
  return Clock::now() + std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6));
}

int MillisecondsTo(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count()) + 1;
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Telnet's interpret-as-command byte and the commands that carry an option byte.
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

}  // namespace

std::string ExitStatus::Describe() const {
  switch (kind) {
    case Kind::kExited: return "exit status " + std::to_string(value);
    case Kind::kSignalled: return std::string("killed by signal ") + strsignal(value);
    case Kind::kRunning: break;
  }
  return "still running";
}

void PrintTo(const ExitStatus& status, std::ostream* out) { *out << status.Describe(); }

std::string FakeTimeLibrary() {
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1",
                           "/usr/local/lib/faketime/libfaketime.so.1"})
    if (access(path, R_OK) == 0) return path;
  return {};
}

DoorProcess::DoorProcess(DoorOptions options) : options_(std::move(options)) {
  // A caller line that is gone must show up as a failed write here, not end the tests.
  signal(SIGPIPE, SIG_IGN);
  screen_ = std::make_unique<TerminalScreen>(TerminalScreen::Encoding::kUtf8);
  screen_->OnReply([this](std::string_view reply) {
    if (masterOpen_) WriteAll(master_, reply);
  });
  if (options_.caller != CallerKind::kNone) {
    callerScreen_ = std::make_unique<TerminalScreen>(TerminalScreen::Encoding::kCp437);
    callerScreen_->OnReply([this](std::string_view reply) {
      if (callerOpen_) WriteAll(caller_, reply);
    });
  }
  Start();
}

DoorProcess::~DoorProcess() {
  if (!status_ && pid_ > 0) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) close(master_);
  if (caller_ >= 0) close(caller_);
  if (pidfd_ >= 0) close(pidfd_);
}

void DoorProcess::Start() {
  int callerSlave = -1;
  if (options_.caller == CallerKind::kPty) {
    if (openpty(&caller_, &callerSlave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    // A BBS hands the door its line in raw mode.
    termios raw{};
    tcgetattr(callerSlave, &raw);
    cfmakeraw(&raw);
    tcsetattr(callerSlave, TCSANOW, &raw);
  } else if (options_.caller == CallerKind::kTelnetSocket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) Fail("socketpair");
    caller_ = pair[0];
    callerSlave = pair[1];
  }
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) Fail("forkpty");
  if (pid_ == 0) ExecChild(callerSlave);
  masterOpen_ = true;
  SetNonBlocking(master_);
  if (callerSlave >= 0) {
    close(callerSlave);
    SetNonBlocking(caller_);
    callerOpen_ = true;
  }
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

void DoorProcess::ExecChild(int callerSlave) {
  if (!options_.dir.empty() && chdir(options_.dir.c_str()) != 0) _exit(126);
  if (callerSlave >= 0) {
    if (options_.callerFd == 0) {
      dup2(callerSlave, 0);
      dup2(callerSlave, 1);
    } else {
      dup2(callerSlave, options_.callerFd);
    }
  }
  int keep = options_.callerFd;
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keep) close(fd);

  signal(SIGPIPE, SIG_DFL);
  setenv("TERM", "xterm-256color", 1);
  unsetenv("NO_COLOR");
  unsetenv("COLUMNS");
  unsetenv("LINES");
  for (const auto& [name, value] : options_.env) setenv(name.c_str(), value.c_str(), 1);

  std::vector<std::string> words{options_.program};
  words.insert(words.end(), options_.args.begin(), options_.args.end());
  if (!options_.fakeTime.empty()) {
    std::string library = FakeTimeLibrary();
    if (!library.empty()) {
      // Preloaded directly, the door is this very process: its exit status and its CPU time
      // are its own, not a wrapper's.
      setenv("LD_PRELOAD", library.c_str(), 1);
      setenv("FAKETIME", ("@" + options_.fakeTime).c_str(), 1);
      setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
      setenv("DONT_FAKE_MONOTONIC", "1", 1);
    } else {
      words.insert(words.begin(), {"faketime", options_.fakeTime});
    }
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  dprintf(2, "cannot start %s: %s\n", argv[0], std::strerror(errno));
  _exit(127);
}

void DoorProcess::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      poll(&out, 1, 100);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // the other side is gone
    }
  }
}

void DoorProcess::Send(std::string_view keys) {
  if (masterOpen_) WriteAll(master_, keys);
}

void DoorProcess::SendCaller(std::string_view bytes) {
  if (!callerOpen_) return;
  if (options_.caller != CallerKind::kTelnetSocket) return WriteAll(caller_, bytes);
  std::string escaped;
  for (char c : bytes) {
    escaped += c;
    if (static_cast<uint8_t>(c) == kIac) escaped += c;
  }
  WriteAll(caller_, escaped);
}

void DoorProcess::HangUp() {
  if (caller_ >= 0) close(caller_);
  caller_ = -1;
  callerOpen_ = false;
}

void DoorProcess::ReadSysop() {
  char buffer[8192];
  for (;;) {
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      transcript_.append(buffer, static_cast<size_t>(n));
      screen_->Feed(std::string_view(buffer, static_cast<size_t>(n)));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    masterOpen_ = false;  // EIO: nobody holds the terminal any more
    return;
  }
}

void DoorProcess::ReadCaller() {
  char buffer[8192];
  for (;;) {
    ssize_t n = read(caller_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      callerOpen_ = false;
      return;
    }
    std::string data(buffer, static_cast<size_t>(n));
    if (options_.caller == CallerKind::kTelnetSocket) {
      // Take the door's telnet commands off the stream, keeping the data bytes.
      std::string plain;
      for (char c : data) {
        uint8_t b = static_cast<uint8_t>(c);
        std::string& p = telnetPending_;
        if (p.empty()) {
          if (b == kIac) p += c; else plain += c;
        } else if (p.size() == 1 && static_cast<uint8_t>(p[0]) == kIac) {
          if (b == kIac) { plain += c; p.clear(); }
          else if (b >= kWill && b <= kDont) p += c;
          else if (b == kSb) p += c;
          else p.clear();
        } else if (static_cast<uint8_t>(p[1]) != kSb) {
          p.clear();  // the option byte of WILL/WONT/DO/DONT
        } else {
          p += c;
          if (b == kSe && static_cast<uint8_t>(p[p.size() - 2]) == kIac) p.clear();
        }
      }
      data = plain;
    }
    callerTranscript_ += data;
    callerScreen_->Feed(data);
  }
}

void DoorProcess::Reap(bool block) {
  if (status_ || pid_ <= 0) return;
  int raw = 0;
  pid_t got = waitpid(pid_, &raw, block ? 0 : WNOHANG);
  if (got != pid_) return;
  if (WIFEXITED(raw)) status_ = ExitStatus::Exited(WEXITSTATUS(raw));
  else if (WIFSIGNALED(raw)) status_ = ExitStatus::Signalled(WTERMSIG(raw));
}

bool DoorProcess::PumpOnce(int timeoutMs) {
  pollfd fds[3];
  int n = 0, sysopAt = -1, callerAt = -1, exitAt = -1;
  if (masterOpen_) {
    sysopAt = n;
    fds[n++] = {master_, POLLIN, 0};
  }
  if (callerOpen_) {
    callerAt = n;
    fds[n++] = {caller_, POLLIN, 0};
  }
  if (!status_ && pidfd_ >= 0) {
    exitAt = n;
    fds[n++] = {pidfd_, POLLIN, 0};
  }
  if (n == 0 && status_) return false;
  // Without a process descriptor the exit is looked for at least every 50 ms.
  if (pidfd_ < 0 && !status_ && (timeoutMs < 0 || timeoutMs > 50)) timeoutMs = 50;
  int ready = poll(fds, static_cast<nfds_t>(n), timeoutMs);
  if (ready < 0 && errno != EINTR) Fail("poll");
  if (ready > 0) {
    if (sysopAt >= 0 && fds[sysopAt].revents) ReadSysop();
    if (callerAt >= 0 && fds[callerAt].revents) ReadCaller();
  }
  if (exitAt >= 0 ? (ready > 0 && fds[exitAt].revents) : !status_) Reap(false);
  return true;
}

testing::AssertionResult DoorProcess::WaitUntil(const std::function<bool()>& done,
                                                std::string_view what, double seconds) {
  auto deadline = Deadline(seconds);
  for (;;) {
    if (done()) return testing::AssertionSuccess();
    if (Clock::now() >= deadline) break;
    if (!PumpOnce(MillisecondsTo(deadline))) {
      if (done()) return testing::AssertionSuccess();
      break;  // the program is gone and its output read: nothing more can change
    }
  }
  return testing::AssertionFailure() << Failure(what);
}

testing::AssertionResult DoorProcess::WaitFor(std::string_view text, double seconds) {
  std::string wanted(text);
  return WaitUntil([&] { return screen_->Contains(wanted); }, "\"" + wanted + "\"", seconds);
}

testing::AssertionResult DoorProcess::WaitFor(
    const std::function<bool(const TerminalScreen&)>& done, std::string_view what,
    double seconds) {
  return WaitUntil([&] { return done(*screen_); }, what, seconds);
}

testing::AssertionResult DoorProcess::WaitForCaller(std::string_view text, double seconds) {
  std::string wanted(text);
  return WaitUntil([&] { return callerScreen_->Contains(wanted); },
                   "\"" + wanted + "\" on the caller's screen", seconds);
}

void DoorProcess::Drain(double seconds) {
  auto deadline = Deadline(seconds);
  while (Clock::now() < deadline)
    if (!PumpOnce(MillisecondsTo(deadline))) break;
}

ExitStatus DoorProcess::WaitExit(double seconds) {
  auto deadline = Deadline(seconds);
  while (!status_ && Clock::now() < deadline) PumpOnce(MillisecondsTo(deadline));
  if (!status_) return ExitStatus{};
  // Whatever the program wrote before it ended is still in the terminal: take it in.
  auto drainEnd = Deadline(0.5);
  while ((masterOpen_ || callerOpen_) && Clock::now() < drainEnd)
    if (!PumpOnce(MillisecondsTo(drainEnd))) break;
  return *status_;
}

testing::AssertionResult DoorProcess::ExitsCleanly(double seconds) {
  ExitStatus status = WaitExit(seconds);
  if (status == ExitStatus::Exited(0)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << Failure("exit status 0, got " + status.Describe());
}

std::string DoorProcess::Failure(std::string_view what) const {
  std::ostringstream out;
  out << "waited for " << what << " (" << (status_ ? status_->Describe() : "running")
      << "); the sysop's screen:\n"
      << screen_->Dump();
  if (callerScreen_) out << "the caller's screen:\n" << callerScreen_->Dump();
  return out.str();
}

}  // namespace pr::e2e
