/*
 * Runs the door as a child process and turns its output into counts, text, times and a screen.
 * Output enters through PumpOnce, apart from NextCallerPacket, which reads the caller's socket
 * directly; WaitFor, WaitUntilWaiting, Settle, Drain and WaitExit are loops around PumpOnce with
 * different stopping rules. The process ids carry the state of the run: Alive reaps the started
 * process and sets pid_ to -1, after which nothing signals it again. Mark must come before the key
 * whose answer is measured, because WaitFor and the counters look only at what came since.
 */
#include "bench_door.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "door_process.h"

namespace pr::bench {

namespace {

// WILL, WONT, DO and DONT are the consecutive values 251 to 254, so TakeTelnet tests them as one
// range.
constexpr uint8_t kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

}  // namespace

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

BenchDoorDir::BenchDoorDir(bool remote) {
  Remove("PIP-RUSH.ANS");
  Remove("PIP-RUSH.ASC");
  std::vector<std::string> config = e2e::StandardConfig();
  config[0] = remote ? "FD3" : "0";
  config[11] = "1";  // one hand a day: the next visit is offered the calendar
  WriteConfig(config);
  e2e::DoorSysCaller caller;
  caller.local = !remote;
  caller.minutes = 60;
  Write("DOOR.SYS", e2e::CrLfText(e2e::DoorSysLines(caller)));
}

BenchDoor::BenchDoor(const e2e::DoorDir& dir, bool remote, const char* program,
                     const std::string& fakeTime)
    : BenchDoor(dir, remote, DoorStart{.program = program, .fakeTime = fakeTime}) {}

BenchDoor::BenchDoor(const e2e::DoorDir& dir, bool remote, DoorStart start)
    : remote_(remote),
      screen_(std::make_unique<e2e::TerminalScreen>(remote ? e2e::TerminalScreen::Encoding::kCp437
                                                           : e2e::TerminalScreen::Encoding::kUtf8)) {
  const std::string fakeTimeLibrary = start.fakeTime.empty() ? "" : e2e::FakeTimeLibrary();
  // Stops before anything is forked, as the door would otherwise run on the real clock.
  if (!start.fakeTime.empty() && fakeTimeLibrary.empty()) Fail("libfaketime is not installed");
  int pair[2] = {-1, -1};
  if (remote && socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair) != 0) Fail("socketpair");
  int report[2] = {-1, -1};
  // Close-on-exec drops the original pipe ends at execv. The copy made by dup2 does not carry the
  // flag, so that one alone reaches the launcher.
  if (start.peakByRusage && pipe2(report, O_CLOEXEC) != 0) Fail("pipe");
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) Fail("openpty");
  // Taken before the fork, so times measured from Started() include the fork and the exec.
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Out of the way of the descriptors placed below.
    const int reportHigh = start.peakByRusage ? fcntl(report[1], F_DUPFD, 200) : -1;
    close(master_);
    // Puts the slave on descriptors 0 to 2 as the controlling terminal and closes the original.
    // This has to precede the dup2 calls below, since the slave's own number might be 3 or 4.
    if (login_tty(slave) != 0) _exit(125);
    if (remote) {
      close(pair[0]);
      if (dup2(pair[1], 3) < 0) _exit(125);
    }
    // The launcher's report goes on the descriptor after the caller's.
    const int reportFd = remote ? 4 : 3;
    if (start.peakByRusage && dup2(reportHigh, reportFd) < 0) _exit(125);
    // Keeps only what the program is meant to have: a remote door without a launcher keeps 0 to 3
    // and closes from 4, with one it closes from 5. Lines of other doors inherited from this
    // process would otherwise stay open here after their owner closed them.
    for (int fd = start.peakByRusage ? reportFd + 1 : reportFd; fd < 1024; ++fd) close(fd);
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    unsetenv("NO_COLOR");
    // Applied after TERM and NO_COLOR, so an entry in env can override either.
    for (const auto& [name, value] : start.env) setenv(name.c_str(), value.c_str(), 1);
    if (!fakeTimeLibrary.empty()) {
      setenv("LD_PRELOAD", e2e::DoorPreload(fakeTimeLibrary).c_str(), 1);
      // The leading @ makes the faked clock start at that time and run on; a bare time would hold
      // it still.
      setenv("FAKETIME", ("@" + start.fakeTime).c_str(), 1);
      // The monotonic clock runs with the faked one: the door measures its pauses on it.
      unsetenv("FAKETIME_DONT_FAKE_MONOTONIC");
      unsetenv("DONT_FAKE_MONOTONIC");
    }
    std::vector<std::string> words;
    if (start.peakByRusage) words = {PIP_RUSH_BENCH_LAUNCHER, std::to_string(reportFd)};
    words.push_back(start.program);
    if (!remote) words.push_back("LOCAL");
    std::vector<char*> argv;
    // The pointers lead into words, which must not grow from here on: another push_back could move
    // the strings.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // With the slave closed here, reading the master fails once the door's side is gone, instead of
  // waiting on our own copy.
  close(slave);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (remote) {
    close(pair[1]);
    caller_ = pair[0];
  }
  doorPid_ = pid_;
  if (start.peakByRusage) {
    // Only the child's side may hold the write end, or ReadReportLine would never see the end of
    // the pipe if the launcher died early.
    close(report[1]);
    report_ = report[0];
    const std::string first = ReadReportLine();
    if (first.empty()) Fail("the launcher did not start the door");
    doorPid_ = static_cast<pid_t>(std::stol(first));
  }
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

std::string BenchDoor::ReadReportLine() {
  std::string line;
  char c = 0;
  for (;;) {
    // One byte at a time, so that nothing after the newline is consumed: the line for
    // PeakRusageKilobytes stays in the pipe until it is asked for.
    const ssize_t n = read(report_, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || c == '\n') return line;
    line += c;
  }
}

void BenchDoor::Kill() {
  // Signals the door and not its launcher, which has to outlive it to report the memory figure.
  if (doorPid_ > 0 && Alive()) kill(doorPid_, SIGKILL);
  WaitExit(10);
}

long BenchDoor::PeakRusageKilobytes() {
  // The second line is read only after the started process has been reaped, so the blocking read
  // is not left waiting on a running door. The figure is kept because the line can be read only
  // once.
  if (report_ < 0 || Alive()) return peakRusageKb_;
  if (peakRusageKb_ < 0) {
    const std::string line = ReadReportLine();
    if (!line.empty()) peakRusageKb_ = std::stol(line);
  }
  return peakRusageKb_;
}

BenchDoor::~BenchDoor() {
  if (pid_ > 0) {
    // Killing the launcher alone would leave the door running. When Alive has already reaped the
    // process, pid_ is -1 and no signal is sent to a number that may have been reused.
    if (doorPid_ != pid_) kill(doorPid_, SIGKILL);
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (caller_ >= 0) close(caller_);
  if (pidfd_ >= 0) close(pidfd_);
  if (report_ >= 0) close(report_);
}

bool BenchDoor::Alive() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    ended_ = Clock::now();
    pid_ = -1;
    return false;
  }
  return true;
}

bool BenchDoor::WaitExit(double seconds) {
  const auto start = Clock::now();
  while (Alive()) {
    if (SecondsSince(start) > seconds) return false;
    // Output is read while waiting, since a door blocked on a full terminal or socket buffer could
    // not end.
    PumpOnce(10);
  }
  return true;
}

void BenchDoor::Send(std::string_view keys) {
  // One packet a key, as a caller types them.
  for (char key : keys) {
    if (remote_) {
      std::string packet(1, key);
      // Telnet doubles a data byte of 255, so that key goes out as 255 255 in one packet. The
      // console line takes it as it is.
      if (static_cast<uint8_t>(key) == kIac) packet += key;
      if (send(caller_, packet.data(), packet.size(), MSG_NOSIGNAL) < 0) Fail("send to door");
    } else if (write(master_, &key, 1) != 1) {
      Fail("write to door");
    }
  }
}

// The screen and telnetSkip_ are left alone: old text stays visible, and a command cut in two by
// the mark is still skipped to its end.
void BenchDoor::Mark() {
  callerSent_ = {};
  consoleSent_ = {};
  callerText_.clear();
  consoleText_.clear();
}

void BenchDoor::TakeTelnet(std::string_view packet) {
  for (char ch : packet) {
    const auto c = static_cast<uint8_t>(ch);
    // telnetSkip_ is a member because a command may span packets: 0 is plain text, 1 follows IAC,
    // 2 awaits an option and -1 is inside a subnegotiation. The bytes 255 251 1 65 go through 1, 2
    // and 0 and leave only "A".
    if (telnetSkip_ == -1) {  // inside a subnegotiation: up to IAC SE
      if (c == kSe) telnetSkip_ = 0;
      continue;
    }
    if (telnetSkip_ == 1) {  // the byte after IAC
      if (c == kIac) callerText_ += ch;
      telnetSkip_ = c >= kWill && c <= kDont ? 2 : c == kSb ? -1 : 0;
      continue;
    }
    if (telnetSkip_ == 2) {  // the option of WILL, WONT, DO, DONT
      telnetSkip_ = 0;
      continue;
    }
    if (c == kIac)
      telnetSkip_ = 1;
    else
      callerText_ += ch;
  }
}

bool BenchDoor::ReadCaller() {
  char packet[65536];
  const ssize_t n = recv(caller_, packet, sizeof packet, MSG_DONTWAIT);
  if (n <= 0) return false;
  lastCallerPacket_ = Clock::now();
  ++callerSent_.writes;
  callerSent_.bytes += static_cast<size_t>(n);
  // Only the new part goes to the screen: with 40 characters held and 10 added, Feed gets those
  // from 40 on.
  const size_t before = callerText_.size();
  TakeTelnet(std::string_view(packet, static_cast<size_t>(n)));
  screen_->Feed(std::string_view(callerText_).substr(before));
  return true;
}

bool BenchDoor::ReadConsole() {
  char buffer[65536];
  const ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;
  ++consoleSent_.writes;
  consoleSent_.bytes += static_cast<size_t>(n);
  // A remote door's console is read and counted, which keeps it from filling up, but the screen
  // belongs to the caller.
  if (!remote_) {
    consoleText_.append(buffer, static_cast<size_t>(n));
    screen_->Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }
  return true;
}

bool BenchDoor::PumpOnce(int timeoutMs) {
  // The caller comes last so that a local door can leave it out with a count of 2. The pidfd never
  // counts as output; it cuts the wait short when the process ends.
  pollfd fds[3] = {{master_, POLLIN, 0}, {pidfd_, POLLIN, 0}, {caller_, POLLIN, 0}};
  if (poll(fds, remote_ ? 3 : 2, timeoutMs) <= 0) return false;
  bool any = false;
  if (fds[0].revents & POLLIN) any |= ReadConsole();
  if (remote_ && (fds[2].revents & POLLIN)) any |= ReadCaller();
  // Gone, and nothing more to read: let the time pass.
  if (!any && !Alive()) poll(nullptr, 0, timeoutMs);
  return any;
}

bool BenchDoor::WaitFor(std::string_view text, double quietSeconds, double limitSeconds) {
  const auto start = Clock::now();
  auto shown = [&] {
    const size_t since = remote_ ? callerSent_.bytes : consoleSent_.bytes;
    return since > 0 && screen_->Contains(text);
  };
  while (!shown()) {
    if (SecondsSince(start) > limitSeconds) return false;
    PumpOnce(20);
  }
  // The limit runs from the start and covers the quiet time too: with 1 second of quiet and a
  // limit of 15, text that appears at 14.5 seconds still gives false.
  auto last = Clock::now();
  while (SecondsSince(last) < quietSeconds) {
    if (SecondsSince(start) > limitSeconds) return false;
    if (PumpOnce(10)) last = Clock::now();
  }
  return true;
}

bool BenchDoor::WaitUntilWaiting(double limitSeconds) {
  const auto start = Clock::now();
  for (;;) {
    while (PumpOnce(0)) {
    }
    // Asks about doorPid_, because pid_ may be the launcher.
    if (SleepsInPoll(doorPid_)) {
      // Asleep with nothing left to read: settled, unless a last write is still on its way.
      if (!PumpOnce(1)) return true;
    }
    if (SecondsSince(start) > limitSeconds || !Alive()) return false;
  }
}

bool BenchDoor::Settle(double limitSeconds) {
  const auto start = Clock::now();
  for (;;) {
    if (!WaitUntilWaiting(limitSeconds)) return false;
    const size_t before = callerSent_.bytes + consoleSent_.bytes;
    Drain(0.5);
    // Bytes from either side during the half second mean it was only a pause, and the round starts
    // over.
    if (callerSent_.bytes + consoleSent_.bytes == before && SleepsInPoll(doorPid_)) return true;
    if (SecondsSince(start) > limitSeconds) return false;
  }
}

void BenchDoor::Drain(double seconds) {
  const auto start = Clock::now();
  // The extra millisecond keeps the last stretch from spinning: 0.0004 seconds left would truncate
  // to a timeout of 0, and becomes 1.
  for (double left = seconds; left > 0; left = seconds - SecondsSince(start))
    PumpOnce(static_cast<int>(left * 1000) + 1);
}

std::optional<Clock::time_point> BenchDoor::NextCallerPacket(double seconds) {
  pollfd in{caller_, POLLIN, 0};
  if (poll(&in, 1, static_cast<int>(seconds * 1000)) <= 0) return std::nullopt;
  // Taken before ReadCaller, so the cost of parsing and drawing the packet stays out of the
  // latency.
  const auto at = Clock::now();
  ReadCaller();
  return at;
}

void BenchDoor::AddOutputFds(std::vector<pollfd>& fds) const {
  fds.push_back({master_, POLLIN, 0});
  if (remote_) fds.push_back({caller_, POLLIN, 0});
}

bool BenchDoor::ReadWaiting() {
  bool any = false;
  while (PumpOnce(0)) any = true;
  return any;
}

double BenchDoor::CpuSeconds() const {
  clockid_t id;
  timespec ts{};
  if (clock_getcpuclockid(doorPid_, &id) != 0 || clock_gettime(id, &ts) != 0) return -1;
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

long BenchDoor::PeakKilobytes() const {
  std::ifstream status("/proc/" + std::to_string(doorPid_) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

double TimedKey(BenchDoor& door, std::string_view key, std::string_view text,
                double limitSeconds) {
  // Without the mark, earlier output would already satisfy WaitFor. The 0.05 seconds of quiet are
  // not in the result, which ends at the last caller packet; only a remote door sets that time.
  door.Mark();
  const Clock::time_point sent = Clock::now();
  door.Send(key);
  if (!door.WaitFor(text, 0.05, limitSeconds)) return -1;
  return std::chrono::duration<double>(door.LastCallerPacket() - sent).count();
}

double ProcessSeconds(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
  std::vector<char*> words;
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // A program that reads its input gets end of file at once; error output is not redirected.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execvp(words[0], words.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  const double seconds = SecondsSince(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double Fastest(const std::vector<double>& values) {
  return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

bool SleepsInPoll(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  // The kernel writes the word "running" here for a process that is not blocked, so the number
  // fails to parse and the answer is false.
  if (!(file >> number)) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may contain one itself, so the last is sought: in
  // "12 (a) b) S 1" the state is two characters after it.
  const size_t close = all.rfind(')');
  const bool sleeping =
      close != std::string::npos && all.size() > close + 2 && all[close + 2] == 'S';
  bool poll = number == SYS_ppoll || number == SYS_pselect6;
#ifdef SYS_poll
  poll = poll || number == SYS_poll || number == SYS_select;
#endif
  return sleeping && poll;
}

}  // namespace pr::bench
