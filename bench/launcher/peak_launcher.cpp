// bench-launcher FD PROGRAM [ARGS...]: runs the program as this small process's only child
// and reports on descriptor FD first its process id, then, once it has ended, its peak
// resident memory in kB (wait4's ru_maxrss), a line each; exits as the program did.
//
// The peak of a process forked from a large one starts at that one's resident memory (Linux
// carries it over the exec), so the benchmarks fork the door from this launcher instead.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FD PROGRAM [ARGS...]\n", argv[0]);
    return 125;
  }
  const int report = std::atoi(argv[1]);
  const pid_t child = fork();
  if (child < 0) return 125;
  if (child == 0) {
    close(report);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  dprintf(report, "%d\n", static_cast<int>(child));
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) return 125;
  dprintf(report, "%ld\n", usage.ru_maxrss);
  close(report);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}
