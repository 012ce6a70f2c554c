/*
 * Runs a door without a terminal to its end, or to a time limit, and collects its two output
 * streams and how it ended. RunDetached makes the pipes and the input, then forks. StartInChild
 * puts them on descriptors 0 to 2, sets the environment and replaces itself with the door. The
 * parent reads both pipes until they close, then reaps the child, with one deadline for both
 * steps.
 */
#include "detached_door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace pr::e2e {

namespace {

// Each failed step has its own exit status: 124 no faketime library, 125 descriptors, 126
// directory, 127 exec.
[[noreturn]] void StartInChild(const DoorOptions& options, int input, int out, int err) {
  setsid();  // no controlling terminal: the host runs its doors detached
  if (dup2(input, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
  // An ignored signal stays ignored across exec, and DoorProcess ignores SIGPIPE in the test
  // process.
  signal(SIGPIPE, SIG_DFL);
  unsetenv("TERM");
  for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<std::string> words{options.program};
  words.insert(words.end(), options.args.begin(), options.args.end());
  if (!options.fakeTime.empty()) {
    const std::string library = FakeTimeLibrary();
    if (library.empty()) _exit(124);
    setenv("LD_PRELOAD", DoorPreload(library).c_str(), 1);
    setenv("FAKETIME", ("@" + options.fakeTime).c_str(), 1);
  }
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Reads what is there; false once the writing end is closed.
bool ReadInto(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) text.append(buffer, static_cast<size_t>(n));
  return n > 0 || (n < 0 && errno == EINTR);
}

}  // namespace

DetachedEnd RunDetached(const DoorOptions& options, DetachedInput input, double seconds) {
  int out[2], err[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) std::abort();
  if (input == DetachedInput::kSocket) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0) std::abort();
  } else {
    in[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
    in[1] = -1;
  }
  const pid_t pid = fork();
  if (pid == 0) StartInChild(options, in[0], out[1], err[1]);
  // The child's ends must be closed here, or the pipes would never report their end.
  for (int fd : {out[1], err[1], in[0]}) close(fd);

  DetachedEnd end;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  pollfd lines[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[] = {&end.out, &end.err};
  int open = 2;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(lines, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (lines[i].fd < 0 || lines[i].revents == 0) continue;
      if (!ReadInto(lines[i].fd, *texts[i])) {
        close(lines[i].fd);
        // poll skips a negative descriptor, so the other pipe can still be read.
        lines[i].fd = -1;
        --open;
      }
    }
  }
  // Closed pipes do not prove that the door has ended, so its exit is awaited separately.
  int raw = 0;
  pid_t reaped = 0;
  while ((reaped = waitpid(pid, &raw, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    poll(nullptr, 0, 10);
  if (reaped == pid && WIFEXITED(raw)) end.status = ExitStatus::Exited(WEXITSTATUS(raw));
  if (reaped == pid && WIFSIGNALED(raw)) end.status = ExitStatus::Signalled(WTERMSIG(raw));
  if (reaped != pid) {
    kill(pid, SIGKILL);
    // Waiting after the kill leaves no zombie; end.status keeps its default.
    waitpid(pid, &raw, 0);
  }
  for (const pollfd& line : lines)
    if (line.fd >= 0) close(line.fd);
  if (in[1] >= 0) close(in[1]);
  return end;
}

}  // namespace pr::e2e
