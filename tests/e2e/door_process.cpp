#include "door_process.h"

#include <fcntl.h>
#include <link.h>
#include <linux/sockios.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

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
// How often WaitUntil looks again at a condition while no output comes.
constexpr int kConditionPollMs = 10;

// The AddressSanitizer runtime this process runs with, or empty. A sanitizer build links the
// tests and the door alike, and the runtime must come first among the door's preloaded
// libraries; other programs (a shell) do not link it, and hang with it preloaded.
std::string SanitizerRuntime() {
  std::string found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("/libasan.so") == std::string_view::npos) return 0;
        *static_cast<std::string*>(out) = name;
        return 1;
      },
      &found);
  return found;
}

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

const std::string& DoorBinary() {
  static const std::string program = [] {
    const char* chosen = std::getenv("PIP_RUSH_DOOR");
    return std::string(chosen && *chosen ? chosen : PIP_RUSH_BINARY);
  }();
  return program;
}

bool DoorIsOverridden() { return DoorBinary() != PIP_RUSH_BINARY; }

std::string FakeTimeLibrary() {
  // Debian's multiarch layout, where $LIB is lib/<the door's triplet>.
  if (DoorIsOverridden()) return "/usr/$LIB/faketime/libfaketime.so.1";
  for (const char* path : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                           "/usr/lib/faketime/libfaketime.so.1",
                           "/usr/local/lib/faketime/libfaketime.so.1"})
    if (access(path, R_OK) == 0) return path;
  return {};
}

CallerDevice::CallerDevice() {
  char name[64] = {};
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) Fail("openpty");
  slavePath_ = name;
  // A serial line as the door finds it: raw, the door sets its own modes.
  termios raw{};
  tcgetattr(slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave_, TCSANOW, &raw);
}

CallerDevice::~CallerDevice() {
  for (int fd : {master_, slave_})
    if (fd >= 0) close(fd);
}

std::string DoorPreload(const std::string& library) {
  const std::string runtime = SanitizerRuntime();
  return runtime.empty() ? library : runtime + ":" + library;
}

DoorProcess::DoorProcess(DoorOptions options) : options_(std::move(options)) {
  // A caller line that is gone must show up as a failed write here, not end the tests.
  signal(SIGPIPE, SIG_IGN);
  screen_ = std::make_unique<TerminalScreen>(options_.screenEncoding, options_.rows,
                                             options_.cols);
  screen_->OnReply([this](std::string_view reply) {
    if (masterOpen_) WriteAll(master_, reply);
  });
  if (options_.caller != CallerKind::kNone) {
    callerScreen_ = std::make_unique<TerminalScreen>(TerminalScreen::Encoding::kCp437);
    callerScreen_->OnReply([this](std::string_view reply) {
      if (callerOpen_) WriteAll(CallerWriteFd(), reply);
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
  for (int fd : {master_, slave_, caller_, callerWrite_, callerSlave_, callerPipeIn_, errors_,
                 errorsInChild_, pidfd_})
    if (fd >= 0) close(fd);
}

void DoorProcess::Start() {
  int callerSlave = -1;
  int namedSlave = -1;
  if (options_.caller == CallerKind::kPty && options_.callerDevice) {
    // Both ends stay here; the child closes them before it starts the door.
    caller_ = std::exchange(options_.callerDevice->master_, -1);
    namedSlave = std::exchange(options_.callerDevice->slave_, -1);
    callerDevicePath_ = options_.callerDevice->slavePath_;
  } else if (options_.caller == CallerKind::kPty) {
    if (openpty(&caller_, &callerSlave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    // A BBS hands the door its line in raw mode.
    termios raw{};
    tcgetattr(callerSlave, &raw);
    cfmakeraw(&raw);
    tcsetattr(callerSlave, TCSANOW, &raw);
  } else if (options_.caller == CallerKind::kControllingPty) {
    // A host's door runner leaves the new terminal in the modes it was made with.
    if (openpty(&caller_, &callerSlave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) Fail("pipe");
    errors_ = errors[0];
    errorsInChild_ = errors[1];
  } else if (options_.caller == CallerKind::kTelnetSocket) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) Fail("socketpair");
    caller_ = pair[0];
    callerSlave = pair[1];
  } else if (options_.caller == CallerKind::kPipe) {
    if (options_.callerFd != 0) Fail("a pipe line is standard input/output");
    int toDoor[2], fromDoor[2];
    if (pipe2(toDoor, O_CLOEXEC) != 0 || pipe2(fromDoor, O_CLOEXEC) != 0) Fail("pipe");
    callerPipeIn_ = toDoor[0];
    callerWrite_ = toDoor[1];
    caller_ = fromDoor[0];
    callerSlave = fromDoor[1];  // the door's standard output
  }
  const bool sysopTerminal = options_.caller != CallerKind::kControllingPty;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options_.rows);
  size.ws_col = static_cast<unsigned short>(options_.cols);
  if (sysopTerminal && openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Fail("openpty");
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    if (!sysopTerminal) {
      TakeCallerAsTerminal(callerSlave);
      ExecChild(-1);
    }
    close(master_);
    if (login_tty(slave_) != 0) _exit(125);
    if (options_.nullInput) {
      const int null = open("/dev/null", O_RDONLY);
      if (null < 0 || dup2(null, 0) != 0) _exit(125);
      close(null);
    }
    ExecChild(callerSlave);
  }
  masterOpen_ = sysopTerminal;
  if (sysopTerminal) SetNonBlocking(master_);
  if (errorsInChild_ >= 0) {
    close(std::exchange(errorsInChild_, -1));
    SetNonBlocking(errors_);
  }
  if (namedSlave >= 0) {
    callerSlave_ = namedSlave;
    SetNonBlocking(caller_);
    callerOpen_ = true;
  } else if (callerSlave >= 0) {
    if (options_.caller == CallerKind::kPty || options_.caller == CallerKind::kControllingPty)
      callerSlave_ = callerSlave;
    else
      close(callerSlave);
    SetNonBlocking(caller_);
    if (callerWrite_ >= 0) SetNonBlocking(callerWrite_);
    callerOpen_ = true;
  }
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
}

void DoorProcess::TakeCallerAsTerminal(int callerSlave) {
  // As a host's door runner does: a session of its own, the terminal opened by name and made
  // the controlling one, on standard input and output.
  const char* name = ttyname(callerSlave);
  if (setsid() < 0 || !name) _exit(125);
  const int tty = open(name, O_RDWR);
  if (tty < 0 || ioctl(tty, TIOCSCTTY, 0) != 0) _exit(125);
  if (dup2(tty, 0) != 0 || dup2(tty, 1) != 1 || dup2(errorsInChild_, 2) != 2) _exit(125);
}

void DoorProcess::ExecChild(int callerSlave) {
  if (!options_.dir.empty() && chdir(options_.dir.c_str()) != 0) _exit(126);
  if (callerSlave >= 0) {
    if (callerPipeIn_ >= 0) {
      dup2(callerPipeIn_, 0);
      dup2(callerSlave, 1);
    } else if (options_.callerFd == 0) {
      dup2(callerSlave, 0);
      dup2(callerSlave, 1);
    } else {
      dup2(callerSlave, options_.callerFd);
    }
  }
  const int keep = callerDevicePath_.empty() ? options_.callerFd : -1;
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
      setenv("LD_PRELOAD",
             (options_.program == DoorBinary() ? DoorPreload(library) : library).c_str(), 1);
      setenv("FAKETIME", ("@" + options_.fakeTime).c_str(), 1);
      // The monotonic clock runs with the faked one: the door measures inactivity on it.
      unsetenv("FAKETIME_DONT_FAKE_MONOTONIC");
      unsetenv("DONT_FAKE_MONOTONIC");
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

void DoorProcess::Resize(int rows, int cols) {
  if (!masterOpen_) Fail("no sysop's terminal to resize");
  // What the program drew for the old size is shown first, at that size.
  PumpOnce(0);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel signals the terminal's foreground process group (SIGWINCH) itself.
  if (ioctl(master_, TIOCSWINSZ, &size) != 0) Fail("TIOCSWINSZ");
  screen_->Resize(rows, cols);
}

void DoorProcess::Send(std::string_view keys) {
  for (const std::string& key : SplitKeys(keys)) {
    WaitUntilReady(0);
    if (!masterOpen_) return;
    WriteAll(master_, key);
    AwaitDelivery(0);
    // A lone Esc is told from the start of a key sequence by a pause after it: the next key
    // waits that pause out, or the two would read as one Alt key.
    if (key == keys::kEscape) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void DoorProcess::SendRaw(std::string_view bytes) {
  if (masterOpen_) WriteAll(master_, bytes);
}

void DoorProcess::SendCaller(std::string_view bytes) {
  for (char c : bytes) {
    WaitUntilReady(DoorCallerFd());
    if (!callerOpen_) return;
    std::string byte(1, c);
    if (options_.caller == CallerKind::kTelnetSocket && static_cast<uint8_t>(c) == kIac)
      byte += c;
    WriteAll(CallerWriteFd(), byte);
    AwaitDelivery(DoorCallerFd());
  }
}

void DoorProcess::SendCallerRaw(std::string_view bytes) {
  if (callerOpen_) WriteAll(CallerWriteFd(), bytes);
}

bool DoorProcess::FloodCaller(std::string_view bytes, double seconds) {
  return FloodCallerUntil(
      bytes, [] { return false; }, seconds);
}

bool DoorProcess::FloodCallerUntil(std::string_view bytes, const std::function<bool()>& enough,
                                   double seconds) {
  auto deadline = Deadline(seconds);
  while (!bytes.empty() && callerOpen_ && !status_) {
    if (enough()) return true;
    const ssize_t n = write(CallerWriteFd(), bytes.data(), std::min<size_t>(bytes.size(), 65536));
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;  // the line is gone
    if (Clock::now() >= deadline) return false;
    PumpOnce(1);
  }
  return bytes.empty();
}

int DoorProcess::DoorCallerFd() const {
  if (callerDevicePath_.empty()) return options_.callerFd;
  const std::string fds = "/proc/" + std::to_string(DoorPid()) + "/fd";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable).string() == callerDevicePath_)
      return std::atoi(entry.path().filename().c_str());
  }
  return -1;
}

pid_t DoorProcess::DoorPid() const {
  if (options_.fakeTime.empty() || !FakeTimeLibrary().empty()) return pid_;
  std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                         "/children");
  pid_t child = 0;
  return children >> child ? child : pid_;
}

bool DoorProcess::InputPending() const {
  int waiting = 0;
  if (slave_ >= 0 && ioctl(slave_, FIONREAD, &waiting) == 0 && waiting > 0) return true;
  for (int fd : {callerSlave_, callerPipeIn_})
    if (fd >= 0 && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) return true;
  // For a socket: what the door has not read yet of what was sent.
  if (options_.caller == CallerKind::kTelnetSocket && callerOpen_ &&
      ioctl(caller_, SIOCOUTQ, &waiting) == 0 && waiting > 0)
    return true;
  return false;
}

bool DoorProcess::WaitsForInputOn(int fd) const { return ProcessWaitsForInputOn(DoorPid(), fd); }

namespace {

// An epoll descriptor of the process that watches fd for input (its interest list is in
// /proc/<pid>/fdinfo): the console stands for its keyboard and its watchers with one.
bool EpollWatchesInput(pid_t pid, int epollFd, int fd) {
  const std::string base = "/proc/" + std::to_string(pid);
  std::error_code error;
  const auto target = std::filesystem::read_symlink(base + "/fd/" + std::to_string(epollFd), error);
  if (error || target.string() != "anon_inode:[eventpoll]") return false;
  std::ifstream info(base + "/fdinfo/" + std::to_string(epollFd));
  for (std::string word; info >> word;) {
    if (word != "tfd:") continue;
    int watched = -1;
    std::string label, events;
    if (!(info >> watched >> label >> events)) return false;
    if (watched == fd && (std::strtoul(events.c_str(), nullptr, 16) & POLLIN)) return true;
  }
  return false;
}

// The process sleeps in a poll that asks the descriptor for the events (with
// selectAndRead, also in a select or read that takes input from it).
bool ProcessSleepsOn(pid_t pid, int fd, short events, bool selectAndRead) {
  std::ifstream current("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  if (!(current >> first) || first == "running") return false;
  long number = std::strtol(first.c_str(), nullptr, 10);
  unsigned long args[6] = {};
  for (auto& arg : args) {
    std::string hex;
    if (!(current >> hex)) return false;
    arg = std::strtoul(hex.c_str(), nullptr, 16);
  }
  // The descriptors a blocked call waits on are in the door's memory.
  auto peek = [pid](unsigned long address, void* into, size_t size) {
    iovec local{into, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return process_vm_readv(pid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
  };
  bool isPoll = number == SYS_ppoll;
#ifdef SYS_poll
  isPoll = isPoll || number == SYS_poll;
#endif
  if (isPoll) {
    size_t count = std::min<unsigned long>(args[1], 64);
    std::vector<pollfd> fds(count);
    if (!peek(args[0], fds.data(), count * sizeof(pollfd))) return true;
    for (const pollfd& p : fds)
      if ((p.events & events) &&
          (p.fd == fd || ((events & POLLIN) && EpollWatchesInput(pid, p.fd, fd))))
        return true;
    return false;
  }
  if (!selectAndRead) return false;
  bool isSelect = number == SYS_pselect6;
#ifdef SYS_select
  isSelect = isSelect || number == SYS_select;
#endif
  if (isSelect) {
    if (fd >= static_cast<long>(args[0]) || args[1] == 0) return false;
    unsigned long word = 0;
    size_t bits = 8 * sizeof word;
    if (!peek(args[1] + fd / bits * sizeof word, &word, sizeof word)) return true;
    return (word >> (fd % bits)) & 1;
  }
  if (number == SYS_read) return static_cast<long>(args[0]) == fd;
  bool isEpoll = number == SYS_epoll_pwait;
#ifdef SYS_epoll_wait
  isEpoll = isEpoll || number == SYS_epoll_wait;
#endif
  return isEpoll;  // its descriptors are not to be seen from here
}

}  // namespace

bool ProcessWaitsForInputOn(pid_t pid, int fd) { return ProcessSleepsOn(pid, fd, POLLIN, true); }

bool ProcessWaitsForRoomOn(pid_t pid, int fd) { return ProcessSleepsOn(pid, fd, POLLOUT, false); }

void DoorProcess::AwaitDelivery(int fd) {
  // A pseudo-terminal passes written bytes on a moment later: until they are there, the door
  // still looks ready, and the next key would arrive together with this one.
  auto deadline = Deadline(0.1);
  while (!status_ && !InputPending() && WaitsForInputOn(fd) && Clock::now() < deadline)
    PumpOnce(1);
}

bool DoorProcess::WaitUntilReady(int fd, double seconds) {
  auto deadline = Deadline(seconds);
  for (;;) {
    if (status_) return false;
    if (!InputPending() && WaitsForInputOn(fd)) return true;
    if (Clock::now() >= deadline) return false;
    // Short polls: the door is seen as soon as it settles, and its output keeps flowing.
    PumpOnce(std::min(2, MillisecondsTo(deadline)));
  }
}

bool DoorProcess::WaitUntilStalled(int fd, double seconds) {
  auto deadline = Deadline(seconds);
  for (;;) {
    if (status_) return false;
    if (ProcessWaitsForRoomOn(DoorPid(), fd)) return true;
    if (Clock::now() >= deadline) return false;
    PumpOnce(std::min(2, MillisecondsTo(deadline)));
  }
}

void DoorProcess::CloseCallerReading() {
  callerReading_ = false;
  if (options_.caller == CallerKind::kTelnetSocket) {
    shutdown(caller_, SHUT_RD);
  } else if (options_.caller == CallerKind::kPipe && caller_ >= 0) {
    close(caller_);
    caller_ = -1;
  }
}

void DoorProcess::HangUp() {
  for (int* fd : {&caller_, &callerWrite_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  callerOpen_ = false;
}

void DoorProcess::CloseSysopTerminal() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  masterOpen_ = false;
}

double DoorProcess::CpuSeconds() const {
  std::ifstream stat("/proc/" + std::to_string(DoorPid()) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return -1;
  // The fields after the name in parentheses, which may itself hold blanks: utime and stime
  // are the 14th and 15th of the line.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int n = 3; n < 14 && fields >> field; ++n) {
  }
  long utime = 0, stime = 0;
  if (!(fields >> utime >> stime)) return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long DoorProcess::WriteCalls() const {
  std::ifstream io("/proc/" + std::to_string(DoorPid()) + "/io");
  std::string name;
  long value = 0;
  while (io >> name >> value)
    if (name == "syscw:") return value;
  return -1;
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
    if (options_.caller == CallerKind::kTelnetSocket) data = TakeTelnetCommands(data);
    callerTranscript_ += data;
    callerScreen_->Feed(data);
  }
}

void DoorProcess::ReadErrors() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(errors_, buffer, sizeof buffer);
    if (n > 0) {
      errorOutput_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    close(std::exchange(errors_, -1));
    return;
  }
}

bool DoorProcess::CallerModes(termios& modes) const {
  const bool terminal =
      options_.caller == CallerKind::kPty || options_.caller == CallerKind::kControllingPty;
  return terminal && caller_ >= 0 && tcgetattr(caller_, &modes) == 0;
}

std::string DoorProcess::TakeTelnetCommands(std::string_view data) {
  std::string plain;
  std::string& command = telnetPending_;  // a command cut off by the end of the last read
  for (char c : data) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (command.empty()) {
      if (b == kIac) command += c;
      else plain += c;
      continue;
    }
    const uint8_t second = command.size() > 1 ? static_cast<uint8_t>(command[1]) : 0;
    if (command.size() == 1) {
      if (b == kIac) {
        plain += c;  // a doubled IAC is the data byte FFh
        command.clear();
      } else if (b == kSb || (b >= kWill && b <= kDont)) {
        command += c;
      } else {
        command.clear();
      }
    } else if (second != kSb) {
      command.clear();  // the option byte of WILL, WONT, DO or DONT
    } else {
      command += c;
      if (b == kSe && static_cast<uint8_t>(command[command.size() - 2]) == kIac) command.clear();
    }
  }
  return plain;
}

void DoorProcess::Reap(bool block) {
  if (status_ || pid_ <= 0) return;
  int raw = 0;
  pid_t got = waitpid(pid_, &raw, block ? 0 : WNOHANG);
  if (got != pid_) return;
  if (WIFEXITED(raw)) status_ = ExitStatus::Exited(WEXITSTATUS(raw));
  else if (WIFSIGNALED(raw)) status_ = ExitStatus::Signalled(WTERMSIG(raw));
  // With the copies closed, the lines report their end once the last output is read.
  for (int* fd : {&slave_, &callerSlave_, &callerPipeIn_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool DoorProcess::PumpOnce(int timeoutMs) {
  pollfd fds[4];
  int n = 0, sysopAt = -1, callerAt = -1, errorsAt = -1, exitAt = -1;
  if (masterOpen_) {
    sysopAt = n;
    fds[n++] = {master_, POLLIN, 0};
  }
  if (callerOpen_ && callerReading_) {
    callerAt = n;
    fds[n++] = {caller_, POLLIN, 0};
  }
  if (errors_ >= 0) {
    errorsAt = n;
    fds[n++] = {errors_, POLLIN, 0};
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
    if (errorsAt >= 0 && fds[errorsAt].revents) ReadErrors();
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
    // A condition on the process (where it sleeps) changes without any output: it is looked
    // at again every few milliseconds, not only when output comes.
    if (!PumpOnce(std::min(MillisecondsTo(deadline), kConditionPollMs))) {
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
  if (!errorOutput_.empty()) out << "its standard error:\n" << errorOutput_;
  if (callerScreen_) out << "the caller's screen:\n" << callerScreen_->Dump();
  return out.str();
}

std::vector<std::string> SplitKeys(std::string_view keys) {
  std::vector<std::string> split;
  size_t i = 0;
  while (i < keys.size()) {
    size_t end = i + 1;
    if (keys[i] == '\x1b' && end < keys.size()) {
      if (keys[end] == '[') {
        ++end;
        while (end < keys.size() && (keys[end] < 0x40 || keys[end] > 0x7E)) ++end;
        end = std::min(end + 1, keys.size());
      } else if (keys[end] == 'O') {
        end = std::min(end + 2, keys.size());
      } else {
        ++end;
      }
    } else {
      while (end < keys.size() && (static_cast<uint8_t>(keys[end]) & 0xC0) == 0x80) ++end;
    }
    split.emplace_back(keys.substr(i, end - i));
    i = end;
  }
  return split;
}

}  // namespace pr::e2e
