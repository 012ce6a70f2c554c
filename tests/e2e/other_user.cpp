#include "other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace pr::e2e {
namespace {

constexpr char kName[] = "pr-second";

std::optional<OtherUser> Lookup() {
  const passwd* pw = getpwnam(kName);
  if (!pw) return std::nullopt;
  return OtherUser{kName, pw->pw_uid, pw->pw_gid};
}

}  // namespace

std::optional<OtherUser> SecondUser() {
  if (geteuid() != 0) return std::nullopt;
  // Tests run in parallel processes: useradd refuses while another holds /etc/passwd, and
  // one that lost the race to make the user finds it made.
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (auto user = Lookup()) return user;
    const int status = std::system(
        "useradd --system --user-group --no-create-home --shell /usr/sbin/nologin "
        "pr-second >/dev/null 2>&1");
    if (status == 0) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return Lookup();
}

pid_t SpawnAs(const OtherUser& user, const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0) _exit(126);
  _exit(work());
}

int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pr::e2e
